#!/usr/bin/python3
"""Draws the interface artwork of BM14 (the member BMTHINGS.DAT).

    /usr/bin/python3 tools/artwork/draw_artwork.py

Everything is drawn here, by program: the stone and bronze of the two panels,
the button faces (active and greyed), the pointers and the bookmark slots.
The pieces are drawn in true colour, then the colours of all pieces together
are reduced to the palette entries that the panels may use, and each piece
is written as an indexed PNG carrying the whole 256-entry palette, so that
the indices in the PNG are the indices in the member. Output:

    issue/artwork/palette.txt      the 256 palette entries (6-bit values)
    issue/artwork/pieces/*.png     the 29 pieces

bm14pack's `artwork` kind (tools/artwork/artwork.cpp) turns
issue/artwork/bmthings.txt with these files into the member.
Needs: python3-pil, fonts-urw-base35. The build draws build/docs/artwork.png
from the pieces.
"""
import math
import os
import random

from PIL import Image, ImageDraw, ImageFont, ImageFilter

ROOT = os.path.normpath(os.path.join(os.path.dirname(__file__), "..", ".."))
OUT = os.path.join(ROOT, "issue", "artwork")
PIECES = os.path.join(OUT, "pieces")

URW = "/usr/share/fonts/opentype/urw-base35/"

SS = 4  # supersampling factor of the smooth drawings

# Palette entries with a fixed role (6-bit values). The rest goes to the panels.
BACKGROUND = (0, 0, 0)             # 0: content background, set from the configuration
COUNTER = (60, 57, 40)             # 120: line counter, on the panel's field of colour 0
HEADING_DEFAULT = (60, 50, 20)     # the configuration's default heading colour (entry 254)
# One scheme on the settings screen: the font list's heading in the headings'
# colour, every label in one parchment colour, and colour only where a colour
# is meant (the labels of the heading, text and menu colours are drawn in
# those colours by the screen itself, and the sliders' filled part).
LABEL = (54, 50, 40)
LABELS = {                         # 83..96: labels, slot numbers, sliders
    83: HEADING_DEFAULT,           # heading of the font list; slot 1
    **{i: LABEL for i in range(84, 96)},  # labels, R G B, slot numbers 2..10; 86 also a slider's empty part
    96: (63, 38, 6),               # the filled part of a slider
}
MENU_ROWS = (10, 0, 10)            # 231..246: the configuration's default background
HEADING = HEADING_DEFAULT          # 254
TEXT = (20, 35, 55)                # 255, the configuration's default

RESERVED = {0, 120} | set(LABELS) | set(range(160, 247)) | {254, 255}
FREE = [i for i in range(256) if i not in RESERVED]

ZERO = (255, 0, 255)               # marks pixels that must be palette entry 0

# Colours that must survive the reduction exactly (small areas).
KEY_COLOURS = [
    (12, 8, 4),          # outlines
    (252, 244, 214),     # pointer fill
    (236, 200, 110),     # pointer fill shade
    (232, 52, 28),       # slot ribbon
    (120, 18, 10),       # slot ribbon shade
    (250, 120, 90),      # slot ribbon sheen
    (200, 30, 24),       # gem red
    (40, 170, 60),       # gem green
    (50, 90, 220),       # gem blue
    (250, 214, 110),     # gold highlight
    (150, 20, 14),       # leave arrow
]

BUTTON = (33, 33)
WIDE = (67, 33)
BOTTOM = (640, 71)
TOP = (640, 79)
POINTER = (16, 16)
SLOT = (27, 27)
BUTTON_X = [19, 64, 109, 154, 199, 244, 377, 422, 467, 512, 591]
BUTTON_TOP = 20                    # panel row of the buttons' top edge (y = 349)
SETTINGS_SPOT = (290, 3, 362, 69)  # in panel coordinates


def font(name, size):
    return ImageFont.truetype(name, size)


def mix(a, b, t):
    return tuple(round(a[i] + (b[i] - a[i]) * t) for i in range(3))


def clamp(v):
    return max(0, min(255, int(round(v))))


def vgradient(size, top, bottom):
    w, h = size
    img = Image.new("RGB", size)
    d = ImageDraw.Draw(img)
    for y in range(h):
        d.line([(0, y), (w - 1, y)], fill=mix(top, bottom, y / max(1, h - 1)))
    return img


def bevel(d, box, light, dark, width=1):
    """Raised edge: light top and left, dark bottom and right (swap for a recess)."""
    x1, y1, x2, y2 = box
    for i in range(width):
        d.line([(x1 + i, y2 - i), (x1 + i, y1 + i), (x2 - i, y1 + i)], fill=light)
        d.line([(x1 + i + 1, y2 - i), (x2 - i, y2 - i), (x2 - i, y1 + i + 1)], fill=dark)


# ---------------------------------------------------------------- materials

