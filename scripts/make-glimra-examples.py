#!/usr/bin/env python3
"""Makes the window plug-in's example files: Butterfly.ico (a butterfly
drawn here, 16 and 32 pixels, 32-bit colour with an AND mask) and
Triangle.rgn (region data of a triangle pointing up, one rectangle per
band of equal rows).

usage: make-glimra-examples.py OUTDIR [--width W] [--height H]
"""
import argparse
import math
import os
import struct


def butterfly(size):
    """Rows of (r, g, b, a) pixels, top row first."""
    rows = []
    c = (size - 1) / 2.0
    s = size / 32.0
    for y in range(size):
        row = []
        for x in range(size):
            dx, dy = (x - c) / s, (y - c) / s
            px = (0, 0, 0, 0)
            adx = abs(dx)
            # upper wings: big ellipses tilted up and out
            u = ((adx - 7.5) / 7.5) ** 2 + ((dy + 4.5) / 7.0) ** 2
            # lower wings: smaller, down and out
            lw = ((adx - 5.5) / 5.0) ** 2 + ((dy - 6.0) / 5.5) ** 2
            if u <= 1.0 or lw <= 1.0:
                edge = (u <= 1.0 and u > 0.72) or (u > 1.0 and lw > 0.62)
                spot = ((adx - 9.0) ** 2 + (dy + 6.0) ** 2) <= 4.0
                if edge:
                    px = (60, 20, 10, 255)
                elif spot:
                    px = (250, 240, 200, 255)
                elif u <= 1.0:
                    px = (240, 130, 20, 255)
                else:
                    px = (230, 90, 30, 255)
            # body
            if (dx / 1.3) ** 2 + (dy / 10.5) ** 2 <= 1.0:
                px = (30, 25, 20, 255)
            # antennae
            if -15 <= dy <= -9 and abs(adx - (-dy - 9) * 0.55) <= 0.6 * max(1.0, 1 / s):
                px = (30, 25, 20, 255)
            row.append(px)
        rows.append(row)
    return rows


def ico_image(size):
    rows = butterfly(size)
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    xor = bytearray()
    for row in reversed(rows):  # bottom-up
        for r, g, b, a in row:
            xor += bytes((b, g, r, a))
    stride = ((size + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(rows):
        line = bytearray(stride)
        for x, (_, _, _, a) in enumerate(row):
            if a == 0:
                line[x // 8] |= 0x80 >> (x % 8)
        mask += line
    return bytes(header + xor + mask)


def write_ico(path, sizes=(16, 32)):
    images = [ico_image(s) for s in sizes]
    out = bytearray(struct.pack('<HHH', 0, 1, len(images)))
    offset = 6 + 16 * len(images)
    for s, data in zip(sizes, images):
        out += struct.pack('<BBBBHHII', s % 256, s % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    for data in images:
        out += data
    with open(path, 'wb') as f:
        f.write(out)


def triangle_rects(width, height):
    """Bands of a triangle with its apex at the top middle and its base the
    bottom row, the way a region-data query writes them."""
    bands = []
    for y in range(height):
        half = (y + 1) * (width / 2.0) / height
        left = int(math.floor(width / 2.0 - half))
        right = int(math.ceil(width / 2.0 + half))
        if bands and bands[-1][0] == left and bands[-1][2] == right and bands[-1][3] == y:
            bands[-1][3] = y + 1
        else:
            bands.append([left, y, right, y + 1])
    return bands


def write_region(path, rects):
    left = min(r[0] for r in rects)
    top = min(r[1] for r in rects)
    right = max(r[2] for r in rects)
    bottom = max(r[3] for r in rects)
    out = bytearray(struct.pack('<IIII', 32, 1, len(rects), 16 * len(rects)))
    out += struct.pack('<iiii', left, top, right, bottom)
    for r in rects:
        out += struct.pack('<iiii', *r)
    with open(path, 'wb') as f:
        f.write(out)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('outdir')
    ap.add_argument('--width', type=int, default=400)
    ap.add_argument('--height', type=int, default=320)
    args = ap.parse_args()
    os.makedirs(args.outdir, exist_ok=True)
    write_ico(os.path.join(args.outdir, 'Butterfly.ico'))
    write_region(os.path.join(args.outdir, 'Triangle.rgn'), triangle_rects(args.width, args.height))


if __name__ == '__main__':
    main()
