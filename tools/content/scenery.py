"""Level backgrounds and shape textures.

Backgrounds are opaque pictures built from a smooth colour field (evaluated on a
coarse grid and resized, since it has no edges) and layers of flat or glowing
shapes drawn by PIL at twice the pixel size and reduced, which antialiases
them. This keeps a full-screen picture at 4x to a fraction of a second.
Shape textures are 512 x 512 plain PNGs at one pixel per unit: vertical bands of
near-white patterns that the level tint colours; each band is one shape
rectangle (BANDS gives their widths).
"""
import io
import math

import numpy as np
from PIL import Image, ImageChops, ImageDraw, ImageFilter

FIELD_STEP = 4.0   # units between samples of a smooth field
SUPER = 2          # supersampling of drawn layers


def hexrgb(code):
    h = code.lstrip("#")
    return tuple(int(h[i:i + 2], 16) for i in (0, 2, 4))


class Picture:
    """An opaque w x h unit picture at s pixels per unit."""

    def __init__(self, w, h, s):
        self.w, self.h, self.s = w, h, s
        self.size = (int(round(w * s)), int(round(h * s)))
        self.img = Image.new("RGB", self.size)

    def field(self, fn):
        """Fills the picture with fn(x, y) -> (r, g, b) arrays 0..1, sampled every FIELD_STEP units."""
        gw, gh = int(self.w / FIELD_STEP) + 2, int(self.h / FIELD_STEP) + 2
        x = (np.arange(gw, dtype=np.float64) * self.w / (gw - 1))[None, :]
        y = (np.arange(gh, dtype=np.float64) * self.h / (gh - 1))[:, None]
        rgb = np.stack([np.broadcast_to(ch, (gh, gw)) for ch in fn(x, y)], axis=-1)
        small = Image.fromarray(np.round(np.clip(rgb, 0, 1) * 255).astype(np.uint8), "RGB")
        self.img = small.resize(self.size, Image.BICUBIC)

    def layer(self, draw_fn, colour, alpha=1.0, blur=0.0):
        """Draws shapes in one colour: draw_fn(draw, k) with k pixels per unit (supersampled)."""
        k = self.s * SUPER
        mask = Image.new("L", (self.size[0] * SUPER, self.size[1] * SUPER), 0)
        draw_fn(ImageDraw.Draw(mask), k)
        mask = mask.reduce(SUPER)
        if blur:
            mask = mask.filter(ImageFilter.GaussianBlur(blur * self.s))
        if alpha < 1.0:
            mask = mask.point(lambda v: int(v * alpha + 0.5))
        self.img.paste(hexrgb(colour), (0, 0) + self.size, mask)

    def glow(self, draw_fn, colour, blur, gain=1.0):
        """Adds light: shapes blurred by `blur` units, scaled by gain, added to the picture.
        The light has no edges, so it is made at one pixel per unit and resized."""
        mask = Image.new("L", (int(self.w), int(self.h)), 0)
        draw_fn(ImageDraw.Draw(mask), 1.0)
        mask = mask.filter(ImageFilter.GaussianBlur(blur)).resize(self.size, Image.BICUBIC)
        light = Image.merge("RGB", [mask.point(lambda v, c=c: int(v * c / 255.0 * gain + 0.5))
                                    for c in hexrgb(colour)])
        self.img = ImageChops.add(self.img, light)

    def png(self):
        buf = io.BytesIO()
        self.img.save(buf, "PNG", compress_level=6)
        return buf.getvalue()


def mixc(a, b, t):
    """Blends two hex colours by t (array); returns an (r, g, b) tuple of arrays 0..1."""
    ca, cb = hexrgb(a), hexrgb(b)
    return tuple((x + (y - x) * t) / 255.0 for x, y in zip(ca, cb))


def ramp(stops, t):
    """Colour of t (array 0..1) along [(position, hex), ...]."""
    t = np.clip(t, 0.0, 1.0)
    out = [np.zeros_like(t) for _ in range(3)]
    for (p0, c0), (p1, c1) in zip(stops, stops[1:]):
        inside = (t >= p0) & (t <= p1)
        k = np.clip((t - p0) / max(p1 - p0, 1e-9), 0, 1)
        for ch, v in enumerate(mixc(c0, c1, k)):
            out[ch] = np.where(inside, v, out[ch])
    return tuple(out)


