#!/usr/bin/env bash
# Runs one test program in a scratch HOME, so no test touches a real user's files.
#   launch.sh [--display] [--screen WxH] [--audio] -- program [args...]
# --display: a private X server (Xvfb, 1280x800) of this run alone; without it DISPLAY is unset.
#            Tests that ctest runs side by side never share a server, since real input
#            sent through XTest goes to whatever window has the pointer or the focus.
# --screen:  the same with a screen of W by H pixels (QB_TEST_SCREEN=WxH).
# --audio:   a private PulseAudio server with a null sink, stopped by its pid afterwards.
# QB_TEST_TIME_SCALE (a positive number) stretches the waits here as in the tests.
set -u
display=0; audio=0; screen=""
while [ $# -gt 0 ]; do
  case "$1" in
    --display) display=1 ;;
    --audio) audio=1 ;;
    --screen) screen="$2"; shift ;;
    --) shift; break ;;
    *) break ;;
  esac
  shift
done

# Leaks that system libraries keep for the life of the process are not ours.
here=$(cd "$(dirname "$0")" && pwd)
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$here/lsan.supp:print_suppressions=0}"
if [ -n "${QB_PRELOAD:-}" ]; then
  export LD_PRELOAD="$QB_PRELOAD${LD_PRELOAD:+:$LD_PRELOAD}"
  export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
fi

scratch=$(mktemp -d "${TMPDIR:-/tmp}/qbtest.XXXXXX")
pulse_pid=""
x_pid=""
cleanup() {
  if [ -n "$pulse_pid" ]; then kill "$pulse_pid" 2>/dev/null; wait "$pulse_pid" 2>/dev/null; fi
  if [ -n "$x_pid" ]; then kill "$x_pid" 2>/dev/null; wait "$x_pid" 2>/dev/null; fi
  rm -rf "$scratch"
}
trap cleanup EXIT

# wait_for SECONDS WHAT COMMAND...: polls the command every 0.1 s until it succeeds, for
# SECONDS of an idle machine stretched by QB_TEST_TIME_SCALE; says what it missed.
wait_for() {
  local seconds=$1 what=$2
  shift 2
  local scaled polls
  scaled=$(awk -v s="$seconds" -v f="${QB_TEST_TIME_SCALE:-1}" 'BEGIN { if (!(f > 0)) f = 1; print s * f }')
  polls=$(awk -v s="$scaled" 'BEGIN { print int(s * 10) + 1 }')
  for _ in $(seq "$polls"); do
    "$@" && return 0
    sleep 0.1
  done
  echo "launch.sh: $what did not happen within $scaled s" >&2
  return 1
}

export HOME="$scratch/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share"
export XDG_RUNTIME_DIR="$scratch/run" TMPDIR="$scratch/tmp"
unset TMP TEMP TEMPDIR
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$TMPDIR"
chmod 700 "$XDG_RUNTIME_DIR"
export QB_TEST_SCRATCH="$scratch"

if [ "$audio" = 1 ]; then
  export PULSE_RUNTIME_PATH="$XDG_RUNTIME_DIR/pulse" PULSE_STATE_PATH="$scratch/pulse-state"
  pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit \
    --load=module-null-sink --load=module-native-protocol-unix \
    >"$scratch/pulse.log" 2>&1 &
  pulse_pid=$!
  if ! wait_for 20 "the PulseAudio server's socket $PULSE_RUNTIME_PATH/native" test -S "$PULSE_RUNTIME_PATH/native"; then
    cat "$scratch/pulse.log" >&2
    exit 1
  fi
  export PULSE_SERVER="unix:$PULSE_RUNTIME_PATH/native"
fi

# start_x_server WxH: a private Xvfb; the server picks a free display number itself and
# writes it once it takes connections, so launches side by side never race for one.
# It never resets, so a test's connections that come and go are never turned away.
start_x_server() {
  local number="$scratch/x-display"
  : >"$number"
  Xvfb -displayfd 3 -screen 0 "${1}x24" -nolisten tcp -noreset 3>"$number" >"$scratch/x.log" 2>&1 &
  x_pid=$!
  if ! wait_for 30 "a private X server (Xvfb) ready for connections" grep -q '^[0-9][0-9]*$' "$number"; then
    cat "$scratch/x.log" >&2
    exit 1
  fi
  export DISPLAY=":$(head -n 1 "$number")"
}

if [ -n "$screen" ]; then
  export QB_TEST_SCREEN="$screen"
  start_x_server "$screen"
elif [ "$display" = 1 ]; then
  start_x_server 1280x800
else
  unset DISPLAY
fi
unset XAUTHORITY
"$@"
