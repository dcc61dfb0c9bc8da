#!/usr/bin/env bash
# bench/program/run.sh [runs]: start-up to the first frame and memory (PSS with the web
# processes) of Tessaline and of the minimal GTK + WebKitGTK program, side by side (medians of
# the runs), and the greet round trip. Each run gets a fresh home. Runs under tools/gui-run.sh.
set -euo pipefail
cd "$(dirname "$0")/../.."
if [ -z "${DISPLAY:-}" ]; then exec tools/gui-run.sh "$0" "$@"; fi
runs=${1:-7}
bin=build/bench/program

median() { sort -n | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }

measure() { # <program> -> lines "start_ms pss_kib greet_ms"
  for _ in $(seq "$runs"); do
    home=$(mktemp -d)
    start=$(date +%s%N)
    out=$(HOME=$home XDG_DATA_HOME=$home/data XDG_CONFIG_HOME=$home/config XDG_CACHE_HOME=$home/cache "$1")
    frame=$(sed -n 's/^first_frame_ns=//p' <<<"$out")
    pss=$(sed -n 's/^pss_kib=//p' <<<"$out")
    greet=$(sed -n 's/^greet_median_ms=//p' <<<"$out")
    mean=$(sed -n 's/^greet_mean_ms=//p' <<<"$out")
    echo "$(( (frame - start) / 1000000 )) $pss ${greet:-0} ${mean:-0}"
    rm -rf "$home"
  done
}

measure "$bin/minimal_webview" >/tmp/tsl-bench-minimal.txt
measure "$bin/program_bench" >/tmp/tsl-bench-program.txt
ms_min=$(cut -d' ' -f1 /tmp/tsl-bench-minimal.txt | median)
ms_tsl=$(cut -d' ' -f1 /tmp/tsl-bench-program.txt | median)
pss_min=$(cut -d' ' -f2 /tmp/tsl-bench-minimal.txt | median)
pss_tsl=$(cut -d' ' -f2 /tmp/tsl-bench-program.txt | median)
greet=$(cut -d' ' -f3 /tmp/tsl-bench-program.txt | median)
mean=$(cut -d' ' -f4 /tmp/tsl-bench-program.txt | median)
echo "runs: $runs (medians)"
echo "start to first frame: tessaline ${ms_tsl} ms, minimal ${ms_min} ms, ratio $(awk "BEGIN {printf \"%.2f\", $ms_tsl/$ms_min}")"
echo "memory (PSS with web processes): tessaline ${pss_tsl} KiB, minimal ${pss_min} KiB, ratio $(awk "BEGIN {printf \"%.2f\", $pss_tsl/$pss_min}")"
# The page's clock steps by 1 ms, so a median of 0 means under 1 ms; the mean is exact.
echo "greet round trip over 1000 calls: median ${greet} ms (page clock steps 1 ms), mean ${mean} ms"
