"""Shared helpers of the font tools: PSF console fonts, glyph sheets, code page 437.

A glyph is a list of 16 ints (one per pixel row, bit 7 = leftmost pixel).
A font is a list of 256 glyphs in character-code order.
"""
import gzip
import os
import re
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))


def cp437_unicode():
    """The Unicode character each code page 437 byte shows (controls as their glyphs)."""
    source = open(os.path.join(ROOT, "cp437", "cp437.cpp"), encoding="utf-8").read()
    table = source.split("kTable[256]")[1]
    codes = [int(x, 16) for x in re.findall(r"0x([0-9A-Fa-f]{4})", table)[:256]]
    assert len(codes) == 256
    return codes


def load_psf(path):
    """Returns (glyphs, unicode→glyph index) of a PSF1 or PSF2 font, gzipped or not."""
    raw = open(path, "rb").read()
    data = gzip.decompress(raw) if raw[:2] == b"\x1f\x8b" else raw
    table = {}
    if data[:2] == b"\x36\x04":  # PSF1
        mode, height = data[2], data[3]
        count = 512 if mode & 1 else 256
        size, width = height, 8
        body = data[4:4 + count * size]
        rest = data[4 + count * size:] if mode & 2 else b""
        glyph, i, sequence = 0, 0, False
        while glyph < count and i + 1 < len(rest):
            (v,) = struct.unpack_from("<H", rest, i)
            i += 2
            if v == 0xFFFF:
                glyph, sequence = glyph + 1, False
            elif v == 0xFFFE:
                sequence = True
            elif not sequence:
                table.setdefault(v, glyph)
    elif data[:4] == b"\x72\xb5\x4a\x86":  # PSF2
        header, flags, count, size, height, width = struct.unpack_from("<6I", data, 8)
        body = data[header:header + count * size]
        rest = data[header + count * size:] if flags & 1 else b""
        glyph, i = 0, 0
        while glyph < count and i < len(rest):
            b = rest[i]
            if b == 0xFF:
                glyph, i = glyph + 1, i + 1
            elif b == 0xFE:
                while rest[i] != 0xFF:
                    i += 1
            else:
                n = 1 if b < 0x80 else 2 if b < 0xE0 else 3 if b < 0xF0 else 4
                table.setdefault(ord(rest[i:i + n].decode("utf-8")), glyph)
                i += n
    else:
        raise ValueError("%s: not a PSF font" % path)
    if (width, height) != (8, 16):
        raise ValueError("%s: %dx%d, need 8x16" % (path, width, height))
    glyphs = [list(body[k * size:k * size + 16]) for k in range(count)]
    if not table:  # no Unicode table: assume the glyphs are in code page 437 order
        table = {u: k for k, u in enumerate(cp437_unicode()[:count])}
    return glyphs, table


def psf_to_cp437(paths, hand=None):
    """Picks each code page 437 glyph by Unicode from the first font in paths that has it."""
    fonts = [load_psf(p) for p in paths]
    hand = hand or {}
    out, missing = [], []
    for code, u in enumerate(cp437_unicode()):
        glyph = [0] * 16 if code == 0 else hand.get(code)
        for glyphs, table in fonts:
            if glyph is None and u in table:
                glyph = list(glyphs[table[u]])
        if glyph is None:
            missing.append(code)
            glyph = [0] * 16
        out.append(glyph)
    return out, missing


def char_label(code):
    u = cp437_unicode()[code]
    if code == 0 or code == 0x20 or u == 0xA0:
        return ""
    return chr(u)


def write_sheet(path, font, title_lines):
    with open(path, "w", encoding="utf-8") as f:
        for line in title_lines:
            f.write("; %s\n" % line if line else ";\n")
        for code, glyph in enumerate(font):
            label = char_label(code)
            f.write("\nglyph %02X%s\n" % (code, "  " + label if label else ""))
            for row in glyph:
                f.write("".join("#" if row & (0x80 >> j) else "." for j in range(8)) + "\n")


def read_sheet(path):
    """A lenient reader for the tools; the strict checks live in the C++ compiler."""
    font = [None] * 256
    code, rows = None, []
    for line in open(path, encoding="utf-8"):
        line = line.rstrip()
        if not line or line.startswith(";"):
            continue
        if line.startswith("glyph"):
            code, rows = int(line.split()[1], 16), []
            font[code] = rows
        else:
            rows.append(sum(0x80 >> j for j, ch in enumerate(line[:8]) if ch == "#"))
    assert all(g is not None and len(g) == 16 for g in font), path
    return font
