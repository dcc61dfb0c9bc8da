#!/usr/bin/env bash
# tools/install.sh install|uninstall [PREFIX]: puts Tessaline into the desktop's menus, or takes it
# out again. PREFIX defaults to ~/.local; DESTDIR is put before every path written, for packagers;
# EXECUTABLE names the built program (default build/src/program/tessaline).
# Uninstalling also removes a launch-at-login entry that would start the removed executable.
set -euo pipefail
case $0 in */*) cd "${0%/*}/.." ;; *) cd .. ;; esac

action=${1:-}
prefix=${2:-${PREFIX:-$HOME/.local}}
destdir=${DESTDIR:-}
exe=$prefix/bin/tessaline
entry=$prefix/share/applications/Tessaline.desktop
icon=$prefix/share/icons/hicolor/scalable/apps/tessaline.svg

case $prefix in
/*) ;;
*) echo "install: PREFIX must be an absolute path, not '$prefix'" >&2; exit 2 ;;
esac

# One argument for an Exec line as the program's own launch-at-login entry writes it: the
# desktop-entry quoting, then the key file's backslash escape, and a percent sign doubled, as a
# single one starts a field code.
exec_quote() {
  local s=$1
  s=${s//\\/\\\\}
  s=${s//\"/\\\"}
  s=${s//\`/\\\`}
  s=${s//\$/\\\$}
  s="\"$s\""
  s=${s//\\/\\\\}
  printf '%s' "${s//%/%%}"
}

# The entry from its template (which `cmake --install` fills in the same way).
desktop_entry() {
  local template quoted
  template=$(<src/program/Tessaline.desktop.in)
  quoted=$(exec_quote "$exe")
  printf '%s\n' "${template//@EXEC@/"$quoted"}"
}

# Refreshes the desktop's caches where their tools exist; menus also find the files without.
refresh_caches() {
  if command -v update-desktop-database >/dev/null; then
    update-desktop-database -q "$destdir$prefix/share/applications" || true
  fi
  if command -v gtk-update-icon-cache >/dev/null && [ -f "$destdir$prefix/share/icons/hicolor/index.theme" ]; then
    gtk-update-icon-cache -q -t "$destdir$prefix/share/icons/hicolor" || true
  fi
}

# The launch-at-login entry, when its Exec starts the given executable.
autostart_entry_of() {
  local config=${XDG_CONFIG_HOME:-}
  case $config in /*) ;; *) config=$HOME/.config ;; esac
  local file=$config/autostart/Tessaline.desktop line wanted
  [ -f "$file" ] || return 1
  wanted="Exec=$(exec_quote "$1")"
  while IFS= read -r line || [ -n "$line" ]; do
    if [ "$line" = "$wanted" ] || [ "${line#"$wanted "}" != "$line" ]; then
      printf '%s\n' "$file"
      return 0
    fi
  done <"$file"
  return 1
}

case $action in
install)
  built=${EXECUTABLE:-build/src/program/tessaline}
  if [ ! -x "$built" ]; then
    echo "install: no built program at '$built' (run 'make build' first)" >&2
    exit 1
  fi
  # install(1) replaces the file rather than writing into it, so a running copy is not disturbed.
  install -D -m 0755 "$built" "$destdir$exe"
  install -D -m 0644 ui/public/tessaline.svg "$destdir$icon"
  install -d -m 0755 "$destdir${entry%/*}"
  desktop_entry >"$destdir$entry.tmp"
  chmod 0644 "$destdir$entry.tmp"
  mv -f "$destdir$entry.tmp" "$destdir$entry"
  refresh_caches
  echo "Installed $exe"
  ;;
uninstall)
  rm -f "$destdir$exe" "$destdir$entry" "$destdir$icon"
  if [ -z "$destdir" ] && stale=$(autostart_entry_of "$exe"); then
    rm -f "$stale"
    echo "Removed the launch-at-login entry $stale"
  fi
  refresh_caches
  echo "Uninstalled $exe"
  ;;
*)
  echo "usage: tools/install.sh install|uninstall [PREFIX]" >&2
  exit 2
  ;;
esac