def stone(size, seed, base=(84, 80, 74), course=17):
    """Dressed stone blocks with carved joints and a grainy face."""
    w, h = size
    rng = random.Random(seed)
    img = Image.new("RGB", size)
    px = img.load()
    rows = []
    y = -rng.randrange(course)
    while y < h:
        rows.append(y)
        y += course
    joints = {}
    for r, ry in enumerate(rows):
        xs, x = [], -rng.randrange(20, 60)
        while x < w:
            xs.append(x)
            x += rng.randrange(44, 80)
        joints[r] = xs
    tints = {}
    for y in range(h):
        r = max(i for i, ry in enumerate(rows) if ry <= y) if rows[0] <= y else 0
        ry = rows[r]
        for x in range(w):
            xs = joints[r]
            b = max((i for i, jx in enumerate(xs) if jx <= x), default=0)
            key = (r, b)
            if key not in tints:
                tints[key] = (rng.randint(-7, 7), rng.randint(-3, 3))
            t, hue = tints[key]
            n = rng.randint(-6, 6)
            c = [base[0] + t + n + hue, base[1] + t + n, base[2] + t + n - hue]
            if y == ry or x == xs[b]:
                c = [v - 30 for v in c]            # joint
            elif y == ry + 1 or x == xs[b] + 1:
                c = [v + 14 for v in c]            # lit lip of the block
            elif y == ry + course - 1:
                c = [v - 10 for v in c]
            px[x, y] = tuple(clamp(v) for v in c)
    return img


BRONZE_DARK = (70, 40, 14)
BRONZE_MID = (170, 112, 44)
BRONZE_LIGHT = (236, 188, 104)


def bronze_bar(img, box, vertical=False):
    """A rounded bronze moulding filling box (inclusive)."""
    x1, y1, x2, y2 = box
    d = ImageDraw.Draw(img)
    n = (x2 - x1) if vertical else (y2 - y1)
    for i in range(n + 1):
        t = i / max(1, n)
        # light at a third of the way, dark at both edges
        k = 1 - abs(t - 0.35) / 0.65
        c = mix(BRONZE_DARK, BRONZE_LIGHT, max(0.0, min(1.0, k)) ** 1.3)
        if vertical:
            d.line([(x1 + i, y1), (x1 + i, y2)], fill=c)
        else:
            d.line([(x1, y1 + i), (x2, y1 + i)], fill=c)


def rivet(img, cx, cy, r=3):
    big = Image.new("RGBA", ((2 * r + 3) * SS, (2 * r + 3) * SS), (0, 0, 0, 0))
    d = ImageDraw.Draw(big)
    c = (r + 1.5) * SS
    d.ellipse([c - r * SS, c - r * SS + SS, c + r * SS, c + r * SS + SS], fill=(20, 12, 6, 200))
    for i in range(r * SS, 0, -1):
        t = i / (r * SS)
        col = mix(BRONZE_LIGHT, BRONZE_DARK, t ** 0.8)
        off = (1 - t) * r * SS * 0.5
        d.ellipse([c - i - off, c - i - off, c + i - off, c + i - off], fill=col + (255,))
    small = big.resize((2 * r + 3, 2 * r + 3), Image.LANCZOS)
    img.paste(small, (cx - r - 1, cy - r - 1), small)


def recess(img, box, depth=2):
    """A sunken field: dark top-left edge, lit bottom-right edge."""
    d = ImageDraw.Draw(img)
    x1, y1, x2, y2 = box
    d.rectangle(box, fill=(22, 17, 12))
    bevel(d, box, (34, 26, 18), (150, 128, 96), 1)
    if depth > 1:
        bevel(d, (x1 + 1, y1 + 1, x2 - 1, y2 - 1), (14, 10, 6), (96, 80, 60), 1)


def bronze_frame(img, box, width=3):
    """A bronze frame of `width` pixels around the inside of box."""
    d = ImageDraw.Draw(img)
    x1, y1, x2, y2 = box
    d.rectangle(box, outline=(30, 18, 8))
    for i in range(1, width):
        t = (i - 1) / max(1, width - 2)
        d.line([(x1 + i, y2 - i), (x1 + i, y1 + i), (x2 - i, y1 + i)], fill=mix(BRONZE_LIGHT, BRONZE_MID, t))
        d.line([(x1 + i + 1, y2 - i), (x2 - i, y2 - i), (x2 - i, y1 + i + 1)], fill=mix(BRONZE_DARK, BRONZE_MID, t * 0.5))


def text_layer(size, xy, text, fnt, fill, stroke=0, stroke_fill=None, anchor="la"):
    """Text drawn at SS times the size and brought down: an RGBA layer of `size`."""
    w, h = size
    big = Image.new("RGBA", (w * SS, h * SS), (0, 0, 0, 0))
    d = ImageDraw.Draw(big)
    d.text((xy[0] * SS, xy[1] * SS), text, font=fnt, fill=fill, stroke_width=stroke * SS,
           stroke_fill=stroke_fill, anchor=anchor)
    return big.resize(size, Image.LANCZOS)


