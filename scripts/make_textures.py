#!/usr/bin/env python3
"""Generates the shared textures of data/shaders/textures: tileable 256 x 256 pictures made from
periodic value noise, so they repeat without seams when the effects wrap them.

Run from anywhere: python3 scripts/make_textures.py"""
import math
import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pngwrite import write_png  # noqa: E402

SIZE = 256
OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "shaders", "textures")


class PeriodicNoise:
    """Value noise on a lattice of `period` cells that wraps around the picture."""

    def __init__(self, period, rng):
        self.period = period
        self.values = [[rng.random() for _ in range(period)] for _ in range(period)]

    def at(self, u, v):  # u, v in [0, 1)
        x, y = u * self.period, v * self.period
        ix, iy = int(x), int(y)
        fx, fy = x - ix, y - iy
        fx, fy = fx * fx * (3 - 2 * fx), fy * fy * (3 - 2 * fy)
        p = self.period
        a = self.values[iy % p][ix % p]
        b = self.values[iy % p][(ix + 1) % p]
        c = self.values[(iy + 1) % p][ix % p]
        d = self.values[(iy + 1) % p][(ix + 1) % p]
        return (a + (b - a) * fx) * (1 - fy) + (c + (d - c) * fx) * fy


def fbm(layers, u, v):
    total, weight, amplitude = 0.0, 0.0, 1.0
    for layer in layers:
        total += layer.at(u, v) * amplitude
        weight += amplitude
        amplitude *= 0.5
    return total / weight


def picture(shade):
    out = bytearray(SIZE * SIZE * 4)
    for y in range(SIZE):
        for x in range(SIZE):
            r, g, b = shade(x / SIZE, y / SIZE)
            i = (y * SIZE + x) * 4
            out[i] = max(0, min(255, int(r)))
            out[i + 1] = max(0, min(255, int(g)))
            out[i + 2] = max(0, min(255, int(b)))
            out[i + 3] = 255
    return out


def bark(rng):
    # Long vertical fibres (noise stretched along y) with dark furrows between them.
    fibres = [PeriodicNoise(p, rng) for p in (16, 32, 64)]
    wobble = PeriodicNoise(4, rng)

    def shade(u, v):
        n = fbm(fibres, u + 0.08 * wobble.at(u, v), v * 0.125)
        furrow = abs(math.sin((u * 12 + 2.5 * n) * math.pi)) ** 0.35
        k = 0.35 + 0.65 * furrow * (0.6 + 0.4 * n)
        return 120 * k, 82 * k, 52 * k

    return shade


def gravel(rng):
    # Jittered cells: each pixel takes the shade of its nearest pebble centre, darker at the edges.
    cells = 12
    centres = [[(rng.random(), rng.random(), 0.55 + 0.45 * rng.random()) for _ in range(cells)] for _ in range(cells)]
    grain = [PeriodicNoise(p, rng) for p in (64, 128)]

    def shade(u, v):
        cx, cy = u * cells, v * cells
        ix, iy = int(cx), int(cy)
        best, second, tone = 9.0, 9.0, 0.5
        for dy in (-1, 0, 1):
            for dx in (-1, 0, 1):
                jx, jy, t = centres[(iy + dy) % cells][(ix + dx) % cells]
                d = math.hypot(ix + dx + jx - cx, iy + dy + jy - cy)
                if d < best:
                    best, second, tone = d, best, t
                elif d < second:
                    second = d
        edge = min(1.0, (second - best) * 4.0)
        k = tone * (0.25 + 0.75 * edge) * (0.8 + 0.2 * fbm(grain, u, v))
        return 168 * k, 160 * k, 146 * k

    return shade


def granite(rng):
    # Grey base with pink feldspar and black mica speckles.
    base = [PeriodicNoise(p, rng) for p in (8, 32, 128)]
    speckle = PeriodicNoise(128, rng)
    pink = PeriodicNoise(32, rng)

    def shade(u, v):
        n = fbm(base, u, v)
        s = speckle.at(u, v)
        g = 95 + 90 * n
        if s > 0.78:
            return 25, 25, 28
        if pink.at(u, v) > 0.62:
            return g + 60, g * 0.8, g * 0.75
        return g, g, g * 1.03

    return shade


def marble(rng):
    # White stone with grey-blue veins from turbulent sine bands.
    layers = [PeriodicNoise(p, rng) for p in (4, 8, 16, 32)]

    def shade(u, v):
        n = fbm(layers, u, v)
        vein = abs(math.sin((u + v + 3.0 * n) * math.pi * 3)) ** 0.25
        return 150 + 100 * vein, 155 + 97 * vein, 165 + 88 * vein

    return shade


TEXTURES = {
    "bark1.png": bark,
    "Gravel Path.png": gravel,
    "Granite.png": granite,
    "Marble.png": marble,
}


def main():
    os.makedirs(OUT, exist_ok=True)
    for index, (name, maker) in enumerate(sorted(TEXTURES.items())):
        rng = random.Random(1000 + index)
        write_png(os.path.join(OUT, name), SIZE, SIZE, picture(maker(rng)))
        print("wrote", name)


if __name__ == "__main__":
    main()
