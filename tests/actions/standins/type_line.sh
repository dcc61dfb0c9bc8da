#!/bin/sh
# A stand-in terminal emulator where the user types one line: runs the program given after its
# option with `echo after-$((6*7))` on its input, in the C locale so that messages read the same
# everywhere, and keeps what it writes (output and errors, then a NUL) in
# $TSL_RECORD_DIR/<name>.<pid>, then ends.
name=$(basename "$0")
tmp="$TSL_RECORD_DIR/.$name.$$"
shift
{ printf '%s\n' 'echo after-$((6*7))' | LC_ALL=C "$@" 2>&1; printf '\0'; } > "$tmp"
mv "$tmp" "$TSL_RECORD_DIR/$name.$$"
