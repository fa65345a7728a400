#!/usr/bin/env bash
# Runs one test program in a scratch HOME, so no test touches a real user's files.
#   launch.sh [--display] [--screen WxH] [--audio] -- program [args...]
# --display: an X server (the caller's, or a private xvfb-run); without it DISPLAY is unset.
# --screen:  always a private xvfb-run whose screen is W by H pixels (QB_TEST_SCREEN=WxH).
# --audio:   a private PulseAudio server with a null sink, stopped by its pid afterwards.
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
cleanup() {
  if [ -n "$pulse_pid" ]; then kill "$pulse_pid" 2>/dev/null; wait "$pulse_pid" 2>/dev/null; fi
  rm -rf "$scratch"
}
trap cleanup EXIT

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
  for _ in $(seq 50); do
    [ -S "$PULSE_RUNTIME_PATH/native" ] && break
    sleep 0.1
  done
  export PULSE_SERVER="unix:$PULSE_RUNTIME_PATH/native"
fi

# Parallel launches that all start their search for a free X server number at the
# same number race for it; start each one elsewhere. A server that resets whenever
# its last client leaves turns away the connections that come meanwhile (a program
# started just then, or a test connecting again): -noreset keeps it up.
server=$((100 + $$ % 900))
if [ -n "$screen" ]; then
  export QB_TEST_SCREEN="$screen"
  xvfb-run -a -n "$server" -s "-noreset -screen 0 ${screen}x24" "$@"
elif [ "$display" = 1 ]; then
  if [ -n "${DISPLAY:-}" ]; then
    "$@"
  else
    xvfb-run -a -n "$server" -s "-noreset -screen 0 1280x800x24" "$@"
  fi
else
  unset DISPLAY
  "$@"
fi
