#!/usr/bin/python3
"""Builds the italic face of a TrueType font that has none, by slanting it.

The windows set some texts in italics (the manage window's session chip
while the session has unsaved changes) in faces that ship no italic; the
toolkit's renderer draws an upright glyph then, so the italic is made here:
every outline is sheared 12 degrees to the right about the baseline, the
advance widths stay, and the face is named the source's family with the
style "<style> Italic", so that the toolkit picks it for italic text of
that family and weight. Usage: oblique_font.py IN.ttf OUT.ttf
"""
import math
import sys

from fontTools.pens.recordingPen import DecomposingRecordingPen
from fontTools.pens.transformPen import TransformPen
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import TTFont

SLANT_DEGREES = 12.0


def slant_outlines(font):
    shear = math.tan(math.radians(SLANT_DEGREES))
    glyph_set = font.getGlyphSet()
    glyf = font["glyf"]
    hmtx = font["hmtx"]
    # Composites are drawn decomposed, so every glyph is sheared once.
    outlines = {}
    for name in font.getGlyphOrder():
        recording = DecomposingRecordingPen(glyph_set)
        glyph_set[name].draw(recording)
        pen = TTGlyphPen(None)
        recording.replay(TransformPen(pen, (1, 0, shear, 1, 0, 0)))
        outlines[name] = pen.glyph()
    for name, glyph in outlines.items():
        glyf[name] = glyph
        glyph.recalcBounds(glyf)
        advance, _ = hmtx[name]
        hmtx[name] = (advance, getattr(glyph, "xMin", 0))


def rename(font):
    names = font["name"]
    family = names.getDebugName(16) or names.getDebugName(1)
    style = names.getDebugName(17) or names.getDebugName(2) or "Regular"
    italic_style = "Italic" if style == "Regular" else f"{style} Italic"
    full = f"{family} {italic_style}"
    postscript = family.replace(" ", "") + "-" + italic_style.replace(" ", "")
    for record in list(names.names):
        if record.nameID in (1, 2, 3, 4, 6, 16, 17):
            names.removeNames(nameID=record.nameID)
    legacy_family = family if style in ("Regular", "Bold") else f"{family} {style}"
    for name_id, text in ((1, legacy_family), (2, "Italic"), (3, postscript), (4, full), (6, postscript),
                          (16, family), (17, italic_style)):
        names.setName(text, name_id, 3, 1, 0x409)
        names.setName(text, name_id, 1, 0, 0)


def mark_italic(font):
    os2 = font["OS/2"]
    os2.fsSelection = (os2.fsSelection | 0x01) & ~0x40  # ITALIC on, REGULAR off
    font["head"].macStyle |= 0x02
    font["post"].italicAngle = -SLANT_DEGREES
    font["hhea"].caretSlopeRise = 1000
    font["hhea"].caretSlopeRun = round(1000 * math.tan(math.radians(SLANT_DEGREES)))


def main(argv):
    if len(argv) != 3:
        sys.stderr.write("usage: oblique_font.py IN.ttf OUT.ttf\n")
        return 2
    font = TTFont(argv[1])
    if "glyf" not in font:
        sys.stderr.write("oblique_font.py: only TrueType outlines are slanted\n")
        return 1
    slant_outlines(font)
    rename(font)
    mark_italic(font)
    font.save(argv[2])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
