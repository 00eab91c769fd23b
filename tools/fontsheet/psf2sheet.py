#!/usr/bin/env python3
"""Imports 8x16 PSF console fonts into a code page 437 glyph sheet.

Usage: psf2sheet.py -o out.txt [--title TEXT] font.psf.gz [fallback.psf.gz ...]
Each code's glyph is looked up by the Unicode character code page 437 shows
for it, through the PSF's Unicode table, in the first font that has it.
Codes 10h and 11h (the pointing triangles), which the console fonts lack,
get the shapes below; code 0 stays blank.
"""
import argparse
import sys

import sheetlib

TRIANGLES = {
    0x10: [0x00, 0x80, 0xC0, 0xE0, 0xF0, 0xF8, 0xFE, 0xF8, 0xF0, 0xE0, 0xC0, 0x80, 0x00, 0x00, 0x00, 0x00],
    0x11: [0x00, 0x02, 0x06, 0x0E, 0x1E, 0x3E, 0xFE, 0x3E, 0x1E, 0x0E, 0x06, 0x02, 0x00, 0x00, 0x00, 0x00],
}


def import_fonts(paths):
    font, missing = sheetlib.psf_to_cp437(paths, TRIANGLES)
    if missing:
        raise SystemExit("no glyph for: " + " ".join("%02X" % c for c in missing))
    return font


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("-o", "--output", required=True)
    parser.add_argument("--title", action="append", default=[])
    parser.add_argument("fonts", nargs="+")
    args = parser.parse_args()
    font = import_fonts(args.fonts)
    sheetlib.write_sheet(args.output, font, args.title or ["imported from " + " ".join(args.fonts)])


if __name__ == "__main__":
    sys.exit(main())
