"""Antialiased drawing on numpy canvases, in units at any pixel scale.

Shapes are signed distance functions in units (negative inside); coverage is
the distance in pixels clamped to one pixel, so every edge is antialiased at
the scale it is drawn at. Colours are (r, g, b, a) floats 0..1; the canvas is
premultiplied and converted to straight RGBA when saved.
"""
import io

import numpy as np
from PIL import Image, ImageDraw, ImageFont

FONT_PATH = "/usr/share/fonts/truetype/quicksand/Quicksand-Bold.ttf"
_fonts = {}


def rgba(hexcode, a=1.0):
    h = hexcode.lstrip("#")
    return (int(h[0:2], 16) / 255.0, int(h[2:4], 16) / 255.0, int(h[4:6], 16) / 255.0, a)


def mix(c0, c1, t):
    """Blends two colours by t (a number or an array)."""
    t = np.asarray(t, dtype=np.float32)
    return tuple(a + (b - a) * t for a, b in zip(c0, c1))


class Canvas:
    """w x h units at s pixels per unit, with `pad` transparent pixels around."""

    def __init__(self, w, h, s, pad=0):
        self.w, self.h, self.s, self.pad = w, h, s, pad
        self.pw = int(round(w * s)) + 2 * pad
        self.ph = int(round(h * s)) + 2 * pad
        self.rgb = np.zeros((self.ph, self.pw, 3), np.float32)
        self.a = np.zeros((self.ph, self.pw), np.float32)
        xs = (np.arange(self.pw, dtype=np.float32) + 0.5 - pad) / s
        ys = (np.arange(self.ph, dtype=np.float32) + 0.5 - pad) / s
        self.x = xs[None, :]
        self.y = ys[:, None]

    def cov(self, d, soft=0.0):
        """Coverage of a distance field; soft > 0 widens the edge (in units)."""
        width = max(1.0 / self.s, soft)
        t = np.clip(0.5 - d / width, 0.0, 1.0)
        if soft > 0:
            t = t * t * (3 - 2 * t)
        return t

    def fill(self, d, color, soft=0.0):
        self.paint(self.cov(d, soft), color)

    def paint(self, coverage, color):
        r, g, b, a = (np.asarray(c, np.float32) for c in color)
        k = np.clip(coverage * a, 0.0, 1.0)
        inv = 1.0 - k
        self.rgb[..., 0] = r * k + self.rgb[..., 0] * inv
        self.rgb[..., 1] = g * k + self.rgb[..., 1] * inv
        self.rgb[..., 2] = b * k + self.rgb[..., 2] * inv
        self.a[...] = k + self.a * inv

    def sub(self, x0, y0, x1, y1):
        """A view of the box (x0, y0)-(x1, y1) in units; drawing into it draws here."""
        px0 = min(self.pw, max(0, int(np.floor(x0 * self.s)) + self.pad))
        py0 = min(self.ph, max(0, int(np.floor(y0 * self.s)) + self.pad))
        px1 = min(self.pw, max(px0, int(np.ceil(x1 * self.s)) + self.pad))
        py1 = min(self.ph, max(py0, int(np.ceil(y1 * self.s)) + self.pad))
        v = Canvas.__new__(Canvas)
        v.w, v.h, v.s, v.pad = self.w, self.h, self.s, self.pad
        v.pw, v.ph = px1 - px0, py1 - py0
        v.rgb = self.rgb[py0:py1, px0:px1]
        v.a = self.a[py0:py1, px0:px1]
        v.x = self.x[:, px0:px1]
        v.y = self.y[py0:py1]
        return v

    def clip_alpha(self, coverage):
        """Multiplies everything drawn so far by a coverage mask."""
        self.rgb *= coverage[..., None] if coverage.ndim == 2 else coverage
        self.a *= coverage

    def blit(self, other, dx=0, dy=0):
        """Draws another canvas of the same scale over this one at a pixel offset."""
        h, w = other.a.shape
        x0, y0 = max(0, dx), max(0, dy)
        x1, y1 = min(self.pw, dx + w), min(self.ph, dy + h)
        if x0 >= x1 or y0 >= y1:
            return
        src_rgb = other.rgb[y0 - dy:y1 - dy, x0 - dx:x1 - dx]
        src_a = other.a[y0 - dy:y1 - dy, x0 - dx:x1 - dx]
        inv = (1.0 - src_a)[..., None]
        self.rgb[y0:y1, x0:x1] = src_rgb + self.rgb[y0:y1, x0:x1] * inv
        self.a[y0:y1, x0:x1] = src_a + self.a[y0:y1, x0:x1] * inv[..., 0]

    def text_mask(self, text, size, cx, cy, stroke=0.0, anchor="mm"):
        """Coverage of text in Quicksand Bold, `size` units high, centred at (cx, cy)."""
        px = max(1, int(round(size * self.s)))
        font = _fonts.get(px)
        if font is None:
            font = _fonts[px] = ImageFont.truetype(FONT_PATH, px)
        img = Image.new("L", (self.pw, self.ph), 0)
        draw = ImageDraw.Draw(img)
        draw.text((cx * self.s + self.pad, cy * self.s + self.pad), text, fill=255, font=font,
                  anchor=anchor, stroke_width=int(round(stroke * self.s)), stroke_fill=255)
        return np.asarray(img, np.float32) / 255.0

    def image(self):
        a = np.clip(self.a, 0.0, 1.0)
        safe = np.where(a > 0, a, 1.0)[..., None]
        rgb = np.clip(self.rgb / safe, 0.0, 1.0)
        out = np.dstack([rgb, a[..., None]])
        out = np.round(out * 255.0).astype(np.uint8)
        out[a <= 0] = 0
        if self.pad:
            p = self.pad
            out[:p], out[-p:], out[:, :p], out[:, -p:] = 0, 0, 0, 0
        return Image.fromarray(out, "RGBA")

    def png(self):
        buf = io.BytesIO()
        self.image().save(buf, "PNG", optimize=False, compress_level=6)
        return buf.getvalue()