def gradient_text(size, xy, text, fnt, top, bottom, anchor="la"):
    """Text filled with a vertical gradient (alpha from the glyphs)."""
    mask = text_layer(size, xy, text, fnt, (255, 255, 255, 255), anchor=anchor).getchannel("A")
    bbox = mask.getbbox() or (0, 0, 1, 1)
    grad = Image.new("RGB", size)
    g = vgradient((size[0], bbox[3] - bbox[1] + 1), top, bottom)
    grad.paste(g, (0, bbox[1]))
    layer = grad.convert("RGBA")
    layer.putalpha(mask)
    return layer


def shift(layer, dx, dy):
    out = Image.new("RGBA", layer.size, (0, 0, 0, 0))
    out.paste(layer, (dx, dy))
    return out


def tint(layer, colour, alpha=1.0):
    out = Image.new("RGBA", layer.size, colour + (0,))
    a = layer.getchannel("A").point(lambda v: int(v * alpha))
    out.putalpha(a)
    return out


def mark_zero(img, box):
    ImageDraw.Draw(img).rectangle(box, fill=ZERO)


# ---------------------------------------------------------------- button icons
# Each icon draws on an RGBA canvas SS times the button's size; coordinates
# are given in button pixels.

INK = (44, 24, 8)
PAPER = (246, 232, 196)
RED = (150, 20, 14)
GREEN_LAMP = (40, 170, 60)


class Pen:
    def __init__(self, d):
        self.d = d

    def poly(self, pts, fill):
        self.d.polygon([(x * SS, y * SS) for x, y in pts], fill=fill)

    def rect(self, box, fill=None, outline=None, width=1, radius=0):
        b = [v * SS for v in box]
        if radius:
            self.d.rounded_rectangle(b, radius * SS, fill=fill, outline=outline, width=round(width * SS))
        else:
            self.d.rectangle(b, fill=fill, outline=outline, width=round(width * SS))

    def line(self, pts, fill, width):
        self.d.line([(x * SS, y * SS) for x, y in pts], fill=fill, width=round(width * SS), joint="curve")

    def ellipse(self, box, fill=None, outline=None, width=1):
        self.d.ellipse([v * SS for v in box], fill=fill, outline=outline, width=round(width * SS))

    def arc(self, box, start, end, fill, width):
        self.d.arc([v * SS for v in box], start, end, fill=fill, width=round(width * SS))

    def text(self, xy, s, fnt, fill):
        self.d.text((xy[0] * SS, xy[1] * SS), s, font=fnt, fill=fill, anchor="mm")


def icon_down_line(p):
    p.poly([(8, 8), (25, 8), (16.5, 19)], INK)
    p.rect((8, 22, 25, 25.5), INK)


def icon_up_line(p):
    p.rect((8, 7.5, 25, 11), INK)
    p.poly([(8, 25), (25, 25), (16.5, 14)], INK)


def icon_down_page(p):
    p.poly([(8, 4.5), (25, 4.5), (16.5, 13)], INK)
    p.poly([(8, 14), (25, 14), (16.5, 22.5)], INK)
    p.rect((8, 25, 25, 28.5), INK)


def icon_up_page(p):
    p.rect((8, 4.5, 25, 8), INK)
    p.poly([(8, 19), (25, 19), (16.5, 10.5)], INK)
    p.poly([(8, 28.5), (25, 28.5), (16.5, 20)], INK)


def icon_back(p):
    # an arrow that turns round and points back, to the left
    p.line([(11, 9.5), (19, 9.5)], INK, 3.6)
    p.arc((12.5, 9.5 - 1.8, 27.5, 23.5 + 1.8), -90, 90, INK, 3.6)
    p.line([(20, 23.5), (12, 23.5)], INK, 3.6)
    p.poly([(4.5, 23.5), (12.5, 17), (12.5, 30)], INK)


def icon_picture(p):
    # a magnifying glass held over a little landscape
    p.line([(19, 19), (27.5, 27.5)], INK, 4.6)
    p.ellipse((4.5, 4.5, 22.5, 22.5), fill=INK)
    p.ellipse((7, 7, 20, 20), fill=PAPER)
    p.poly([(7.5, 18), (11.5, 11.5), (14, 15), (15.5, 13), (19.5, 18.5), (13.5, 20.5)], (70, 110, 60))
    p.ellipse((14.5, 8.5, 17.5, 11.5), fill=(230, 150, 30))


def icon_print(p):
    p.rect((10, 3.5, 23, 13), fill=PAPER, outline=INK, width=1.2)
    p.rect((4.5, 11, 28.5, 22.5), fill=INK, radius=2)
    p.rect((8, 19, 25, 20.5), fill=(120, 80, 40))
    p.ellipse((23.5, 13.5, 26, 16), fill=GREEN_LAMP)
    p.rect((9, 19.5, 24, 29.5), fill=PAPER, outline=INK, width=1.2)
    for y in (22.5, 25, 27.5):
        p.line([(11.5, y), (21.5, y)], INK, 0.9)


def icon_help(p):
    p.text((16.5, 17.5), "?", font(URW + "C059-Bold.otf", 29 * SS), INK)


