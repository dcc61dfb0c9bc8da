#!/usr/bin/env bash
# Runs the built program with the given arguments.
set -euo pipefail
cd "$(dirname "$0")/.."
exec build/src/program/tessaline "$@"
