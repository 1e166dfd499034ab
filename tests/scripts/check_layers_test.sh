#!/bin/sh
# The layers check passes on the tree as it stands and fails on copies with each kind of breach.
# Usage: check_layers_test.sh <repository>
set -eu
repo=$1
check=$repo/scripts/check_layers.py
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$check" "$repo"

# What the check reads: the README and the folders' CMakeLists.txt and sources (no build folders).
copy() {
  rm -rf "$work/tree"
  mkdir "$work/tree"
  (cd "$repo" && find . \( -name .git -o -name 'build*' \) -prune -o \
    \( -name README.md -o -name CMakeLists.txt -o -name '*.h' -o -name '*.cpp' -o -name '*.inc' \) \
    -print | tar -cf - -T -) | tar -C "$work/tree" -xf -
}

# expect_fail <what the output must say> <edit to a fresh copy...>
expect_fail() {
  want=$1
  shift
  copy
  (cd "$work/tree" && "$@")
  if out=$("$check" "$work/tree" 2>&1); then
    echo "check_layers_test: passed after: $*" >&2
    exit 1
  fi
  case $out in
  *"$want"*) ;;
  *) echo "check_layers_test: after $*, expected \"$want\", got: $out" >&2; exit 1 ;;
  esac
}

# A layer including one above it, or a room of metronome/ one after it.
expect_fail "skin/keys.cpp includes metronome/engine/beat_engine.h: metronome/engine/ comes after skin/" \
  sh -c 'echo "#include \"metronome/engine/beat_engine.h\"" >> skin/keys.cpp'
expect_fail "metronome/engine/click.cpp includes metronome/app/entry.h: metronome/app/ comes after metronome/engine/" \
  sh -c 'echo "#include <metronome/app/entry.h>" >> metronome/engine/click.cpp'
# A platform room the layer does not link (the SDL host above the program's own).
expect_fail "skin/keys.cpp includes platform/hosts/entry.h but skin links none of platform_hosts" \
  sh -c 'echo "#include \"platform/hosts/entry.h\"" >> skin/keys.cpp'
# A tool including a layer its library does not link.
expect_fail "tools/gen_clicks/clicks.cpp includes skin/form.h but click_synth links none of skin" \
  sh -c 'echo "#include \"skin/form.h\"" >> tools/gen_clicks/clicks.cpp'
# Each source answers to the links of the target that builds it, not of its neighbours: the
# canvas gallery beside stock_gallery, a test beside tests that link the skin tools.
expect_fail "tools/gallery/demo_gallery.cpp includes skin/form.h but demo_gallery links none of skin" \
  sh -c 'echo "#include \"skin/form.h\"" >> tools/gallery/demo_gallery.cpp'
expect_fail "tests/skin/device_test.cpp includes tools/skin/skin_source.h but skin_device_tests links none of skin_tools" \
  sh -c 'echo "#include \"tools/skin/skin_source.h\"" >> tests/skin/device_test.cpp'
# A link to a layer above.
expect_fail "canvas/ links skin of skin/, which comes after it in the folder map" \
  sed -i 's/^target_link_libraries(canvas PUBLIC /target_link_libraries(canvas PUBLIC skin /' canvas/CMakeLists.txt
# Another layer's private header.
expect_fail "controls/layout.cpp includes skin/properties_impl.h, which is private to skin/" \
  sh -c 'echo "#include \"skin/properties_impl.h\"" >> controls/layout.cpp'
# The folder map's order is the order held: canvas/ listed after skin/, which uses it.
expect_fail "comes after skin/ in the folder map" \
  sh -c 'grep -v "^| \`canvas/\`" README.md > r && sed "/^| \`skin\/\`/a | \`canvas/\` | drawing |" r > README.md'
# A folder the map does not list.
expect_fail "extra/ is not in the README's folder map" \
  sh -c 'mkdir extra && echo "add_library(extra extra.cpp)" > extra/CMakeLists.txt'
echo "check_layers_test: ok"