def value_noise(x, y, seed, cell):
    """Smooth value noise 0..1 over unit coordinates (fixed seed)."""
    rng = np.random.RandomState(seed)
    grid = rng.rand(64, 64)
    fx, fy = np.broadcast_arrays(x / cell, y / cell)
    ix, iy = np.floor(fx).astype(int), np.floor(fy).astype(int)
    tx, ty = fx - ix, fy - iy
    tx, ty = tx * tx * (3 - 2 * tx), ty * ty * (3 - 2 * ty)
    g = lambda i, j: grid[j % 64, i % 64]  # noqa: E731
    a = g(ix, iy) * (1 - tx) + g(ix + 1, iy) * tx
    b = g(ix, iy + 1) * (1 - tx) + g(ix + 1, iy + 1) * tx
    return a * (1 - ty) + b * ty


def _scaled(points, k):
    return [(x * k, y * k) for x, y in points]


def _ridge(w, base, amp, waves, seed, bottom, step=6.0):
    """A polygon of a wavy skyline from x 0 to w, closed along y = bottom."""
    rng = np.random.RandomState(seed)
    phases = rng.uniform(0, 2 * math.pi, len(waves))
    pts = []
    x = -step
    while x <= w + step:
        y = base + sum(a * amp * math.sin(x * f + p) for (f, a), p in zip(waves, phases))
        pts.append((x, y))
        x += step
    return pts + [(w + step, bottom), (-step, bottom)]


def _peaks(w, base, peaks, seed, bottom):
    """A jagged mountain line: (x, height) peaks joined by straight slopes."""
    rng = np.random.RandomState(seed)
    pts = [(-10, base)]
    for x, hgt in peaks:
        pts.append((x - rng.uniform(30, 60), base - hgt * 0.45))
        pts.append((x, base - hgt))
    pts += [(w + 10, base), (w + 10, bottom), (-10, bottom)]
    return pts


def _scatter(seed, count, x0, y0, x1, y1, r0, r1):
    rng = np.random.RandomState(seed)
    return [(rng.uniform(x0, x1), rng.uniform(y0, y1), rng.uniform(r0, r1)) for _ in range(count)]


def _dots(items):
    def draw(d, k):
        for x, y, r in items:
            d.ellipse(((x - r) * k, (y - r) * k, (x + r) * k, (y + r) * k), fill=255)
    return draw


def _poly(*polys):
    def draw(d, k):
        for pts in polys:
            d.polygon(_scaled(pts, k), fill=255)
    return draw


# Backgrounds (each takes the scale, returns a Picture) ------------------------------

def meadow(s):
    p = Picture(854, 480, s)

    def sky(x, y):
        r = np.hypot((x - 427) / 854.0, (y - 200) / 480.0)
        base = mixc("#fffbe8", "#d5f0d0", np.clip(r * 1.6, 0, 1))
        rays = (0.5 + 0.5 * np.cos(np.arctan2(y - 200, x - 427) * 12)) * 0.18
        spots = np.clip((value_noise(x, y, 3, 60.0) - 0.55) * 2.0, 0, 1) * 0.25
        tint = hexrgb("#b8e6b0")
        return tuple(c + (1 - c) * rays - (c - t / 255.0) * spots for c, t in zip(base, tint))
    p.field(sky)
    p.layer(_poly(_ridge(854, 430, 10, ((0.011, 1.0), (0.027, 0.4)), 5, 480)), "#c5ebc0", 0.9)
    p.layer(_poly(_ridge(854, 458, 8, ((0.015, 1.0), (0.041, 0.3)), 6, 480)), "#a9dfa7", 0.9)
    return p


def dawn(s):
    p = Picture(854, 480, s)
    p.field(lambda x, y: ramp(((0, "#f6b8a0"), (0.45, "#ffd9a8"), (0.72, "#fff1c9"), (1, "#fde3c8")), y / 480.0))
    p.glow(_dots([(110, 150, 70)]), "#ffe9b0", 40, 0.9)
    p.layer(_dots([(110, 150, 52)]), "#fff6dc", 0.95)
    p.layer(_poly(_ridge(854, 350, 26, ((0.006, 1.0), (0.017, 0.35)), 11, 480)), "#d9a7c7", 0.85)
    p.layer(_poly(_ridge(854, 395, 22, ((0.008, 1.0), (0.023, 0.3)), 12, 480)), "#b889b5", 0.9)
    p.layer(_poly(_ridge(854, 440, 14, ((0.011, 1.0), (0.031, 0.4)), 13, 480)), "#8f6d9e", 0.95)
    return p


