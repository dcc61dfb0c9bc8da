#!/bin/sh
# A stand-in terminal emulator: runs the program given after its option, with no input, and keeps
# what it writes (output and errors, then a NUL) in $TSL_RECORD_DIR/<name>.<pid>, then ends.
name=$(basename "$0")
tmp="$TSL_RECORD_DIR/.$name.$$"
shift
{ "$@" < /dev/null 2>&1; printf '\0'; } > "$tmp"
mv "$tmp" "$TSL_RECORD_DIR/$name.$$"
