#!/usr/bin/env bash
# Two copies of the program in one tempo session, inside a network namespace of its own (run
# through tests/support/in_netns.sh): they agree on one tempo, their captured downbeats coincide,
# a third peer's tempo reaches both, and they play on together when a fourth vanishes. Without --link the program
# sends nothing.
# usage: link_program_test.sh METRONOME LINK_PEER
set -u
exe=$1 peer=$2
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null; rm -rf "$work"' EXIT
fail() { echo "link_program_test: $*"; exit 1; }

tx() { cat /sys/class/net/lo/statistics/tx_packets; }

start() {  # start NAME TEMPO [OPTIONS...]: a copy with its own registry and runtime folder
  local name=$1 tempo=$2; shift 2
  mkdir -p "$work/$name/reg" "$work/$name/run" && chmod 700 "$work/$name/run"
  printf 'Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Orvek\\Metronome]\n"TempoBPM"=dword:%08x\n"Pattern"=dword:00000003\n' \
    "$tempo" >"$work/$name/reg/HKEY_CURRENT_USER.reg"
  METRONOME_CAPTURE_CLOCK="$work/$name/clock" METRONOME_RUNTIME_DIR="$work/$name/run" \
    XDG_DATA_HOME="$work/$name" XDG_CONFIG_HOME="$work/$name" "$exe" --headless \
    --audio=wav:"$work/$name/out.wav" --registry="$work/$name/reg" "$@" >"$work/$name/log" 2>&1 &
  echo $! >"$work/$name/pid"
}
stop() { kill -TERM "$(cat "$work/$1/pid")"; wait "$(cat "$work/$1/pid")" || fail "$1 ended badly: $(tail -n 3 "$work/$1/log")"; }
tempo_of() { grep -a '"TempoBPM"' "$work/$1/reg/HKEY_CURRENT_USER.reg" | sed 's/.*dword://'; }

# Link off: not one packet leaves the program.
before=$(tx)
start quiet 120
sleep 3
stop quiet
[ "$(tx)" = "$before" ] || fail "without --link the program sent $(( $(tx) - before )) packets"
echo "link off: no packet sent"

# Two copies with different stored tempos, the second joining later.
start a 100 --link
sleep 0.7
start b 150 --link
sleep 2
"$peer" --tempo=133 --wait-peers=2 --hold=1 >"$work/peer.log" 2>&1 || fail "third peer: $(cat "$work/peer.log")"
# A fourth peer joins and vanishes without leaving (killed): the two play on together.
"$peer" --wait-peers=9 --hold=30 >"$work/vanishing.log" 2>&1 &
vanishing=$!
sleep 1.5
kill -KILL "$vanishing"
wait "$vanishing" 2>/dev/null
sleep 6
stop a
stop b
ta=$(tempo_of a) tb=$(tempo_of b)
[ "$ta" = "$tb" ] || fail "the two copies ended at different tempos: $ta and $tb"
[ "$ta" = "00000085" ] || fail "the third peer's tempo 133 did not reach them: $ta"
grep -aq '"Link"=dword:00000001' "$work/a/reg/HKEY_CURRENT_USER.reg" || fail "the Link setting was not saved"
echo "tempo: both at 133 from the third peer"
# Downbeats from 4.5 s after the later start on: after the third peer's tempo change.
result=$(python3 "$here/link_clicks.py" "$(dirname "$exe")/ding.wav" 4.5 \
  "$work/a/out.wav" "$work/a/clock" "$work/b/out.wav" "$work/b/clock") || fail "$result"
echo "$result"
worst=$(echo "$result" | sed 's/.*worst \([0-9.]*\) ms/\1/')
python3 -c "import sys; sys.exit(0 if float('$worst') <= 2.0 else 1)" ||
  fail "downbeats more than 2 ms apart: $result"
echo "1 passed, 0 failed"
