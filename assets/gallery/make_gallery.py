#!/usr/bin/env python3
"""Writes the drawing gallery's tiny bitmaps: a nine-part button with a 1-bit mask, a 3 x 3
one-pixel frame, and a glow with an 8-bit alpha mask. Run from this folder."""
import math
import struct


def bmp(path, w, h, bits, palette, rows):
    """rows: top row first; palette indices (1, 8 bits) or 0xRRGGBB values (24 bits)."""
    stride = (w * bits + 31) // 32 * 4
    data = b""
    for r in reversed(rows):
        out = bytearray(stride)
        for x, v in enumerate(r):
            if bits == 1:
                if v:
                    out[x // 8] |= 0x80 >> (x % 8)
            elif bits == 8:
                out[x] = v
            else:
                out[3 * x:3 * x + 3] = struct.pack("<I", v)[:3]
        data += bytes(out)
    pal = b"".join(struct.pack("<I", c) for c in palette)
    off = 14 + 40 + len(pal)
    head = b"BM" + struct.pack("<IHHI", off + len(data), 0, 0, off)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, bits, 0, len(data), 2835, 2835, len(palette), 0)
    with open(path, "wb") as f:
        f.write(head + info + pal + data)


def button():
    n, r = 24, 6
    color, mask = [], []
    for y in range(n):
        crow, mrow = [], []
        for x in range(n):
            # Rounded corners: outside the corner circles is transparent (white in the colour).
            cx = min(max(x, r), n - 1 - r)
            cy = min(max(y, r), n - 1 - r)
            inside = (x - cx) ** 2 + (y - cy) ** 2 <= r * r
            edge = inside and (x - cx) ** 2 + (y - cy) ** 2 > (r - 2) ** 2
            edge = edge or (inside and (x < 2 or y < 2 or x > n - 3 or y > n - 3))
            shade = 0x30 + y * 5
            c = 0x1F3A5F if edge else (shade // 2) << 16 | (shade // 2 + 0x30) << 8 | 0xC0
            crow.append(c if inside else 0xFFFFFF)
            mrow.append(1 if inside else 0)
        color.append(crow)
        mask.append(mrow)
    bmp("button.bmp", n, n, 24, [], color)
    bmp("button_1.bmp", n, n, 1, [0x000000, 0xFFFFFF], mask)


def frame():
    border, centre = 0xB03020, 0xF8E8C0
    rows = [[border] * 3, [border, centre, border], [border] * 3]
    bmp("frame.bmp", 3, 3, 24, [], rows)


def glow():
    n = 24
    color, alpha = [], []
    for y in range(n):
        crow, arow = [], []
        for x in range(n):
            d = math.hypot(x - 11.5, y - 11.5) / 12.0
            crow.append(0xFFC020 if d < 0.5 else 0xFF6000)
            arow.append(max(0, min(255, int(255 * (1.0 - d)))))
        color.append(crow)
        alpha.append(arow)
    bmp("glow.bmp", n, n, 24, [], color)
    bmp("glow_8.bmp", n, n, 8, [i * 0x010101 for i in range(256)], alpha)


if __name__ == "__main__":
    button()
    frame()
    glow()
