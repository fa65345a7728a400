#!/usr/bin/python3
"""Renders every level of a generated data/ tree as the game shows it a minute into
play: the background turned and zoomed by the level's motion, both layers of
tinted shapes along their diagonal, and the board over it. Prints a table of the
board-area contrast of each background and how far it is from the closest other,
and one of how well the outlined text drawn over the board stands out from each
background and from the tiles.

    level_sheet.py BUILD/data sheet.png [--seconds N]
"""
import argparse
import os
import sys

import numpy as np
from PIL import Image, ImageDraw

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import contact_sheet as cs  # noqa: E402

SCREEN = (854, 480)
BOARD = (179, 72, 515, 408)
CORE_TILE = "graphics/core/tile_48.ini"
SLOPE = -0.25
LAYERS = ((0.0, 128.0, 0.75), (40.0, 0.0, 1.0))   # first shape's y, depth, darkening


class LevelView:
    def __init__(self, pack, rel):
        self.rel = rel
        cfg = pack.ini(rel)
        self.data = dict(cfg["Level Data"])
        self.story = dict(cfg["Story Data"]) if cfg.has_section("Story Data") else {}
        count = int(self.data.get("shapes", "0"))
        self.rects = [tuple(float(cfg["shape %d" % i].get(k, "0")) for k in "xywh") for i in range(count)]
        self.dir = os.path.dirname(rel)
        self.pack = pack

    def number(self, key, default=0.0):
        return float(self.data.get(key, default))

    @property
    def name(self):
        return self.data["name"]

    def background(self):
        """The first frame of the background at 1x (RGBA) and its centre."""
        img = self.pack.frames(os.path.join(self.dir, self.data["bg"]), 1)[0][0]
        cx = self.number("cx", img.width / 2.0)
        cy = self.number("cy", img.height / 2.0)
        return img, cx, cy

    def tint(self):
        return tuple(self.number("color_" + c, 0.0) for c in "rgb") + (self.number("color_a", 1.0),)

    def caption(self):
        if self.story:
            where = "%s, slot %s" % (self.story.get("name", "story %s" % self.story.get("index")),
                                     self.story.get("slot"))
        else:
            where = "free level"
        return "%s  (%s)  music: %s  zoom %s  rotate %s" % (self.name, where, self.data.get("music title", "?"),
                                                              self.data.get("zoom", "0"), self.data.get("rotate", "0"))


def _projected(img, cx, cy, angle, depth):
    """The background drawn turned by `angle` about its centre and scaled for `depth`."""
    scale = SCREEN[0] / (SCREEN[0] + depth)
    w, h = img.size
    big = img.resize((max(1, int(w * scale)), max(1, int(h * scale))), Image.BICUBIC)
    turned = big.rotate(-np.degrees(angle), resample=Image.BICUBIC, expand=True)
    out = Image.new("RGBA", SCREEN, (0, 0, 0, 255))
    ox, oy = SCREEN[0] / 2.0, SCREEN[1] / 2.0
    x = ox - turned.width / 2.0 - (cx - w / 2.0) * scale
    y = oy - turned.height / 2.0 - (cy - h / 2.0) * scale
    out.alpha_composite(turned, (int(round(x)), int(round(y))))
    return out


def _quad(texture, rect, colour):
    """One shape as a slanted quad image, and the offset of its origin within it."""
    u, v, w, h = rect
    piece = texture.crop((int(u), int(v), int(u + w), int(v + h)))
    rise = int(np.ceil(-SLOPE * w))
    size = (int(w), int(h) + rise)
    # Output (x, y) samples the rectangle at (x, y - rise - SLOPE * x).
    quad = piece.transform(size, Image.AFFINE, (1, 0, 0, -SLOPE, 1, -rise), Image.BILINEAR)
    return cs.tint(quad, colour), rise


def _shapes(view, seed=1):
    """Both shape layers laid out along their diagonals, back layer scaled for its depth."""
    out = Image.new("RGBA", SCREEN)
    if not view.rects:
        return out
    texture = Image.open(os.path.join(view.pack.root, view.dir, view.data["bitmap"])).convert("RGBA")
    rng = np.random.RandomState(seed)
    r, g, b, a = view.tint()
    for y0, depth, dark in LAYERS:
        layer = Image.new("RGBA", SCREEN)
        x, y = 854.0, y0
        while x > -64:
            rect = view.rects[rng.randint(len(view.rects))]
            x, y = x - rect[2], y - rect[2] * SLOPE
            quad, rise = _quad(texture, rect, (r * dark, g * dark, b * dark, a))
            cs.paste(layer, quad, x, y - rise)
        scale = SCREEN[0] / (SCREEN[0] + depth)
        small = layer.resize((int(SCREEN[0] * scale), int(SCREEN[1] * scale)), Image.BILINEAR)
        out.alpha_composite(small, (int((SCREEN[0] - small.width) / 2), int((SCREEN[1] - small.height) / 2)))
    return out


def render(view, seconds):
    ticks = seconds * 60.0
    img, cx, cy = view.background()
    pic = _projected(img, cx, cy, view.number("rotate") * ticks, -view.number("zoom") * ticks)
    pic.alpha_composite(_shapes(view))
    return pic


def levels(pack):
    views = []
    for root, dirs, files in os.walk(os.path.join(pack.root, "levels")):
        dirs.sort()
        for f in sorted(files):
            if f.lower().endswith(".ini"):
                rel = os.path.relpath(os.path.join(root, f), pack.root)
                if pack.ini(rel).has_option("Level Data", "name"):
                    views.append(LevelView(pack, rel))
    order = lambda v: (int(v.story.get("index", 16)), int(v.story.get("slot", 100000)), v.name.lower())  # noqa
    return sorted(views, key=order)


