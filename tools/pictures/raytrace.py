"""The logo title picture, ray-traced as a reader of 1997 would have done it.

A small ray tracer in numpy: a checkered floor that reflects, a sunset sky,
a chrome, a red and a blue ball, and the magazine's name and number as
extruded gold and silver letters with bevelled edges, all lit by one lamp
that casts sharp shadows, with reflections three bounces deep and 2x2
supersampling. render.py calls `logo(width, height)`; the lettering's
outlines come from C059 Bold (fonts-urw-base35), the subtitle is stamped
afterwards with the issue's own font like the other pictures' lettering.
"""
import numpy as np
from PIL import Image, ImageDraw, ImageFilter, ImageFont

URW = "/usr/share/fonts/opentype/urw-base35/C059-Bold.otf"
EPS = 1e-4


def _normalize(v):
    return v / np.linalg.norm(v, axis=-1, keepdims=True)


class Letters:
    """Text cut out of a slab: the face at z = front, extruded to front + depth."""

    def __init__(self, text, box, front, depth, colour, reflect, size=420):
        self.x0, self.y0, self.x1, self.y1 = box
        self.front, self.back = front, front + depth
        self.colour, self.reflect = np.array(colour), reflect
        font = ImageFont.truetype(URW, size)
        left, top, right, bottom = font.getbbox(text)
        w, h = right - left + 40, bottom - top + 40
        img = Image.new("L", (w, h), 0)
        ImageDraw.Draw(img).text((20 - left, 20 - top), text, font=font, fill=255)
        self.mask = np.asarray(img, dtype=np.float32) / 255.0
        # The bevel: the letters' edges round off over a few pixels.
        soft = np.asarray(img.filter(ImageFilter.GaussianBlur(size / 40)), dtype=np.float32) / 255.0
        self.gy, self.gx = np.gradient(soft)
        self.h, self.w = self.mask.shape
        # Stretch the text to the box, keeping its proportions on the box's height.
        scale = (self.y1 - self.y0) / self.h
        cx = (self.x0 + self.x1) / 2
        self.x0, self.x1 = cx - self.w * scale / 2, cx + self.w * scale / 2
        self.bevel = 40.0

    def _pixel(self, p):
        ix = ((p[:, 0] - self.x0) / (self.x1 - self.x0) * self.w).astype(int)
        iy = ((self.y1 - p[:, 1]) / (self.y1 - self.y0) * self.h).astype(int)
        ok = (ix >= 0) & (ix < self.w) & (iy >= 0) & (iy < self.h)
        return np.clip(ix, 0, self.w - 1), np.clip(iy, 0, self.h - 1), ok

    def inside(self, p):
        ix, iy, ok = self._pixel(p)
        return ok & (self.mask[iy, ix] > 0.5)

    def hit(self, o, d):
        """Distance to the letters (inf where missed) and the normal there."""
        n = len(o)
        t = np.full(n, np.inf)
        normal = np.zeros((n, 3))
        dz = np.where(np.abs(d[:, 2]) < 1e-9, 1e-9, d[:, 2])
        ta, tb = (self.front - o[:, 2]) / dz, (self.back - o[:, 2]) / dz
        t_in, t_out = np.minimum(ta, tb), np.maximum(ta, tb)
        t_in = np.maximum(t_in, EPS)
        live = t_out > t_in
        p = o + d * t_in[:, None]
        face = live & self.inside(p)
        t[face] = t_in[face]
        ix, iy, _ = self._pixel(p[face])
        side = np.where(d[face, 2] > 0, -1.0, 1.0)
        normal[face] = _normalize(np.stack([-self.gx[iy, ix] * self.bevel, self.gy[iy, ix] * self.bevel, side], axis=1))
        # Rays that enter between the faces hit a side wall: march to it.
        rest = live & ~face
        steps = 12
        for k in range(1, steps + 1):
            tk = t_in + (t_out - t_in) * k / steps
            pk = o + d * tk[:, None]
            new = rest & self.inside(pk) & np.isinf(t)
            if new.any():
                t[new] = tk[new]
                ix, iy, _ = self._pixel(pk[new])
                g = np.stack([-self.gx[iy, ix], self.gy[iy, ix], np.zeros(new.sum())], axis=1)
                g[np.linalg.norm(g, axis=1) < 1e-9] = (0, 1, 0)
                normal[new] = _normalize(g)
        return t, normal


