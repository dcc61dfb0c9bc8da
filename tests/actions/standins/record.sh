#!/bin/sh
# A stand-in program (terminal emulator, browser, file handler): records its name and argv,
# NUL-separated, into $TSL_RECORD_DIR/<name>.<pid>, then ends.
name=$(basename "$0")
tmp="$TSL_RECORD_DIR/.$name.$$"
printf '%s\0' "$@" > "$tmp"
mv "$tmp" "$TSL_RECORD_DIR/$name.$$"
