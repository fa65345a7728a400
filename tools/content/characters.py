"""The two playable characters, "Quorblex Guy" and "Guru", as animation frames.

Each character is one drawing function of a pose (eyes, mouth, squash) and a
table of its nine animations: lists of (pose, ticks, dx, dy), where dx and dy
shift the frame in units (negative dy lifts it). Poses shared by several frames
are drawn once. Frames are 48 x 48 units with a transparent 1-pixel border.
"""
import math

import numpy as np

from qbdraw import Canvas, circle, ellipse, mix, polygon, rbox, rgba, ring, segment, vgrad

WHITE = (1.0, 1.0, 1.0, 1.0)
INK = rgba("#23263b")
SIZE = 48


def _eyes(c, kind, x0, x1, y, look, size, lid=None):
    lx, ly = look
    for ex in (x0, x1):
        if kind == "closed":
            arc = np.maximum(ring(circle(c, ex, y - 1.5, 3.6), 0.8), -(c.y - (y - 1.0)))
            c.fill(arc, INK)
        elif kind == "happy":
            arc = np.maximum(ring(circle(c, ex, y + 1.5, 3.6), 0.9), c.y - (y + 0.5))
            c.fill(arc, INK)
        elif kind == "x":
            for sgn in (-1, 1):
                k = 3.0 * size
                c.fill(segment(c, ex - k, y - k * sgn, ex + k, y + k * sgn, 0.9), INK)
        else:
            c.fill(ellipse(c, ex, y, 4.8 * size, 5.6 * size), INK)
            c.fill(ellipse(c, ex, y, 4.0 * size, 4.8 * size), WHITE)
            px, py = ex + lx * 1.7, y + ly * 1.9
            c.fill(circle(c, px, py, 2.5 * size), INK)
            c.fill(circle(c, px - 0.9, py - 1.1, 0.9 * size), WHITE)
        if lid == "sad":
            tilt = 1.6 * size if ex < 24 else -1.6 * size
            top = y - 6.5 * size
            brow = segment(c, ex - 3.5 * size, top + tilt, ex + 3.5 * size, top - tilt, 0.8)
            c.fill(brow, INK)


def _mouth(c, kind, x, y, w):
    if kind == "smile":
        arc = np.maximum(ring(circle(c, x, y - 2.5, w), 0.85), -(c.y - (y - 1.0)))
        c.fill(arc, INK)
    elif kind == "grin":
        open_mouth = np.maximum(circle(c, x, y - 2.0, w + 0.8), -(c.y - (y - 2.0)))
        c.fill(open_mouth, INK)
        c.fill(np.maximum(circle(c, x, y + 1.6, w * 0.55), open_mouth), rgba("#ff7a8a"))
    elif kind == "frown":
        arc = np.maximum(ring(circle(c, x, y + 2.5, w * 0.9), 0.85), c.y - (y + 1.5))
        c.fill(arc, INK)
    elif kind == "o":
        c.fill(ellipse(c, x, y, 2.0, 2.5), INK)


# Quorblex Guy: a round orange blob with a leaf sprout ------------------------

def draw_guy(s, pose):
    c = Canvas(SIZE, SIZE, s, pad=1)
    sx, sy = pose.get("squash", (1.0, 1.0))
    rx, ry = 18.5 * sx, 16.5 * sy
    cx, cy = 24.0, 46.0 - ry
    lx, ly = pose.get("look", (0.0, 0.0))
    top = cy - ry
    stem = segment(c, 24, top + 1.5, 24 + lx * 1.2, top - 4.0, 0.9)
    c.fill(stem, rgba("#3f9c60"))
    leaf = ellipse(c, 28.5 + lx * 1.2, top - 5.0, 4.2, 2.2)
    c.fill(leaf, rgba("#57c87a"))
    c.fill(ellipse(c, 20.0 + lx * 1.2, top - 4.2, 3.0, 1.7), rgba("#7bdc95"))
    for fx in (-8.0, 8.0):
        c.fill(ellipse(c, cx + fx * sx, 45.2, 5.5, 2.6), rgba("#d9641e"))
    body = ellipse(c, cx, cy, rx, ry)
    c.fill(body, rgba("#c8561b"))
    t = np.clip(np.hypot(c.x - (cx - 6), c.y - (cy - 7)) / (ry * 1.9), 0, 1)
    c.fill(body + 1.0, mix(rgba("#ffc66b"), rgba("#ff8a2a"), t))
    c.fill(ellipse(c, cx - 8 * sx, cy - 8 * sy, 4.5, 2.6), (1, 1, 1, 0.55), soft=1.5)
    for bx in (-12.0, 12.0):
        c.fill(ellipse(c, cx + bx * sx + lx, cy + 4 * sy, 3.0, 1.8), rgba("#ff6f6f", 0.5), soft=1.0)
    ex = 7.0 * sx
    _eyes(c, pose.get("eyes", "open"), cx - ex + lx, cx + ex + lx, cy - 3 * sy + ly, (lx, ly), 1.0,
          pose.get("lid"))
    _mouth(c, pose.get("mouth", "smile"), cx + lx * 1.5, cy + 7.5 * sy + ly * 0.8, 3.6)
    return c


