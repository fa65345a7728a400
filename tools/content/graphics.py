"""The game's core pictures: meters, pop-up, tiles, box, sprites, title and icons.

Each function takes the pixel scale s and returns a Canvas (one picture) or,
for animated sprites, (canvases, frames) for the animation writer. Pictures the
game tints are drawn near-white; sprites drawn untinted carry their colours.
"""
import functools
import math

import numpy as np

from qbdraw import (Canvas, circle, ellipse, hgrad, mix, polygon, rbox, rgba, ring,
                    segment, vgrad)

WHITE = (1.0, 1.0, 1.0, 1.0)
INK = rgba("#2b3350")
OUTLINE = rgba("#8d9cc0")
LOGO_COLOURS = ("#ff6b6b", "#ff9f43", "#feca57", "#1dd1a1", "#48dbfb", "#54a0ff", "#a17dff",
                "#ff7edb")


def _shade(c, k):
    return tuple(min(1.0, ch * k) for ch in c[:3]) + (c[3],)


# Meters -------------------------------------------------------------------

def _meter_box(c, vertical):
    w, h = c.w, c.h
    r = (w if vertical else h) / 2.0
    return rbox(c, w / 2.0, h / 2.0, w / 2.0 - 1.0, h / 2.0 - 1.0, r - 1.0)


def meter_frame(w, h, vertical):
    def draw(s):
        c = Canvas(w, h, s)
        d = _meter_box(c, vertical)
        c.fill(d + 3.0, (1, 1, 1, 0.22))
        c.fill(ring(d + 1.5, 1.5), WHITE)
        c.fill(ring(d + 3.0, 0.5), (0.75, 0.75, 0.75, 0.6))
        return c
    return draw


def meter_fill(w, h, vertical):
    def draw(s):
        c = Canvas(w, h, s)
        d = _meter_box(c, vertical) + 3.5
        t = hgrad(c, 0, w) if vertical else vgrad(c, 0, h)
        shade = 1.0 - 0.22 * np.abs(t - 0.35) / 0.65
        c.fill(d, (shade, shade, shade, 1.0))
        return c
    return draw


def meter_overlay(w, h, vertical):
    def draw(s):
        c = Canvas(w, h, s)
        d = _meter_box(c, vertical) + 3.5
        if vertical:
            gloss = rbox(c, w * 0.36, h / 2.0, w * 0.12, h / 2.0 - 10.0, w * 0.12)
        else:
            gloss = rbox(c, w / 2.0, h * 0.36, w / 2.0 - 10.0, h * 0.12, h * 0.12)
        c.fill(np.maximum(gloss, d), (1, 1, 1, 0.45), soft=2.0)
        c.fill(ring(d + 0.5, 0.6), (1, 1, 1, 0.25))
        return c
    return draw


def popup(s):
    c = Canvas(64, 72, s)
    body = rbox(c, 32, 29, 30, 27, 12)
    tail = polygon(c, [(22, 52), (42, 52), (32, 70)])
    tail = np.maximum(tail - 1.0, -(c.y - 50.0))
    shape = np.minimum(body, tail)
    c.fill(shape - 0.5, _shade(OUTLINE, 1.0))
    c.fill(shape + 1.5, WHITE)
    c.fill(np.maximum(shape + 1.5, -(c.y - 44.0)), (0.86, 0.9, 0.97, 0.7), soft=8.0)
    return c


# Tiles and box ------------------------------------------------------------

def tile(size):
    def draw(s):
        c = Canvas(size, size, s)
        m = size / 48.0
        half = size / 2.0
        r = 8.0 * m
        face = rbox(c, half, half, half - 1.0 * m, half - 1.0 * m, r)
        c.fill(face, rgba("#b9c3d6"))
        top = rbox(c, half, half - 1.5 * m, half - 2.0 * m, half - 3.0 * m, r - 1.0 * m)
        c.fill(top, rgba("#ffffff"))
        t = vgrad(c, 2.0 * m, size - 4.0 * m)
        inner = rbox(c, half, half - 1.0 * m, half - 4.5 * m, half - 5.0 * m, r - 3.0 * m)
        c.fill(inner, mix(rgba("#fdfeff"), rgba("#e4e9f2"), t))
        c.fill(np.maximum(ring(inner, 0.6 * m), -(c.y - half)), (1, 1, 1, 0.9))
        return c
    return draw


