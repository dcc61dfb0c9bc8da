#!/usr/bin/env bash
# bench/program/run.sh [rounds] [cpus]: start-up of Tessaline beside the bare GTK + WebKitGTK
# program showing the same boxes, for a seeded workspace of 20 and of 500 widgets: launch to the
# window viewable, to the first frame, to the widgets painted and to the page live (no kept copy
# left over its widgets), and the memory (PSS with the web processes) 5 s later, with the stages the
# time went to; then the greet round trip. Two kinds of start are measured: one with nothing
# changed since the start before, and one after a record changed (a widget renamed, its name as
# long), so the main page's kept first frame is painted in the one and not in the other; a start
# that took the other way stops the script with an error. Every round runs both programs for both
# sizes and both kinds, one after the other (their order alternating), pinned to the same CPUs
# (default 0-3), each in a copy of a home it has started in twice; the ratios are taken within a
# round, then the median (and the range) over the rounds (default 7). Runs under tools/gui-run.sh.
# With AGAINST=<another build's build/bench/program/program_bench>, that build stands where the
# bare page does: a change's own effect, measured round by round, since this machine's speed drifts
# more between runs than most changes move the figures.
set -euo pipefail
cd "$(dirname "$0")/../.."
if [ -z "${DISPLAY:-}" ]; then exec tools/gui-run.sh "$0" "$@"; fi
rounds=${1:-7}
cpus=${2:-0-3}
bin=build/bench/program
bare=${AGAINST:-$bin/minimal_webview}
out=$(mktemp -d)
load_before=$(cut -d' ' -f1-3 /proc/loadavg)

# Runs <program> with its arguments in the home <home>; its output.
start_in() { # <home> <program> <arguments...>
  local home=$1
  shift
  HOME=$home XDG_DATA_HOME=$home/data XDG_CONFIG_HOME=$home/config XDG_CACHE_HOME=$home/cache \
    taskset -c "$cpus" "$@" 2>/dev/null
}

# Each start is a third one: its home is a copy of one the program has started in twice, so the
# browser storage and the window state are there as a returning user has them (what a start keeps
# for the next one, such as its first frame and the installed fonts found once it has settled, is
# there and used).
prepare() { # <kind> <program> <boxes>
  mkdir -p "$out/home-$1-$3"
  start_in "$out/home-$1-$3" "$2" "$3" >/dev/null
  start_in "$out/home-$1-$3" "$2" "$3" >/dev/null
}

# One start of <program> with <boxes>, with nothing changed ("same") or after a change
# ("changed"): the line "viewable page scripts first present painted live (ms after launch)
# pss_kib greet_median greet_mean copy" into the file of its kind, change and size.
measure() { # <kind> <program> <boxes> <same|changed>
  local home start text line stage ns copy
  home=$(mktemp -d)
  cp -a "$out/home-$1-$3/." "$home"
  start=$(date +%s%N)
  if [ "$4" = changed ]; then
    text=$(start_in "$home" "$2" "$3" --after-change)
  else
    text=$(start_in "$home" "$2" "$3")
  fi
  rm -rf "$home"
  field() { sed -n "s/^$1=//p" <<<"$text"; }
  if [ -z "$(field painted_ns)" ]; then
    echo "$1 with $3 boxes ($4) did not paint them" >&2
    return 1
  fi
  # A page that keeps a first frame paints it when nothing changed, and only then.
  copy=$(field copy)
  if { [ "$4" = same ] && [ "$copy" = "not painted" ]; } ||
    { [ "$4" = changed ] && [ "$copy" = painted ]; }; then
    echo "$1 with $3 boxes ($4): the kept first frame was $copy, the other way than this kind of" \
      "start takes" >&2
    return 1
  fi
  line=""
  for stage in viewable page scripts first_frame present painted live; do
    ns=$(field "${stage}_ns")
    line+="$(((ns - start) / 1000000)) "
  done
  echo "$line$(field pss_kib) $(field greet_median_ms) $(field greet_mean_ms) ${copy// /-}" \
    >>"$out/$1-$4-$3"
}

for boxes in 20 500; do
  prepare bare "$bare" "$boxes"
  prepare tessaline "$bin/program_bench" "$boxes"
done
for round in $(seq "$rounds"); do
  for boxes in 20 500; do
    for change in same changed; do
      if ((round % 2)); then
        measure bare "$bare" "$boxes" "$change"
        measure tessaline "$bin/program_bench" "$boxes" "$change"
      else
        measure tessaline "$bin/program_bench" "$boxes" "$change"
        measure bare "$bare" "$boxes" "$change"
      fi
    done
  done
  echo "round $round of $rounds done" >&2
done

# "median [min-max]" of a list of numbers, one a line.
spread() { sort -g | awk '{a[NR]=$1} END {m = (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2;
  printf "%g [%g-%g]", m, a[1], a[NR]}'; }
column_of() { cut -d' ' -f"$2" "$out/$1"; }
# Round by round, the ratio of Tessaline's figure to the bare page's.
ratios() { paste -d' ' <(column_of "tessaline-$1" "$2") <(column_of "bare-$1" "$2") |
  awk '{printf "%.2f\n", $1 / $2}'; }

echo "rounds: $rounds on CPUs $cpus (load average $load_before before, $(cut -d' ' -f1-3 \
  /proc/loadavg) after); medians [min-max]; ratio = Tessaline / bare, per round${AGAINST:+ (bare:\
 $AGAINST)}"
for boxes in 20 500; do
  echo "$boxes widgets:"
  for measure in "launch to window viewable (ms):same:1" "launch to first frame (ms):same:4" \
    "launch to widgets painted (ms):same:6" "launch to page live (ms):same:7" \
    "launch to widgets painted, after a change (ms):changed:6" "PSS 5 s after (KiB):same:8" \
    "PSS 5 s after, after a change (KiB):changed:8"; do
    col=${measure##*:}
    rest=${measure%:*}
    change=${rest##*:}
    printf '  %-47s tessaline %s, bare %s, ratio %s\n' "${rest%:*}" \
      "$(column_of "tessaline-$change-$boxes" "$col" | spread)" \
      "$(column_of "bare-$change-$boxes" "$col" | spread)" \
      "$(ratios "$change-$boxes" "$col" | spread)"
  done
  # Where the time went: each stage from the one before, medians.
  for change in same changed; do
    for kind in tessaline bare; do
      printf '  %-9s stages, %-7s (ms):' "$kind" "$change"
      from=""
      for stage in "viewable:1" "document:2" "DOMContentLoaded:3" "widgets present:5" \
        "painted:6" "live:7"; do
        col=${stage##*:}
        if [ -z "$from" ]; then
          printf ' launch to %s %s' "${stage%:*}" "$(column_of "$kind-$change-$boxes" "$col" |
            spread)"
        else
          printf ', %s %s' "${stage%:*}" "$(paste -d' ' <(column_of "$kind-$change-$boxes" \
            "$from") <(column_of "$kind-$change-$boxes" "$col") | awk '{print $2 - $1}' | spread)"
        fi
        from=$col
      done
      echo "; kept frame: $(column_of "$kind-$change-$boxes" 11 | sort | uniq -c |
        awk '{printf "%s%s %s", (NR > 1 ? ", " : ""), $2, $1}')"
    done
  done
done
# The page's clock steps by 1 ms, so a median of 0 means under 1 ms; the mean is exact.
echo "greet round trip over 1000 calls (20 widgets): median $(column_of tessaline-same-20 9 |
  spread) ms (page clock steps 1 ms), mean $(column_of tessaline-same-20 10 | spread) ms"
rm -rf "$out"
