#!/usr/bin/env bash
# bench/program/run.sh [rounds] [cpus]: start-up of Tessaline beside the bare GTK + WebKitGTK
# program showing the same boxes, for a seeded workspace of 20 and of 500 widgets: launch to the
# window viewable, to the first frame and to the widgets painted, and the memory (PSS with the web
# processes) 5 s later; then the greet round trip. Every round runs both programs for both sizes,
# one after the other (their order alternating), pinned to the same CPUs (default 0-3), each in a
# fresh home; the ratios are taken within a round, then the median (and the range) over the rounds
# (default 7). Runs under tools/gui-run.sh.
set -euo pipefail
cd "$(dirname "$0")/../.."
if [ -z "${DISPLAY:-}" ]; then exec tools/gui-run.sh "$0" "$@"; fi
rounds=${1:-7}
cpus=${2:-0-3}
bin=build/bench/program
out=$(mktemp -d)

# One start of <program> with <boxes>: the line "viewable_ms first_ms painted_ms pss_kib greet
# mean" into the file of its kind and size.
measure() { # <kind> <program> <boxes>
  local home start text
  home=$(mktemp -d)
  start=$(date +%s%N)
  text=$(HOME=$home XDG_DATA_HOME=$home/data XDG_CONFIG_HOME=$home/config \
    XDG_CACHE_HOME=$home/cache taskset -c "$cpus" "$2" "$3" 2>/dev/null)
  rm -rf "$home"
  field() { sed -n "s/^$1=//p" <<<"$text"; }
  local viewable first painted
  viewable=$(field viewable_ns) first=$(field first_frame_ns) painted=$(field painted_ns)
  if [ -z "$painted" ]; then
    echo "$1 with $3 boxes did not paint them" >&2
    return 1
  fi
  echo "$(((viewable - start) / 1000000)) $(((first - start) / 1000000))" \
    "$(((painted - start) / 1000000)) $(field pss_kib) $(field greet_median_ms)" \
    "$(field greet_mean_ms)" >>"$out/$1-$3"
}

for round in $(seq "$rounds"); do
  for boxes in 20 500; do
    if ((round % 2)); then
      measure bare "$bin/minimal_webview" "$boxes"
      measure tessaline "$bin/program_bench" "$boxes"
    else
      measure tessaline "$bin/program_bench" "$boxes"
      measure bare "$bin/minimal_webview" "$boxes"
    fi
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

echo "rounds: $rounds on CPUs $cpus; medians [min-max]; ratio = Tessaline / bare, per round"
for boxes in 20 500; do
  echo "$boxes widgets:"
  col=1
  for name in "launch to window viewable (ms)" "launch to first frame (ms)" \
    "launch to widgets painted (ms)" "PSS 5 s after (KiB)"; do
    printf '  %-32s tessaline %s, bare %s, ratio %s\n' "$name" \
      "$(column_of "tessaline-$boxes" $col | spread)" "$(column_of "bare-$boxes" $col | spread)" \
      "$(ratios "$boxes" $col | spread)"
    col=$((col + 1))
  done
  printf '  %-32s tessaline %s\n' "first frame to painted (ms)" \
    "$(paste -d' ' <(column_of "tessaline-$boxes" 2) <(column_of "tessaline-$boxes" 3) |
      awk '{print $2 - $1}' | spread)"
done
# The page's clock steps by 1 ms, so a median of 0 means under 1 ms; the mean is exact.
echo "greet round trip over 1000 calls (20 widgets): median $(column_of tessaline-20 5 | spread) ms" \
  "(page clock steps 1 ms), mean $(column_of tessaline-20 6 | spread) ms"
rm -rf "$out"