BOX_UNITS = 24
BOX_FIXED = 4


def box_85(s):
    inner = BOX_UNITS * s
    c = Canvas(BOX_UNITS, BOX_UNITS, s, pad=1)
    body = rbox(c, BOX_UNITS / 2, BOX_UNITS / 2, BOX_UNITS / 2 - 0.5, BOX_UNITS / 2 - 0.5, 3.5)
    c.fill(body, (1, 1, 1, 0.85))
    c.fill(ring(body + 0.5, 0.5), rgba("#8d9cc0", 0.9))
    img = c.image().copy()
    px = img.load()
    lo, hi = 1 + BOX_FIXED * s, 1 + inner - BOX_FIXED * s
    for i in range(lo, hi):
        px[i, 0] = (0, 0, 0, 255)
        px[0, i] = (0, 0, 0, 255)
        px[i, inner + 1] = (0, 0, 0, 255)
        px[inner + 1, i] = (0, 0, 0, 255)
    return img


# Sprites --------------------------------------------------------------------

def _shadow(c, cx, cy, rx, ry, alpha=0.38):
    c.fill(ellipse(c, cx, cy, rx, ry), (0.05, 0.07, 0.16, alpha), soft=4.0)


def shadow_sprite(cx, cy, rx, ry):
    def draw(s):
        c = Canvas(48, 48, s)
        _shadow(c, cx, cy, rx, ry)
        return c
    return draw


def _sparkle(c, cx, cy, r, color, glow=True):
    if glow:
        c.fill(circle(c, cx, cy, r * 0.45), (color[0], color[1], color[2], 0.45), soft=r * 0.7)
    ang = np.arctan2(c.y - cy, c.x - cx)
    rad = np.hypot(c.x - cx, c.y - cy)
    k = np.abs(np.cos(2 * ang)) ** 6
    edge = r * (0.22 + 0.78 * k)
    c.fill(rad - edge, color)
    c.fill(circle(c, cx, cy, r * 0.22), WHITE)


def _bomb_body(c):
    c.fill(circle(c, 22, 28, 15.5), rgba("#1f2440"))
    t = np.clip(np.hypot(c.x - 16, c.y - 21) / 20.0, 0, 1)
    c.fill(circle(c, 22, 28, 14.0), mix(rgba("#5b6390"), rgba("#232945"), t))
    c.fill(ellipse(c, 16.5, 21.5, 4.5, 3.0), (1, 1, 1, 0.55), soft=2.0)
    c.fill(rbox(c, 31, 15, 4.5, 3.5, 1.5) , rgba("#8a93b8"))
    c.fill(rbox(c, 31, 14.3, 3.5, 2.2, 1.0), rgba("#c3c9df"))
    fuse = segment(c, 33, 12, 37, 7.5, 1.2)
    c.fill(fuse, rgba("#b08a5a"))


def bomb(s):
    canvases = []
    for i, (r, col) in enumerate([(5.5, "#ffd23f"), (7.5, "#ffa53f"), (6.0, "#ff6f3c"),
                                  (8.0, "#ffe066")]):
        c = Canvas(48, 48, s, pad=1)
        _bomb_body(c)
        _sparkle(c, 38, 6.5, r, rgba(col))
        canvases.append(c)
    frames = [dict(bitmap=i, x=0, y=0, w=48, h=48, ticks=6) for i in range(4)]
    return canvases, frames


