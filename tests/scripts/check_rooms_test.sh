#!/bin/sh
# The rooms check passes on the tree as it stands and fails on copies with each kind of breach.
# Usage: check_rooms_test.sh <repository>
set -eu
repo=$1
check=$repo/scripts/check_rooms.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$check" "$repo/platform"

# expect_fail <what the output must say> <edit to a fresh copy...>
expect_fail() {
  want=$1
  shift
  rm -rf "$work/platform"
  cp -R "$repo/platform" "$work/platform"
  (cd "$work/platform" && "$@")
  if out=$("$check" "$work/platform" 2>&1); then
    echo "check_rooms_test: passed after: $*" >&2
    exit 1
  fi
  case $out in
  *"$want"*) ;;
  *) echo "check_rooms_test: after $*, expected \"$want\", got: $out" >&2; exit 1 ;;
  esac
}

expect_fail "storage includes ui but its CMakeLists.txt does not link platform_ui" \
  sh -c 'echo "#include \"platform/ui/window.h\"" >> storage/file.cpp'
expect_fail "core and storage include each other" \
  sh -c 'echo "#include <platform/storage/file.h>" >> core/text.h'
expect_fail "instance links platform_audio but includes nothing of audio" \
  sed -i 's/platform_storage/platform_storage platform_audio/' instance/CMakeLists.txt
expect_fail "include one another in a circle: audio raster storage" \
  sh -c 'echo "#include \"platform/storage/file.h\"" >> raster/bmp.cpp &&
         echo "#include \"platform/audio/waveout.h\"" >> storage/file.cpp &&
         echo "#include \"platform/raster/bitmap.h\"" >> audio/waveout.cpp'
echo "check_rooms_test: ok"