def orchard(s):
    p = Picture(854, 480, s)
    p.field(lambda x, y: ramp(((0, "#dff3ff"), (0.55, "#f4fbe4"), (1, "#cfe8b4")), y / 480.0))
    p.layer(_poly(_ridge(854, 360, 8, ((0.01, 1.0),), 21, 480)), "#b5d98e", 1.0)
    for row, (y, r, col) in enumerate(((330, 34, "#8fc46a"), (380, 42, "#6fae52"), (440, 52, "#5a9a45"))):
        trees = [(x + (row % 2) * 45, y, r) for x in range(-20, 900, int(r * 2.3))]
        p.layer(_dots(trees), col, 0.95)
        fruit = [(x + dx, y + dy, 4.5) for x, y, _ in trees
                 for dx, dy in ((-r * 0.4, -r * 0.2), (r * 0.3, r * 0.1), (0, -r * 0.55))]
        p.layer(_dots(fruit), "#ff9f43", 0.9)
    return p


def river(s):
    p = Picture(854, 480, s)
    p.field(lambda x, y: ramp(((0, "#cdeee6"), (1, "#9fd4c8")), y / 480.0 + 0.1 * np.sin(x / 90.0)))
    bank = [(x, 240 + 70 * math.sin(x / 140.0) - 55) for x in range(-10, 870, 8)]
    other = [(x, 240 + 70 * math.sin(x / 140.0 + 0.4) + 60) for x in range(870, -20, -8)]
    p.layer(_poly(bank + other), "#5fa8d3", 1.0)
    waves = []
    for y0 in range(-60, 120, 26):
        waves.append([(x, 240 + 70 * math.sin(x / 140.0 + 0.2) + y0 * 0.5 + 4 * math.sin(x / 17.0))
                      for x in range(-10, 870, 6)])

    def ripple(d, k):
        for line in waves:
            d.line(_scaled(line, k), fill=255, width=max(1, int(1.6 * k)))
    p.layer(ripple, "#d7f1ff", 0.5)
    p.layer(_dots(_scatter(31, 40, 0, 0, 854, 110, 3, 9) + _scatter(32, 40, 0, 400, 854, 480, 3, 9)),
            "#7fbf9a", 0.7)
    return p


def canyon(s):
    p = Picture(854, 480, s)
    p.field(lambda x, y: ramp(((0, "#ffd7a6"), (0.5, "#f7b27a"), (1, "#e98b5a")), y / 480.0))
    bands = ((180, "#e0804f", 61), (250, "#c8643e", 62), (320, "#b2543a", 63), (400, "#8f4331", 64))
    for base, col, seed in bands:
        rng = np.random.RandomState(seed)
        pts, x = [(-10, base)], -10.0
        while x < 870:
            x += rng.uniform(40, 110)
            y = base + rng.choice([-1, 1]) * rng.uniform(8, 30)
            pts += [(x, pts[-1][1]), (x + rng.uniform(4, 12), y)]
        p.layer(_poly(pts + [(870, 480), (-10, 480)]), col, 1.0)

    def strata(d, k):
        for y in range(200, 480, 14):
            d.line(((0, y * k), (854 * k, (y + 6) * k)), fill=255, width=max(1, int(1.2 * k)))
    p.layer(strata, "#ffe0c0", 0.12)
    return p


def glacier(s):
    p = Picture(1000, 1000, s)
    p.field(lambda x, y: ramp(((0, "#e9f6ff"), (0.6, "#bfe3f7"), (1, "#9ccbe9")),
                              np.hypot(x - 500, y - 500) / 560.0))
    rng = np.random.RandomState(71)
    shards = []
    for i in range(36):
        a = i * 2 * math.pi / 36 + rng.uniform(-0.05, 0.05)
        r0, r1 = rng.uniform(60, 200), rng.uniform(380, 560)
        wdt = rng.uniform(0.05, 0.12)
        shards.append([(500 + r0 * math.cos(a), 500 + r0 * math.sin(a)),
                       (500 + r1 * math.cos(a - wdt), 500 + r1 * math.sin(a - wdt)),
                       (500 + (r1 + 40) * math.cos(a), 500 + (r1 + 40) * math.sin(a)),
                       (500 + r1 * math.cos(a + wdt), 500 + r1 * math.sin(a + wdt))])
    p.layer(_poly(*shards[0::2]), "#ffffff", 0.45)
    p.layer(_poly(*shards[1::2]), "#8fc2e4", 0.35)
    p.glow(_dots([(500, 500, 90)]), "#ffffff", 50, 0.6)
    return p