def laser(s):
    c = Canvas(48, 48, s)
    core = segment(c, 5, 24, 43, 24, 3.0)
    c.fill(segment(c, 5, 24, 43, 24, 7.0), rgba("#ff2e63", 0.35), soft=6.0)
    wave = 24 + 3.0 * np.sin((c.x - 5) * 0.55)
    zig = np.abs(c.y - wave) - 2.0
    zig = np.maximum(zig, np.abs(c.x - 24) - 19)
    c.fill(zig, rgba("#ff5c8a"))
    c.fill(core, rgba("#ffb3c8"))
    c.fill(segment(c, 6, 24, 42, 24, 1.2), WHITE)
    for x in (5.0, 43.0):
        c.fill(circle(c, x, 24, 4.0), rgba("#ff2e63"))
        c.fill(circle(c, x, 24, 2.2), WHITE)
    return c


def laser_shadow(s):
    c = Canvas(48, 48, s)
    c.fill(rbox(c, 24, 30, 20, 3.5, 3.5), (0.05, 0.07, 0.16, 0.3), soft=4.0)
    return c


def particle(s):
    c = Canvas(48, 48, s)
    c.fill(rbox(c, 24, 24, 17, 17, 9), (1, 1, 1, 0.55), soft=10.0)
    c.fill(rbox(c, 24, 24, 13, 13, 7), WHITE, soft=3.0)
    return c


def particle2(s):
    c = Canvas(16, 16, s)
    _sparkle(c, 8, 8, 7.0, WHITE)
    return c


def particle3(s):
    c = Canvas(8, 8, s)
    pts = [(1.0, 3.0), (4.5, 0.8), (7.2, 2.5), (6.5, 6.8), (2.5, 7.2)]
    c.fill(polygon(c, pts) + 0.3, WHITE)
    c.fill(polygon(c, [(2.0, 3.2), (4.5, 1.8), (5.5, 3.5)]), (0.85, 0.85, 0.85, 1))
    return c


def particle4(s):
    c = Canvas(8, 8, s)
    d = np.full(np.broadcast(c.x, c.y).shape, np.inf, np.float32)
    for k in range(3):
        a = k * math.pi / 3
        dx, dy = 3.1 * math.cos(a), 3.1 * math.sin(a)
        d = np.minimum(d, segment(c, 4 - dx, 4 - dy, 4 + dx, 4 + dy, 0.55))
    c.fill(d, WHITE)
    c.fill(circle(c, 4, 4, 1.1), WHITE)
    return c


def _health_box(c, glint):
    c.fill(rbox(c, 24, 27, 17, 14, 5), rgba("#c9283e"))
    c.fill(rbox(c, 24, 26, 16, 13, 4.5), rgba("#ffffff"))
    c.fill(rbox(c, 24, 26, 16, 13, 4.5) + 0.1, mix(rgba("#ffffff"), rgba("#e3e8f2"), vgrad(c, 13, 39)))
    handle = np.maximum(ring(rbox(c, 24, 13, 6, 4, 3), 1.3), c.y - 13)
    c.fill(handle, rgba("#8d9cc0"))
    cross = np.minimum(rbox(c, 24, 26, 9, 3.2, 1.2), rbox(c, 24, 26, 3.2, 9, 1.2))
    c.fill(cross, rgba("#ee3b55"))
    if glint is not None:
        band = np.abs((c.x - glint) + (c.y - 26) * 0.6) - 2.2
        box = rbox(c, 24, 26, 16, 13, 4.5)
        c.fill(np.maximum(band, box), (1, 1, 1, 0.75), soft=1.5)


def powerup_health(s):
    canvases = []
    for g in (None, 12.0, 24.0, 36.0):
        c = Canvas(48, 48, s, pad=1)
        _health_box(c, g)
        canvases.append(c)
    frames = [dict(bitmap=0, x=0, y=0, w=48, h=48, ticks=48)]
    frames += [dict(bitmap=i, x=0, y=0, w=48, h=48, ticks=4) for i in (1, 2, 3)]
    return canvases, frames


