#!/usr/bin/env bash
# Measures how far the clicks that tap tempo lines up land from the taps, on real sound: the
# metronome in a window under Xvfb plays through SDL to a PulseAudio null sink; another stream
# on the same sink puts a marker on the sink's rear-left channel at the moment of each tap (its place
# from that stream's own latency, which the server reports), and a recording of the sink's
# monitor holds both. The offset of a tap is the click nearest to it less the tap.
#
# usage: bench/tap_latency.sh [PATH/TO/metronome] [RUNS] [TAPS] [INTERVAL_MS]
#        (default build/bin/metronome, 3 runs of 24 taps 499.5 ms apart; the median of each run's
#        last 8 taps is its figure)
# Needs pulseaudio, pulseaudio-utils, xvfb, xdotool and python3 (scripts/deps.sh installs them).
# LATENCY_MS, when set, is stored as the program's "LatencyMs" first.
set -euo pipefail
exe=$(realpath "${1:-$(git rev-parse --show-toplevel)/build/bin/metronome}")
runs=${2:-3}
taps=${3:-24}
interval=${4:-499.5}
[ -x "$exe" ] || { echo "tap_latency: no program at $exe" >&2; exit 2; }
for tool in pulseaudio parecord xvfb-run xdotool python3; do
  command -v "$tool" >/dev/null || { echo "tap_latency: $tool is not installed" >&2; exit 2; }
done
if [ -z "${TAP_LATENCY_INNER:-}" ]; then
  export TAP_LATENCY_INNER=1
  exec xvfb-run -a -s "-screen 0 800x800x24 -nolisten tcp" "$0" "$exe" "$runs" "$taps" "$interval"
fi

work=$(mktemp -d)
chmod 700 "$work"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  if [ -n "${TAP_LATENCY_KEEP:-}" ]; then echo "kept $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT

# A sound server of our own, in a private folder, with one null sink: front left and right for
# the metronome's mono stream (remixed to those two only), rear left
# for the markers.
export HOME=$work XDG_RUNTIME_DIR=$work PULSE_RUNTIME_PATH=$work/pulse PULSE_STATE_PATH=$work/pulse
export PULSE_SERVER=unix:$work/pulse.sock
mkdir -p "$work/pulse" "$work/.config/pulse"
printf 'remixing-use-all-sink-channels = no\n' \
  >"$work/.config/pulse/daemon.conf"
pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit --use-pid-file=no \
  --disable-shm=yes --log-target=file:"$work/pulse.log" \
  -L "module-native-protocol-unix socket=$work/pulse.sock auth-anonymous=1" \
  -L "module-null-sink sink_name=meter rate=44100 channels=3 channel_map=front-left,front-right,rear-left" &
pids+=($!)
for _ in $(seq 100); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
pactl info >/dev/null || { echo "tap_latency: the sound server did not start" >&2; cat "$work/pulse.log" >&2; exit 1; }
pactl set-default-sink meter

bin=$(dirname "$exe")
for run in $(seq "$runs"); do
  rdir=$work/run$run
  mkdir -p "$rdir/registry" "$rdir/runtime"
  {
    printf 'Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Orvek\\Metronome]\n'
    printf '"TempoBPM"=dword:0000003c\n"Pattern"=dword:00000000\n'
    [ -n "${LATENCY_MS:-}" ] && printf '"LatencyMs"=dword:%08x\n' $((LATENCY_MS & 0xFFFFFFFF))
  } >"$rdir/registry/HKEY_CURRENT_USER.reg"
  parecord --device=meter.monitor --rate=44100 --channels=3 --format=s16le --raw --no-remix \
    --channel-map=front-left,front-right,rear-left \
    --latency-msec=5 "$rdir/rec.raw" &
  rec=$!
  pids+=($rec)
  METRONOME_RUNTIME_DIR=$rdir/runtime SDL_AUDIODRIVER=pulseaudio SDL_VIDEODRIVER=x11 \
    "$exe" --audio=sdl --registry="$rdir/registry" >"$rdir/out.txt" 2>&1 &
  prog=$!
  pids+=($prog)
  wid=$(timeout 20 xdotool search --sync --onlyvisible --name '^Metronome$' | head -1)
  xdotool windowfocus --sync "$wid" || true
  sleep 1.5  # the window's first frames and the stream's start
  python3 - "$rdir" "$taps" "$interval" <<'PY'
# The tapper: a marker stream on the rear-left channel written in 5 ms pieces; at each tap the key "1"
# goes to the program (XTEST, no process in between) and the next piece starts with the marker.
import ctypes, ctypes.util, json, sys, time

rdir, taps, interval = sys.argv[1], int(sys.argv[2]), float(sys.argv[3]) / 1000.0
x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
xtst = ctypes.CDLL(ctypes.util.find_library("Xtst"))
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x11.XFlush.argtypes = [ctypes.c_void_p]
xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
dpy = x11.XOpenDisplay(None)
key = x11.XKeysymToKeycode(dpy, 0x31)  # XK_1

pa = ctypes.CDLL(ctypes.util.find_library("pulse-simple"))
class SampleSpec(ctypes.Structure):
    _fields_ = [("format", ctypes.c_int), ("rate", ctypes.c_uint32), ("channels", ctypes.c_uint8)]
class ChannelMap(ctypes.Structure):
    _fields_ = [("channels", ctypes.c_uint8), ("map", ctypes.c_int * 32)]
class BufferAttr(ctypes.Structure):
    _fields_ = [(n, ctypes.c_uint32) for n in ("maxlength", "tlength", "prebuf", "minreq", "fragsize")]