# Guru: a floating sage in a violet robe ---------------------------------------

def draw_guru(s, pose):
    c = Canvas(SIZE, SIZE, s, pad=1)
    lx, ly = pose.get("look", (0.0, 0.0))
    lean = pose.get("lean", 0.0)
    hx, hy = 24.0 + lean, 15.5
    robe = polygon(c, [(24 + lean * 0.6, 17), (39, 44), (9, 44)])
    robe = np.minimum(robe - 3.0, ellipse(c, 24, 42, 16, 4))
    c.fill(robe, rgba("#4b3aa8"))
    c.fill(robe + 1.0, mix(rgba("#a88bff"), rgba("#6a52d9"), vgrad(c, 18, 46)))
    c.fill(np.maximum(robe + 1.0, np.abs(c.x - 24 - lean * 0.3) - 1.2), rgba("#ffd166"))
    arms = pose.get("arms", 0.0)
    for sgn in (-1, 1):
        ax, ay = 24 + sgn * 9, 31 - arms * 10
        c.fill(segment(c, 24 + sgn * 5, 30, ax, ay, 2.6), rgba("#5b45c4"))
        c.fill(circle(c, ax, ay, 2.4), rgba("#f2c9a0"))
    c.fill(circle(c, hx, hy, 9.5), rgba("#c98f63"))
    c.fill(circle(c, hx, hy, 8.7), rgba("#f5cfa8"))
    beard = np.minimum(ellipse(c, hx, hy + 7.5, 7.0, 7.0), polygon(c, [(hx - 6, hy + 5), (hx + 6, hy + 5), (hx, hy + 19)]))
    c.fill(np.maximum(beard, -(c.y - (hy + 3.0))), rgba("#d7dceb"))
    c.fill(np.maximum(beard + 0.9, -(c.y - (hy + 3.5))), WHITE)
    c.fill(ring(ellipse(c, hx, hy - 12.0, 6.5, 1.8), 0.7), rgba("#ffd166", 0.95))
    _eyes(c, pose.get("eyes", "closed"), hx - 3.6 + lx * 0.6, hx + 3.6 + lx * 0.6, hy - 0.5 + ly * 0.5,
          (lx * 0.6, ly * 0.6), 0.62, pose.get("lid"))
    _mouth(c, pose.get("mouth", "none"), hx + lx * 0.6, hy + 5.2, 2.4)
    c.fill(ellipse(c, hx - 3.6, hy + 1.6, 1.4, 0.9), rgba("#ff8f8f", 0.5), soft=0.8)
    c.fill(ellipse(c, hx + 3.6, hy + 1.6, 1.4, 0.9), rgba("#ff8f8f", 0.5), soft=0.8)
    return c


def draw_shadow(s, pose):
    c = Canvas(SIZE, SIZE, s, pad=1)
    rx = pose.get("rx", 17.0)
    c.fill(ellipse(c, 24, 44, rx, rx * 0.3), (0.05, 0.07, 0.16, 0.4), soft=4.0)
    return c


def _bob(pose, ticks, amp, steps):
    return [(pose, ticks, 0, -amp * (0.5 - 0.5 * math.cos(2 * math.pi * k / steps))) for k in range(steps)]