def _bulb(c, glow):
    c.fill(circle(c, 24, 20, 13.0 + 3.0 * glow), rgba("#fff3a0", 0.25 + 0.35 * glow), soft=10.0)
    c.fill(circle(c, 24, 20, 12.0), rgba("#e8b923"))
    t = np.clip(np.hypot(c.x - 20, c.y - 15) / 14.0, 0, 1)
    c.fill(circle(c, 24, 20, 11.0), mix(rgba("#fffbe0"), rgba("#ffd84a"), t))
    neck = polygon(c, [(17.5, 27), (30.5, 27), (28, 33), (20, 33)])
    c.fill(neck, rgba("#ffd84a"))
    c.fill(np.maximum(ring(circle(c, 24, 21, 4.5), 0.9), c.y - 22), rgba("#e59a1c"))
    for i, y in enumerate((34.5, 37.5, 40.5)):
        c.fill(rbox(c, 24, y, 6.5 - i * 0.8, 1.6, 1.2), rgba("#8d9cc0" if i % 2 == 0 else "#b9c3d6"))
    c.fill(ellipse(c, 19.5, 15.5, 3.0, 4.2), (1, 1, 1, 0.8), soft=1.5)


def powerup_guru(s):
    levels = (0.0, 0.35, 0.7, 1.0, 0.7, 0.35)
    canvases = []
    for g in levels[:4]:
        c = Canvas(48, 48, s, pad=1)
        _bulb(c, g)
        canvases.append(c)
    order = (0, 1, 2, 3, 2, 1)
    frames = [dict(bitmap=b, x=0, y=0, w=48, h=48, ticks=8) for b in order]
    return canvases, frames


def powerup_hourglass(s):
    c = Canvas(48, 48, s)
    wood, wood_dark = rgba("#b7793f"), rgba("#7f4f24")
    glass = polygon(c, [(15, 11), (33, 11), (25.5, 24), (33, 37), (15, 37), (22.5, 24)])
    c.fill(glass - 1.0, rgba("#dff3ff", 0.9))
    c.fill(ring(glass - 1.0, 0.6), rgba("#9cc9e8"))
    top_sand = np.maximum(polygon(c, [(18.5, 16), (29.5, 16), (24, 24)]), -(c.y - 17.0))
    c.fill(top_sand, rgba("#f4c25b"))
    c.fill(polygon(c, [(17, 35.5), (31, 35.5), (24, 29)]), rgba("#f4c25b"))
    c.fill(segment(c, 24, 22, 24, 33, 0.6), rgba("#f4c25b"))
    for y in (9.0, 39.0):
        c.fill(rbox(c, 24, y, 14, 2.6, 1.5), wood_dark)
        c.fill(rbox(c, 24, y - 0.6, 13.2, 1.8, 1.2), wood)
    for x in (12.0, 36.0):
        c.fill(rbox(c, x, 24, 1.4, 14, 1.0), wood_dark)
    c.fill(ellipse(c, 19.5, 28.5, 1.2, 4.0), (1, 1, 1, 0.7))
    return c


def _spike_cone(c, tip_y, base_y, half):
    cone = polygon(c, [(24 - half, base_y), (24 + half, base_y), (24, tip_y)])
    t = hgrad(c, 24 - half, 24 + half)
    steel = mix(rgba("#eef2f8"), rgba("#5d6785"), np.clip(t * 1.2 - 0.1, 0, 1))
    c.fill(cone + 0.3, rgba("#3c4463"))
    c.fill(cone + 1.0, steel)
    c.fill(np.maximum(cone + 1.0, np.abs(c.x - (24 - half * 0.35 * (c.y - tip_y) / (base_y - tip_y))) - 0.9),
           (1, 1, 1, 0.7))


def spike(s):
    c = Canvas(48, 48, s)
    c.fill(rbox(c, 24, 8, 11, 4.2, 2.5), rgba("#3c4463"))
    c.fill(rbox(c, 24, 7.5, 10, 3.2, 2.0), rgba("#aab3cc"))
    _spike_cone(c, 44, 11, 10.5)
    return c


