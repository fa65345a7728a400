#!/usr/bin/env bash
# Installs what is missing, builds the game and starts it.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/tools/install-deps.sh"
"$top/tools/configure.sh" game "$top/build"
cmake --build "$top/build" -j"$(nproc)"
exec "$top/build/quorblex" "$@"
