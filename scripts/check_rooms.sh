#!/bin/sh
# Keeps platform/'s rooms honest: a room's files include only rooms its CMakeLists.txt links,
# a room links no room it does not include, and no rooms include each other (two ways or in a
# longer circle).
# Usage: check_rooms.sh [platform folder]   (default: the platform/ beside this script)
set -eu

platform=${1:-$(dirname "$0")/../platform}
[ -d "$platform" ] || { echo "check_rooms: no such folder: $platform" >&2; exit 2; }

rooms=$(for d in "$platform"/*/; do [ -f "$d/CMakeLists.txt" ] && basename "$d"; done)
[ -n "$rooms" ] || { echo "check_rooms: no rooms in $platform" >&2; exit 2; }

# Rooms a room's sources include, one a line (quoted or angled "platform/<room>/..." includes).
scan_includes() {
  find "$platform/$1" -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.inc' \) \
    -exec sed -n 's,^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]platform/\([A-Za-z0-9_]*\)/.*,\1,p' {} + |
    sort -u | grep -vx "$1" || true
}

# Rooms a room's CMakeLists.txt links (platform_<room> names; comments dropped).
links() {
  sed 's/#.*//' "$platform/$1/CMakeLists.txt" | tr -s ' \t()' '\n\n\n\n' |
    sed -n 's/^platform_\([A-Za-z0-9_]*\)$/\1/p' | sort -u | grep -vx "$1" || true
}

# Read once per room: the circle search below asks often.
cache=$(mktemp -d)
trap 'rm -rf "$cache"' EXIT
for room in $rooms; do scan_includes "$room" >"$cache/$room"; done
includes() { cat "$cache/$1"; }

failed=0
for room in $rooms; do
  inc=$(includes "$room")
  lnk=$(links "$room")
  for other in $inc; do
    if ! printf '%s\n' $rooms | grep -qx "$other"; then
      echo "check_rooms: $room includes platform/$other/, which is not a room"
      failed=1
    elif ! printf '%s\n' $lnk | grep -qx "$other"; then
      echo "check_rooms: $room includes $other but its CMakeLists.txt does not link platform_$other"
      failed=1
    fi
    # Report a two-way pair once, from the room that sorts first.
    if [ "$room" \< "$other" ] && includes "$other" | grep -qx "$room"; then
      echo "check_rooms: $room and $other include each other"
      failed=1
    fi
  done
  for other in $lnk; do
    if ! printf '%s\n' $inc | grep -qx "$other"; then
      echo "check_rooms: $room links platform_$other but includes nothing of $other"
      failed=1
    fi
  done
done

# Longer circles (a includes b, b includes c, c includes a) break the order as much: take away,
# round by round, the rooms that include no room still left or that no room left includes; what
# cannot be taken away lies on a circle.
left=$rooms
while :; do
  next=
  for room in $left; do
    includes_left=0 included_by_left=0
    for other in $left; do
      [ "$other" = "$room" ] && continue
      grep -qx "$other" "$cache/$room" && includes_left=1
      grep -qx "$room" "$cache/$other" && included_by_left=1
    done
    [ "$includes_left" -eq 1 ] && [ "$included_by_left" -eq 1 ] && next="$next $room"
  done
  [ "$(echo $next)" = "$(echo $left)" ] && break
  left=$next
done
if [ -n "$(echo $left)" ]; then
  echo "check_rooms: these rooms include one another in a circle:" $left
  failed=1
fi

[ "$failed" -eq 0 ] && echo "check_rooms: $(echo $rooms | wc -w) rooms, every include linked, no room including another both ways or in a circle"
exit "$failed"