def spike2(s):
    c = Canvas(48, 48, s)
    c.fill(ellipse(c, 24, 40, 15, 5), (0.22, 0.24, 0.35, 0.55), soft=3.0)
    for a in (-0.6, 0.25, 2.6, 3.4):
        c.fill(segment(c, 24, 40, 24 + 14 * math.cos(a), 40 + 4.5 * math.sin(a), 0.5),
               (0.2, 0.22, 0.3, 0.7))
    _spike_cone(c, 42, 12, 9.5)
    c.fill(rbox(c, 24, 10, 11, 4.2, 2.5), rgba("#3c4463"))
    c.fill(rbox(c, 24, 9.5, 10, 3.2, 2.0), rgba("#aab3cc"))
    return c


def selector(s):
    canvases = []
    for k in range(4):
        c = Canvas(48, 48, s, pad=1)
        d = rbox(c, 24, 24, 22.5, 22.5, 9)
        glow = 0.25 + 0.2 * k
        c.fill(ring(d + 1.5, 3.5 + k * 0.8), (1, 1, 1, glow), soft=3.0)
        c.fill(ring(d + 1.5, 1.6), WHITE)
        canvases.append(c)
    frames = [dict(bitmap=b, x=0, y=0, w=48, h=48, ticks=5) for b in (0, 1, 2, 3, 2, 1)]
    return canvases, frames


def guru_apparition(s):
    c = Canvas(336, 200, s)
    cx, cy = 168.0, 110.0
    ang = np.arctan2(c.y - cy, c.x - cx)
    rad = np.hypot(c.x - cx, c.y - cy)
    for k, (n, r, a) in enumerate([(9, 96.0, 0.35), (7, 76.0, 0.55)]):
        petal = rad - r * (0.55 + 0.45 * np.abs(np.cos(ang * n / 2.0)) ** 1.5)
        c.fill(np.maximum(petal, c.y - cy - 10), (1, 1, 1, a), soft=6.0)
    eye = np.maximum(circle(c, cx, cy - 60, 90), circle(c, cx, cy + 60, 90))
    c.fill(eye, WHITE, soft=2.0)
    c.fill(circle(c, cx, cy, 20), (0.55, 0.55, 0.6, 1), soft=1.5)
    c.fill(circle(c, cx, cy, 9), (0.2, 0.2, 0.25, 1))
    c.fill(circle(c, cx - 6, cy - 6, 4), WHITE)
    return c


# Title ----------------------------------------------------------------------

def _hills(c, base, amp, freq, phase):
    """Distance field of the ground below a wavy horizon (negative inside)."""
    return (base + amp * np.sin(c.x * freq + phase) + amp * 0.5 * np.sin(c.x * freq * 2.3 + phase * 1.7)) - c.y


def title_bg(s):
    c = Canvas(854, 480, s)
    c.fill(np.full((c.ph, c.pw), -1.0, np.float32), mix(rgba("#a8d8ff"), rgba("#f2f9ff"), vgrad(c, 0, 330)))
    sun = c.sub(560, 0, 820, 230)
    sun.fill(circle(sun, 690, 92, 46), (1, 0.97, 0.8, 0.55), soft=60.0)
    sun.fill(circle(sun, 690, 92, 30), rgba("#fff3c4"), soft=3.0)
    rng = np.random.RandomState(7)
    for _ in range(14):
        x, y, r = rng.uniform(0, 854), rng.uniform(20, 280), rng.uniform(14, 46)
        col = rgba(LOGO_COLOURS[rng.randint(len(LOGO_COLOURS))], 0.12)
        v = c.sub(x - r - 12, y - r - 12, x + r + 12, y + r + 12)
        v.fill(circle(v, x, y, r), col, soft=10.0)
    for cx, cy, sc in ((170, 90, 1.0), (470, 60, 0.8), (780, 200, 0.7), (60, 230, 0.6)):
        v = c.sub(cx - 64 * sc, cy - 32 * sc, cx + 64 * sc, cy + 28 * sc)
        cloud = functools.reduce(np.minimum, [ellipse(v, cx + dx * sc, cy + dy * sc, rx * sc, ry * sc)
                                              for dx, dy, rx, ry in ((0, 0, 38, 16), (-26, 6, 24, 12),
                                                                     (28, 5, 26, 12), (-4, -10, 22, 14))])
        v.fill(cloud, (1, 1, 1, 0.85), soft=4.0)
    v = c.sub(0, 350, 854, 480)
    v.fill(_hills(v, 392, 14, 0.011, 0.8), mix(rgba("#b9ebc4"), rgba("#9edcae"), vgrad(v, 370, 480)), soft=1.5)
    v.fill(_hills(v, 425, 12, 0.008, 2.5), mix(rgba("#8fd6a1"), rgba("#6cc487"), vgrad(v, 405, 480)), soft=1.5)
    return c