def icon_bookmarks(p):
    # a closed book, seen from the front, with its ribbon hanging out
    p.rect((8, 3.5, 26.5, 26.5), fill=PAPER, outline=INK, width=1.1)
    p.line([(10, 24.8), (26, 24.8)], (150, 120, 80), 0.8)
    p.rect((6, 3, 24.5, 23.5), fill=(120, 30, 16), outline=INK, width=1.2)
    p.rect((6, 3, 9, 23.5), fill=INK)
    p.rect((12.5, 7.5, 21, 12.5), outline=(236, 190, 90), width=1.1)
    p.poly([(15.5, 18), (20.5, 18), (20.5, 30.5), (18, 27.5), (15.5, 30.5)], (236, 190, 90))
    p.line([(15.5, 18), (15.5, 30.5), (18, 27.5), (20.5, 30.5), (20.5, 18)], INK, 0.9)


def icon_music(p):
    # two beamed quavers and a single one
    for hx, hy, top in ((21, 23.5, 8), (35, 20.5, 5)):
        p.ellipse((hx - 4.2, hy - 3, hx + 4.2, hy + 3), fill=INK)
        p.line([(hx + 3.4, hy - 1), (hx + 3.4, top)], INK, 1.8)
    p.poly([(23.5, 6), (39.3, 3), (39.3, 7.6), (23.5, 10.6)], INK)
    p.ellipse((44.8, 21, 53.2, 27), fill=INK)
    p.line([(52.4, 23), (52.4, 6)], INK, 1.8)
    p.line([(52.4, 6.5), (56, 10), (57.5, 14), (56, 18.5)], INK, 1.8)


def icon_leave(p):
    p.rect((6, 3.5, 20, 29.5), fill=(16, 10, 6))
    p.rect((6, 3.5, 20, 29.5), outline=INK, width=2)
    p.poly([(6, 3.5), (13, 7.5), (13, 31), (6, 29.5)], (120, 76, 34))
    p.line([(6, 3.5), (13, 7.5), (13, 31), (6, 29.5)], INK, 1)
    p.ellipse((10.6, 17, 12.4, 18.8), fill=(240, 200, 110))
    p.line([(15, 17.5), (23, 17.5)], RED, 4)
    p.poly([(30, 17.5), (22.5, 10.5), (22.5, 24.5)], RED)


# image number -> (icon, wide); odd numbers are the greyed faces
BUTTON_ICONS = {
    1: icon_down_line, 2: icon_down_line,
    3: icon_up_line, 4: icon_up_line,
    5: icon_down_page, 6: icon_down_page,
    7: icon_up_page, 8: icon_up_page,
    9: icon_leave, 10: icon_leave,
    11: icon_help, 12: icon_help,
    13: icon_bookmarks, 14: icon_bookmarks,
    15: icon_back, 16: icon_back,
    17: icon_print, 18: icon_print,
    19: icon_picture, 20: icon_picture,
    21: icon_music, 22: icon_music,
}


def button_face(number):
    size = WIDE if number > 20 else BUTTON
    active = number % 2 == 0
    w, h = size
    if active:
        img = vgradient(size, (220, 168, 86), (160, 104, 44))
        outer, light, dark = (24, 16, 8), ((250, 218, 150), (228, 186, 108)), ((92, 52, 18), (124, 78, 30))
    else:
        img = vgradient(size, (122, 119, 114), (96, 93, 88))
        outer, light, dark = (34, 33, 32), ((168, 166, 160), (144, 142, 136)), ((60, 58, 56), (76, 74, 70))
    d = ImageDraw.Draw(img)
    d.rectangle((0, 0, w - 1, h - 1), outline=outer)
    bevel(d, (1, 1, w - 2, h - 2), light[0], dark[0])
    bevel(d, (2, 2, w - 3, h - 3), light[1], dark[1])

    big = Image.new("RGBA", (w * SS, h * SS), (0, 0, 0, 0))
    BUTTON_ICONS[number](Pen(ImageDraw.Draw(big)))
    icon = big.resize(size, Image.LANCZOS)
    if active:
        img.paste(tint(icon, (255, 230, 170), 0.7), (1, 1), tint(icon, (255, 230, 170), 0.7))
        img.paste(icon, (0, 0), icon)
    else:
        # greyed: the icon's light and dark parts squeezed towards the face colour
        grey = icon.convert("L")
        faded = Image.new("RGB", size)
        fp, gp = faded.load(), grey.load()
        for y in range(h):
            for x in range(w):
                fp[x, y] = mix((74, 72, 68), (150, 148, 142), gp[x, y] / 255)
        layer = faded.convert("RGBA")
        layer.putalpha(icon.getchannel("A"))
        hl = tint(icon, (156, 154, 148), 0.6)
        img.paste(hl, (1, 1), hl)
        img.paste(layer, (0, 0), layer)
    return img


# ---------------------------------------------------------------- panels