def _luma(img):
    a = np.asarray(img.convert("RGB"), np.float64) / 255.0
    return a @ np.array([0.2126, 0.7152, 0.0722])


# Where text is drawn over the game: the board with its margin and the rows above it.
TEXT_AREA = (143, 12, 551, 444)
# The board's tile tints (plain, power-up, danger) and their alpha; empty and far tiles are darker.
TILE_TINTS = ((162, 180, 213), (255, 223, 96), (255, 155, 155))
TILE_ALPHA = 204 / 255.0
TEXT_PX = 24
READABLE = 4.5


def _linear_luminance(rgb):
    """Relative luminance (0 black, 1 white) of sRGB values in 0..1, as contrast ratios use it."""
    c = np.where(rgb <= 0.04045, rgb / 12.92, ((rgb + 0.055) / 1.055) ** 2.4)
    return c @ np.array([0.2126, 0.7152, 0.0722])


def stem_width():
    """The stroke width of the outlined text's font at its size, in units."""
    k = 8
    img = Image.new("L", (TEXT_PX * k * 2, TEXT_PX * k * 2))
    ImageDraw.Draw(img).text((TEXT_PX * k // 2, 0), "l", font=cs.font(TEXT_PX * k), fill=255)
    row = np.asarray(img)[TEXT_PX * k // 2] > 127
    return float(row.sum()) / k


def text_contrast(surround, outline, stem):
    """Contrast ratio of white text to what lies within one stroke's width around it:
    the dark outline, then the surface behind. A thin outline over a light surface
    leaves the letters hardly darker than their surround."""
    behind = surround * max(0.0, stem - outline) / stem
    return 1.05 / (behind + 0.05)


def readability(views, pack):
    """(surface, its luminance, contrast of outlined white text over it): each level's
    lightest background in the text area, and the brightest face of each tile tint over it."""
    outline = float(pack.ini("fonts/teen_outline.ini")["Font"].get("outline", "0"))
    stem = stem_width()
    kit = np.asarray(pack.image(CORE_TILE, 1), np.float64) / 255.0
    face = kit[..., 3] > 0.99
    rows = []
    for v in views:
        img, cx, cy = v.background()
        screen = np.asarray(_projected(img, cx, cy, 0.0, 0.0).convert("RGB"), np.float64) / 255.0
        area = screen[TEXT_AREA[1]:TEXT_AREA[3], TEXT_AREA[0]:TEXT_AREA[2]]
        lum = _linear_luminance(area)
        light = float(np.percentile(lum, 98))
        rows.append(("%s background" % v.name, light, text_contrast(light, outline, stem)))
        behind = area.reshape(-1, 3).mean(axis=0)
        for tint in TILE_TINTS:
            t = np.array(tint) / 255.0
            shown = np.clip(kit[..., :3][face] * t + (1.0 - TILE_ALPHA) * behind, 0.0, 1.0)
            bright = float(_linear_luminance(shown).max())
            rows.append(("%s tile %02x%02x%02x" % ((v.name,) + tint), bright, text_contrast(bright, outline, stem)))
    return rows


def metrics(views):
    """Per level: (name, board-area contrast, distance to the closest other background, that level)."""
    small = {}
    contrast = {}
    for v in views:
        img, cx, cy = v.background()
        screen = _projected(img, cx, cy, 0.0, 0.0)
        contrast[v.name] = float(np.std(_luma(screen.crop(BOARD))))
        small[v.name] = np.asarray(screen.convert("RGB").resize((32, 18), Image.BOX), np.float64) / 255.0
    rows = []
    for v in views:
        others = [(float(np.mean(np.abs(small[v.name] - small[o.name]))), o.name) for o in views if o is not v]
        dist, near = min(others) if others else (1.0, "-")
        rows.append((v.name, contrast[v.name], dist, near))
    return rows


def sheet(views, seconds, pack):
    cols = 3
    label = 26
    rows = (len(views) + cols - 1) // cols
    out = Image.new("RGBA", (cols * (SCREEN[0] + 8), rows * (SCREEN[1] + label + 8)), (40, 44, 60, 255))
    d = ImageDraw.Draw(out)
    for i, v in enumerate(views):
        x, y = (i % cols) * (SCREEN[0] + 8), (i // cols) * (SCREEN[1] + label + 8)
        pic = render(v, seconds)
        cs.board(pic, pack, 1)
        out.alpha_composite(pic, (x, y))
        d.text((x + 4, y + SCREEN[1] + 4), v.caption(), font=cs.font(16), fill=(240, 240, 240, 255))
    return out


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("data")
    ap.add_argument("out")
    ap.add_argument("--seconds", type=float, default=60.0)
    args = ap.parse_args()
    pack = cs.Pack(args.data)
    views = levels(pack)
    sheet(views, args.seconds, pack).convert("RGB").save(args.out)
    print("| level | board contrast | closest background | distance |")
    print("|---|---|---|---|")
    for name, contrast, dist, near in metrics(views):
        print("| %s | %.3f | %s | %.3f |" % (name, contrast, near, dist))
    print()
    print("| text over | luminance | contrast of outlined text (readable from %.1f) |" % READABLE)
    print("|---|---|---|")
    for where, lum, ratio in readability(views, pack):
        print("| %s | %.3f | %.2f |" % (where, lum, ratio))


if __name__ == "__main__":
    main()
