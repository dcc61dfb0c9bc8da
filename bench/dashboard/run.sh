#!/usr/bin/env bash
# bench/dashboard/run.sh: the canvas figures of the real main page (first paint after a tab
# switch, frame times while dragging and zooming, 500 widgets beside an empty canvas, with no
# widget and with 50 widgets monitored). Runs under tools/gui-run.sh when there is no display.
set -euo pipefail
cd "$(dirname "$0")/../.."
if [ -z "${DISPLAY:-}" ]; then exec tools/gui-run.sh "$0" "$@"; fi
exec build/bench/dashboard/dashboard_bench 2> >(grep -v -e mesa_shader -e dbus-daemon >&2)
