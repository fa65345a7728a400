#!/usr/bin/env bash
# Installs what is missing, builds the game and starts it.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/tools/install-deps.sh"
cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQB_TESTS=OFF -DQB_BENCH=OFF -DQB_WERROR=OFF
cmake --build "$top/build" -j"$(nproc)"
exec "$top/build/quorblex" "$@"
