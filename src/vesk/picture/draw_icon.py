#!/usr/bin/env python3
"""Draws the picture plug-in's icon, Picture_icon.png: a small framed photograph (sky, a
sun and two hills) at 16x16, smoothed by drawing each pixel as 4x4 samples. Run it in
this folder; the picture is kept in the repository."""
import struct
import zlib

SIZE = 16
SAMPLES = 4

FRAME = (70, 78, 92, 255)
SKY_TOP = (120, 180, 235)
SKY_BOTTOM = (190, 225, 250)
SUN = (250, 200, 40, 255)
HILL_BACK = (90, 160, 80, 255)
HILL_FRONT = (50, 125, 55, 255)


def colour_at(x, y):
    """The colour of one sample; x and y in pixels (fractions inside a pixel)."""
    # A frame one pixel wide around the photograph, wider than high.
    if x < 0.5 or x > 15.5 or y < 2.0 or y > 14.0:
        return (0, 0, 0, 0)
    if x < 1.5 or x > 14.5 or y < 3.0 or y > 13.0:
        return FRAME
    # Hills: the nearer one drawn over the farther one.
    if y > 13.0 - 4.5 * max(0.0, 1.0 - ((x - 5.0) / 5.5) ** 2):
        return HILL_FRONT
    if y > 13.0 - 6.0 * max(0.0, 1.0 - ((x - 11.5) / 5.0) ** 2):
        return HILL_BACK
    if (x - 5.0) ** 2 + (y - 6.0) ** 2 < 1.8 ** 2:
        return SUN
    t = (y - 3.0) / 10.0
    return tuple(int(a + (b - a) * t) for a, b in zip(SKY_TOP, SKY_BOTTOM)) + (255,)


def pixel(px, py):
    total = [0, 0, 0, 0]
    for sy in range(SAMPLES):
        for sx in range(SAMPLES):
            r, g, b, a = colour_at(px + (sx + 0.5) / SAMPLES, py + (sy + 0.5) / SAMPLES)
            total[0] += r * a
            total[1] += g * a
            total[2] += b * a
            total[3] += a
    if total[3] == 0:
        return (0, 0, 0, 0)
    return (total[0] // total[3], total[1] // total[3], total[2] // total[3], total[3] // (SAMPLES * SAMPLES))


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def main():
    raw = bytearray()
    for y in range(SIZE):
        raw.append(0)
        for x in range(SIZE):
            raw += bytes(pixel(x, y))
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b"")
    with open("Picture_icon.png", "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main()