# Distance functions. Coordinates are the canvas's unit grids (c.x, c.y).

def circle(c, cx, cy, r):
    return np.hypot(c.x - cx, c.y - cy) - r


def ellipse(c, cx, cy, rx, ry):
    k = np.hypot((c.x - cx) / rx, (c.y - cy) / ry)
    return (k - 1.0) * min(rx, ry)


def rbox(c, cx, cy, hw, hh, r):
    r = min(r, hw, hh)
    qx = np.abs(c.x - cx) - (hw - r)
    qy = np.abs(c.y - cy) - (hh - r)
    outside = np.hypot(np.maximum(qx, 0), np.maximum(qy, 0))
    return outside + np.minimum(np.maximum(qx, qy), 0) - r


def segment(c, ax, ay, bx, by, r):
    px, py = c.x - ax, c.y - ay
    dx, dy = bx - ax, by - ay
    h = np.clip((px * dx + py * dy) / max(dx * dx + dy * dy, 1e-9), 0.0, 1.0)
    return np.hypot(px - dx * h, py - dy * h) - r


def polygon(c, pts):
    """Exact distance to a closed polygon (list of (x, y) in units)."""
    x, y = np.broadcast_arrays(c.x, c.y)
    d = np.full(x.shape, np.inf, np.float32)
    sign = np.ones(x.shape, np.float32)
    n = len(pts)
    for i in range(n):
        ax, ay = pts[i]
        bx, by = pts[(i + 1) % n]
        ex, ey = bx - ax, by - ay
        wx, wy = x - ax, y - ay
        h = np.clip((wx * ex + wy * ey) / (ex * ex + ey * ey), 0.0, 1.0)
        d = np.minimum(d, np.hypot(wx - ex * h, wy - ey * h))
        c1 = y >= ay
        c2 = y < by
        c3 = ex * wy > ey * wx
        flip = (c1 & c2 & c3) | (~c1 & ~c2 & ~c3)
        sign = np.where(flip, -sign, sign)
    return sign * d


def vgrad(c, y0, y1):
    """0 at y0, 1 at y1, clamped."""
    return np.clip((c.y - y0) / (y1 - y0), 0.0, 1.0)


def hgrad(c, x0, x1):
    return np.clip((c.x - x0) / (x1 - x0), 0.0, 1.0)


def ring(d, half_width):
    return np.abs(d) - half_width


def noise(c, seed, cell):
    """Smooth value noise 0..1 with the given cell size in units (fixed seed)."""
    rng = np.random.RandomState(seed)
    gw = int(c.w / cell) + 3
    gh = int(c.h / cell) + 3
    grid = rng.rand(gh, gw).astype(np.float32)
    fx = np.clip(c.x / cell, 0, gw - 2.001)
    fy = np.clip(c.y / cell, 0, gh - 2.001)
    ix, iy = fx.astype(np.int32), fy.astype(np.int32)
    tx, ty = fx - ix, fy - iy
    tx = tx * tx * (3 - 2 * tx)
    ty = ty * ty * (3 - 2 * ty)
    a = grid[iy, ix] * (1 - tx) + grid[iy, ix + 1] * tx
    b = grid[iy + 1, ix] * (1 - tx) + grid[iy + 1, ix + 1] * tx
    return a * (1 - ty) + b * ty
