#!/usr/bin/env python3
"""Renders glyph sheets into one labelled PNG for people to look at.

Usage: sheet2png.py -o docs/fonts.png LABEL=issue/fonts/BMCHARS0.txt ...
Each font gets its label (drawn in the first font), its 16x16 glyph table at
twice the size, and a sample text plus a box-drawing frame in 8-dot and
9-dot cells (the text mode copies the 8th column into the 9th for C0h-DFh).
"""
import argparse
import struct
import zlib

import sheetlib

SCALE = 2
INK, PAPER, GRID, HEAD, FRAME = 0, 1, 2, 3, 4
PALETTE = [(16, 16, 24), (250, 248, 240), (200, 205, 215), (150, 30, 30), (40, 60, 140)]


class Canvas:
    def __init__(self, width, height):
        self.width, self.height = width, height
        self.pixels = bytearray([PAPER]) * (width * height)

    def put(self, x, y, colour):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.pixels[y * self.width + x] = colour

    def fill(self, x0, y0, w, h, colour):
        for y in range(y0, y0 + h):
            for x in range(x0, x0 + w):
                self.put(x, y, colour)

    def glyph(self, font, code, x, y, colour, scale=1, nine=False):
        for r, row in enumerate(font[code]):
            bits = [row & (0x80 >> j) for j in range(8)]
            if nine:
                bits.append(bits[7] if 0xC0 <= code <= 0xDF else 0)
            for j, on in enumerate(bits):
                if on:
                    self.fill(x + j * scale, y + r * scale, scale, scale, colour)

    def text(self, font, data, x, y, colour, scale=1, nine=False):
        step = (9 if nine else 8) * scale
        for i, code in enumerate(data):
            self.glyph(font, code, x + i * step, y, colour, scale, nine)

    def png(self, path):
        raw = b"".join(b"\0" + bytes(self.pixels[y * self.width:(y + 1) * self.width])
                       for y in range(self.height))

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n")
            f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", self.width, self.height, 8, 3, 0, 0, 0)))
            f.write(chunk(b"PLTE", b"".join(bytes(c) for c in PALETTE)))
            f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
            f.write(chunk(b"IEND", b""))


def cp437(text):
    return text.replace("ő", "ô").replace("ű", "û").replace("Ő", "Ö").replace("Ű", "Ü").encode("cp437")


SAMPLE = [cp437("Az árvíztűrő tükörfúrógép; ÉÖÜ éöü áíóú őű"),
          cp437("Középkori ihletésû betûk: ő ű Ő Ű, αßΓπΣσµτΦΘΩδ∞φε"),
          cp437("0123456789 !?\"#$%&'()*+,-./:;<=>@[\\]^_`{|}~")]
BOX = [bytes([0xC9, 0xCD, 0xCD, 0xCB, 0xCD, 0xBB, 0x20, 0xDA, 0xC4, 0xC2, 0xC4, 0xBF, 0x20, 0xB0, 0xB1, 0xB2, 0xDB]),
       bytes([0xBA, 0x41, 0x42, 0xBA, 0x43, 0xBA, 0x20, 0xB3, 0x61, 0xB3, 0x62, 0xB3, 0x20, 0xDC, 0xDD, 0xDE, 0xDF]),
       bytes([0xCC, 0xCD, 0xCD, 0xCE, 0xCD, 0xB9, 0x20, 0xC3, 0xC4, 0xC5, 0xC4, 0xB4, 0x20, 0xD5, 0xCD, 0xB8, 0x20]),
       bytes([0xC8, 0xCD, 0xCD, 0xCA, 0xCD, 0xBC, 0x20, 0xC0, 0xC4, 0xC1, 0xC4, 0xD9, 0x20, 0xD4, 0xCD, 0xBE, 0x20])]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("-o", "--output", required=True)
    parser.add_argument("--columns", type=int, default=2)
    parser.add_argument("--scale", type=int, default=2, help="of the glyph tables")
    parser.add_argument("fonts", nargs="+", help="LABEL=sheet.txt")
    args = parser.parse_args()
    global SCALE
    SCALE = args.scale
    fonts = []
    for item in args.fonts:
        label, path = item.split("=", 1)
        fonts.append((cp437(label), sheetlib.read_sheet(path)))

    cell_w, cell_h = 8 * SCALE + 2, 16 * SCALE + 2
    table_w, table_h = 16 * cell_w + 1, 16 * cell_h + 1
    block_w = max(table_w, 8 * max(len(s) for s in SAMPLE + [label for label, _ in fonts])) + 24
    block_h = 24 + table_h + 8 + 16 * len(SAMPLE) + 8 + 16 * len(BOX) + 24
    columns = args.columns
    rows = (len(fonts) + columns - 1) // columns
    canvas = Canvas(columns * block_w + 16, rows * block_h + 16)
    base = fonts[0][1]
    for n, (label, font) in enumerate(fonts):
        x0 = 16 + (n % columns) * block_w
        y0 = 16 + (n // columns) * block_h
        canvas.text(base, label, x0, y0, HEAD)
        ty = y0 + 24
        canvas.fill(x0, ty, table_w, table_h, GRID)
        for code in range(256):
            cx = x0 + 1 + (code % 16) * cell_w
            cy = ty + 1 + (code // 16) * cell_h
            canvas.fill(cx, cy, cell_w - 1, cell_h - 1, PAPER)
            canvas.glyph(font, code, cx, cy, INK, SCALE)
        y = ty + table_h + 8
        for line in SAMPLE:
            canvas.text(font, line, x0, y, INK)
            y += 16
        y += 8
        for line in BOX:
            canvas.text(font, line, x0, y, FRAME)
            canvas.text(font, line, x0 + 8 * len(line) + 16, y, FRAME, nine=True)
            y += 16
    canvas.png(args.output)


if __name__ == "__main__":
    main()
