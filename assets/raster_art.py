#!/usr/bin/env python3
"""Rasterises SVG art into the BMP files the picture loader reads.

Each SVG is drawn by rsvg-convert once per scale, at that scale (never enlarged from a smaller
rendering), and split into a 24-bit colour bitmap and a mask:

  NAME.bmp, NAME_8.bmp          scale 1 (8-bit grey alpha mask)
  NAME_x2.bmp, NAME_x2_8.bmp    scale 2, and so on

The SVG root's data-mask attribute chooses the mask: "8" an anti-aliased alpha mask, "1" a hard
1-bit mask (opaque where alpha >= 128; the colour is white where the mask is black, as the
OR-then-AND copy needs), "none" no mask (the picture is opaque).

The output depends only on the SVG and the rsvg-convert version: no time stamps, fixed palettes,
transparent pixels written white.

usage: raster_art.py --out DIR [--scales 1,2] [--rsvg rsvg-convert] FILE.svg...
"""
import argparse
import os
import re
import struct
import subprocess
import sys
import tempfile
import zlib


def read_png(data):
    """Decodes an 8-bit RGBA (or RGB) non-interlaced PNG into (width, height, rows of RGBA)."""
    if data[:8] != b'\x89PNG\r\n\x1a\n':
        raise ValueError('not a PNG')
    pos, idat, width, height, ctype = 8, b'', 0, 0, 0
    while pos < len(data):
        length, kind = struct.unpack('>I4s', data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b'IHDR':
            width, height, depth, ctype, _, _, interlace = struct.unpack('>IIBBBBB', body)
            if depth != 8 or ctype not in (2, 6) or interlace:
                raise ValueError('only 8-bit RGB(A) non-interlaced PNGs')
        elif kind == b'IDAT':
            idat += body
        elif kind == b'IEND':
            break
    bpp = 4 if ctype == 6 else 3
    raw = zlib.decompress(idat)
    stride = width * bpp
    rows, prev, p = [], bytearray(stride), 0
    for _ in range(height):
        f = raw[p]
        line = bytearray(raw[p + 1:p + 1 + stride])
        p += 1 + stride
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if f == 1:
                line[i] = (line[i] + a) & 255
            elif f == 2:
                line[i] = (line[i] + b) & 255
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                pa, pb, pc = abs(b - c), abs(a - c), abs(a + b - 2 * c)
                pr = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[i] = (line[i] + pr) & 255
        prev = line
        if bpp == 3:
            line = bytearray(b for j in range(width) for b in (*line[3 * j:3 * j + 3], 255))
        rows.append(line)
    return width, height, rows


def bmp(width, height, bits, palette, rows):
    """A bottom-up BMP with BITMAPINFOHEADER; `rows` are packed pixel rows, top first."""
    stride = (width * bits + 31) // 32 * 4
    pixels = b''.join(bytes(r) + b'\0' * (stride - len(r)) for r in reversed(rows))
    pal = b''.join(bytes((b, g, r, 0)) for (r, g, b) in palette)
    offset = 14 + 40 + len(pal)
    header = struct.pack('<2sIHHI', b'BM', offset + len(pixels), 0, 0, offset)
    info = struct.pack('<IiiHHIIiiII', 40, width, height, 1, bits, 0, len(pixels), 2835, 2835,
                       len(palette), len(palette))
    return header + info + pal + pixels


def colour_bmp(width, height, rows, opaque):
    out = []
    for r in rows:
        line = bytearray()
        for x in range(width):
            red, green, blue, alpha = r[4 * x:4 * x + 4]
            if not opaque(alpha):
                red = green = blue = 255
            line += bytes((blue, green, red))
        out.append(line)
    return bmp(width, height, 24, [], out)


def alpha_bmp(width, height, rows):
    grey = [(i, i, i) for i in range(256)]
    return bmp(width, height, 8, grey, [bytes(r[4 * x + 3] for x in range(width)) for r in rows])


def hard_bmp(width, height, rows):
    out = []
    for r in rows:
        line = bytearray((width + 7) // 8)
        for x in range(width):
            if r[4 * x + 3] >= 128:
                line[x // 8] |= 0x80 >> (x % 8)
        out.append(line)
    return bmp(width, height, 1, [(0, 0, 0), (255, 255, 255)], out)


def write(path, data):
    tmp = path + '.tmp'
    with open(tmp, 'wb') as f:
        f.write(data)
    os.replace(tmp, path)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    ap.add_argument('--out', required=True)
    ap.add_argument('--scales', default='1,2')
    ap.add_argument('--rsvg', default='rsvg-convert')
    ap.add_argument('svgs', nargs='+')
    args = ap.parse_args()
    os.makedirs(args.out, exist_ok=True)
    scales = [int(s) for s in args.scales.split(',')]
    for svg in args.svgs:
        text = open(svg, encoding='utf-8').read()
        m = re.search(r'<svg\b[^>]*\bdata-mask="(8|1|none)"', text)
        if not m:
            sys.exit(f'{svg}: the <svg> element needs data-mask="8", "1" or "none"')
        mask = m.group(1)
        name = os.path.splitext(os.path.basename(svg))[0]
        for s in scales:
            with tempfile.TemporaryDirectory() as tmp:
                png = os.path.join(tmp, 'out.png')
                subprocess.run([args.rsvg, '--zoom', str(s), '--format', 'png', '--output', png,
                                svg], check=True)
                width, height, rows = read_png(open(png, 'rb').read())
            base = os.path.join(args.out, name if s == 1 else f'{name}_x{s}')
            if mask == 'none':
                write(base + '.bmp', colour_bmp(width, height, rows, lambda a: True))
            elif mask == '8':
                write(base + '.bmp', colour_bmp(width, height, rows, lambda a: a > 0))
                write(base + '_8.bmp', alpha_bmp(width, height, rows))
            else:
                write(base + '.bmp', colour_bmp(width, height, rows, lambda a: a >= 128))
                write(base + '_1.bmp', hard_bmp(width, height, rows))


if __name__ == '__main__':
    main()
