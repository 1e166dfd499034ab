#!/usr/bin/env bash
# Runs a command in a network namespace of its own: only a loopback device, up, with multicast
# and a route for 224.0.0.0/4, so that tempo-session peers find each other there and nothing
# reaches the machine's real interfaces. Exit 77 (skipped) where no namespace can be made.
# usage: in_netns.sh COMMAND [ARGS...]
set -u
if [ "${METRONOME_IN_NETNS:-}" != 1 ]; then
  command -v unshare >/dev/null && command -v ip >/dev/null ||
    { echo "in_netns: skipped: unshare or ip (util-linux, iproute2) is missing"; exit 77; }
  unshare -n true 2>/dev/null ||
    { echo "in_netns: skipped: cannot make a network namespace here (needs root or user namespaces)"; exit 77; }
  METRONOME_IN_NETNS=1 exec unshare -n "$0" "$@"
fi
ip link set lo up && ip link set lo multicast on && ip route add 224.0.0.0/4 dev lo ||
  { echo "in_netns: cannot set up the loopback device"; exit 1; }
exec "$@"
