#!/usr/bin/env python3
# Writes SampleCff.otf: a tiny CFF-outline OpenType font ("Sample Cff") used by
# the text engine tests to check OTF imports. Run with Debian's python3-fonttools.
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.t2CharStringPen import T2CharStringPen

def box(width, height):
    pen = T2CharStringPen(width, None)
    pen.moveTo((50, 0)); pen.lineTo((width - 50, 0)); pen.lineTo((width - 50, height)); pen.lineTo((50, height))
    pen.closePath()
    return pen.getCharString()

def empty(width):
    return T2CharStringPen(width, None).getCharString()

order = [".notdef", "space", "A", "B"]
fb = FontBuilder(1000, isTTF=False)
fb.setupGlyphOrder(order)
fb.setupCharacterMap({0x20: "space", 0x41: "A", 0x42: "B"})
fb.setupCFF("SampleCff-Regular", {"FullName": "Sample Cff"},
            {".notdef": box(500, 700), "space": empty(250), "A": box(600, 700), "B": box(640, 700)}, {})
fb.setupHorizontalMetrics({".notdef": (500, 50), "space": (250, 0), "A": (600, 50), "B": (640, 50)})
fb.setupHorizontalHeader(ascent=800, descent=-200)
fb.setupNameTable({"familyName": "Sample Cff", "styleName": "Regular"})
fb.setupOS2(sTypoAscender=800, sTypoDescender=-200, usWinAscent=800, usWinDescent=200)
fb.setupPost()
fb.save("SampleCff.otf")
