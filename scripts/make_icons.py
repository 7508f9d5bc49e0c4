#!/usr/bin/env python3
"""Draws the icon library of data/images/<category>/: white shapes on transparent 256 x 256
pictures, antialiased from signed distances, plus a 100 x 100 copy of each in the category's
"previews" folder.

Run from anywhere: python3 scripts/make_icons.py"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pngwrite import write_png  # noqa: E402

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "images")


# Signed distances in a unit square centred on (0, 0), y down; negative inside.
def circle(r):
    return lambda x, y: math.hypot(x, y) - r


def box(hw, hh):
    def d(x, y):
        qx, qy = abs(x) - hw, abs(y) - hh
        return math.hypot(max(qx, 0), max(qy, 0)) + min(max(qx, qy), 0)
    return d


def polygon(points):
    def d(x, y):
        best = float("inf")
        inside = False
        n = len(points)
        for i in range(n):
            ax, ay = points[i]
            bx, by = points[(i + 1) % n]
            ex, ey = bx - ax, by - ay
            wx, wy = x - ax, y - ay
            t = max(0.0, min(1.0, (wx * ex + wy * ey) / (ex * ex + ey * ey)))
            best = min(best, math.hypot(wx - ex * t, wy - ey * t))
            if (ay > y) != (by > y) and x < ax + (y - ay) * ex / ey:
                inside = not inside
        return -best if inside else best
    return d


def union(*shapes):
    return lambda x, y: min(s(x, y) for s in shapes)


def subtract(a, b):
    return lambda x, y: max(a(x, y), -b(x, y))


def shifted(shape, dx, dy):
    return lambda x, y: shape(x - dx, y - dy)


def star(points, outer, inner):
    pts = []
    for i in range(points * 2):
        r = outer if i % 2 == 0 else inner
        a = -math.pi / 2 + i * math.pi / points
        pts.append((r * math.cos(a), r * math.sin(a)))
    return polygon(pts)


def heart():
    def d(x, y):
        # Two circles and a triangle make the classic outline.
        lobes = min(math.hypot(x + 0.2, y + 0.12) - 0.24, math.hypot(x - 0.2, y + 0.12) - 0.24)
        point = polygon([(-0.43, -0.02), (0.43, -0.02), (0.0, 0.42)])(x, y)
        return min(lobes, point)
    return d


def moon():
    return subtract(circle(0.38), shifted(circle(0.32), 0.17, -0.1))


def sun():
    rays = [shifted(box(0.035, 0.09), 0.36 * math.cos(a), 0.36 * math.sin(a)) for a in
            [i * math.pi / 4 for i in range(8)]]
    return union(circle(0.2), *rays)


def drop():
    return union(shifted(circle(0.24), 0, 0.12),
                 polygon([(-0.21, 0.02), (0.21, 0.02), (0.0, -0.4)]))


def arrow_right():
    return union(shifted(box(0.2, 0.08), -0.12, 0),
                 polygon([(0.04, -0.28), (0.4, 0.0), (0.04, 0.28)]))


def arrow_up():
    right = arrow_right()
    return lambda x, y: right(-y, x)


def chevrons():
    one = polygon([(-0.1, -0.3), (0.05, -0.3), (0.3, 0.0), (0.05, 0.3), (-0.1, 0.3), (0.15, 0.0)])
    return union(shifted(one, -0.2, 0), shifted(one, 0.1, 0))


def plus():
    return union(box(0.36, 0.09), box(0.09, 0.36))


def cross():
    p = plus()
    c, s = math.cos(math.pi / 4), math.sin(math.pi / 4)
    return lambda x, y: p(c * x + s * y, -s * x + c * y)


def bolt():
    return polygon([(0.08, -0.42), (-0.26, 0.06), (-0.02, 0.06), (-0.1, 0.42), (0.26, -0.08), (0.02, -0.08)])


def ring():
    return subtract(circle(0.38), circle(0.25))


ICONS = {
    "shapes": {"circle.png": circle(0.38), "square.png": box(0.33, 0.33), "star.png": star(5, 0.42, 0.17),
               "triangle.png": polygon([(0.0, -0.38), (0.4, 0.32), (-0.4, 0.32)]), "ring.png": ring(),
               "heart.png": heart()},
    "arrows": {"arrow right.png": arrow_right(), "arrow up.png": arrow_up(), "chevrons.png": chevrons()},
    "nature": {"sun.png": sun(), "moon.png": moon(), "drop.png": drop()},
    "symbols": {"plus.png": plus(), "cross.png": cross(), "bolt.png": bolt()},
}


def render(shape, size):
    out = bytearray(size * size * 4)
    pixel = 1.0 / size
    for py in range(size):
        y = (py + 0.5) / size - 0.5
        for px in range(size):
            x = (px + 0.5) / size - 0.5
            coverage = max(0.0, min(1.0, 0.5 - shape(x, y) / pixel))
            i = (py * size + px) * 4
            out[i] = out[i + 1] = out[i + 2] = 255
            out[i + 3] = int(round(coverage * 255))
    return out


def main():
    for category, icons in ICONS.items():
        folder = os.path.join(OUT, category)
        os.makedirs(os.path.join(folder, "previews"), exist_ok=True)
        for name, shape in icons.items():
            write_png(os.path.join(folder, name), 256, 256, render(shape, 256))
            write_png(os.path.join(folder, "previews", name), 100, 100, render(shape, 100))
            print("wrote", category, name)


if __name__ == "__main__":
    main()