def title_fg(s):
    c = Canvas(854, 480, s)
    v = c.sub(0, 440, 854, 480)
    v.fill(_hills(v, 462, 8, 0.013, 4.1), mix(rgba("#57b877"), rgba("#3f9c60"), vgrad(v, 450, 480)), soft=1.2)
    rng = np.random.RandomState(11)
    for _ in range(18):
        x = rng.uniform(0, 854)
        if 200 < x < 654:
            continue
        y = 458 + rng.uniform(0, 14)
        col = rgba(LOGO_COLOURS[rng.randint(len(LOGO_COLOURS))])
        v = c.sub(x - 8, y - 8, x + 8, y + 14)
        v.fill(segment(v, x, y, x + rng.uniform(-2, 2), y + 12, 0.7), rgba("#3f9c60"))
        for k in range(5):
            a = k * 2 * math.pi / 5
            v.fill(circle(v, x + 3.2 * math.cos(a), y + 3.2 * math.sin(a), 2.4), col)
        v.fill(circle(v, x, y, 1.8), rgba("#fff3c4"))
    edge = np.minimum(np.minimum(c.x, 854 - c.x), c.y + 60)
    c.fill(edge - 36, (1, 1, 1, 0.35), soft=80.0)
    return c


def logo_letter(letter, index):
    colour = rgba(LOGO_COLOURS[index])

    def draw(s):
        c = Canvas(48, 52, s)
        c.fill(rbox(c, 24, 28, 22.5, 22.5, 9), _shade(colour, 0.68))
        face = rbox(c, 24, 24, 22.5, 22.5, 9)
        c.fill(face, mix(_shade(colour, 1.12), colour, vgrad(c, 2, 46)))
        c.fill(np.maximum(rbox(c, 24, 14, 18, 8, 6), face), (1, 1, 1, 0.28), soft=2.0)
        shadow = c.text_mask(letter.upper(), 36, 24.6, 25.6)
        c.paint(shadow, _shade(colour, 0.55))
        c.paint(c.text_mask(letter.upper(), 36, 24, 24.5), WHITE)
        return c
    return draw


def load_icon(s):
    c = Canvas(32, 32, s)
    c.fill(rbox(c, 16, 16, 14.5, 14.5, 6), WHITE)
    c.fill(rbox(c, 16, 16, 12, 12, 4.5), (0.1, 0.12, 0.2, 1))
    c.paint(c.text_mask("Q", 21, 16, 15.5), WHITE)
    return c


def window_icon(s):
    c = Canvas(64, 64, s)
    c.fill(rbox(c, 32, 36, 29, 26, 12), _shade(rgba(LOGO_COLOURS[5]), 0.68))
    face = rbox(c, 32, 31, 29, 28, 12)
    c.fill(face, mix(rgba("#7fb6ff"), rgba(LOGO_COLOURS[5]), vgrad(c, 3, 60)))
    c.paint(c.text_mask("Q", 46, 32.8, 30.8), _shade(rgba(LOGO_COLOURS[5]), 0.5))
    c.paint(c.text_mask("Q", 46, 32, 30), WHITE)
    return c

