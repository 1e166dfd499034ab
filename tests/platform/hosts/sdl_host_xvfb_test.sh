#!/usr/bin/env bash
# Under Xvfb: the SDL2 host opens its window, a synthetic click and key reach the metronome, a
# screenshot of the X display shows the emulated screen, and the menu's Exit ends the program and
# saves what the click and the key changed; a zoom too large for the desktop is cut down to what
# fits, and closing the window ends that run with status 0.
# Usage: sdl_host_xvfb_test.sh path/to/metronome
set -euo pipefail
exe=$1
# The skin tool next to the program tells where the click goes.
[ -x "$(dirname "$exe")/metronome-skin" ] || { echo "skipped: metronome-skin is not built"; exit 77; }

if [ -z "${XVFB_TEST_INNER:-}" ]; then
  for tool in xvfb-run xdotool python3; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
  done
  export XVFB_TEST_INNER=1
  exec xvfb-run -a -s "-screen 0 800x800x24 -nolisten tcp" "$0" "$@"
fi

out=$(mktemp -d)
pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  rm -rf "$out"
}
trap cleanup EXIT
# A single-instance folder of its own: another copy running meanwhile (a test, a user's) would
# take this one's command line and end it at once.
export METRONOME_RUNTIME_DIR=$out/runtime
mkdir -p "$METRONOME_RUNTIME_DIR"
fail() {
  echo "FAIL: $*"
  echo "--- program output"; cat "$out/stdout" "$out/stderr" || true
  exit 1
}

SDL_VIDEODRIVER=x11 "$exe" --zoom=2 --audio=null --registry="$out/registry" \
  >"$out/stdout" 2>"$out/stderr" &
pid=$!

wid=$(timeout 20 xdotool search --sync --onlyvisible --name '^Metronome$' | head -1) ||
  fail "no host window appeared"
sleep 1  # the first frame
xdotool windowfocus --sync "$wid" || true

eval "$(xdotool getwindowgeometry --shell "$wid")"  # X, Y, WIDTH, HEIGHT
[ "$WIDTH" = 480 ] && [ "$HEIGHT" = 640 ] || fail "window is ${WIDTH}x${HEIGHT}, not 480x640"
shoot() {
  if command -v xwd >/dev/null; then
    xwd -root -silent >"$1"
  elif command -v import >/dev/null; then
    import -window root "xwd:$1"
  else
    fail "neither xwd nor import is installed"
  fi
}
shoot "$out/screen.xwd"

# Emulated-screen pixels, doubled by the zoom: the top bar, the tap pad (light), the bottom bar.
# Then the middle of the tempo's right arrow on the screen, from the skin the program chose (a new
# registry: the first one, Daylight), so the click follows the skin's layout: the variant the
# skin tool picks for the screen, the tempo panel, its template's right arrow (anchored to the
# panel's right side), and the form centred in the work area below the top bar.
bin=$(dirname "$exe")
skin=$bin/skins/Daylight/Daylight.skin
"$bin/metronome-skin" check --device pocket --screen 240x320 --form FormMain "$skin" \
  >"$out/check.txt" || fail "metronome-skin check failed: $(cat "$out/check.txt")"
"$bin/metronome-skin" decompile --json "$skin" >"$out/skin.json" || fail "metronome-skin decompile failed"
click=$(python3 - "$out/screen.xwd" "$X" "$Y" "$out/check.txt" "$out/skin.json" <<'PY'
import json, struct, sys
data = open(sys.argv[1], "rb").read()
x0, y0 = int(sys.argv[2]), int(sys.argv[3])
h = struct.unpack(">25I", data[:100])
header_size, bpp, bytes_per_line, ncolors, byte_order = h[0], h[11], h[12], h[19], h[7]
assert bpp in (24, 32), bpp
size = bpp // 8
pixels = header_size + ncolors * 12
def pixel(x, y):
    off = pixels + (y0 + 2 * y) * bytes_per_line + (x0 + 2 * x) * size
    return int.from_bytes(data[off:off + size], "little" if byte_order == 0 else "big") & 0xFFFFFF
top_bar = 0x1F3A5F
checks = {(2, 2): top_bar, (5, 316): 0x2B2B2B}
bad = {k: hex(pixel(*k)) for k, v in checks.items() if pixel(*k) != v}
pad = pixel(120, 250)
if min(pad >> 16, (pad >> 8) & 255, pad & 255) < 0xE0:
    bad[(120, 250)] = hex(pad)
if bad:
    print("unexpected pixels:", bad, file=sys.stderr)
    sys.exit(1)

report = dict(l.split(": ", 1) for l in open(sys.argv[4]).read().splitlines() if ": " in l)
scale, variant = int(report["scale"]), report["form"]
forms = {f["name"]: f for f in json.load(open(sys.argv[5]))["forms"]}
def control(form, name):
    return next(c for c in form["controls"] if c["name"] == name)["properties"]
form = forms[variant]
panel = control(form, "panelTempo")
tpl = forms[panel["string"]["FormTemplate"]]
arrow = control(tpl, "btnRight")
(px, py), (pw, _) = panel["point"]["Position"], panel["point"]["Size"]
(ax, ay), (aw, ah) = arrow["point"]["Position"], arrow["point"]["Size"]
tw = tpl["properties"]["point"]["Size"][0]
if arrow.get("string", {}).get("AnchorX") == "MAX_SIDE":
    ax = pw - (tw - ax)
cx, cy = px + ax + aw // 2, py + ay + ah // 2
fw, fh = form["properties"]["point"]["Size"]
bar = next(y for y in range(320) if pixel(0, y) != top_bar)
work = 320 - 2 * bar
sx = (240 - scale * fw) // 2 + scale * cx
sy = bar + (work - scale * fh) // 2 + scale * cy
print(2 * sx, 2 * sy)  # window pixels: the zoom doubles them
PY
) || fail "the screenshot does not show the emulated screen, or the skin gave no arrow"