def sword(img, x1, y, x2):
    """A sword lying across the panel, hilt to the left."""
    w, h = img.size
    big = Image.new("RGBA", (w * SS, h * SS), (0, 0, 0, 0))
    p = Pen(ImageDraw.Draw(big))
    # shadow first
    sh = (10, 8, 6, 110)
    p.poly([(x1 + 45, y - 3.5 + 2), (x2 - 16, y - 3 + 2), (x2 + 2, y + 2), (x2 - 16, y + 3 + 2), (x1 + 45, y + 3.5 + 2)], sh)
    p.rect((x1 + 37, y - 10 + 2, x1 + 44, y + 10 + 2), fill=sh, radius=2)
    # blade with its fuller
    p.poly([(x1 + 44, y - 3.5), (x2 - 16, y - 3), (x2, y), (x2 - 16, y + 3), (x1 + 44, y + 3.5)], (120, 124, 130))
    p.poly([(x1 + 44, y - 3.5), (x2 - 16, y - 3), (x2, y), (x1 + 44, y - 0.4)], (200, 206, 212))
    p.line([(x1 + 48, y), (x2 - 30, y)], (90, 94, 100), 1.1)
    # grip, guard, pommel
    p.rect((x1 + 8, y - 2.6, x1 + 37, y + 2.6), fill=(64, 34, 18))
    for gx in range(int(x1) + 10, int(x1) + 37, 4):
        p.line([(gx, y - 2.6), (gx + 2, y + 2.6)], (110, 64, 30), 1)
    p.rect((x1 + 36, y - 10, x1 + 43, y + 10), fill=BRONZE_MID + (255,), outline=(40, 22, 8), width=0.8, radius=2)
    p.line([(x1 + 38, y - 8), (x1 + 38, y + 8)], BRONZE_LIGHT, 1)
    p.ellipse((x1 + 37.5, y - 2, x1 + 41.5, y + 2), fill=(200, 30, 24))
    p.ellipse((x1, y - 5, x1 + 10, y + 5), fill=BRONZE_MID, outline=(40, 22, 8), width=0.8)
    p.ellipse((x1 + 2, y - 3.5, x1 + 6, y + 0.5), fill=BRONZE_LIGHT)
    layer = big.resize((w, h), Image.LANCZOS)
    img.paste(layer, (0, 0), layer)


def medallion(img, cx, cy, r, label):
    w, h = img.size
    big = Image.new("RGBA", (w * SS, h * SS), (0, 0, 0, 0))
    p = Pen(ImageDraw.Draw(big))
    p.ellipse((cx - r + 1.5, cy - r + 2, cx + r + 1.5, cy + r + 2), fill=(10, 8, 6, 130))
    p.ellipse((cx - r, cy - r, cx + r, cy + r), fill=(40, 22, 8))
    steps = 24
    for i in range(steps):
        t = i / steps
        rr = (r - 1) * (1 - t * 0.22)
        off = -t * 2
        p.ellipse((cx - rr + off, cy - rr + off, cx + rr + off, cy + rr + off), fill=mix(BRONZE_MID, BRONZE_LIGHT, t))
    p.ellipse((cx - r + 4, cy - r + 4, cx + r - 4, cy + r - 4), fill=(176, 118, 48))
    p.ellipse((cx - r + 4, cy - r + 4, cx + r - 4, cy + r - 4), outline=(96, 56, 20), width=1)
    for k in range(12):
        a = k * math.pi / 6
        p.ellipse((cx + (r - 2.2) * math.cos(a) - 0.9, cy + (r - 2.2) * math.sin(a) - 0.9,
                   cx + (r - 2.2) * math.cos(a) + 0.9, cy + (r - 2.2) * math.sin(a) + 0.9), fill=(90, 50, 16))
    layer = big.resize((w, h), Image.LANCZOS)
    img.paste(layer, (0, 0), layer)
    f = font(URW + "C059-Bold.otf", 25 * SS)
    lit = text_layer((w, h), (cx + 0.8, cy + 1.8), label, f, (250, 220, 150, 255), anchor="mm")
    ink = text_layer((w, h), (cx, cy + 1), label, f, (52, 28, 8, 255), anchor="mm")
    img.paste(lit, (0, 0), lit)
    img.paste(ink, (0, 0), ink)


