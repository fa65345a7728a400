#!/usr/bin/env bash
# Bounded libFuzzer run: fuzz.sh <target> <seed corpus> <work dir>
set -eu
target=$1; seeds=$2; work=$3
mkdir -p "$work"
[ -d "$seeds" ] && cp -n "$seeds"/* "$work"/ 2>/dev/null || true
exec "$target" -max_total_time="${QB_FUZZ_SECONDS:-30}" -timeout=30 -rss_limit_mb=2048 -print_final_stats=1 "$work"
