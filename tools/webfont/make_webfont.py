#!/usr/bin/env python3
"""One of the issue's 8x16 fonts (a BMCHARS member: 256 glyphs, 16 bytes
each, bit 7 the leftmost pixel) as a web font for the web edition: every ink
pixel a square of the outline, the glyphs mapped to the characters the
magazine means by their code page 437 bytes (ô is ő, û is ű). fontTools
builds the TrueType font and writes it as WOFF2.

    make_webfont.py BMCHARS2.DAT bm14font.woff2
"""
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen

PIXEL = 64          # font units a pixel takes: 8 x 16 pixels on a 1024 em
ASCENT = 13 * PIXEL  # the baseline three rows above the cell's bottom


def hungarian_reading(byte):
    """The character the magazine means by a code page 437 byte."""
    special = {0x93: 'ő', 0x96: 'ű', 0x8F: 'Á', 0x8D: 'Í', 0x95: 'Ó', 0x97: 'Ú'}
    if byte in special:
        return special[byte]
    return bytes([byte]).decode('cp437')


def glyph(rows):
    pen = TTGlyphPen(None)
    for y, bits in enumerate(rows):
        x = 0
        while x < 8:
            if not bits & (0x80 >> x):
                x += 1
                continue
            start = x
            while x < 8 and bits & (0x80 >> x):
                x += 1
            top = ASCENT - y * PIXEL
            bottom = top - PIXEL
            pen.moveTo((start * PIXEL, bottom))
            pen.lineTo((start * PIXEL, top))
            pen.lineTo((x * PIXEL, top))
            pen.lineTo((x * PIXEL, bottom))
            pen.closePath()
    return pen.glyph()


def main():
    source, target = sys.argv[1], sys.argv[2]
    data = open(source, 'rb').read()
    if len(data) != 4096:
        sys.exit(f'{source}: {len(data)} bytes, a font has 4096')
    names = ['.notdef'] + [f'c{code:02X}' for code in range(256)]
    glyphs = {'.notdef': TTGlyphPen(None).glyph()}
    cmap = {}
    for code in range(256):
        glyphs[f'c{code:02X}'] = glyph(data[code * 16:code * 16 + 16])
        character = ord(hungarian_reading(code))
        if code >= 32 and character not in cmap:
            cmap[character] = f'c{code:02X}'
    cmap.setdefault(0xA0, 'c20')  # a no-break space is a space
    builder = FontBuilder(16 * PIXEL, isTTF=True)
    builder.setupGlyphOrder(names)
    builder.setupCharacterMap(cmap)
    builder.setupGlyf(glyphs)
    builder.setupHorizontalMetrics({name: (8 * PIXEL, 0) for name in names})
    builder.setupHorizontalHeader(ascent=ASCENT, descent=-(16 * PIXEL - ASCENT))
    builder.setupNameTable({'familyName': 'Brindlemoor 14', 'styleName': 'Regular'})
    builder.setupOS2(sTypoAscender=ASCENT, sTypoDescender=-(16 * PIXEL - ASCENT), usWinAscent=ASCENT,
                     usWinDescent=16 * PIXEL - ASCENT)
    builder.setupPost(isFixedPitch=1)
    builder.font.flavor = 'woff2'
    builder.save(target)


if __name__ == '__main__':
    main()
