#!/usr/bin/env bash
# Installs the build into a staging folder and runs the installed program from another folder:
# headless, on a script, with a registry of its own. Checks the tree a distribution would ship
# (nothing of the tests, benchmarks or tools in it), the desktop entry and the metainfo.
# Usage: install_test.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
stage=$work/stage
fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR=$stage cmake --install "$build" --prefix /usr >"$work/install.log" ||
  { cat "$work/install.log" >&2; fail "cmake --install"; }
app=$stage/usr/lib/metronome
for f in usr/bin/metronome usr/lib/metronome/metronome usr/lib/metronome/ding.wav \
         usr/lib/metronome/chpok.wav usr/lib/metronome/sounds/Click/accent.wav \
         usr/lib/metronome/Orvek_LOGO_M.bmp \
         usr/lib/metronome/portal.txt usr/lib/metronome/skins/dialogs/dialogs.skin \
         usr/lib/metronome/English.lng usr/share/applications/org.zazaviz.metronome.desktop \
         usr/share/metainfo/org.zazaviz.metronome.metainfo.xml \
         usr/share/icons/hicolor/scalable/apps/org.zazaviz.metronome.svg \
         usr/share/icons/hicolor/48x48/apps/org.zazaviz.metronome.png \
         usr/share/man/man1/metronome.1.gz; do
  [ -e "$stage/$f" ] || fail "missing $f"
done
[ "$(readlink "$stage/usr/bin/metronome")" = ../lib/metronome/metronome ] || fail "bin link"
# Only the program and what it reads: no test, benchmark, fuzz target or developer tool.
extra=$(find "$stage" -type f -perm -u+x ! -path "$app/metronome" | grep -v '\.sh$' || true)
[ -z "$extra" ] || fail "executables besides the program: $extra"
if [ -n "$(find "$stage" -name '*_tests' -o -name '*_bench' -o -name '*_fuzz')" ]; then
  fail "test, benchmark or fuzz files installed"
fi
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$stage/usr/share/applications/org.zazaviz.metronome.desktop"
fi
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net --pedantic \
    "$stage/usr/share/metainfo/org.zazaviz.metronome.metainfo.xml" >"$work/appstream.log" 2>&1 ||
    { cat "$work/appstream.log" >&2; fail "metainfo does not validate"; }
fi

# The installed program, started through its link from an unrelated folder, with a relative
# script path.
mkdir -p "$work/elsewhere" "$work/registry"
# A single-instance folder of its own: another copy running meanwhile would take this one over.
export METRONOME_RUNTIME_DIR=$work/runtime
mkdir -p "$METRONOME_RUNTIME_DIR"
cd "$work/elsewhere"
printf 'wait 1s\nscreenshot shot.png\nwait 500ms\nquit\n' >run.txt
"$stage/usr/bin/metronome" --registry="$work/registry" --audio=null --script=run.txt \
  >"$work/run.log" 2>&1 || { cat "$work/run.log" >&2; fail "installed program failed"; }
[ -s shot.png ] || fail "no screenshot from the installed program"
# It found its skins and languages in its own folder and saved its settings at the end.
reg=$work/registry/HKEY_CURRENT_USER.reg
grep -q '"Skin"="Daylight"' "$reg" && grep -q '"Language"="English"' "$reg" &&
  grep -q '"TempoBPM"=dword:0000003c' "$reg" || fail "installed program saved no settings: $(cat "$reg")"

# The .deb of the same tree, with its library dependencies.
if command -v dpkg-shlibdeps >/dev/null; then
  (cd "$work" && cpack -G DEB -B "$work/deb" --config "$build/CPackConfig.cmake" \
    >"$work/cpack.log" 2>&1) ||
    { cat "$work/cpack.log" >&2; fail "cpack -G DEB"; }
  deb=$(ls "$work"/deb/metronome_*.deb)
  depends=$(dpkg-deb -f "$deb" Depends)
  for lib in libsdl2 libfreetype6 libfontconfig1 libpng16 fonts-dejavu-core; do
    [[ $depends == *$lib* ]] || fail "the .deb does not depend on $lib: $depends"
  done
  dpkg-deb -c "$deb" | grep ' \./usr/lib/metronome/metronome$' >/dev/null || fail "the .deb lacks the program"
fi
echo "install test passed"
