#!/usr/bin/env python3
"""Draws the six pictures of the starter window's getting-started cards
(512 x 512, 8-bit RGB PNG) into a folder: abstract motifs of our own, one per
card topic, written with the standard library alone.

Usage: card_pictures.py OUTPUT_FOLDER
"""
import math
import struct
import sys
import zlib
from pathlib import Path

SIZE = 512


def png(path, pixel):
    """Writes a PNG whose colour at (x, y) is pixel(x, y) -> (r, g, b), 0..1."""
    rows = bytearray()
    for y in range(SIZE):
        rows.append(0)
        for x in range(SIZE):
            r, g, b = pixel(x + 0.5, y + 0.5)
            rows += bytes(max(0, min(255, int(c * 255 + 0.5))) for c in (r, g, b))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 2, 0, 0, 0)
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b"")
    Path(path).write_bytes(data)


def mix(a, b, t):
    t = max(0.0, min(1.0, t))
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def hexcolour(text):
    return tuple(int(text[i:i + 2], 16) / 255 for i in (1, 3, 5))


def coverage(distance):
    """Anti-aliased inside-ness of a signed distance (negative inside)."""
    return max(0.0, min(1.0, 0.5 - distance))


def ground(top, bottom):
    a, b = hexcolour(top), hexcolour(bottom)
    return lambda x, y: mix(a, b, (x + y) / (2 * SIZE))


def faq(x, y):
    base = ground("#10202f", "#1a2c3d")(x, y)
    d = math.hypot(x - 256, y - 256)
    ring = coverage(abs(d - 150) - 14)
    dot = coverage(math.hypot(x - 256, y - 350) - 22)
    hook = coverage(abs(math.hypot(x - 256, y - 215) - 62) - 18) if y < 235 or x > 256 else 0.0
    stem = coverage(max(abs(x - 256) - 18, abs(y - 290) - 28))
    c = mix(base, hexcolour("#5de6ff"), ring * 0.8)
    return mix(c, hexcolour("#ffb95f"), max(dot, hook, stem))


def integrate(x, y):
    c = ground("#0f1d22", "#1d2a2e")(x, y)
    for cx, cy, tint in ((160, 200, "#5de6ff"), (352, 312, "#ffb95f")):
        box = coverage(max(abs(x - cx) - 90, abs(y - cy) - 60) - 0)
        edge = coverage(abs(max(abs(x - cx) - 90, abs(y - cy) - 60)) - 4)
        c = mix(c, mix(hexcolour("#16202e"), hexcolour(tint), 0.25), box)
        c = mix(c, hexcolour(tint), edge)
    cable = coverage(abs((y - 200) - (x - 160) * (112 / 192)) - 5) if 160 <= x <= 352 else 0.0
    return mix(c, hexcolour("#d9e3f6"), cable * 0.7)


def firmware(x, y):
    c = ground("#1c1212", "#2a1f1f")(x, y)
    for step in range(3):
        tip = 150 + step * 90
        d = abs(y - (tip + abs(x - 256) * 0.75)) - 16
        inside = coverage(d) if abs(x - 256) < 150 else 0.0
        c = mix(c, mix(hexcolour("#ffb95f"), hexcolour("#5d3900"), step / 3), inside)
    return c


def mixing(x, y):
    c = ground("#121c12", "#1f2a1f")(x, y)
    levels = (0.55, 0.8, 0.4, 0.7, 0.3, 0.62)
    for i, level in enumerate(levels):
        cx = 96 + i * 64
        track = coverage(max(abs(x - cx) - 3, abs(y - 256) - 170))
        knob_y = 426 - level * 340
        knob = coverage(max(abs(x - cx) - 22, abs(y - knob_y) - 10) - 3)
        c = mix(c, hexcolour("#2b3544"), track)
        c = mix(c, hexcolour("#5de6ff") if i % 2 else hexcolour("#ffb95f"), knob)
    return c


def vocals(x, y):
    c = ground("#1a1a10", "#2a2a1f")(x, y)
    envelope = math.exp(-((x - 256) / 150) ** 2)
    for k, tint in ((1.0, "#ffb95f"), (0.6, "#5de6ff")):
        wave = 256 + math.sin(x / 18 * k + k) * 120 * envelope * k
        c = mix(c, hexcolour(tint), coverage(abs(y - wave) - 4))
    return c


def voltrine(x, y):
    c = ground("#1c121c", "#2a1f2a")(x, y)
    d = math.hypot(x - 256, y - 240)
    glow = math.exp(-(d / 110) ** 2)
    c = mix(c, hexcolour("#ffb95f"), glow * 0.9)
    bulb = coverage(abs(max(abs(x - 256) - 70, abs(y - 250) - 130) - 20) - 3)
    base = coverage(max(abs(x - 256) - 60, abs(y - 420) - 24))
    return mix(mix(c, hexcolour("#d9e3f6"), bulb * 0.6), hexcolour("#44474c"), base)


PICTURES = {
    "faq.png": faq,
    "integrate.png": integrate,
    "firmware.png": firmware,
    "mixing.png": mixing,
    "vocals.png": vocals,
    "voltrine.png": voltrine,
}


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    folder = Path(sys.argv[1])
    folder.mkdir(parents=True, exist_ok=True)
    for name, pixel in PICTURES.items():
        png(folder / name, pixel)


if __name__ == "__main__":
    main()