class Scene:
    def __init__(self):
        self.light = np.array([-3.0, 7.0, -9.0])
        # centre, radius, colour, reflectivity
        self.balls = [
            (np.array([-2.55, 0.75, -0.9]), 0.75, np.array([0.85, 0.87, 0.95]), 0.75),
            (np.array([2.6, 0.62, -1.1]), 0.62, np.array([0.85, 0.12, 0.14]), 0.3),
            (np.array([1.35, 0.32, -2.3]), 0.32, np.array([0.2, 0.35, 0.95]), 0.35),
        ]
        self.letters = [
            Letters("Brindlemoor", (-3.4, 1.75, 3.4, 2.75), 0.4, 0.45, (1.0, 0.78, 0.3), 0.45),
            Letters("14", (-0.9, 0.0, 0.9, 1.45), -0.2, 0.5, (0.8, 0.82, 0.9), 0.65),
        ]

    def sky(self, d):
        up = np.clip(d[:, 1], -1, 1)[:, None]
        horizon = np.array([1.0, 0.55, 0.35])
        high = np.array([0.08, 0.05, 0.28])
        mid = np.array([0.45, 0.2, 0.45])
        t = np.clip(up * 3.0, 0, 1)
        col = np.where(t < 0.5, horizon + (mid - horizon) * (t * 2), mid + (high - mid) * ((t - 0.5) * 2))
        return col

    def nearest(self, o, d):
        n = len(o)
        t = np.full(n, np.inf)
        kind = np.full(n, -1)
        normal = np.zeros((n, 3))
        # floor y = 0
        with np.errstate(divide="ignore", invalid="ignore"):
            tf = np.where(d[:, 1] < -1e-9, -o[:, 1] / d[:, 1], np.inf)
        tf[tf < EPS] = np.inf
        better = tf < t
        t[better], kind[better] = tf[better], 0
        normal[better] = (0, 1, 0)
        for i, (c, r, _, _) in enumerate(self.balls):
            oc = o - c
            b = (oc * d).sum(1)
            disc = b * b - ((oc * oc).sum(1) - r * r)
            sq = np.sqrt(np.maximum(disc, 0))
            t1 = -b - sq
            t1 = np.where(t1 > EPS, t1, -b + sq)
            t1 = np.where((disc > 0) & (t1 > EPS), t1, np.inf)
            better = t1 < t
            t[better], kind[better] = t1[better], 1 + i
            normal[better] = (o[better] + d[better] * t1[better, None] - c) / r
        for j, letters in enumerate(self.letters):
            tl, nl = letters.hit(o, d)
            better = tl < t
            t[better], kind[better] = tl[better], 10 + j
            normal[better] = nl[better]
        return t, kind, normal

    def shadowed(self, p):
        to_light = self.light - p
        dist = np.linalg.norm(to_light, axis=1)
        d = to_light / dist[:, None]
        t, _, _ = self.nearest(p + d * 1e-3, d)
        return t < dist

    def trace(self, o, d, depth=3):
        colour = np.zeros((len(o), 3))
        weight = np.ones((len(o), 3))
        alive = np.ones(len(o), bool)
        for _ in range(depth + 1):
            idx = np.nonzero(alive)[0]
            if not len(idx):
                break
            oo, dd = o[idx], d[idx]
            t, kind, normal = self.nearest(oo, dd)
            miss = np.isinf(t)
            colour[idx[miss]] += weight[idx[miss]] * self.sky(dd[miss])
            alive[idx[miss]] = False
            hit = ~miss
            idx, oo, dd, t, kind, normal = idx[hit], oo[hit], dd[hit], t[hit], kind[hit], normal[hit]
            p = oo + dd * t[:, None]
            normal = np.where(((normal * dd).sum(1) > 0)[:, None], -normal, normal)
            base = np.zeros((len(idx), 3))
            reflect = np.zeros(len(idx))
            metal = np.zeros(len(idx), bool)
            floor = kind == 0
            if floor.any():
                checker = (np.floor(p[floor, 0]) + np.floor(p[floor, 2])) % 2 == 0
                base[floor] = np.where(checker[:, None], [0.92, 0.88, 0.8], [0.22, 0.1, 0.3])
                reflect[floor] = 0.28
            for i, (_, _, c, r) in enumerate(self.balls):
                m = kind == 1 + i
                base[m], reflect[m], metal[m] = c, r, i == 0
            for j, letters in enumerate(self.letters):
                m = kind == 10 + j
                base[m], reflect[m], metal[m] = letters.colour, letters.reflect, True
            to_light = _normalize(self.light - p)
            lit = ~self.shadowed(p + normal * 1e-3)
            diffuse = np.clip((normal * to_light).sum(1), 0, 1) * lit
            half = _normalize(to_light - dd)
            spec = np.clip((normal * half).sum(1), 0, 1) ** 60 * lit
            local = base * (0.18 + 0.82 * diffuse[:, None]) + spec[:, None] * 0.9
            # the floor fades into the haze far away
            if floor.any():
                haze = np.clip((t[floor] - 6) / 30, 0, 1)[:, None]
                local[floor] = local[floor] * (1 - haze) + self.sky(np.tile([[0, 0.02, 1]], (floor.sum(), 1))) * haze
            colour[idx] += weight[idx] * local * (1 - reflect)[:, None]
            tint = np.where(metal[:, None], base, 1.0)
            weight[idx] = weight[idx] * reflect[:, None] * tint
            o[idx] = p + normal * 1e-3
            d[idx] = dd - 2 * (dd * normal).sum(1)[:, None] * normal
            alive[idx] = reflect > 0.01
        return colour


def logo(width, height, samples=2):
    scene = Scene()
    eye = np.array([0.0, 2.1, -7.2])
    target = np.array([0.0, 1.25, 0.0])
    forward = _normalize(target - eye)
    right = _normalize(np.cross([0, 1, 0], forward))
    up = np.cross(forward, right)
    fov = np.tan(np.radians(26))
    aspect = width / height * (400 / 480 if width / height > 1.5 else 1)  # the pixels are not square
    w, h = width * samples, height * samples
    xs = (np.arange(w) + 0.5) / w * 2 - 1
    ys = 1 - (np.arange(h) + 0.5) / h * 2
    gx, gy = np.meshgrid(xs * fov * aspect, ys * fov)
    d = _normalize(forward + gx[..., None] * right + gy[..., None] * up).reshape(-1, 3)
    o = np.tile(eye, (len(d), 1))
    colour = scene.trace(o, d)
    img = np.clip(colour.reshape(h, w, 3), 0, 1) ** (1 / 1.1)
    img = img.reshape(height, samples, width, samples, 3).mean(axis=(1, 3))
    return Image.fromarray((img * 255).astype(np.uint8), "RGB")
