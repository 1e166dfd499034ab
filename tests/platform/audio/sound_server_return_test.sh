#!/usr/bin/env bash
# With real sound (SDL to a PulseAudio server of its own, null sink), the sound server goes away
# while the metronome plays and comes back: the program says once that the sound stopped, plays
# again once the server is back (clicks on the sink's monitor) and says so once.
# Usage: sound_server_return_test.sh path/to/metronome
set -euo pipefail
exe=$1
for tool in pulseaudio pactl parecord python3; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done

work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  echo "--- program output"; cat "$work/err.txt" || true
  exit 1
}

export HOME=$work XDG_RUNTIME_DIR=$work PULSE_RUNTIME_PATH=$work/pulse PULSE_STATE_PATH=$work/pulse
export PULSE_SERVER=unix:$work/pulse.sock
mkdir -p "$work/pulse" "$work/.config/pulse" "$work/registry" "$work/runtime"
echo "autospawn = no" >"$work/.config/pulse/client.conf"
server=
start_server() {
  pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit --use-pid-file=no \
    --disable-shm=yes --log-target=file:"$work/pulse.log" \
    -L "module-native-protocol-unix socket=$work/pulse.sock auth-anonymous=1" \
    -L "module-null-sink sink_name=meter rate=44100 channels=1" &
  server=$!
  pids+=("$server")
  for _ in $(seq 100); do pactl info >/dev/null 2>&1 && return; sleep 0.1; done
  fail "the sound server did not start"
}
# Waits up to 10 s for a line of the program's standard error.
wait_for() {
  for _ in $(seq 100); do grep -q "$1" "$work/err.txt" && return; sleep 0.1; done
  fail "no \"$1\""
}
# Records 2 s of the sink and fails unless it holds a click.
expect_clicks() {
  timeout 2 parecord --device=meter.monitor --rate=44100 --channels=1 --format=s16le --raw \
    "$work/$1.raw" || true
  python3 - "$work/$1.raw" <<'PY' || fail "no click heard ($1)"
import array, sys
a = array.array("h")
data = open(sys.argv[1], "rb").read()
a.frombytes(data[: len(data) // 2 * 2])
sys.exit(0 if a and max(abs(x) for x in a) > 2000 else 1)
PY
}

printf 'Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Orvek\\Metronome]\n"TempoBPM"=dword:00000078\n' \
  >"$work/registry/HKEY_CURRENT_USER.reg"
start_server
METRONOME_RUNTIME_DIR=$work/runtime SDL_AUDIODRIVER=pulseaudio \
  "$exe" --headless --audio=sdl --registry="$work/registry" >/dev/null 2>"$work/err.txt" &
prog=$!
pids+=("$prog")
sleep 1
expect_clicks before

kill "$server"
wait "$server" 2>/dev/null || true
wait_for "the sound stopped"
sleep 2.5  # a few tries while it is away
start_server
wait_for "is back"
expect_clicks after

kill -TERM "$prog"
wait "$prog" || fail "the program ended with status $?"
[ "$(grep -c "the sound stopped" "$work/err.txt")" = 1 ] || fail "not said once that it stopped"
[ "$(grep -c "is back" "$work/err.txt")" = 1 ] || fail "not said once that it is back"
echo "ok"
