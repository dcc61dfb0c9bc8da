#!/usr/bin/env bash
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -x build/src/desktop/tessaline ]; then
  exec build/src/desktop/tessaline "$@"
fi
echo "Tessaline is built, but the program has no window yet."
