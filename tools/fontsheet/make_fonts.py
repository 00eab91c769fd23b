#!/usr/bin/env python3
"""Draws the first versions of the issue's six glyph sheets (issue/fonts/).

This is how the sheets were started: each one imports a free console font and
restyles it with the transforms below.  From then on the sheets are the
sources and are edited by hand; running this again would overwrite such
edits, so it only writes sheets that do not exist yet unless --force is given.

Usage: make_fonts.py [--force] [--only N] issue/fonts
"""
import argparse
import os

import psf2sheet
import sheetlib

CONSOLE = "/usr/share/consolefonts/"


def family(name):
    # FullGreek first: its box drawing has real double lines, where Uni2 stands
    # single lines in for them.  Uni2 fills the few Latin letters it lacks.
    return [CONSOLE + "FullGreek-%s.psf.gz" % name, CONSOLE + "Uni2-%s.psf.gz" % name]


def base(name):
    font = psf2sheet.import_fonts(family(name))
    font[0xDF] = [0xFF] * 8 + [0] * 8  # the upper half block: exactly the rows the lower leaves
    font[0xDC] = [0] * 8 + [0xFF] * 8
    return font


# Box drawing, blocks and shades keep the base font's shapes so that lines join.
FRAME = range(0xB0, 0xE0)
LETTERS = set(range(0x21, 0x7F)) | set(range(0x80, 0xB0)) | set(range(0xE0, 0xFF))
LOWERCASE = set(range(0x61, 0x7B)) | set(range(0x81, 0x8E)) | {0x91, 0x93, 0x94, 0x95, 0x96, 0x97,
                                                                0x98, 0xA0, 0xA1, 0xA2, 0xA3, 0xA4}
CAPITALS = set(range(0x41, 0x5B)) | {0x80, 0x8E, 0x8F, 0x90, 0x92, 0x99, 0x9A, 0xA5}


def grid(glyph):
    return [[bool(row & (0x80 >> j)) for j in range(8)] for row in glyph]


def bits(cells):
    return [sum(0x80 >> j for j in range(8) if row[j]) for row in cells]


def ink(cells, r, c):
    return 0 <= r < 16 and 0 <= c < 8 and cells[r][c]


def shift_rows(glyph, rows, dx):
    out = list(glyph)
    for r in rows:
        out[r] = (glyph[r] >> dx if dx > 0 else glyph[r] << -dx) & 0xFF
    return out


def fits(glyph, rows, dx):
    mask = (1 << dx) - 1 if dx > 0 else (0xFF << (8 + dx)) & 0xFF
    return all(glyph[r] & mask == 0 for r in rows)


def slant(glyph):
    """A hand's lean: the top leans right, the bottom left, where the cell has room."""
    top, bottom = range(0, 7), range(12, 16)
    if fits(glyph, top, 1):
        glyph = shift_rows(glyph, top, 1)
    if fits(glyph, bottom, -1):
        glyph = shift_rows(glyph, bottom, -1)
    return glyph


def components(cells):
    """8-connected groups of ink pixels."""
    seen, groups = set(), []
    for r in range(16):
        for c in range(8):
            if cells[r][c] and (r, c) not in seen:
                group, todo = [], [(r, c)]
                seen.add((r, c))
                while todo:
                    y, x = todo.pop()
                    group.append((y, x))
                    for dy in (-1, 0, 1):
                        for dx in (-1, 0, 1):
                            p = (y + dy, x + dx)
                            if ink(cells, *p) and p not in seen:
                                seen.add(p)
                                todo.append(p)
                groups.append(group)
    return groups


def broad_nib(glyph):
    """A pen held at an angle: each pixel also inks its upper right neighbour.

    Dots (groups of one or two pixels) stay as they are, so that the
    diaeresis of ö and ü does not turn into strokes like a double acute.
    """
    if any(row & 1 for row in glyph):
        if any(row & 0x80 for row in glyph):
            return glyph  # no room to the right
        glyph = [row << 1 & 0xFF for row in glyph]
    cells = grid(glyph)
    out = [row[:] for row in cells]
    for group in components(cells):
        if len(group) > 2:
            for r, c in group:
                if r > 0 and c < 7:
                    out[r - 1][c + 1] = True
    return bits(out)