def summit(s):
    p = Picture(854, 480, s)
    p.field(lambda x, y: ramp(((0, "#3a4f8f"), (0.45, "#8a8fd0"), (0.8, "#e2c9e8"), (1, "#f4e4ee")),
                              y / 480.0))
    p.layer(_dots(_scatter(81, 70, 0, 0, 854, 180, 0.6, 1.6)), "#ffffff", 0.8)
    far = _peaks(854, 400, ((120, 150), (330, 210), (520, 170), (700, 240), (860, 160)), 82, 480)
    near = _peaks(854, 450, ((40, 120), (250, 150), (470, 110), (640, 170)), 83, 480)
    p.layer(_poly(far), "#6f6fa8", 1.0)
    caps = [[(x - 34, 400 - h + 40), (x, 400 - h), (x + 30, 400 - h + 36)]
            for x, h in ((330, 210), (700, 240), (520, 170))]
    p.layer(_poly(*caps), "#f3f0ff", 0.95)
    p.layer(_poly(near), "#4b4f86", 1.0)
    return p


def lantern(s):
    p = Picture(854, 480, s)
    p.field(lambda x, y: ramp(((0, "#2d2250"), (0.6, "#6a3f78"), (1, "#b86a7c")), y / 480.0))
    rng = np.random.RandomState(91)
    lamps = [(rng.uniform(0, 854), rng.uniform(30, 430), rng.uniform(6, 16)) for _ in range(38)]
    p.glow(_dots([(x, y, r * 1.6) for x, y, r in lamps]), "#ff9a4a", 14, 0.9)
    p.layer(_dots([(x, y, r * 0.8) for x, y, r in lamps]), "#ffd58a", 0.95)

    def strings(d, k):
        for x, y, r in lamps:
            d.line(((x * k, (y - r) * k), (x * k, (y - r - 24) * k)), fill=255, width=max(1, int(k)))
    p.layer(strings, "#3b2c52", 0.6)
    return p


def nebula(s):
    p = Picture(1000, 1000, s)

    def clouds(x, y):
        n1 = value_noise(x, y, 101, 150.0) * 0.6 + value_noise(x, y, 102, 60.0) * 0.4
        n2 = value_noise(x + 300, y, 103, 120.0)
        base = mixc("#140f33", "#4a2a7a", np.clip(n1 * 1.4 - 0.2, 0, 1))
        teal = hexrgb("#2fb3b0")
        k = np.clip((n2 - 0.55) * 2.5, 0, 1) * 0.5
        return tuple(b + (t / 255.0 - b) * k for b, t in zip(base, teal))
    p.field(clouds)
    p.layer(_dots(_scatter(104, 420, 0, 0, 1000, 1000, 0.5, 1.5)), "#ffffff", 0.85)
    p.glow(_dots(_scatter(105, 14, 0, 0, 1000, 1000, 2, 4)), "#d7c8ff", 6, 1.0)
    return p


def aurora(s):
    p = Picture(854, 480, s)

    def sky(x, y):
        base = ramp(((0, "#0c1f3a"), (0.7, "#1b4a5c"), (1, "#2c6a6c")), y / 480.0)
        curtain = np.exp(-((y - (170 + 50 * np.sin(x / 120.0))) / 70.0) ** 2)
        streak = 0.6 + 0.4 * np.sin(x / 9.0 + np.sin(x / 40.0) * 3)
        green = hexrgb("#5dffb0")
        violet = hexrgb("#b784ff")
        k = curtain * streak * 0.55
        v = np.exp(-((y - (100 + 40 * np.sin(x / 90.0 + 1))) / 40.0) ** 2) * 0.3
        return tuple(b + (g / 255.0 - b) * k + (vi / 255.0 - b) * v for b, g, vi in zip(base, green, violet))
    p.field(sky)
    p.layer(_dots(_scatter(111, 80, 0, 0, 854, 300, 0.5, 1.3)), "#ffffff", 0.8)
    p.layer(_poly(_ridge(854, 420, 12, ((0.008, 1.0), (0.021, 0.4)), 112, 480)), "#dbe9f2", 1.0)
    p.layer(_poly(_ridge(854, 452, 8, ((0.012, 1.0),), 113, 480)), "#b7cfe0", 1.0)
    return p


def lagoon(s):
    p = Picture(1000, 1000, s)

    def water(x, y):
        dx, dy = x - 500, y - 500
        r, a = np.hypot(dx, dy), np.arctan2(dy, dx)
        swirl = 0.5 + 0.5 * np.sin(a * 5 + r / 45.0)
        base = ramp(((0, "#e8fbf4"), (0.35, "#9fe7dc"), (1, "#3fb8c4")), r / 620.0)
        return tuple(c + (1 - c) * swirl * 0.22 for c in base)
    p.field(water)

    def rings(d, k):
        for r in range(80, 720, 55):
            d.ellipse(((500 - r) * k, (500 - r) * k, (500 + r) * k, (500 + r) * k), outline=255,
                      width=max(1, int(2 * k)))
    p.layer(rings, "#ffffff", 0.3)
    p.layer(_dots([(500, 500, 60)]), "#fff1c9", 0.9)
    return p


