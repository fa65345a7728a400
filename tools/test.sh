#!/usr/bin/env bash
# Installs what is missing, builds and runs every test: a plain build, the same
# suite under AddressSanitizer and UndefinedBehaviorSanitizer, the threaded tests
# under ThreadSanitizer and the fuzz targets (bounded runs) built with clang.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
"$top/tools/install-deps.sh"

# Keep a user's curl configuration and proxies out of the tests.
unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY all_proxy ALL_PROXY no_proxy NO_PROXY CURL_HOME
export LSAN_OPTIONS="suppressions=$top/tests/tools/lsan.supp:print_suppressions=0"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export TSAN_OPTIONS="suppressions=$top/tests/tools/tsan.supp:halt_on_error=1"

status=0
suite() {
  local dir=$1; shift
  local ctest_args=$1; shift
  echo "==== $dir: configure and build"
  cmake -S "$top" -B "$top/$dir" -DQB_BENCH=OFF -DQB_WERROR=ON "$@" >/dev/null
  cmake --build "$top/$dir" -j"$jobs" >"$top/$dir.build.log" 2>&1 || { tail -50 "$top/$dir.build.log"; return 1; }
  echo "==== $dir: tests"
  (cd "$top/$dir" && ctest --output-on-failure -j"$jobs" $ctest_args)
}

# The fuzz targets run two at a time: each is busy for its whole time budget.
suite build-fuzz "-L fuzz -j2" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQB_FUZZ=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ || status=1
suite build-tsan "-L tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQB_TSAN=ON || status=1
suite build-asan "" -DCMAKE_BUILD_TYPE=Debug -DQB_SANITIZE=ON || status=1
suite build "" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQB_BENCH=ON || status=1
exit $status