# A click on the tempo's right arrow, which also gives the tempo selector the focus: 60 to 61.
# Then the right arrow key on that selector: 62. Both show in the saved tempo.
read -r click_x click_y <<<"$click"
echo "tempo right arrow at window pixel $click_x, $click_y"
xdotool mousemove --window "$wid" "$click_x" "$click_y" click 1
sleep 0.3
xdotool key Right
sleep 0.5  # the repaint after the input

# The right soft key opens the menu; its last item is "Exit".
xdotool key F2
sleep 0.3
xdotool key Up
sleep 0.1
xdotool key Return
for _ in $(seq 100); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$pid" 2>/dev/null && fail "the program did not end on the menu's Exit"
status=0
wait "$pid" || status=$?
pid=
[ "$status" = 0 ] || fail "exit status $status"
grep -q '"TempoBPM"=dword:0000003e' "$out/registry/HKEY_CURRENT_USER.reg" ||
  fail "the click and the key did not set 62: $(grep TempoBPM "$out/registry/HKEY_CURRENT_USER.reg")"

# A zoom larger than the desktop is cut down to the largest that fits (800 - 128 = 672 pixels
# high: zoom 2), and said so; the window starts on the screen.
rm -rf "$out/registry"
SDL_VIDEODRIVER=x11 "$exe" --zoom=3 --audio=null --registry="$out/registry" \
  >"$out/stdout" 2>"$out/stderr" &
pid=$!
wid=$(timeout 20 xdotool search --sync --onlyvisible --name '^Metronome$' | head -1) ||
  fail "no host window appeared at --zoom=3"
eval "$(xdotool getwindowgeometry --shell "$wid")"
[ "$WIDTH" = 480 ] && [ "$HEIGHT" = 640 ] || fail "--zoom=3 window is ${WIDTH}x${HEIGHT}, not 480x640"
[ "$X" -ge 0 ] && [ "$Y" -ge 0 ] || fail "--zoom=3 window starts at ($X, $Y), off the screen"
grep -q -- '--zoom=3 does not fit the 800x800 desktop; using --zoom=2' "$out/stderr" ||
  fail "the cut-down zoom was not reported"
# Closing the host window (the window manager's close request) asks the program to quit: it
# saves and ends with 0.
python3 - "$wid" <<'PY' || fail "could not send the close request"
import ctypes, sys
x = ctypes.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
x.XFlush.argtypes = [ctypes.c_void_p]
x.XCloseDisplay.argtypes = [ctypes.c_void_p]
class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5)]
class Event(ctypes.Union):
    _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]
d = x.XOpenDisplay(None)
if not d:
    sys.exit(1)
e = Event()
e.xclient.type = 33  # ClientMessage
e.xclient.window = int(sys.argv[1])
e.xclient.message_type = x.XInternAtom(d, b"WM_PROTOCOLS", 0)
e.xclient.format = 32
e.xclient.data[0] = x.XInternAtom(d, b"WM_DELETE_WINDOW", 0)
x.XSendEvent(d, int(sys.argv[1]), 0, 0, ctypes.byref(e))
x.XFlush(d)
x.XCloseDisplay(d)
PY
for _ in $(seq 100); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$pid" 2>/dev/null && fail "the program did not end when its window was closed"
status=0
wait "$pid" || status=$?
pid=
[ "$status" = 0 ] || fail "exit status $status after closing the window"
grep -q '"TempoBPM"=dword:0000003c' "$out/registry/HKEY_CURRENT_USER.reg" ||
  fail "closing the window saved no settings"
echo "ok"
