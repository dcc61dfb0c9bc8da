#!/usr/bin/env bash
# bench/execution/run.sh [minutes]: streaming into an in-app terminal with an empty and with a full
# history, then the monitoring scheduler with the main window shown and hidden in the tray
# (5 minutes each unless told). Runs itself under tools/gui-run.sh when there is no display.
set -euo pipefail
cd "$(dirname "$0")/../.."
if [ -z "${DISPLAY:-}" ]; then exec tools/gui-run.sh "$0" "$@"; fi
minutes=${1:-5}
bin=build/bench/execution
# The program's own diagnostic lines, one per run or check.
quiet() { grep -v -E '^(Executing |Process exited with code|Monitoring HTTP|Anchor is disabled)' || true; }

echo "== streaming"
"$bin/stream_bench" 2>/dev/null | quiet
"$bin/stream_bench" --full-history 2>/dev/null | quiet
echo "== scheduler"
"$bin/scheduler_bench" --minutes "$minutes" 2>/dev/null | quiet
"$bin/scheduler_bench" --hidden --minutes "$minutes" 2>/dev/null | quiet