spec = SampleSpec(3, 44100, 3)  # PA_SAMPLE_S16LE
cmap = ChannelMap(3)
cmap.map[0], cmap.map[1], cmap.map[2] = 1, 2, 5  # front-left, front-right, rear-left
# 10 ms: with longer buffers the markers spread by 10 ms and more here (the server's timing
# interpolation and rewinds). A sink plays at the lowest latency its streams ask for, so beside
# this stream the sink may run lower than the program's stream alone would have it (at
# 4096-frame device buffers a 100 ms marker stream gave the same medians within its spread).
attr = BufferAttr(0xFFFFFFFF, 3 * 2 * 441, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF)
pa.pa_simple_new.restype = ctypes.c_void_p
pa.pa_simple_new.argtypes = [ctypes.c_char_p, ctypes.c_char_p, ctypes.c_int, ctypes.c_char_p,
                             ctypes.c_char_p, ctypes.POINTER(SampleSpec),
                             ctypes.POINTER(ChannelMap), ctypes.POINTER(BufferAttr),
                             ctypes.POINTER(ctypes.c_int)]
pa.pa_simple_write.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_size_t,
                               ctypes.POINTER(ctypes.c_int)]
pa.pa_simple_get_latency.restype = ctypes.c_uint64
pa.pa_simple_get_latency.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int)]
err = ctypes.c_int(0)
s = pa.pa_simple_new(None, b"tap-marker", 1, b"meter", b"markers", ctypes.byref(spec),
                     ctypes.byref(cmap), ctypes.byref(attr), ctypes.byref(err))
if not s:
    sys.exit("tap_latency: no marker stream (%d)" % err.value)

piece = 220  # frames, 5 ms
silence = bytes(piece * 6)
marker = bytearray(silence)
for i in range(8):  # 8 frames of full scale on rear left
    marker[i * 6 + 4:i * 6 + 6] = (30000).to_bytes(2, "little", signed=True)
marker = bytes(marker)
for _ in range(40):  # fill the stream first, so its latency settles
    pa.pa_simple_write(s, silence, len(silence), None)

records = []
start = time.monotonic() + 0.2
for n in range(taps):
    due = start + n * interval
    while True:
        now = time.monotonic()
        if now >= due:
            break
        pa.pa_simple_write(s, silence, len(silence), None)
    latency = pa.pa_simple_get_latency(s, None) / 1e6  # until a frame written now is heard
    asked = time.monotonic()
    xtst.XTestFakeKeyEvent(dpy, key, 1, 0)
    xtst.XTestFakeKeyEvent(dpy, key, 0, 0)
    x11.XFlush(dpy)
    tap = time.monotonic()
    pa.pa_simple_write(s, marker, len(marker), None)
    records.append({"tap": tap, "marker_heard_after_tap": asked + latency - tap})
end = time.monotonic() + 3.0
while time.monotonic() < end:
    pa.pa_simple_write(s, silence, len(silence), None)
json.dump(records, open(rdir + "/taps.json", "w"))
PY
  kill "$prog" "$rec" 2>/dev/null || true
  wait "$prog" "$rec" 2>/dev/null || true
done

python3 - "$work" "$runs" "$bin/ding.wav" <<'PY'
# Onsets: the markers on rear left; the clicks on the left channel, each placed at its first frame by
# the reference click's own first frame over the threshold.
import json, statistics, struct, sys

work, runs, ding = sys.argv[1], int(sys.argv[2]), sys.argv[3]
rate = 44100
raw = open(ding, "rb").read()
at = raw.find(b"data") + 8
click = struct.unpack("<%dh" % ((len(raw) - at) // 2), raw[at:at + (len(raw) - at) // 2 * 2])
peak = max(abs(v) for v in click[:4410])
threshold = peak // 4
click_first = next(i for i, v in enumerate(click) if abs(v) >= threshold)

def onsets(samples, level, gap):
    out, last = [], -gap
    for i, v in enumerate(samples):
        if abs(v) >= level and i - last >= gap:
            out.append(i)
            last = i
        elif abs(v) >= level:
            last = i
    return out

figures = []
for run in range(1, runs + 1):
    rdir = "%s/run%d" % (work, run)
    data = open(rdir + "/rec.raw", "rb").read()
    n = len(data) // 6
    frames = struct.unpack("<%dh" % (n * 3), data[:n * 6])
    left, rear = frames[0::3], frames[2::3]
    taps = json.load(open(rdir + "/taps.json"))
    markers = onsets(rear, 15000, 2205)
    clicks = [c - click_first for c in onsets(left, threshold, 4410)]
    if len(markers) != len(taps):
        print("run %d: %d markers for %d taps" % (run, len(markers), len(taps)))
        continue
    offsets = []
    for m, t in zip(markers, taps):
        tap = m - t["marker_heard_after_tap"] * rate  # the tap's moment on the recording
        nearest = min(clicks, key=lambda c: abs(c - tap))
        offsets.append((nearest - tap) * 1000.0 / rate)
    last = offsets[-8:]
    med = statistics.median(last)
    figures.append(med)
    print("run %d: tap -> click offsets of the last 8 taps (ms): %s; median %+.1f" %
          (run, " ".join("%+.1f" % o for o in last), med))
    print("        marker stream latency %.1f..%.1f ms" %
          (min(t["marker_heard_after_tap"] for t in taps) * 1000,
           max(t["marker_heard_after_tap"] for t in taps) * 1000))
if figures:
    print("median per run (ms): " + " ".join("%+.1f" % f for f in figures))
PY