def top_panel():
    w, h = TOP
    img = stone(TOP, 14)
    d = ImageDraw.Draw(img)
    bronze_bar(img, (0, 0, w - 1, 2))
    d.line([(0, 3), (w - 1, 3)], fill=(28, 20, 12))

    # the line counter's field and the two title fields, sunk into the stone
    bronze_frame(img, (20, 1, 235, 24), 4)
    bronze_frame(img, (-4, 41, 139, 78), 4)
    bronze_frame(img, (316, 41, 643, 78), 4)

    # between the title fields: a plaque with the issue and the year
    bronze_frame(img, (143, 45, 312, 70), 3)
    plate = vgradient((164, 20), (196, 140, 64), (150, 96, 40))
    img.paste(plate, (146, 48))
    for rx in (151, 306):
        rivet(img, rx, 58, 2)
    f = font(URW + "C059-Bold.otf", 15 * SS)
    for layer in (text_layer(TOP, (228.6, 59.2), "XIV  \u00b7  MCMXCVII", f, (250, 222, 160, 255), anchor="mm"),
                  text_layer(TOP, (228, 58.5), "XIV  \u00b7  MCMXCVII", f, (56, 30, 10, 255), anchor="mm")):
        img.paste(layer, (0, 0), layer)

    sword(img, 14, 32.5, 238)

    # the magazine's name, gilt letters set into the stone
    f = font(URW + "C059-Bold.otf", 42 * SS)
    name = "Brindlemoor"
    shadow = text_layer(TOP, (412, 25.5), name, f, (8, 6, 4, 255), stroke=2, stroke_fill=(8, 6, 4, 255), anchor="mm")
    img.paste(tint(shadow, (8, 6, 4), 0.55), (2, 2), tint(shadow, (8, 6, 4), 0.55))
    edge = text_layer(TOP, (412, 25.5), name, f, (36, 20, 6, 255), stroke=1, stroke_fill=(36, 20, 6, 255), anchor="mm")
    img.paste(edge, (0, 0), edge)
    gold = gradient_text(TOP, (412, 25.5), name, f, (255, 240, 170), (176, 108, 30), anchor="mm")
    img.paste(gold, (0, 0), gold)

    medallion(img, 606, 22.5, 18, "14")
    for rx, ry in ((256, 36), (567, 36), (8, 33), (143, 36), (312, 36)):
        rivet(img, rx, ry, 2)

    # what the screens fill or clear: colour 0
    mark_zero(img, (24, 5, 231, 20))
    mark_zero(img, (0, 45, 135, 70))
    mark_zero(img, (320, 45, 639, 70))
    return img


def settings_dial(img, box):
    x1, y1, x2, y2 = box
    w, h = img.size
    recess(img, (x1, y1, x2, y2), 2)
    bronze_frame(img, (x1 + 2, y1 + 2, x2 - 2, y2 - 2), 3)
    plate = vgradient((x2 - x1 - 9, y2 - y1 - 9), (62, 48, 36), (34, 26, 20))
    img.paste(plate, (x1 + 5, y1 + 5))
    big = Image.new("RGBA", (w * SS, h * SS), (0, 0, 0, 0))
    p = Pen(ImageDraw.Draw(big))
    cx, cy, r = (x1 + x2 + 1) / 2, y1 + 27, 17
    # the scale: ticks around three quarters of a circle, the last ones red
    for k in range(11):
        a = math.radians(135 + k * 27)
        c = (236, 196, 110) if k < 8 else (230, 60, 30)
        p.line([(cx + (r + 2) * math.cos(a), cy + (r + 2) * math.sin(a)),
                (cx + (r + 6.5) * math.cos(a), cy + (r + 6.5) * math.sin(a))], c, 1.6 if k % 5 else 2.4)
    # the knob: shadow, knurled rim, domed top, pointer line
    p.ellipse((cx - r + 2, cy - r + 3, cx + r + 2, cy + r + 3), fill=(6, 4, 2, 160))
    p.ellipse((cx - r, cy - r, cx + r, cy + r), fill=(40, 22, 8))
    for k in range(36):
        a = k * math.pi / 18
        p.line([(cx + (r - 3.5) * math.cos(a), cy + (r - 3.5) * math.sin(a)),
                (cx + (r - 0.6) * math.cos(a), cy + (r - 0.6) * math.sin(a))],
               BRONZE_LIGHT if k % 2 else BRONZE_MID, 1.2)
    for i in range(20):
        t = i / 20
        rr = (r - 4) * (1 - t * 0.5)
        p.ellipse((cx - rr - t * 3, cy - rr - t * 3, cx + rr - t * 3, cy + rr - t * 3), fill=mix(BRONZE_MID, BRONZE_LIGHT, t))
    a = math.radians(135 + 5.5 * 27)
    p.line([(cx + 3 * math.cos(a), cy + 3 * math.sin(a)), (cx + (r - 5) * math.cos(a), cy + (r - 5) * math.sin(a))], (36, 18, 6), 2.6)
    # three small knobs: red, green and blue
    for k, col in enumerate(((200, 30, 24), (40, 170, 60), (50, 90, 220))):
        kx, ky = cx - 20 + 20 * k, y2 - 12
        p.ellipse((kx - 6 + 1, ky - 6 + 1.5, kx + 6 + 1, ky + 6 + 1.5), fill=(6, 4, 2, 160))
        p.ellipse((kx - 6, ky - 6, kx + 6, ky + 6), fill=(40, 22, 8))
        p.ellipse((kx - 5, ky - 5, kx + 5, ky + 5), fill=BRONZE_MID)
        p.ellipse((kx - 3.6, ky - 3.6, kx + 3.6, ky + 3.6), fill=col)
        p.ellipse((kx - 2.6, ky - 2.8, kx - 0.4, ky - 0.6), fill=(255, 255, 255, 170))
    layer = big.resize((w, h), Image.LANCZOS)
    img.paste(layer, (0, 0), layer)


