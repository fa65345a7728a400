#!/usr/bin/env bash
# Configures a build directory for one purpose and sets every project option each
# time, so a directory configured for one purpose and then reused for another (the
# game's build/ from run.sh, then the plain test suite in the same build/) is built
# for what is asked now, never with an option left over from before.
#   configure.sh game|plain|asan|tsan|fuzz DIR
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
[ $# -eq 2 ] || { echo "usage: configure.sh game|plain|asan|tsan|fuzz DIR" >&2; exit 2; }
kind=$1
dir=$2
# Warnings are errors in the test suite's builds, not in the player's own build.
type=RelWithDebInfo tests=ON bench=OFF werror=ON sanitize=OFF tsan=OFF fuzz=OFF
compilers=()
case "$kind" in
  game) tests=OFF werror=OFF ;;
  plain) bench=ON ;;
  asan) type=Debug sanitize=ON ;;
  tsan) tsan=ON ;;
  fuzz) fuzz=ON compilers=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++) ;;
  *) echo "configure.sh: unknown purpose '$kind'" >&2; exit 2 ;;
esac
exec cmake -S "$top" -B "$dir" -DCMAKE_BUILD_TYPE="$type" -DQB_TESTS="$tests" -DQB_BENCH="$bench" -DQB_WERROR="$werror" \
  -DQB_SANITIZE="$sanitize" -DQB_TSAN="$tsan" -DQB_FUZZ="$fuzz" "${compilers[@]}"
