"""Other techniques than the clean vector drawing, applied to a rendered picture.

- pencil: a pencil drawing on white paper, scanned: wobbly outlines traced from
  the picture's edges, diagonal hatching where it is dark (cross-hatching where
  it is darkest), paper grain that the graphite catches, the scanner's
  slightly uneven light, and the sheet laid on it a degree askew.
- ink: the same as a pen-and-ink drawing with a thin watercolour wash of the
  picture's own colours.
- pixel: pixel art from a paint program: the picture reduced to a 64-colour
  palette with an ordered (Bayer) dither, as at 320x200 in the paint programs
  of the time.

Everything random comes from a generator seeded with the picture's name, so a
re-render gives the same pixels.
"""
import zlib

import numpy as np
from PIL import Image, ImageFilter


def _rng(seed):
    return np.random.default_rng(zlib.crc32(seed.encode()))


def _smooth_noise(rng, h, w, cell):
    """Noise in -1..1 that changes over about `cell` pixels."""
    coarse = rng.uniform(-1, 1, (h // cell + 2, w // cell + 2)).astype(np.float32)
    img = Image.fromarray(coarse, mode="F").resize((w + 2 * cell, h + 2 * cell), Image.BICUBIC)
    return np.asarray(img)[cell:cell + h, cell:cell + w]


def _warp(array, dx, dy):
    h, w = array.shape
    ys, xs = np.mgrid[0:h, 0:w]
    sx = np.clip(np.rint(xs + dx).astype(int), 0, w - 1)
    sy = np.clip(np.rint(ys + dy).astype(int), 0, h - 1)
    return array[sy, sx]


def _drawing(image, rng, line_rgb, paper_rgb, wash):
    rgb = np.asarray(image, dtype=np.float32) / 255.0
    h, w, _ = rgb.shape
    grey = rgb @ np.array([0.299, 0.587, 0.114], dtype=np.float32)
    # A drawing's values are the picture's, spread over the paper's range.
    low, high = np.percentile(grey, [4, 96])
    grey = np.clip((grey - low) / max(high - low, 1e-3), 0, 1)
    # Outlines: where the picture changes, traced by a hand that wobbles.
    blurred = np.asarray(Image.fromarray((grey * 255).astype(np.uint8)).filter(ImageFilter.GaussianBlur(0.7)),
                         dtype=np.float32) / 255.0
    gy, gx = np.gradient(blurred)
    colour_edges = sum(np.hypot(*np.gradient(rgb[:, :, c])) for c in range(3)) / 3
    edge = np.hypot(gx, gy) * 0.8 + colour_edges * 0.9
    edge = np.clip((edge - 0.03) * 9.0, 0, 1) ** 0.8
    edge = _warp(edge, 1.3 * _smooth_noise(rng, h, w, 9), 1.3 * _smooth_noise(rng, h, w, 9))
    edge = edge * (0.75 + 0.25 * _smooth_noise(rng, h, w, 5))  # the pressure of the hand
    # Hatching: diagonal strokes in the dark parts, crossed in the darkest.
    ys, xs = np.mgrid[0:h, 0:w].astype(np.float32)
    jitter = 1.2 * _smooth_noise(rng, h, w, 14)
    hatch1 = (np.mod(xs + ys + jitter, 5.0) < 1.0) & (grey < 0.42)
    hatch2 = (np.mod(xs - ys + jitter, 5.0) < 1.0) & (grey < 0.22)
    hatch3 = (np.mod(xs + 2 * jitter, 4.0) < 1.0) & (grey < 0.09)
    shade = np.maximum.reduce([hatch1 * 0.38, hatch2 * 0.45, hatch3 * 0.5]) * (0.8 + 0.2 * _smooth_noise(rng, h, w, 3))
    darkness = np.clip(np.maximum(edge, shade), 0, 1)
    # Paper: fibres and grain; the graphite only catches on the grain's tops.
    grain = rng.normal(0, 1, (h, w)).astype(np.float32)
    fibres = _smooth_noise(rng, h, w, 2)
    darkness = darkness * np.clip(0.85 + 0.12 * grain, 0, 1)
    light = 1.0 - 0.06 * (xs / w) - 0.04 * (ys / h)  # the scanner's lamp is brighter on one side
    paper = np.array(paper_rgb, dtype=np.float32)[None, None, :] / 255.0
    paper = paper * (light + 0.025 * grain + 0.02 * fibres)[:, :, None]
    if wash:
        # A thin wash of the picture's colours, a little out of register.
        colour = np.stack([_warp(rgb[:, :, c], 1.5, 1.0) for c in range(3)], axis=2)
        tint = 0.62 + 0.38 * colour
        paper = paper * (1 - wash) + paper * tint * wash
    line = np.array(line_rgb, dtype=np.float32)[None, None, :] / 255.0
    out = paper * (1 - darkness[:, :, None]) + line * darkness[:, :, None]
    sheet = Image.fromarray((np.clip(out, 0, 1) * 255).astype(np.uint8), "RGB")
    # laid on the scanner a little askew: the lid's grey shows at the corners
    return sheet.rotate(rng.uniform(0.6, 1.0) * rng.choice([-1, 1]), resample=Image.BICUBIC,
                        fillcolor=(70, 70, 76))


BAYER4 = np.array([[0, 8, 2, 10], [12, 4, 14, 6], [3, 11, 1, 9], [15, 7, 13, 5]], dtype=np.float32) / 16 - 0.47


def _pixel_art(image):
    # The palette a painter would have set up: 64 colours picked from the picture.
    palette_image = image.quantize(colors=64, method=Image.Quantize.MEDIANCUT, dither=Image.Dither.NONE)
    palette = np.array(palette_image.getpalette()[:64 * 3], dtype=np.float32).reshape(64, 3)
    rgb = np.asarray(image, dtype=np.float32)
    h, w, _ = rgb.shape
    threshold = np.tile(BAYER4, (h // 4 + 1, w // 4 + 1))[:h, :w]
    dithered = rgb + threshold[:, :, None] * 36.0
    distance = ((dithered[:, :, None, :] - palette[None, None, :, :]) ** 2).sum(axis=3)
    index = distance.argmin(axis=2)
    return Image.fromarray(palette[index].astype(np.uint8), "RGB")


def apply(technique, image, seed):
    rng = _rng(seed)
    if technique == "pencil":
        return _drawing(image, rng, line_rgb=(52, 52, 62), paper_rgb=(240, 236, 224), wash=0)
    if technique == "ink":
        return _drawing(image, rng, line_rgb=(40, 26, 18), paper_rgb=(238, 228, 204), wash=0.8)
    if technique == "pixel":
        return _pixel_art(image)
    raise ValueError(technique)