def bottom_panel():
    w, h = BOTTOM
    img = stone(BOTTOM, 41)
    d = ImageDraw.Draw(img)
    bronze_bar(img, (0, 0, w - 1, 4))
    d.line([(0, 5), (w - 1, 5)], fill=(28, 20, 12))
    bronze_bar(img, (0, 65, w - 1, h - 1))
    d.line([(0, 64), (w - 1, 64)], fill=(28, 20, 12))
    # a sunken channel for each group of buttons
    for gx1, gx2 in ((14, 282), (372, 583), (586, 628)):
        recess(img, (gx1, 14, gx2, 58), 1)
        d.rectangle((gx1 + 1, 15, gx2 - 1, 57), fill=(44, 36, 28))
    # the wells the buttons sit in
    for x in BUTTON_X:
        bw = WIDE[0] if x == 512 else BUTTON[0]
        recess(img, (x - 3, BUTTON_TOP - 3, x + bw + 2, BUTTON_TOP + 35), 2)
    for rx in (7, 633, 285, 367):
        rivet(img, rx, 36, 3)
    settings_dial(img, SETTINGS_SPOT)
    return img


def put_buttons(panel, faces, active):
    """The bottom panel with the menu's buttons in one state (for the picture in docs)."""
    img = panel.copy()
    pairs = [(2, 1), (6, 5), (8, 7), (4, 3), (16, 15), (20, 19), (18, 17), (12, 11), (14, 13), (22, 21), (10, 9)]
    for x, (on, off) in zip(BUTTON_X, pairs):
        img.paste(faces[on if active else off], (x, BUTTON_TOP))
    return img


# ---------------------------------------------------------------- pointers, slots

ARROW = [
    "................",
    "...X............",
    "...XX...........",
    "...XoX..........",
    "...XooX.........",
    "...XoooX........",
    "...XooooX.......",
    "...XoooooX......",
    "...XooooooX.....",
    "...XoooooooX....",
    "...XooooooooX...",
    "...XoooooXXXXX..",
    "...XooXoosX.....",
    "...XoX.XoosX....",
    "...XX..XoosX....",
    "........XXX.....",
]
DOWN = [
    "................",
    "....XXXXXXX.....",
    "....XoooosX.....",
    "....XoooosX.....",
    "....XoooosX.....",
    "....XoooosX.....",
    "....XoooosX.....",
    "XXXXXoooosXXXXX.",
    ".XoooooooosssX..",
    "..XoooooosssX...",
    "...XoooosssX....",
    "....XoosssX.....",
    ".....XossX......",
    "......XsX.......",
    ".......X........",
    "................",
]


def pointer(rows):
    img = Image.new("RGB", POINTER, ZERO)
    colours = {"X": (12, 8, 4), "o": (252, 244, 214), "s": (236, 200, 110)}
    for y, row in enumerate(rows):
        for x, ch in enumerate(row):
            if ch in colours:
                img.putpixel((x, y), colours[ch])
    return img


def slot(marked):
    img = Image.new("RGB", SLOT, ZERO)
    d = ImageDraw.Draw(img)
    w = SLOT[0]
    bronze_frame(img, (0, 0, w - 1, w - 1), 4)
    d.rectangle((4, 4, w - 5, w - 5), outline=(16, 10, 4))
    for cx, cy in ((1, 1), (w - 2, 1), (1, w - 2), (w - 2, w - 2)):
        d.point((cx, cy), fill=(250, 214, 110))
    if marked:
        # a red ribbon bookmark hanging over the top edge into the slot, its
        # end cut in a swallow-tail (a cross would read as "deleted")
        left, right, bottom = 10, 16, 21
        for y in range(0, bottom + 1):
            notch = max(0, y - (bottom - 5)) * 0.6    # grows over the last rows
            middle = (left + right) / 2
            for x in range(left - 1, right + 2):
                if x in (left - 1, right + 1):
                    colour = (12, 8, 4)               # outline
                elif abs(x - middle) < notch:
                    continue                          # the cut
                elif x == left:
                    colour = (120, 18, 10)            # the shaded side
                elif x == left + 2:
                    colour = (250, 120, 90)           # the sheen of the silk
                else:
                    colour = (232, 52, 28)
                img.putpixel((x, y), colour)
            if notch:
                for x in range(left, right + 1):
                    if abs(x - middle) < notch and abs(x - middle) >= notch - 1:
                        img.putpixel((x, y), (12, 8, 4))
        d.line([(left - 1, 3), (right + 1, 3)], fill=(120, 18, 10))  # where it folds over the frame
    return img


# ---------------------------------------------------------------- palette

def to6(c):
    return tuple(round(v * 63 / 255) for v in c)


def to8(c):
    return tuple((v << 2) | (v >> 4) for v in c)


def pixels(img):
    return [c for c in img.getdata() if c != ZERO]


