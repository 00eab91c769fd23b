#!/usr/bin/env python3
"""Gives a glyph sheet the magazine's Hungarian letters, in place.

    hungarian_letters.py [--stems] issue/fonts/BMCHARSn.txt ...

The magazine stores ő and ű as the code page's ô (93h) and û (96h), and Á, Í,
Ó, Ú as 8Fh, 8Dh, 95h and 97h (the code page's Å, ì, ò, ù). This draws, in
each sheet's own style:

- 93h and 96h as ó and ú (A2h, A3h) with the acute doubled: each stroke of
  the acute is repeated beside itself, so ő and ű carry the double acute;
- 8Fh, 8Dh, 95h and 97h, unless the sheet already draws them as capitals
  (fonts 1, 2 and 5 do), as A, I, O, U with the acute of É (90h): the letter
  is made one row shorter where it has two equal rows, as É is, and the mark
  goes above it.

--stems first doubles the vertical strokes of every letter, digit and sign
(not the box drawing B0h-DFh, which must join): each ink pixel also inks its
right neighbour unless that would close a one-pixel gap. Font 4 had such
strokes for a while; restyle_light_and_inline.py --light took them back.

The sheets stay the sources; this only rewrites the glyph rows it draws and
their labels, keeping everything else of the file as it is.
"""
import argparse
import re

ROW = re.compile(r"^[.#]{8}\s*$")
O_ACUTE, U_ACUTE, O_DOUBLE, U_DOUBLE = 0xA2, 0xA3, 0x93, 0x96
E, E_ACUTE = 0x45, 0x90
CAPITALS = {0x8F: (0x41, "Á"), 0x8D: (0x49, "Í"), 0x95: (0x4F, "Ó"), 0x97: (0x55, "Ú")}
FRAME = range(0xB0, 0xE0)


def read(path):
    lines = open(path, encoding="utf-8").read().split("\n")
    glyphs, where = {}, {}
    code = None
    for i, line in enumerate(lines):
        if line.startswith("glyph"):
            code = int(line.split()[1], 16)
            where[code] = i
            glyphs[code] = []
        elif code is not None and ROW.match(line) and len(glyphs[code]) < 16:
            glyphs[code].append(int(line.strip().replace("#", "1").replace(".", "0"), 2))
    return lines, glyphs, where


def write(path, lines, glyphs, where, labels):
    for code, header in where.items():
        if code in labels:
            lines[header] = "glyph %02X  %s" % (code, labels[code])
        for r in range(16):
            lines[header + 1 + r] = format(glyphs[code][r], "08b").replace("1", "#").replace("0", ".")
    open(path, "w", encoding="utf-8").write("\n".join(lines))


def double_stems(row):
    out = row
    for x in range(7):  # x counts from the left: bit 7 - x
        bit = 0x80 >> x
        if row & bit and not row & (bit >> 1):
            right2 = (bit >> 2) if x < 6 else 0
            if not row & right2:
                out |= bit >> 1
    return out


def mark_rows(accented, plain):
    return [r for r in range(16) if accented[r] != plain[r] and accented[r] and r < 6]


def doubled(row):
    """Two copies of an acute stroke side by side, one pixel apart."""
    if not row:
        return 0
    bits = [x for x in range(8) if row & (0x80 >> x)]
    width = bits[-1] - bits[0] + 1
    step = width + (2 if width == 1 else 1)
    left, right = step // 2 + step % 2, step // 2
    while bits[0] - left < 0:
        left, right = left - 1, right + 1
    while bits[-1] + right > 7:
        left, right = left + 1, right - 1
    return ((row << left) | (row >> right)) & 0xFF


def double_acute(glyphs, accented, plain):
    glyph = list(glyphs[accented])
    for r in mark_rows(glyphs[accented], glyphs[plain]):
        glyph[r] = doubled(glyph[r])
    return glyph


def drawn_as_capital(lines, header):
    # Sheets whose 8Fh etc. were redrawn by hand say so in the glyph's label.
    return "the magazine's" in lines[header]


def capital_with_acute(glyphs, base_code):
    base, e_acute = glyphs[base_code], glyphs[E_ACUTE]
    top = next(r for r in range(16) if base[r])
    # The mark is what É has above its letter: its rows up to the first blank one.
    first = next(r for r in range(16) if e_acute[r])
    gap = next(r for r in range(first, 16) if not e_acute[r])
    letter_top = next(r for r in range(gap, 16) if e_acute[r])
    shift = max(0, letter_top - top)  # how far É's letter starts below E's
    # Drop one of two equal rows (the pair nearest the middle) per row of shift.
    body = list(base[top:])
    for _ in range(shift):
        pairs = [i for i in range(1, len(body)) if body[i] and body[i] == body[i - 1]]
        if not pairs:
            break
        del body[min(pairs, key=lambda i: abs(i - len(body) / 2))]
        body.append(0)
    glyph = ([0] * (top + shift) + body + [0] * 16)[:16]
    for r in range(first, gap):
        glyph[r] |= e_acute[r]
    return glyph


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--stems", action="store_true")
    parser.add_argument("sheets", nargs="+")
    args = parser.parse_args()
    for path in args.sheets:
        lines, glyphs, where = read(path)
        labels = {}
        if args.stems:
            for code in glyphs:
                if 0x21 <= code <= 0xFE and code not in FRAME:
                    glyphs[code] = [double_stems(r) for r in glyphs[code]]
        for code, (base, letter) in CAPITALS.items():
            if not drawn_as_capital(lines, where[code]):
                glyphs[code] = capital_with_acute(glyphs, base)
            labels[code] = "%s  (the magazine's %s; code page %s)" % (
                letter, letter, {0x8F: "Å", 0x8D: "ì", 0x95: "ò", 0x97: "ù"}[code])
        glyphs[O_DOUBLE] = double_acute(glyphs, O_ACUTE, 0x6F)
        glyphs[U_DOUBLE] = double_acute(glyphs, U_ACUTE, 0x75)
        labels[O_DOUBLE] = "ő  (stored as the code page's ô)"
        labels[U_DOUBLE] = "ű  (stored as the code page's û)"
        write(path, lines, glyphs, where, labels)
        print(path)


if __name__ == "__main__":
    main()
