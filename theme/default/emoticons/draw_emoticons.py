#!/usr/bin/env python3
"""Draws the built-in emoticon pictures (20x20 GIFs, some animated) and the 1x1
transparent fall-back. Run it in this folder; the pictures are kept in the repository."""
import math
import struct

SIZE = 20
# Palette index 0 is transparent.
PALETTE = [
    (255, 255, 255), (255, 210, 31), (160, 106, 0), (0, 0, 0), (255, 255, 255),
    (214, 40, 40), (90, 160, 255), (255, 140, 170), (40, 150, 60), (120, 120, 120),
    (255, 120, 0), (150, 80, 200), (30, 30, 90), (200, 200, 200), (255, 80, 80), (60, 60, 60),
]
CLEAR, FACE, EDGE, BLACK, WHITE, RED, BLUE, PINK, GREEN, GREY, ORANGE, VIOLET, NAVY, LIGHT, ROSE, DARK = range(16)


def canvas():
    return [[CLEAR] * SIZE for _ in range(SIZE)]


def disc(img, cx, cy, r, colour):
    for y in range(SIZE):
        for x in range(SIZE):
            if (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= r * r:
                img[y][x] = colour


def ring(img, cx, cy, r, colour, start=0, end=360, width=1.0):
    for y in range(SIZE):
        for x in range(SIZE):
            dx, dy = x + 0.5 - cx, y + 0.5 - cy
            d = math.hypot(dx, dy)
            if abs(d - r) <= width / 2:
                angle = math.degrees(math.atan2(dy, dx)) % 360
                if start <= angle <= end:
                    img[y][x] = colour


def rect(img, x0, y0, x1, y1, colour):
    for y in range(max(0, y0), min(SIZE, y1 + 1)):
        for x in range(max(0, x0), min(SIZE, x1 + 1)):
            img[y][x] = colour


def face(colour=FACE):
    img = canvas()
    disc(img, 10, 10, 9.5, EDGE)
    disc(img, 10, 10, 8.5, colour)
    return img


def eyes(img, colour=BLACK, dy=0):
    disc(img, 7, 8 + dy, 1.3, colour)
    disc(img, 13, 8 + dy, 1.3, colour)


def smile(img, colour=BLACK):
    ring(img, 10, 10, 5, colour, 30, 150)


def frown(img):
    ring(img, 10, 17, 4.5, BLACK, 210, 330)


def heart(img, colour=RED, scale=1.0):
    for y in range(SIZE):
        for x in range(SIZE):
            u = (x + 0.5 - 10) / (7.5 * scale)
            v = -(y + 0.5 - 11) / (7.5 * scale)
            if (u * u + v * v - 0.35) ** 3 - u * u * v ** 3 * 0.9 <= 0:
                img[y][x] = colour
    return img


def draw_smile():
    img = face(); eyes(img); smile(img); return [img]


def draw_sad():
    img = face(); eyes(img); frown(img); return [img]


def draw_wink():
    frames = []
    for closed in (False, True):
        img = face()
        disc(img, 7, 8, 1.3, BLACK)
        if closed:
            rect(img, 12, 8, 14, 8, BLACK)
        else:
            disc(img, 13, 8, 1.3, BLACK)
        smile(img)
        frames.append(img)
    return frames


def draw_grin():
    img = face(); eyes(img)
    rect(img, 5, 12, 14, 14, WHITE); rect(img, 5, 12, 14, 12, BLACK); rect(img, 5, 15, 14, 15, BLACK)
    return [img]


def draw_tongue():
    frames = []
    for length in (2, 4):
        img = face(); eyes(img)
        rect(img, 6, 12, 13, 12, BLACK)
        rect(img, 8, 13, 11, 12 + length, PINK)
        frames.append(img)
    return frames


def draw_surprised():
    img = face(); eyes(img, dy=-1); disc(img, 10, 14, 2.2, BLACK); return [img]


def draw_cool():
    img = face()
    rect(img, 4, 7, 15, 7, BLACK); rect(img, 4, 7, 8, 9, BLACK); rect(img, 11, 7, 15, 9, BLACK)
    smile(img)
    return [img]


def draw_angry():
    img = face(ORANGE); eyes(img)
    rect(img, 5, 5, 8, 5, BLACK); rect(img, 12, 5, 15, 5, BLACK)
    frown(img)
    return [img]


def draw_heart():
    return [heart(canvas()), heart(canvas(), ROSE, 0.8)]


def draw_kiss():
    img = face(); eyes(img); disc(img, 10, 14, 1.6, RED); disc(img, 15, 15, 1.5, PINK); return [img]


def draw_laugh():
    frames = []
    for open_mouth in (3, 5, 3):
        img = face()
        rect(img, 5, 7, 8, 7, BLACK); rect(img, 11, 7, 14, 7, BLACK)
        rect(img, 6, 12, 13, 11 + open_mouth, DARK)
        rect(img, 7, 12, 12, 12, WHITE)
        frames.append(img)
    return frames


def draw_cry():
    frames = []
    for drop in (9, 12, 15):
        img = face(); eyes(img); frown(img)
        disc(img, 5.5, drop, 1.2, BLUE)
        frames.append(img)
    return frames


def draw_vesk():
    img = canvas()
    disc(img, 10, 10, 9.5, NAVY)
    for i in range(8):
        rect(img, 5 + i // 2, 5 + i, 5 + i // 2 + 1, 5 + i, WHITE)
        rect(img, 14 - i // 2 - 1, 5 + i, 14 - i // 2, 5 + i, WHITE)
    return [img]


def draw_flower():
    img = canvas()
    for a in range(0, 360, 60):
        disc(img, 10 + 5 * math.cos(math.radians(a)), 10 + 5 * math.sin(math.radians(a)), 3, VIOLET)
    disc(img, 10, 10, 3, FACE)
    return [img]


def lzw(pixels, min_size=4):
    """GIF LZW without growing the table: a clear code before the table would widen."""
    clear, end = 1 << min_size, (1 << min_size) + 1
    width = min_size + 1
    room = (1 << width) - (clear + 2) - 1
    codes = []
    for i, p in enumerate(pixels):
        if i % room == 0:
            codes.append(clear)
        codes.append(p)
    codes.append(end)
    out, bits, nbits = bytearray(), 0, 0
    for c in codes:
        bits |= c << nbits
        nbits += width
        while nbits >= 8:
            out.append(bits & 0xFF)
            bits >>= 8
            nbits -= 8
    if nbits:
        out.append(bits & 0xFF)
    blocks = bytearray([min_size])
    for i in range(0, len(out), 255):
        chunk = out[i:i + 255]
        blocks += bytes([len(chunk)]) + chunk
    return bytes(blocks + b"\x00")


def write_gif(path, frames, size=SIZE, delay=40):
    data = bytearray(b"GIF89a")
    data += struct.pack("<HHBBB", size, size, 0xF3, 0, 0)
    for r, g, b in PALETTE:
        data += bytes((r, g, b))
    if len(frames) > 1:
        data += b"\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00"
    for frame in frames:
        data += b"\x21\xF9\x04" + struct.pack("<BHBB", 0x09, delay, 0, 0)
        data += b"\x2C" + struct.pack("<HHHHB", 0, 0, size, size, 0)
        data += lzw([p for row in frame for p in row])
    data += b"\x3B"
    with open(path, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    for name, draw in [
        ("smile", draw_smile), ("sad", draw_sad), ("wink", draw_wink), ("grin", draw_grin),
        ("tongue", draw_tongue), ("surprised", draw_surprised), ("cool", draw_cool),
        ("angry", draw_angry), ("heart", draw_heart), ("kiss", draw_kiss), ("laugh", draw_laugh),
        ("cry", draw_cry), ("vesk", draw_vesk), ("flower", draw_flower),
    ]:
        write_gif(name + ".gif", draw())
    write_gif("empty.gif", [[[CLEAR]]], size=1)
