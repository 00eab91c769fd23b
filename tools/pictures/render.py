#!/usr/bin/python3
"""Renders the issue's pictures from their SVG sources.

    /usr/bin/python3 tools/pictures/render.py [NAME ...]

Each SVG in issue/pictures/src is drawn with rsvg-convert at the size the
readers show it (the logo is ray-traced instead, by raytrace.py), then reduced to an indexed PNG with libimagequant (through
Pillow) so that the committed PNG is exactly what goes into the archive:
up to 256 colours for the full-screen pictures, at most 71 for the pictures
beside article text (their colours land on palette entries 160..230).
The palette is ordered from dark to light, so colour 0 is the darkest: it
is also the border colour when the text reader centres a narrow picture.

Lettering marked data-bitmap="n" in an SVG is not drawn by rsvg-convert but
afterwards, pixel for pixel, with the issue's own font n (issue/fonts), as a
paint program of the time would stamp it: see lettering.py. Some pictures are
then given the look of another technique (techniques.py): a scanned pencil
or ink drawing, or pixel art in a paint program's dithered palette.

The build draws the contact sheet, build/docs/pictures.png, from the PNGs.
Needs: librsvg2-bin, python3-pil, python3-numpy, fonts-urw-base35 (for the
outline lettering in the drawings and the logo).
"""
import os
import subprocess
import sys
import tempfile

from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import lettering  # noqa: E402
import techniques  # noqa: E402

ROOT = os.path.normpath(os.path.join(os.path.dirname(__file__), "..", ".."))
SRC = os.path.join(ROOT, "issue", "pictures", "src")
OUT = os.path.join(ROOT, "issue", "pictures")

# member, output PNG, SVG source, width, height, colours, caption
PICTURES = [
    ("CIMLAP.PCX", "cimlap.png", "cimlap.svg", 640, 400, 256, "címlap (bm14)"),
    ("BM14LG13.PCX", "bm14lg13.png", "raytrace:logo", 640, 400, 256, "logó (bm14)"),
    ("DRAKIBIG.PCX", "drakibig.png", "draki.svg", 640, 400, 256, "sárkány (bm14)"),
    ("KISCIMLP.PCX", "kiscimlp.png", "cimlap.svg", 320, 200, 256, "kis címlap (bm14b)"),
    ("SMALLLG3.PCX", "smalllg3.png", "raytrace:logo", 320, 200, 256, "kis logó (bm14b)"),
    ("DRAKI33.PCX", "draki33.png", "draki.svg", 320, 200, 256, "kis sárkány (bm14b)"),
    ("NYUL.PCX", "nyul.png", "nyul.svg", 320, 200, 256, "5. pont: Zsófi nyuszija"),
    ("WINSUX4.PCX", "winsux4.png", "winsux4.svg", 640, 400, 256, "búcsúkép (ritka)"),
    ("SCROLL2.PCX", "scroll2.png", "scroll2.svg", 320, 200, 256, "tekercs 2: térkép"),
    ("SCROLL3.PCX", "scroll3.png", "scroll3.svg", 320, 200, 256, "tekercs 3: levél"),
    ("1.PCX", "art1.png", "art1.svg", 152, 200, 71, "1: BOOK.DAT"),
    ("2.PCX", "art2.png", "art2.svg", 162, 200, 71, "2: ROMAI.DAT"),
    ("3.PCX", "art3.png", "art3.svg", 130, 200, 71, "3: BOOK.DAT"),
    ("4.PCX", "art4.png", "art4.svg", 128, 200, 71, "4: BOOK.DAT"),
    ("5.PCX", "art5.png", "art5.svg", 150, 200, 71, "5: RUNA.DAT"),
    ("6.PCX", "art6.png", "art6.svg", 152, 200, 71, "6: TRUBADUR.DAT"),
    ("7.PCX", "art7.png", "art7.svg", 128, 200, 71, "7: BOOK.DAT"),
    ("8.PCX", "art8.png", "art8.svg", 152, 200, 71, "8: XAVO.DAT"),
    ("9.PCX", "art9.png", "art9.svg", 168, 200, 71, "9: INTERJU.DAT"),
]

