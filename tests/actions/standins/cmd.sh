#!/bin/sh
# A stand-in for cmd: records its argv, then "/C <batch file>" prints the file (after
# $TSL_CMD_DELAY seconds, to show it is still there), "/C <text>" prints the text, and "/Q /K"
# reads commands from its standard input as sh does.
tmp="$TSL_RECORD_DIR/.cmd.$$"
if [ $# -gt 0 ]; then printf '%s\0' "$@" > "$tmp"; else : > "$tmp"; fi
mv "$tmp" "$TSL_RECORD_DIR/cmd.$$"
if [ "$1" = "/C" ] && [ -f "$2" ]; then
  sleep "${TSL_CMD_DELAY:-0}"
  cat "$2"
  exit 0
fi
if [ "$1" = "/C" ]; then
  printf '%s\n' "$2"
  exit 0
fi
exec sh
