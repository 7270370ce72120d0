#!/usr/bin/python3
"""Builds our brand font "Lorvenix Brand" (TrueType, 1000 units per em).

It maps only the space and the private-use code points the windows draw:
U+E000 is the wordmark (the name in block letters, 8.375 em wide, so that a
wordmark set at 18 px is 150.75 px wide), U+E001..U+E003 and U+E010..U+E011
small marks. Usage: brand_font.py OUT.ttf
"""
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen

UNITS = 1000
ASCENT, DESCENT = 800, -200
WORDMARK_ADVANCE = 8375

# 5 x 7 block letters, top row first.
LETTERS = {
    "L": ["#....", "#....", "#....", "#....", "#....", "#....", "#####"],
    "O": [".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
    "R": ["####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"],
    "V": ["#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."],
    "E": ["#####", "#....", "#....", "####.", "#....", "#....", "#####"],
    "N": ["#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "#...#"],
    "I": [".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."],
    "X": ["#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"],
}
WORD = "LORVENIX"
CELL_W, CELL_H = 140, 100  # a letter is 700 x 700 units


def square(pen, x, y, w, h):
    # Clockwise: an outer contour in TrueType.
    pen.moveTo((x, y))
    pen.lineTo((x, y + h))
    pen.lineTo((x + w, y + h))
    pen.lineTo((x + w, y))
    pen.closePath()


def wordmark():
    pen = TTGlyphPen(None)
    pitch = WORDMARK_ADVANCE / len(WORD)
    left = (pitch - 5 * CELL_W) / 2
    for index, letter in enumerate(WORD):
        x0 = round(index * pitch + left)
        for row, line in enumerate(LETTERS[letter]):
            for column, cell in enumerate(line):
                if cell == "#":
                    square(pen, x0 + column * CELL_W, 700 - (row + 1) * CELL_H, CELL_W, CELL_H)
    return pen.glyph(), round(left)


def mark(kind):
    pen = TTGlyphPen(None)
    if kind == "bar":
        square(pen, 100, 300, 800, 100)
    elif kind == "dot":
        square(pen, 350, 250, 300, 300)
    else:  # a frame
        square(pen, 100, 0, 800, 100)
        square(pen, 100, 600, 800, 100)
        square(pen, 100, 100, 100, 500)
        square(pen, 800, 100, 100, 500)
    return pen.glyph()


def build(path):
    marks = {"uniE001": "bar", "uniE002": "dot", "uniE003": "frame", "uniE010": "dot", "uniE011": "frame"}
    order = [".notdef", "space", "uniE000"] + list(marks)
    glyphs = {".notdef": TTGlyphPen(None).glyph(), "space": TTGlyphPen(None).glyph()}
    glyphs["uniE000"], word_left = wordmark()
    metrics = {".notdef": (500, 0), "space": (250, 0), "uniE000": (WORDMARK_ADVANCE, word_left)}
    for name, kind in marks.items():
        glyphs[name] = mark(kind)
        metrics[name] = (1000, 100 if kind != "dot" else 350)
    builder = FontBuilder(UNITS, isTTF=True)
    builder.setupGlyphOrder(order)
    builder.setupCharacterMap({0x20: "space", 0xE000: "uniE000", **{int(n[3:], 16): n for n in marks}})
    builder.setupGlyf(glyphs)
    builder.setupHorizontalMetrics(metrics)
    builder.setupHorizontalHeader(ascent=ASCENT, descent=DESCENT)
    builder.setupNameTable({"familyName": "Lorvenix Brand", "styleName": "Regular",
                            "uniqueFontIdentifier": "Lorvenix Brand Regular", "fullName": "Lorvenix Brand",
                            "psName": "LorvenixBrand-Regular", "version": "Version 1.000"})
    builder.setupOS2(sTypoAscender=ASCENT, sTypoDescender=DESCENT, sTypoLineGap=0, usWinAscent=ASCENT,
                     usWinDescent=-DESCENT, usWeightClass=400, achVendID="LRVX")
    builder.setupPost()
    builder.save(path)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: brand_font.py OUT.ttf")
    build(sys.argv[1])