# The pictures drawn in another technique than the glossy vector one.
TECHNIQUES = {
    "art1.svg": "pencil",
    "art6.svg": "ink",
    "draki.svg": "pixel",
}


def luminance(rgb):
    r, g, b = rgb
    return 299 * r + 587 * g + 114 * b


def quantise(image, colours, dither=True):
    """Indexed copy of an RGB image, palette sorted dark to light."""
    # libimagequant picks the palette; Pillow's Floyd-Steinberg maps onto it
    # (libimagequant's own remapping strews stray far-off colours over
    # smooth parchment-like areas).
    chosen = image.quantize(colors=colours, method=Image.Quantize.LIBIMAGEQUANT,
                            dither=Image.Dither.NONE)
    chosen_palette = chosen.getpalette()
    entries = sorted({tuple(chosen_palette[3 * i: 3 * i + 3]) for _, i in chosen.getcolors(256)},
                     key=luminance)
    # Pad with copies of the darkest colour so that no unused black slot can be picked.
    flat = [v for e in entries for v in e]
    flat += list(entries[0]) * (256 - len(entries))
    palette_image = Image.new("P", (1, 1))
    palette_image.putpalette(flat)
    mapped = image.quantize(palette=palette_image,
                            dither=Image.Dither.FLOYDSTEINBERG if dither else Image.Dither.NONE)
    # Copies of the darkest colour all become index 0; drop colours left unused.
    lut = [i if i < len(entries) else 0 for i in range(256)]
    mapped = mapped.point(lut)
    used = sorted(i for _, i in mapped.getcolors(256))
    renumber = {old: new for new, old in enumerate(used)}
    result = mapped.point([renumber.get(i, 0) for i in range(256)])
    result.putpalette([v for i in used for v in entries[i]])
    return result, len(used)


def render_traced(scene, width, height, colours, png):
    import raytrace
    image = getattr(raytrace, scene)(width, height)
    scale = 2 if width > 320 else 1
    # the subtitle, stamped into the sky afterwards as in a paint program
    texts = [({"x": str(width // 2), "y": str(22 * scale), "text-anchor": "middle", "data-bitmap": "2",
               "data-scale": str(scale), "fill": "#f8e8c0", "data-shadow": "#201030"},
              "FANTASY SZEREPJÁTÉKOS LEMEZÚJSÁG")]
    lettering.draw(image, texts, [0, 0, width, height])
    result, used = quantise(image, colours)
    result.save(png, optimize=True)
    return used


def render(svg, width, height, colours, png):
    if svg.startswith("raytrace:"):
        return render_traced(svg.split(":")[1], width, height, colours, png)
    source = open(os.path.join(SRC, svg), encoding="utf-8").read()
    technique = TECHNIQUES.get(svg)
    # Pixel art is drawn at half size and shown with doubled pixels.
    draw_w, draw_h = (width // 2, height // 2) if technique == "pixel" and width > 320 else (width, height)
    vector, texts = lettering.split(source)
    with tempfile.TemporaryDirectory() as tmp:
        full, stripped = os.path.join(tmp, "full.png"), os.path.join(tmp, "picture.svg")
        open(stripped, "w", encoding="utf-8").write(vector)
        subprocess.run(["rsvg-convert", "-w", str(draw_w), "-h", str(draw_h),
                        "-b", "black", "-o", full, stripped],
                       check=True)
        image = Image.open(full).convert("RGB")
    if technique:
        image = techniques.apply(technique, image, seed=svg)
    lettering.draw(image, texts, lettering.view_box(source))
    if (draw_w, draw_h) != (width, height):
        image = image.resize((width, height), Image.NEAREST)
    result, used = quantise(image, colours, dither=technique is None)
    result.save(png, optimize=True)
    return used


def main(argv):
    wanted = set(argv)
    for member, png, svg, w, h, colours, _ in PICTURES:
        if wanted and member not in wanted and svg not in wanted and png not in wanted:
            continue
        n = render(svg, w, h, colours, os.path.join(OUT, png))
        size = os.path.getsize(os.path.join(OUT, png))
        print(f"{member:13} {w}x{h} {n:3} colours {size // 1024} KiB")


if __name__ == "__main__":
    main(sys.argv[1:])
