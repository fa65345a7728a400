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
# suite PURPOSE DIR [ctest arguments]: configures DIR for the purpose (every option
# set, see configure.sh), builds it and runs its tests; finding no test is a failure.
suite() {
  local kind=$1 dir=$2
  shift 2
  echo "==== $dir: configure and build"
  "$top/tools/configure.sh" "$kind" "$top/$dir" >/dev/null
  cmake --build "$top/$dir" -j"$jobs" >"$top/$dir.build.log" 2>&1 || { tail -50 "$top/$dir.build.log"; return 1; }
  echo "==== $dir: tests"
  (cd "$top/$dir" && ctest --no-tests=error --output-on-failure -j"$jobs" "$@")
}

# The fuzz targets run two at a time: each is busy for its whole time budget.
suite fuzz build-fuzz -L fuzz -j2 || status=1
suite tsan build-tsan -L tsan || status=1
suite asan build-asan || status=1
suite plain build || status=1
exit $status
