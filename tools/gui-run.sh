#!/usr/bin/env bash
# tools/gui-run.sh <command...>: runs a command on a private 1920x1080 X screen with a window manager
# and a private session bus, as the gui tests need (keep-above, taskbar and focus hints). The bus
# starts none of the machine's services (tools/gui-session-bus.conf).
set -euo pipefail
if [ -z "${TSL_GUI_INNER:-}" ]; then
  export TSL_GUI_INNER=1
  exec xvfb-run -a -s "-screen 0 1920x1080x24" \
    dbus-run-session --config-file="$(dirname "$0")/gui-session-bus.conf" -- "$0" "$@"
fi
openbox >/dev/null 2>&1 &
wm=$!
for _ in $(seq 50); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done
status=0
"$@" || status=$?
kill "$wm" 2>/dev/null || true
exit $status
