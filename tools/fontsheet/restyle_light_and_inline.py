#!/usr/bin/env python3
"""Gives font 4 its light, narrow body and font 5's lowercase its open stems, in place.

    restyle_light_and_inline.py --light issue/fonts/BMCHARS4.txt
    restyle_light_and_inline.py --inline issue/fonts/BMCHARS5.txt

--light (font 4, "Vonal"): undoes the doubled stems of the letters, digits and
signs (each horizontal run of ink loses its rightmost pixel, so every stroke is
one pixel wide again; the frames B0h-DFh stay) and narrows the letters' bowls: letters five or more pixels wide have
their two middle columns merged into one (an OR, so diagonals stay joined),
then the letter is set back on column 1.

--inline (font 5, "Vardrel advanced"): gives the main stems of the lowercase
the capitals' open double line: a two-pixel stem becomes two hairlines with a
one-pixel gap (the outer hairline one column further out), closed at its top
and bottom rows and belted shut on row 9, the middle of the x-height (b h k n p r,
and the right stems of a d u), in the accented letters too.

Both then draw ő, ű and Á Í Ó Ú again from the new letters as
hungarian_letters.py does. Run once; afterwards the sheets are edited by hand.
"""
import argparse

import hungarian_letters as hl

LETTERS = [c for c in range(0x30, 0x3A)] + [c for c in range(0x41, 0x5B)] + \
          [c for c in range(0x61, 0x7B)] + [c for c in range(0x80, 0x9B)] + \
          [c for c in range(0xA0, 0xA6)]


def thin_row(row):
    out = row
    for x in range(8):
        bit = 0x80 >> x
        # the right end of a run of two or more
        if row & bit and row & (bit << 1 if x else 0) and not row & (bit >> 1):
            out &= ~bit
    return out & 0xFF


def columns(glyph):
    cols = [x for x in range(8) if any(r & (0x80 >> x) for r in glyph)]
    return (cols[0], cols[-1]) if cols else (None, None)


def merge_middle(glyph):
    left, right = columns(glyph)
    if left is None or right - left + 1 < 5:
        return glyph
    c = left + (right - left) // 2  # merge columns c and c+1
    out = []
    for r in glyph:
        bits = [(r >> (7 - x)) & 1 for x in range(8)]
        bits = bits[:c] + [bits[c] | bits[c + 1]] + bits[c + 2:] + [0]
        out.append(int("".join(map(str, bits)), 2))
    return out


def set_left(glyph, column):
    left, _ = columns(glyph)
    if left is None or left == column:
        return glyph
    if left > column:
        return [(r << (left - column)) & 0xFF for r in glyph]
    return [r >> (column - left) for r in glyph]


ACUTES = [0xA0, 0x82, 0xA1, 0xA2, 0xA3, 0x90]


def slant_acute(glyph):
    """Thinning leaves the acute a vertical tick; its upper pixel leans right again."""
    g = list(glyph)
    for r in range(5):
        if g[r] and g[r] == g[r + 1] and bin(g[r]).count("1") == 1:
            g[r] >>= 1
            break
    return g


def light(glyphs):
    for code in LETTERS:
        g = [thin_row(r) for r in glyphs[code]]
        g = merge_middle(g)
        glyphs[code] = set_left(g, 1)
    for code in ACUTES:
        glyphs[code] = slant_acute(glyphs[code])
    # The signs lose their doubled strokes too (not the frames, which must join).
    for code in range(0x21, 0xFF):
        if code not in LETTERS and code not in hl.FRAME:
            glyphs[code] = [thin_row(r) for r in glyphs[code]]


# Lowercase stems opened: letter -> list of (column of the stem's left pixel, side)
# where side L opens outwards to the left, R to the right.
INLINE = {
    "b": [(1, "L")], "h": [(1, "L")], "k": [(1, "L")], "n": [(1, "L")],
    "p": [(1, "L")], "r": [(1, "L")], "d": [(4, "R")],
    "u": [(4, "R")], "a": [(4, "R")],
}
FAMILY = {"a": [0xA0, 0x83, 0x84, 0x85, 0x86], "u": [0xA3, 0x81, 0x96], "n": [0xA4]}
BELT = 9


def open_stem(glyph, column, side, first_row):
    bit = lambda x: 0x80 >> x
    rows = [r for r in range(16) if glyph[r] & bit(column) and glyph[r] & bit(column + 1)]
    rows = [r for r in rows if r >= first_row]
    if not rows:
        return glyph
    top, bottom = rows[0], rows[-1]
    outer, gap = (column - 1, column) if side == "L" else (column + 2, column + 1)
    g = list(glyph)
    for r in range(top, bottom + 1):
        if not (g[r] & bit(column) and g[r] & bit(column + 1)):
            continue
        g[r] |= bit(outer)
        if r not in (top, bottom, BELT):
            g[r] &= ~bit(gap)
    return g


def inline(glyphs):
    for letter, stems in INLINE.items():
        for code in [ord(letter)] + FAMILY.get(letter, []):
            # the accented letters' marks sit above the x-height, which starts on row 6
            first_row = 3 if code == ord(letter) else 6
            for column, side in stems:
                glyphs[code] = open_stem(glyphs[code], column, side, first_row)


def redraw_hungarian(glyphs, lines, where, redraw_capitals):
    glyphs[hl.O_DOUBLE] = hl.double_acute(glyphs, hl.O_ACUTE, 0x6F)
    glyphs[hl.U_DOUBLE] = hl.double_acute(glyphs, hl.U_ACUTE, 0x75)
    if redraw_capitals:
        for code, (base, _) in hl.CAPITALS.items():
            glyphs[code] = hl.capital_with_acute(glyphs, base)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--light", action="store_true")
    parser.add_argument("--inline", action="store_true")
    parser.add_argument("sheet")
    args = parser.parse_args()
    lines, glyphs, where = hl.read(args.sheet)
    if args.light:
        light(glyphs)
    if args.inline:
        inline(glyphs)
    # ő and ű follow ó and ú; font 4's capitals follow A I O U (font 5's were drawn by hand).
    redraw_hungarian(glyphs, lines, where, redraw_capitals=args.light)
    hl.write(args.sheet, lines, glyphs, where, {})
    print(args.sheet)


if __name__ == "__main__":
    main()
