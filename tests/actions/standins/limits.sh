#!/bin/sh
# A stand-in program (a file handler) that records its soft limit on open descriptors instead of
# its argv, into $TSL_RECORD_DIR/<name>.<pid>, then ends.
name=$(basename "$0")
tmp="$TSL_RECORD_DIR/.$name.$$"
printf '%s\0' "$(ulimit -n)" > "$tmp"
mv "$tmp" "$TSL_RECORD_DIR/$name.$$"
