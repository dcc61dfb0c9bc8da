#!/usr/bin/env bash
# bench/dashboard/run.sh [cpu]: the canvas figures of the real main page (first paint after a tab
# switch, frame times while dragging and zooming, 500 widgets beside an empty canvas, with no
# widget and with 50 widgets monitored). Runs under tools/gui-run.sh when there is no display.
# Under Xvfb WebKit draws through Mesa's software GL; "cpu" has it draw on the CPU instead, as it
# would on a machine without a GPU driver.
set -euo pipefail
cd "$(dirname "$0")/../.."
if [ -z "${DISPLAY:-}" ]; then exec tools/gui-run.sh "$0" "$@"; fi
if [ "${1:-}" = cpu ]; then export WEBKIT_SKIA_ENABLE_CPU_RENDERING=1; fi
exec build/bench/dashboard/dashboard_bench 2> >(grep -v -e mesa_shader -e dbus-daemon -e "^Monitoring HTTP" >&2)