def build_palette(pieces, weights):
    """The 256 entries: fixed roles, and the panels' colours reduced from all pieces."""
    sample = []
    for name, img in pieces:
        sample += pixels(img) * weights.get(name, 1)
    budget = len(FREE) - len(KEY_COLOURS)
    atlas = Image.new("RGB", (len(sample), 1))
    atlas.putdata(sample)
    q = atlas.quantize(colors=budget, method=Image.Quantize.LIBIMAGEQUANT, dither=Image.Dither.NONE)
    pal = q.getpalette()[:3 * budget]
    found = [tuple(pal[3 * i:3 * i + 3]) for i in range(budget)]
    panel = sorted({to6(c) for c in KEY_COLOURS + found}, key=lambda c: (299 * c[0] + 587 * c[1] + 114 * c[2], c))
    while len(panel) < len(FREE):          # entries the reduction left over: a dark ramp
        v = len(panel) % 64
        panel.append((v, v, v))
    palette = [None] * 256
    for i, c in zip(FREE, panel):
        palette[i] = c
    palette[0] = BACKGROUND
    palette[120] = COUNTER
    for i, c in LABELS.items():
        palette[i] = c
    for i in range(160, 231):              # article pictures overwrite these: a grey ramp
        v = round((i - 160) * 63 / 70)
        palette[i] = (v, v, v)
    for i in range(231, 247):
        palette[i] = MENU_ROWS
    palette[254] = HEADING
    palette[255] = TEXT
    return palette


def index_piece(img, palette):
    """Each pixel to the nearest panel entry; ZERO to entry 0."""
    choices = [(i, to8(palette[i])) for i in FREE]
    cache = {ZERO: 0}
    out = Image.new("P", img.size)
    src, dst = img.load(), out.load()
    for y in range(img.size[1]):
        for x in range(img.size[0]):
            c = src[x, y]
            if c not in cache:
                r, g, b = c
                cache[c] = min(choices, key=lambda e: 3 * (e[1][0] - r) ** 2 + 4 * (e[1][1] - g) ** 2 + 2 * (e[1][2] - b) ** 2)[0]
            dst[x, y] = cache[c]
    flat = []
    for c in palette:
        flat += to8(c)
    out.putpalette(flat)
    return out


ROLES = {0: "content background (set from the configuration)",
         1: "panels, buttons, pointers and slots: every entry not named here",
         83: "labels of the settings screen, slot numbers 1..10 (83..92)",
         86: "also the empty part of a slider", 93: "unused by the screens", 95: "label \"Háttérszín\"",
         96: "filled part of a slider", 120: "line counter (on the counter field, colour 0)",
         160: "article pictures (160..230, overwritten at run time)",
         231: "menu rows (231..246, set from the configuration)",
         254: "headings (from the configuration)", 255: "text (from the configuration)"}


def write_palette(palette, path):
    with open(path, "w", encoding="utf-8") as f:
        f.write("# BMTHINGS.DAT palette: index red green blue (0..63), written by tools/artwork/draw_artwork.py\n")
        for i, (r, g, b) in enumerate(palette):
            note = ROLES.get(i)
            f.write(f"{i:3d} {r:2d} {g:2d} {b:2d}" + (f"  # {note}" if note else "") + "\n")


# ---------------------------------------------------------------- the picture in docs



def draw_text(img, x, y, text, colour, glyphs, opaque=True, ground=(0, 0, 0)):
    px = img.load()
    for i, ch in enumerate(text.encode("cp437")):
        rows = glyphs.get(ch, [])
        for r in range(16):
            row = rows[r] if r < len(rows) else ""
            for j in range(8):
                ink = j < len(row) and row[j] == "#"
                if ink:
                    px[x + 8 * i + j, y + r] = colour
                elif opaque:
                    px[x + 8 * i + j, y + r] = ground


def rgb(indexed, palette, overrides=None):
    pal = [to8(c) for c in palette]
    for i, c in (overrides or {}).items():
        pal[i] = to8(c)
    flat = []
    for c in pal:
        flat += c
    img = indexed.copy()
    img.putpalette(flat)
    return img.convert("RGB")




def main():
    pieces = [(f"button{n:02d}", button_face(n)) for n in range(1, 23)]
    pieces += [("bottom", bottom_panel()), ("top", top_panel())]
    up = list(reversed(DOWN))
    up = [r for r in up[1:]] + [up[0]]   # keep the top row free, like the others
    pieces += [("pointer1", pointer(ARROW)), ("pointer2", pointer(DOWN)), ("pointer3", pointer(up))]
    pieces += [("slot_empty", slot(False)), ("slot_set", slot(True))]
    weights = {name: 3 for name, _ in pieces if name.startswith("button")}
    weights.update({name: 20 for name, _ in pieces if name.startswith(("pointer", "slot"))})
    palette = build_palette(pieces, weights)
    os.makedirs(PIECES, exist_ok=True)
    write_palette(palette, os.path.join(OUT, "palette.txt"))
    idx = {}
    for name, img in pieces:
        indexed = index_piece(img, palette)
        extra = {"transparency": 0} if name.startswith("pointer") else {}
        indexed.save(os.path.join(PIECES, name + ".png"), bits=8, **extra)
        idx[name] = indexed


if __name__ == "__main__":
    main()
