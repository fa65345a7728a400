#!/usr/bin/env bash
# Runs one benchmark program of two builds in turn (old, new, old, new, ...) and
# prints, per benchmark and per figure, the median of the old and of the new runs
# side by side, so both builds meet the same machine load.
#   bench-compare.sh OLD_BUILD_DIR NEW_BUILD_DIR BENCH_NAME [--filter RE] [--rounds N]
#                    [--display|--no-display] [--audio] [--keep DIR]
# --filter RE:   only the benchmarks matching RE (passed on as --benchmark_filter).
# --rounds N:    rounds of one old and one new run each (default 5).
# --display:     run each program under tests/tools/launch.sh with a private Xvfb;
#                the default for bench_title, bench_session and bench_font, which draw
#                with the real renderer. --no-display runs the program as it is.
# --audio:       with --display, a private PulseAudio null sink as well.
# --keep DIR:    keep every run's JSON in DIR instead of a scratch folder.
# The figures: real and processor time per iteration in ms, and every counter the
# benchmark reports, per benchmark name without its "/iterations:N". Runs that fail
# or skip themselves are counted and said.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
usage() {
  echo "usage: bench-compare.sh OLD_BUILD_DIR NEW_BUILD_DIR BENCH_NAME [--filter RE] [--rounds N] [--display|--no-display] [--audio] [--keep DIR]" >&2
  exit 2
}
[ $# -ge 3 ] || usage
old=$(cd "$1" && pwd)
new=$(cd "$2" && pwd)
bench=$3
shift 3
filter="" rounds=5 display="" audio=0 keep=""
while [ $# -gt 0 ]; do
  case "$1" in
    --filter) [ $# -ge 2 ] || usage; filter=$2; shift ;;
    --rounds) [ $# -ge 2 ] || usage; rounds=$2; shift ;;
    --display) display=1 ;;
    --no-display) display=0 ;;
    --audio) audio=1 ;;
    --keep) [ $# -ge 2 ] || usage; keep=$2; shift ;;
    *) usage ;;
  esac
  shift
done
case "$rounds" in '' | *[!0-9]* | 0) echo "bench-compare.sh: --rounds needs a positive number" >&2; exit 2 ;; esac
if [ -z "$display" ]; then
  case "$bench" in bench_title | bench_session | bench_font) display=1 ;; *) display=0 ;; esac
fi
for dir in "$old" "$new"; do
  [ -x "$dir/$bench" ] || { echo "bench-compare.sh: no $dir/$bench (built with -DQB_BENCH=ON?)" >&2; exit 2; }
done

if [ -n "$keep" ]; then
  mkdir -p "$keep"
  scratch=$(cd "$keep" && pwd)
else
  scratch=$(mktemp -d "${TMPDIR:-/tmp}/bench-compare.XXXXXX")
  trap 'rm -rf "$scratch"' EXIT
fi

launcher=()
if [ "$display" = 1 ]; then
  launcher=("$top/tests/tools/launch.sh" --display)
  [ "$audio" = 1 ] && launcher+=(--audio)
  launcher+=(--)
fi
args=(--benchmark_format=json)
[ -n "$filter" ] && args+=("--benchmark_filter=$filter")

# run_one SIDE ROUND: one run of one build's program, its JSON kept under the scratch folder.
run_one() {
  local side=$1 round=$2 dir
  [ "$side" = old ] && dir=$old || dir=$new
  local out="$scratch/$side-$round.json" err="$scratch/$side-$round.err"
  echo "round $round/$rounds: $side ($dir/$bench)" >&2
  if ! "${launcher[@]}" "$dir/$bench" "${args[@]}" >"$out" 2>"$err"; then
    echo "bench-compare.sh: the $side run of round $round failed; its last lines:" >&2
    tail -n 5 "$err" >&2
  fi
}

for round in $(seq "$rounds"); do
  run_one old "$round"
  run_one new "$round"
done

/usr/bin/python3 - "$scratch" "$rounds" "$old" "$new" <<'EOF'
import json, os, re, statistics, sys

scratch, rounds, old_dir, new_dir = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
to_ms = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}
standard = {"name", "family_index", "per_family_instance_index", "run_name", "run_type", "repetitions",
            "repetition_index", "threads", "iterations", "real_time", "cpu_time", "time_unit",
            "aggregate_name", "aggregate_unit", "error_occurred", "error_message", "label"}
figures = {}  # (benchmark, figure) -> {"old": [...], "new": [...]}
order = []
failed = {"old": {}, "new": {}}

def add(name, figure, side, value):
    key = (name, figure)
    if key not in figures:
        figures[key] = {"old": [], "new": []}
        order.append(key)
    figures[key][side].append(value)

for side in ("old", "new"):
    for r in range(1, rounds + 1):
        path = os.path.join(scratch, "%s-%d.json" % (side, r))
        try:
            with open(path) as f:
                runs = json.load(f).get("benchmarks", [])
        except (OSError, ValueError):
            failed[side]["(whole run)"] = failed[side].get("(whole run)", 0) + 1
            continue
        for run in runs:
            if run.get("run_type", "iteration") != "iteration":
                continue
            # a fixed iteration count is part of the name; a build that changed it still compares
            name = re.sub(r"/iterations:[0-9]+", "", run.get("run_name", run["name"]))
            if run.get("error_occurred") or run.get("skipped"):
                failed[side][name] = failed[side].get(name, 0) + 1
                continue
            scale = to_ms.get(run.get("time_unit", "ns"), 1e-6)
            add(name, "real_time_ms", side, run["real_time"] * scale)
            add(name, "cpu_time_ms", side, run["cpu_time"] * scale)
            for figure, value in run.items():
                if figure not in standard and isinstance(value, (int, float)) and not isinstance(value, bool):
                    add(name, figure, side, float(value))

def show(values):
    return "%.4g" % statistics.median(values) if values else "-"

print("old: %s\nnew: %s\nmedians of %d interleaved rounds (n = values per side)" % (old_dir, new_dir, rounds))
width = max([len(k[0]) for k in order] + [9])
fwidth = max([len(k[1]) for k in order] + [6])
print("%-*s  %-*s  %12s  %12s  %8s  %s" % (width, "benchmark", fwidth, "figure", "old", "new", "new/old", "n"))
for name, figure in order:
    values = figures[(name, figure)]
    o, n = values["old"], values["new"]
    ratio = "%.3f" % (statistics.median(n) / statistics.median(o)) if o and n and statistics.median(o) else "-"
    print("%-*s  %-*s  %12s  %12s  %8s  %d/%d" % (width, name, fwidth, figure, show(o), show(n), ratio, len(o), len(n)))
for side in ("old", "new"):
    for name, count in failed[side].items():
        print("%s: %s failed or skipped itself in %d run(s)" % (side, name, count))
EOF
