#!/usr/bin/env bash
# tools/build.sh <dir> [cmake options...]: configure, then build with Ninja. Our builds treat
# warnings as errors; the folder is configured again whenever its options differ from the last
# configure's, so a folder first made with other options cannot keep them.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=$1; shift
options=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTSL_WERROR=ON "$@")
stamp=$dir/.tessaline-configure
if [ ! -f "$dir/build.ninja" ] || [ "$(cat "$stamp" 2>/dev/null)" != "${options[*]}" ]; then
  cmake -S . -B "$dir" "${options[@]}" >/dev/null
  printf '%s' "${options[*]}" >"$stamp"
fi
cmake --build "$dir" -- -j"${JOBS:-$(nproc)}"
