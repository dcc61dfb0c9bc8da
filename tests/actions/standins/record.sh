#!/bin/sh
# A stand-in program (terminal emulator, browser, file handler): records its name and argv,
# NUL-separated, into $TSL_RECORD_DIR/<name>.<pid>, then ends.
name=$(basename "$0")
tmp="$TSL_RECORD_DIR/.$name.$$"
if [ $# -gt 0 ]; then printf '%s\0' "$@" > "$tmp"; else : > "$tmp"; fi
mv "$tmp" "$TSL_RECORD_DIR/$name.$$"
