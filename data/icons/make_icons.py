#!/usr/bin/env python3
"""Draws Quarlo's application icon: three shaded cubes in a juggler's arc.

Writes quarlo.svg (scalable), quarlo.png (32x32, palette of at most 256 colours) and quarlo.ico (for
Windows: that 32x32 256-colour picture, and 16, 32, 48 and 256 pixels in true colour) from the same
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


def raster(size=SIZE, n=SUPERSAMPLE):
    """RGBA rows of size pixels: each the mean of n^2 samples, later cubes over earlier ones."""
    scale = size / SIZE
    shapes = []
    for cx, cy, s, colours in CUBES:
        for polygon, colour in zip(faces(cx * scale, cy * scale, s * scale), colours):
            xs, ys = [x for x, _ in polygon], [y for _, y in polygon]
            box = (min(xs), min(ys), max(xs), max(ys))
            shapes.append((polygon, box, rgb(colour)))
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            r = g = b = covered = 0
            for sy in range(n):
                for sx in range(n):
                    point = (px + (sx + 0.5) / n, py + (sy + 0.5) / n)
                    colour = None
                    for polygon, (x0, y0, x1, y1), c in shapes:
                        if x0 <= point[0] <= x1 and y0 <= point[1] <= y1 and inside(point, polygon):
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


def palette(rows):
    colours = sorted({pixel for row in rows for pixel in row}, key=lambda p: (p[3], p))
    if len(colours) > 256:
        raise SystemExit(f"{len(colours)} colours: more than a palette holds")
    return colours, {colour: i for i, colour in enumerate(colours)}


def palette_png(rows):
    colours, index = palette(rows)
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


def rgba_png(rows):
    raw = b"".join(b"\0" + b"".join(bytes(pixel) for pixel in row) for row in rows)
    size = len(rows)
    return b"".join([
        b"\x89PNG\r\n\x1a\n",
        chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)),
        chunk(b"IDAT", zlib.compress(raw, 9)),
        chunk(b"IEND", b""),
    ])


def and_mask(rows):
    """The icon's 1-bit transparency mask, bottom row first, rows padded to 32 bits."""
    stride = (len(rows[0]) + 31) // 32 * 4
    data = b""
    for row in reversed(rows):
        bits = bytearray(stride)
        for x, pixel in enumerate(row):
            if pixel[3] < 128:
                bits[x // 8] |= 0x80 >> (x % 8)
        data += bytes(bits)
    return data


def dib(rows, bits):
    """An icon image as Windows stores it: a bitmap header of twice the height, colours, mask."""
    size = len(rows)
    header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, bits, 0, 0, 0, 0,
                         256 if bits == 8 else 0, 0)
    if bits == 8:
        colours, index = palette(rows)
        colours += [(0, 0, 0, 0)] * (256 - len(colours))
        table = b"".join(bytes((b, g, r, 0)) for r, g, b, _ in colours)
        stride = (size + 3) // 4 * 4
        pixels = b"".join(bytes(index[p] for p in row).ljust(stride, b"\0")
                          for row in reversed(rows))
        return header + table + pixels + and_mask(rows)
    pixels = b"".join(bytes((b, g, r, a)) for row in reversed(rows) for r, g, b, a in row)
    return header + pixels + and_mask(rows)


def ico(images):
    """images: (size, bits, data); 256 pixels are stored as 0 in the directory."""
    directory, offset = b"", 6 + 16 * len(images)
    for size, bits, data in images:
        directory += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, bits, len(data),
                                 offset)
        offset += len(data)
    return struct.pack("<HHH", 0, 1, len(images)) + directory + b"".join(d for _, _, d in images)


def icon_file(picture):
    # The 256-colour picture first, for the screens that cannot show more; the large size as PNG.
    images = [(SIZE, 8, dib(picture, 8))]
    for size in (16, 32, 48):
        rows = picture if size == SIZE else raster(size, max(2, SUPERSAMPLE * SIZE // size))
        images.append((size, 32, dib(rows, 32)))
    images.append((256, 32, rgba_png(raster(256, 3))))
    return ico(images)


if __name__ == "__main__":
    here = Path(__file__).resolve().parent
    picture = raster()
    (here / "quarlo.svg").write_text(svg())
    (here / "quarlo.png").write_bytes(palette_png(picture))
    (here / "quarlo.ico").write_bytes(icon_file(picture))