N = dict(eyes="open")
GUY = {
    "normal": [(N, 40, 0, 0), (dict(N, squash=(1.03, 0.97)), 14, 0, 0), (N, 20, 0, 0),
               (dict(N, squash=(0.98, 1.02)), 10, 0, 0), (dict(eyes="closed"), 6, 0, 0)],
    "happy": [(dict(eyes="happy", mouth="grin", squash=(1.12, 0.86)), 5, 0, 0),
              (dict(eyes="happy", mouth="grin", squash=(0.92, 1.1)), 6, 0, -6),
              (dict(eyes="happy", mouth="grin"), 8, 0, -10),
              (dict(eyes="happy", mouth="grin", squash=(0.95, 1.05)), 5, 0, -5),
              (dict(eyes="happy", mouth="grin", squash=(1.12, 0.86)), 6, 0, 0)],
    "sad": [(dict(eyes="open", look=(0, 1.2), mouth="frown", lid="sad", squash=(1.04, 0.94)), 15, 0, 0),
            (dict(eyes="open", look=(0, 1.2), mouth="frown", lid="sad", squash=(1.07, 0.9)), 15, 0, 0)],
    "hurt": [(dict(eyes="x", mouth="o", squash=(1.1, 0.88)), 5, -2, 0),
             (dict(eyes="x", mouth="o", squash=(1.1, 0.88)), 5, 2, 0),
             (dict(eyes="x", mouth="o"), 5, -1.5, 0), (dict(eyes="x", mouth="o"), 5, 1.5, 0),
             (dict(eyes="x", mouth="frown"), 10, 0, 0)],
    "up": [(dict(N, look=(0, -1.3), squash=(0.96, 1.05)), 10, 0, -2), (dict(N, look=(0, -1.3)), 10, 0, -4),
           (dict(N, look=(0, -1.3), squash=(0.96, 1.05)), 10, 0, -2)],
    "down": [(dict(N, look=(0, 1.3), squash=(1.05, 0.95)), 10, 0, 0),
             (dict(N, look=(0, 1.3), mouth="o", squash=(1.08, 0.92)), 10, 0, 0),
             (dict(N, look=(0, 1.3), squash=(1.05, 0.95)), 10, 0, 0)],
    "left": [(dict(N, look=(-1.4, 0)), 10, -1, -1), (dict(N, look=(-1.4, 0)), 10, -3, -2),
             (dict(N, look=(-1.4, 0)), 10, -1, -1)],
    "right": [(dict(N, look=(1.4, 0)), 10, 1, -1), (dict(N, look=(1.4, 0)), 10, 3, -2),
              (dict(N, look=(1.4, 0)), 10, 1, -1)],
}

G = dict(eyes="closed", mouth="smile")
GURU = {
    "normal": _bob(G, 10, 2.5, 9),
    "happy": [(dict(eyes="happy", mouth="grin", arms=1.0), 10, 0, -3), (dict(eyes="happy", mouth="grin", arms=1.0), 10, 0, -6),
              (dict(eyes="happy", mouth="grin", arms=0.5), 10, 0, -3)],
    "sad": [(dict(eyes="open", look=(0, 1.4), mouth="frown", lid="sad"), 15, 0, 1),
            (dict(eyes="open", look=(0, 1.4), mouth="frown", lid="sad"), 15, 0, 2)],
    "hurt": [(dict(eyes="x", mouth="o"), 5, -2, 0), (dict(eyes="x", mouth="o"), 5, 2, 0),
             (dict(eyes="x", mouth="o"), 5, -1.5, 0), (dict(eyes="x", mouth="o"), 5, 1.5, 0),
             (dict(eyes="x", mouth="frown"), 10, 0, 0)],
    "up": [(dict(eyes="open", look=(0, -1.4), mouth="smile"), 15, 0, -3), (dict(eyes="open", look=(0, -1.4), mouth="smile"), 15, 0, -5)],
    "down": [(dict(eyes="open", look=(0, 1.4), mouth="smile"), 15, 0, 0), (dict(eyes="open", look=(0, 1.4), mouth="o"), 15, 0, 1)],
    "left": [(dict(eyes="open", look=(-1.5, 0), mouth="smile", lean=-2), 15, -1, -2),
             (dict(eyes="open", look=(-1.5, 0), mouth="smile", lean=-2), 15, -3, -3)],
    "right": [(dict(eyes="open", look=(1.5, 0), mouth="smile", lean=2), 15, 1, -2),
              (dict(eyes="open", look=(1.5, 0), mouth="smile", lean=2), 15, 3, -3)],
}

CHARACTERS = {
    "guy": (draw_guy, GUY, 17.0),
    "guru": (draw_guru, GURU, 13.0),
}
STATES = ("normal", "happy", "sad", "hurt", "up", "down", "left", "right", "shadow")


def animation(character, state, s):
    """Returns (canvases, frames) of one of a character's nine animations."""
    draw, table, shadow_rx = CHARACTERS[character]
    if state == "shadow":
        return [draw_shadow(s, dict(rx=shadow_rx))], [dict(bitmap=0, x=0, y=0, w=SIZE, h=SIZE, ticks=1)]
    canvases, keys, frames = [], [], []
    for pose, ticks, dx, dy in table[state]:
        key = repr(sorted(pose.items()))
        if key not in keys:
            keys.append(key)
            canvases.append(draw(s, pose))
        frames.append(dict(bitmap=keys.index(key), x=dx, y=dy, w=SIZE, h=SIZE, ticks=ticks))
    return canvases, frames
