"""Lettering stamped into the pictures with the issue's own 8x16 fonts.

An SVG text element with data-bitmap="n" is taken out of the SVG before it is
rendered and drawn afterwards with font n (issue/fonts/BMCHARSn.txt), without
anti-aliasing, as the paint programs of the time stamped text:

    <text x="65" y="34" text-anchor="middle" data-bitmap="2" data-scale="1"
          fill="#e0e0f0" data-shadow="#101018">EZÜSTVARJÚ</text>

x and y are in the SVG's own units; y is the baseline. data-scale (default 1)
repeats every font pixel in a square; data-shadow draws the letters once more,
one scaled pixel down and right, underneath. text-anchor start, middle, end.
data-grid="#rrggbb" shows the letters enlarged on their glyph grid: the lines
between the font's pixels are drawn over the whole 8x16 cell of each letter
in that colour, and the ink fills the squares between them.
"""
import html
import os
import re

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
TEXT = re.compile(r"<text\b([^>]*\bdata-bitmap=\"\d\"[^>]*)>(.*?)</text>", re.S)
ATTR = re.compile(r"([\w:-]+)=\"([^\"]*)\"")
ROW = re.compile(r"^[.#]{8}\s*$")

# The magazine's own codes for the Hungarian letters the code page lacks.
MAGAZINE = {"ő": 0x93, "ű": 0x96, "Á": 0x8F, "Í": 0x8D, "Ó": 0x95, "Ú": 0x97, "Ő": 0x99, "Ű": 0x9A}


def cp437():
    source = open(os.path.join(ROOT, "cp437", "cp437.cpp"), encoding="utf-8").read()
    table = source.split("kTable[256]")[1]
    codes = [int(x, 16) for x in re.findall(r"0x([0-9A-Fa-f]{4})", table)[:256]]
    byte_of = {}
    for byte, code in enumerate(codes):
        byte_of.setdefault(chr(code), byte)
    for c in range(0x20, 0x7F):
        byte_of[chr(c)] = c
    byte_of.update(MAGAZINE)
    return byte_of


_FONTS = {}
_BYTES = None


def font(n):
    if n not in _FONTS:
        glyphs, code = {}, None
        for line in open(os.path.join(ROOT, "issue", "fonts", "BMCHARS%d.txt" % n), encoding="utf-8"):
            if line.startswith("glyph"):
                code = int(line.split()[1], 16)
                glyphs[code] = []
            elif code is not None and ROW.match(line) and len(glyphs[code]) < 16:
                glyphs[code].append(int(line.strip().replace("#", "1").replace(".", "0"), 2))
        # The baseline: the row under the foot of H.
        baseline = max(r for r in range(16) if glyphs[0x48][r]) + 1
        _FONTS[n] = (glyphs, baseline)
    return _FONTS[n]


def split(svg):
    """The SVG without its bitmap lettering, and the lettering's attributes and texts."""
    texts = []
    for match in TEXT.finditer(svg):
        attrs = dict(ATTR.findall(match.group(1)))
        texts.append((attrs, html.unescape(re.sub(r"<[^>]+>", "", match.group(2)))))
    return TEXT.sub("", svg), texts


def view_box(svg):
    m = re.search(r"viewBox=\"([\d.\s-]+)\"", svg)
    return [float(v) for v in m.group(1).split()]


def colour(value):
    value = value.lstrip("#")
    return tuple(int(value[i:i + 2], 16) for i in (0, 2, 4))


def stamp(image, text, x, y, glyphs, scale, rgb, grid=None):
    global _BYTES
    if _BYTES is None:
        _BYTES = cp437()
    pixels = image.load()

    def put(px, py, value):
        if 0 <= px < image.width and 0 <= py < image.height:
            pixels[px, py] = value

    inset = 1 if grid else 0
    for i, ch in enumerate(text):
        glyph = glyphs[_BYTES[ch]]
        left = x + 8 * i * scale
        if grid:
            for k in range(8 * scale + 1):
                for j in range(0, 16 * scale + 1, scale):
                    put(left + k, y + j, grid)
            for j in range(16 * scale + 1):
                for k in range(0, 8 * scale + 1, scale):
                    put(left + k, y + j, grid)
        for r in range(16):
            for b in range(8):
                if glyph[r] & (0x80 >> b):
                    for dy in range(inset, scale):
                        for dx in range(inset, scale):
                            put(left + b * scale + dx, y + r * scale + dy, rgb)


def draw(image, texts, box):
    sx, sy = image.width / box[2], image.height / box[3]
    for attrs, text in texts:
        glyphs, baseline = font(int(attrs["data-bitmap"]))
        scale = int(attrs.get("data-scale", "1"))
        width = 8 * len(text) * scale
        x = round((float(attrs["x"]) - box[0]) * sx)
        anchor = attrs.get("text-anchor", "start")
        x -= width // 2 if anchor == "middle" else width if anchor == "end" else 0
        y = round((float(attrs["y"]) - box[1]) * sy) - baseline * scale
        if "data-shadow" in attrs:
            stamp(image, text, x + scale, y + scale, glyphs, scale, colour(attrs["data-shadow"]))
        grid = colour(attrs["data-grid"]) if "data-grid" in attrs else None
        stamp(image, text, x, y, glyphs, scale, colour(attrs.get("fill", "#ffffff")), grid)
