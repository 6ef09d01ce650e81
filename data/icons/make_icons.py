#!/usr/bin/env python3
"""Draws Quarlo's application icon: three shaded cubes in a juggler's arc.

Writes quarlo.svg (scalable) and quarlo.png (32x32, palette of at most 256 colours) from the same
geometry. Standard library only; run it again after changing the picture.
"""
import math
import struct
import zlib
from pathlib import Path

SIZE = 32
SUPERSAMPLE = 8
COS30 = math.cos(math.radians(30))

# Centre x, centre y, edge, and the three faces' colours (top, left, right), in icon pixels.
CUBES = [
    (7.0, 21.5, 6.0, ("#ff6b5e", "#d8241a", "#8e1109")),   # red, coming down on the left
    (16.0, 8.5, 6.0, ("#fff06a", "#e0c413", "#917c05")),   # yellow, at the top of the arc
    (25.0, 21.5, 6.0, ("#7ab8ff", "#1f6ee8", "#0c3d91")),  # blue, thrown up on the right
]
ARC = "M 3 26 Q 16 -23 29 26"


def faces(cx, cy, s):
    """The three visible faces of an isometric cube around (cx, cy): top, left, right."""
    w = s * COS30
    top = [(cx, cy - s), (cx + w, cy - s / 2), (cx, cy), (cx - w, cy - s / 2)]
    left = [(cx - w, cy - s / 2), (cx, cy), (cx, cy + s), (cx - w, cy + s / 2)]
    right = [(cx, cy), (cx + w, cy - s / 2), (cx + w, cy + s / 2), (cx, cy + s)]
    return top, left, right


def rgb(colour):
    return tuple(int(colour[i:i + 2], 16) for i in (1, 3, 5))


def inside(point, polygon):
    x, y = point
    result = False
    for (x0, y0), (x1, y1) in zip(polygon, polygon[1:] + polygon[:1]):
        if (y0 > y) != (y1 > y) and x < x0 + (y - y0) * (x1 - x0) / (y1 - y0):
            result = not result
    return result


def svg():
    parts = [
        '<?xml version="1.0" encoding="UTF-8"?>',
        '<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32" viewBox="0 0 32 32">',
        "  <title>Quarlo</title>",
        f'  <path d="{ARC}" fill="none" stroke="#9aa0a6" stroke-width="0.6" '
        'stroke-dasharray="1.2 1.2" stroke-linecap="round"/>',
    ]
    for cx, cy, s, colours in CUBES:
        for polygon, colour in zip(faces(cx, cy, s), colours):
            points = " ".join(f"{x:.3f},{y:.3f}" for x, y in polygon)
            parts.append(f'  <polygon points="{points}" fill="{colour}" '
                         'stroke="#202124" stroke-width="0.35" stroke-linejoin="round"/>')
    parts.append("</svg>")
    return "\n".join(parts) + "\n"


def raster():
    """RGBA rows: each pixel the mean of SUPERSAMPLE^2 samples, later cubes over earlier ones."""
    shapes = []
    for cx, cy, s, colours in CUBES:
        shapes += [(polygon, rgb(colour)) for polygon, colour in zip(faces(cx, cy, s), colours)]
    rows = []
    n = SUPERSAMPLE
    for py in range(SIZE):
        row = []
        for px in range(SIZE):
            r = g = b = covered = 0
            for sy in range(n):
                for sx in range(n):
                    point = (px + (sx + 0.5) / n, py + (sy + 0.5) / n)
                    colour = None
                    for polygon, c in shapes:
                        if inside(point, polygon):
                            colour = c
                    if colour:
                        r, g, b, covered = r + colour[0], g + colour[1], b + colour[2], covered + 1
            if covered == 0:
                row.append((0, 0, 0, 0))
            else:
                row.append((r // covered, g // covered, b // covered, 255 * covered // (n * n)))
        rows.append(row)
    return rows


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))


def palette_png(rows):
    colours = sorted({pixel for row in rows for pixel in row}, key=lambda p: (p[3], p))
    if len(colours) > 256:
        raise SystemExit(f"{len(colours)} colours: more than a palette holds")
    index = {colour: i for i, colour in enumerate(colours)}
    raw = b"".join(b"\0" + bytes(index[pixel] for pixel in row) for row in rows)
    alphas = bytes(c[3] for c in colours)
    return b"".join([
        b"\x89PNG\r\n\x1a\n",
        chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 3, 0, 0, 0)),
        chunk(b"PLTE", b"".join(bytes(c[:3]) for c in colours)),
        chunk(b"tRNS", alphas.rstrip(b"\xff")),
        chunk(b"IDAT", zlib.compress(raw, 9)),
        chunk(b"IEND", b""),
    ])


if __name__ == "__main__":
    here = Path(__file__).resolve().parent
    (here / "quarlo.svg").write_text(svg())
    (here / "quarlo.png").write_bytes(palette_png(raster()))
