#!/usr/bin/env python3
"""Draws the Gadu-Gadu plug-in's two icons: an orange speech bubble with a white "G"
(16x16, gadu_icon.png) and with "GG" (32x32, gadu_icon_big.png). Run it in this folder;
the pictures are kept in the repository. The PNG writer is the theme's."""
import math
import os
import sys

# No compiled copy of the theme's scripts is left in the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "theme", "default"))
import draw_artwork as art  # noqa: E402

ORANGE = (236, 122, 28)
EDGE = (170, 78, 10)
WHITE = (255, 255, 255)


def coverage(size, inside, samples=4):
    """The part of each pixel that lies inside the shape, by supersampling; the shape
    takes coordinates from 0 to 1."""
    grid = [[0.0] * size for _ in range(size)]
    step = 1.0 / samples
    for y in range(size):
        for x in range(size):
            hit = 0
            for sy in range(samples):
                for sx in range(samples):
                    hit += inside((x + (sx + 0.5) * step) / size, (y + (sy + 0.5) * step) / size)
            grid[y][x] = hit / (samples * samples)
    return grid


def bubble(u, v):
    """A rounded square with a tail at its lower left."""
    left, top, right, bottom, radius = 0.06, 0.06, 0.94, 0.80, 0.18
    if left <= u <= right and top <= v <= bottom:
        cx = min(max(u, left + radius), right - radius)
        cy = min(max(v, top + radius), bottom - radius)
        if (u - cx) ** 2 + (v - cy) ** 2 <= radius * radius:
            return True
    corners = ((0.20, 0.76), (0.46, 0.76), (0.12, 0.97))

    def side(a, b):
        return (u - b[0]) * (a[1] - b[1]) - (a[0] - b[0]) * (v - b[1])

    sides = [side(corners[i], corners[(i + 1) % 3]) for i in range(3)]
    return all(s >= 0 for s in sides) or all(s <= 0 for s in sides)


def letter_g(cx, cy, outer, width):
    """A "G": a ring open at the upper right, with a bar into its middle."""
    inner = outer - width

    def inside(u, v):
        dx, dy = u - cx, v - cy
        angle = math.degrees(math.atan2(-dy, dx))
        ring = inner <= math.hypot(dx, dy) <= outer and not 8 < angle < 62
        bar = cx + 0.02 <= u <= cx + outer and cy - width * 0.15 <= v <= cy + width * 0.85
        return ring or bar

    return inside


def icon(size, letters):
    body = coverage(size, bubble)
    # The bubble shrunk a little: what lies outside it is the darker rim.
    fill = coverage(size, lambda u, v: bubble(0.5 + (u - 0.5) * 1.09, 0.43 + (v - 0.43) * 1.09))
    if letters == 1:
        glyphs = coverage(size, letter_g(0.5, 0.43, 0.27, 0.105))
    else:
        first, second = letter_g(0.295, 0.43, 0.20, 0.085), letter_g(0.705, 0.43, 0.20, 0.085)
        glyphs = coverage(size, lambda u, v: first(u, v) or second(u, v))

    def pixel(x, y):
        if body[y][x] == 0:
            return (0, 0, 0, 0)
        base = [EDGE[i] + (ORANGE[i] - EDGE[i]) * fill[y][x] for i in range(3)]
        colour = [base[i] + (WHITE[i] - base[i]) * glyphs[y][x] for i in range(3)]
        return (*(int(round(c)) for c in colour), int(round(255 * body[y][x])))

    return pixel


def main():
    os.chdir(os.path.dirname(os.path.abspath(__file__)))
    art.png("gadu_icon.png", 16, 16, icon(16, 1))
    art.png("gadu_icon_big.png", 32, 32, icon(32, 2))


if __name__ == "__main__":
    main()
