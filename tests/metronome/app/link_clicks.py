#!/usr/bin/env python3
"""Lays the captures of several programs on one clock and compares their downbeats.

usage: link_clicks.py ACCENT.wav SKIP_SECONDS CAPTURE.wav CLOCKFILE [CAPTURE.wav CLOCKFILE ...]
Prints the mean and worst distance (ms) from each downbeat of the first capture to the nearest
downbeat of every other, over the time all captures cover after SKIP_SECONDS."""
import struct
import sys
import wave


def samples(path):
    with wave.open(path, "rb") as w:
        assert w.getsampwidth() == 2 and w.getnchannels() == 1
        rate = w.getframerate()
        data = w.readframes(w.getnframes())
    return rate, struct.unpack("<%dh" % (len(data) // 2), data)


def onsets(s, accent, rate):
    """(frame, is_accent) of every click start: a sound after at least 10 ms of silence."""
    gap = rate // 100
    head = [v for v in accent if v][:64]
    out, quiet = [], gap
    for i, v in enumerate(s):
        if v == 0:
            quiet += 1
            continue
        if quiet >= gap:
            out.append((i, list(s[i:i + len(head)]) == head))
        quiet = 0
    return out


def main(argv):
    rate, accent = samples(argv[1])
    skip = float(argv[2])
    captures = []
    for wav, clock in zip(argv[3::2], argv[4::2]):
        r, s = samples(wav)
        start = int(open(clock).read()) / 1e6
        downs = [start + f / r for f, a in onsets(s, accent, r) if a]
        captures.append((start, start + len(s) / r, downs))
    begin = max(c[0] for c in captures) + skip
    end = min(c[1] for c in captures) - 1.0
    first = [t for t in captures[0][2] if begin <= t <= end]
    if len(first) < 2:
        print("too few downbeats: %d" % len(first))
        return 1
    dists = []
    for _, _, downs in captures[1:]:
        for t in first:
            dists.append(min(abs(t - u) for u in downs) * 1000)
    print("downbeats %d mean %.3f ms worst %.3f ms" % (len(first), sum(dists) / len(dists), max(dists)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