def ember(s):
    p = Picture(854, 480, s)
    p.field(lambda x, y: ramp(((0, "#2a1414"), (0.55, "#5a2418"), (0.85, "#b5441f"), (1, "#f08a2c")),
                              y / 480.0 + 0.05 * np.sin(x / 70.0)))
    sparks = _scatter(121, 90, 0, 0, 854, 460, 1.0, 3.2)
    p.glow(_dots(sparks), "#ff7a2a", 5, 1.2)
    p.layer(_dots([(x, y, r * 0.5) for x, y, r in sparks]), "#ffd27a", 0.9)
    p.layer(_poly(_ridge(854, 445, 16, ((0.02, 1.0), (0.05, 0.5)), 122, 480)), "#ff9b3d", 0.8)
    p.layer(_poly(_ridge(854, 462, 10, ((0.03, 1.0), (0.07, 0.4)), 123, 480)), "#ffd06a", 0.85)
    return p


# Shape textures ---------------------------------------------------------------

TEXTURE = 512


def _bands(widths):
    xs = np.cumsum((0,) + tuple(widths))
    assert xs[-1] == TEXTURE
    return list(zip(xs[:-1], widths))


def texture(style, widths, alpha, seed):
    """A 512 x 512 RGBA texture of vertical bands; each band one pattern variant."""
    y, x = np.mgrid[0:TEXTURE, 0:TEXTURE].astype(np.float64) + 0.5
    rng = np.random.RandomState(seed)
    lum = np.ones((TEXTURE, TEXTURE))
    for x0, w in _bands(widths):
        inside = (x >= x0) & (x < x0 + w)
        u, v = x - x0, y
        ph = rng.uniform(0, 2 * math.pi)
        if style == "stripes":
            pat = 0.5 + 0.5 * np.sin(v * rng.uniform(0.06, 0.14) + ph)
        elif style == "diagonal":
            pat = (((u + v) / rng.uniform(14, 26) + ph) % 1.0 < 0.5) * 1.0
        elif style == "dots":
            cell = rng.uniform(14, 24)
            pat = np.clip(cell * 0.28 - np.hypot((u % cell) - cell / 2, (v % cell) - cell / 2), 0, 1)
        elif style == "checks":
            cell = rng.uniform(16, 30)
            pat = (((u // cell) + (v // cell)) % 2 == 0) * 1.0
        elif style == "waves":
            pat = 0.5 + 0.5 * np.sin(v * 0.09 + np.sin(u * 0.12 + ph) * 2.0)
        elif style == "chevrons":
            pat = ((v + np.abs(u - w / 2) * rng.uniform(0.6, 1.2)) / 20.0 % 1.0 < 0.5) * 1.0
        elif style == "scales":
            cell = rng.uniform(18, 26)
            row = v // cell
            cu = (u + (row % 2) * cell / 2) % cell - cell / 2
            pat = np.clip(np.hypot(cu, v % cell) / cell, 0, 1)
        elif style == "fade":
            pat = (v / TEXTURE) ** rng.uniform(0.6, 1.6)
        elif style == "bricks":
            row = v // 18
            cu = (u + (row % 2) * 14) % 28
            pat = ((cu > 2) & (v % 18 > 2)) * 1.0
        elif style == "grid":
            cell = rng.uniform(16, 28)
            pat = 1.0 - ((u % cell < 2) | (v % cell < 2)) * 1.0
        elif style == "arcs":
            cell = rng.uniform(20, 30)
            cu = u % cell - cell / 2
            pat = np.clip(np.abs(np.hypot(cu, v % cell) - cell * 0.45), 0, 1)
        else:
            raise ValueError(style)
        shade = 0.78 + 0.22 * pat
        edge = np.clip(1.5 - np.minimum(u, w - u), 0, 1) * 0.25
        lum = np.where(inside, shade - edge, lum)
    grey = np.round(np.clip(lum, 0, 1) * 255).astype(np.uint8)
    a = np.full(grey.shape, int(round(alpha * 255)), np.uint8)
    return Image.merge("RGBA", [Image.fromarray(grey)] * 3 + [Image.fromarray(a)])