def square_corners(glyph):
    """Fills the cut corners of curves so that bows become right angles."""
    cells = grid(glyph)
    out = [row[:] for row in cells]
    for r in range(16):
        for c in range(8):
            if cells[r][c]:
                continue
            for dr, dc in ((1, 1), (1, -1), (-1, 1), (-1, -1)):
                # an empty outer corner between a horizontal and a vertical run of two
                if (ink(cells, r, c + dc) and ink(cells, r, c + 2 * dc)
                        and ink(cells, r + dr, c) and ink(cells, r + 2 * dr, c)
                        and not ink(cells, r - dr, c) and not ink(cells, r, c - dc)):
                    out[r][c] = True
    return bits(out)


def open_stems(glyph):
    """Ornate capitals: a two-pixel left stem opens into a double line."""
    cells = grid(glyph)
    out = [row[:] for row in cells]
    for c in range(5):
        run = [r for r in range(16)
               if cells[r][c] and cells[r][c + 1] and not ink(cells, r, c - 1) and not cells[r][c + 2]]
        if len(run) >= 5:
            for r in run:
                if not ink(cells, r, c + 3):
                    out[r][c + 1], out[r][c + 2] = False, True
            break
    return bits(out)


def flourish(glyph):
    """Ornate lowercase: ascenders get a flag to the left, descenders a curl."""
    cells = grid(glyph)
    out = [row[:] for row in cells]
    for c in range(1, 8):
        top = next((r for r in range(16) if cells[r][c]), None)
        if top is not None and top <= 3 and ink(cells, top + 1, c) and ink(cells, top + 2, c):
            if not any(ink(cells, top, x) for x in (c - 1, c + 1)):
                out[top][c - 1] = True
    return bits(out)


def restyle(font, transform, codes):
    return [transform(g) if k in codes else g for k, g in enumerate(font)]


def with_frame_of(font, base):
    return [base[k] if k in FRAME else g for k, g in enumerate(font)]


FONTS = {
    0: ("Brindlemoor Eredeti (Az eredeti karakterek): the plain VGA look",
        lambda: base("VGA16")),
    1: ("Brindlemoor Pellow (Pellow-féle charset): a leaning, hand-drawn look",
        lambda: restyle(base("Fixed16"), slant, LETTERS)),
    2: ("Brindlemoor Toll (Középkori ihletésű): broad-nib strokes",
        lambda: restyle(base("Fixed16"), broad_nib, LETTERS)),
    3: ("Brindlemoor Kabin (Wing Commander-stílusú): squared cockpit letters",
        lambda: restyle(base("TerminusBold16"), square_corners, LETTERS)),
    4: ("Brindlemoor Vonal (A CWI.COM betűkészlete): thin and clean",
        lambda: base("Terminus16")),
    5: ("Brindlemoor Vardrel (Vardrel advanced): open-stemmed ornate letters",
        lambda: restyle(restyle(base("VGA16"), open_stems, LOWERCASE | CAPITALS),
                        flourish, LOWERCASE)),
}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--force", action="store_true")
    parser.add_argument("--only", type=int, action="append")
    parser.add_argument("directory")
    args = parser.parse_args()
    for n, (title, build) in FONTS.items():
        if args.only and n not in args.only:
            continue
        path = os.path.join(args.directory, "BMCHARS%d.txt" % n)
        if os.path.exists(path) and not args.force:
            print("kept", path)
            continue
        sheetlib.write_sheet(path, build(), [
            "BMCHARS%d.DAT: %s" % (n, title),
            "Glyph sheet: 'glyph XX' heads the glyph of code XX (hex), then 16 rows",
            "of 8 pixels, '#' ink and '.' background, top row first.",
            "Source and licence: see README.md in this folder.",
        ])
        print("wrote", path)


if __name__ == "__main__":
    main()
