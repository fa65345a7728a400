#!/usr/bin/python3
"""Renders a contact sheet of a generated data/ tree into one PNG, to look at
the content as a player would: the title with its logo, a game screen at 1x
and 2x (level, board tiles with letters, meters, sprites, characters), menu
tiles, the text box, every frame of both characters and every picture the
cut-scene scripts show.

    contact_sheet.py BUILD/data sheet.png
"""
import configparser
import os
import sys

from PIL import Image, ImageDraw, ImageFont

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import io  # noqa: E402

import qbani  # noqa: E402

FONT = "/usr/share/fonts/truetype/quicksand/Quicksand-Bold.ttf"
CORE = "graphics/core"


class Pack:
    def __init__(self, root):
        self.root = root

    def ini(self, rel):
        cfg = configparser.ConfigParser(interpolation=None, delimiters=("=",), comment_prefixes=("#",))
        cfg.optionxform = str
        cfg.read(os.path.join(self.root, rel))
        return cfg

    def file_of(self, rel, s):
        cfg = self.ini(rel)
        name = cfg.get("Size %d.0" % s, "filename")
        return os.path.join(self.root, os.path.dirname(rel), name)

    def image(self, rel, s):
        return Image.open(self.file_of(rel, s)).convert("RGBA")

    def frames(self, rel, s):
        """[(image without its border, frame)] of an animation description."""
        path = self.file_of(rel, s)
        if path.endswith(".ani"):
            blobs, frames, _ = qbani.read_ani(open(path, "rb").read())
            imgs = [Image.open(io.BytesIO(b)).convert("RGBA") for b in blobs]
            return [(imgs[f["bitmap"]].crop((1, 1, imgs[f["bitmap"]].width - 1, imgs[f["bitmap"]].height - 1)), f)
                    for f in frames]
        return [(Image.open(path).convert("RGBA"), dict(x=0, y=0, ticks=1))]


def tint(img, color):
    """Multiplies an image by a tint, as the game's premultiplied drawing does."""
    r, g, b, a = (c / 255.0 if c > 1 else c for c in color)
    ch = img.split()
    out = [ch[0].point(lambda v: int(v * r)), ch[1].point(lambda v: int(v * g)),
           ch[2].point(lambda v: int(v * b)), ch[3].point(lambda v: int(v * a))]
    return Image.merge("RGBA", out)


def paste(dst, img, x, y):
    dst.alpha_composite(img, (int(round(x)), int(round(y))))


def font(px):
    return ImageFont.truetype(FONT, int(px))


def title(pack, s):
    sheet = Image.new("RGBA", (854 * s, 480 * s))
    paste(sheet, pack.image(CORE + "/title_bg.ini", s), 0, 0)
    words = Image.new("RGBA", sheet.size)
    d = ImageDraw.Draw(words)
    for i, w in enumerate(("MEADOW", "PUZZLE", "LETTER", "QUIET", "JUMP", "WORDY")):
        d.text(((60 + 130 * i) * s, (150 + 37 * (i % 4)) * s), w, font=font(24 * s), fill=(0, 0, 0, 32))
    sheet.alpha_composite(words)
    paste(sheet, pack.image(CORE + "/title_fg.ini", s), 0, 0)
    for i, letter in enumerate("quorblex"):
        img = pack.image(CORE + "/logo_%s.ini" % letter, s)
        y = 57.125 if i % 2 == 0 else 64
        paste(sheet, tint(img, (0, 0, 0, 0.25)), (235 + 48 * i) * s, y * s + 4 * s)
        paste(sheet, img, (235 + 48 * i) * s, y * s)
    kit = pack.image(CORE + "/tile_32.ini", s)
    for row, caption in enumerate(("PLAY", "OPTIONS", "CREDITS")):
        x0 = 427 - 16 * len(caption)
        for i, ch in enumerate(caption):
            paste(sheet, tint(kit, (162, 180, 213, 255 if row == 0 else 178)), (x0 + 32 * i) * s, (220 + 40 * row) * s)
            ImageDraw.Draw(sheet).text(((x0 + 32 * i + 16) * s, (220 + 40 * row + 16) * s), ch,
                                       font=font(24 * s), fill=(20, 24, 40, 255), anchor="mm")
    return sheet


def board(sheet, pack, s, letters="QUORBLEXWORDSPLAYTILEHOPFUNGAMEMEADOWBRIGHTSKYJOY"):
    """Draws the 7 x 7 board of tinted tiles with letters, a word in yellow, as in play."""
    kit = pack.image(CORE + "/tile_48.ini", s)
    d = ImageDraw.Draw(sheet)
    for j in range(7):
        for i in range(7):
            shade = (162, 180, 213, 204)
            if (i, j) in ((2, 3), (3, 3), (4, 3)):
                shade = (255, 223, 96, 204)
            elif (i + j) % 5 == 0:
                shade = (int(162 * 0.6), int(180 * 0.6), int(213 * 0.6), 204)
            paste(sheet, tint(kit, shade), (179 + 48 * i) * s, (72 + 48 * j) * s)
            d.text(((179 + 48 * i + 24) * s, (72 + 48 * j + 24) * s), letters[j * 7 + i], font=font(30 * s),
                   fill=(20, 24, 40, 255), anchor="mm")


def game(pack, s):
    sheet = Image.new("RGBA", (854 * s, 480 * s), (0, 0, 0, 255))
    bg = pack.frames("levels/free/meadow/bg.ini", s)[0][0]
    paste(sheet, bg, 0, 0)
    board(sheet, pack, s)
    d = ImageDraw.Draw(sheet)
    life = pack.image(CORE + "/life.ini", s)
    fill = pack.image(CORE + "/life_fill.ini", s)
    over = pack.image(CORE + "/life_overlay.ini", s)
    x = 179 - 32 - 16
    h = fill.height
    part = fill.crop((0, int(h * 0.35), fill.width, h))
    paste(sheet, tint(part, (0, 189, 82, 255)), x * s, 72 * s + int(h * 0.35))
    paste(sheet, tint(life, (255, 50, 95, 255)), x * s, 72 * s)
    paste(sheet, over, x * s, 72 * s)
    level = pack.image(CORE + "/level.ini", s)
    lfill = pack.image(CORE + "/level_fill.ini", s)
    w = lfill.width
    paste(sheet, lfill.crop((int(w * 0.4), 0, w, lfill.height)), 180 * s, (444 - 16) * s)
    paste(sheet, level, 179 * s, (444 - 16) * s)
    sel = pack.frames(CORE + "/selector.ini", s)[0][0]
    paste(sheet, tint(sel, (0, 189, 82, 255)), (179 + 48 * 3) * s, (72 + 48 * 3) * s)
    sprites = (("bomb", 1, 1), ("laser", 5, 1), ("spike", 1, 5), ("powerup_health", 5, 5),
               ("powerup_guru", 0, 3), ("powerup_hourglass", 6, 3))
    for name, i, j in sprites:
        shadow = CORE + "/%s_shadow.ini" % name
        if os.path.exists(os.path.join(pack.root, shadow)):
            paste(sheet, pack.frames(shadow, s)[0][0], (179 + 48 * i) * s, (72 + 48 * j) * s)
        paste(sheet, pack.frames(CORE + "/%s.ini" % name, s)[0][0], (179 + 48 * i) * s, (72 + 48 * j - 8) * s)
    for name, i, j in (("guy", 3, 3), ("guru", 3, 0)):
        paste(sheet, pack.frames("characters/%s/shadow.ini" % name, s)[0][0], (179 + 48 * i) * s, (72 + 48 * j - 7) * s)
        paste(sheet, pack.frames("characters/%s/normal.ini" % name, s)[0][0], (179 + 48 * i) * s, (72 + 48 * j - 8) * s)
    popup = pack.image(CORE + "/popup.ini", s)
    paste(sheet, popup, (179 + 48 * 4 - 8) * s, (72 + 48 * 2 - 72) * s)
    d.text(((179 + 48 * 4 + 24) * s, (72 + 48 * 2 - 72 + 30) * s), "R", font=font(40 * s), fill=(20, 24, 40, 255),
           anchor="mm")
    d.text((562 * s, 80 * s), "Score: 000420", font=font(24 * s), fill=(255, 255, 255, 255), anchor="la",
           stroke_width=max(1, int(1.5 * s)), stroke_fill=(0, 0, 0, 255))
    return sheet


def strips(pack, s):
    rows = []
    for name in ("guy", "guru"):
        for state in ("normal", "happy", "sad", "hurt", "up", "down", "left", "right", "shadow"):
            rows.append([img for img, _ in pack.frames("characters/%s/%s.ini" % (name, state), s)])
    core = ["bomb", "bomb_shadow", "laser", "laser_shadow", "particle", "particle2", "particle3", "particle4",
            "powerup_health", "powerup_guru", "powerup_hourglass", "spike", "spike2", "spike_shadow", "selector"]
    rows.append([pack.frames(CORE + "/%s.ini" % n, s)[0][0] for n in core])
    rows.append([img for img, _ in pack.frames(CORE + "/bomb.ini", s)]
                + [img for img, _ in pack.frames(CORE + "/powerup_health.ini", s)]
                + [img for img, _ in pack.frames(CORE + "/powerup_guru.ini", s)])
    cell = 52 * s
    width = max(len(r) for r in rows) * cell + 8
    sheet = Image.new("RGBA", (width, len(rows) * cell + 8), (214, 226, 240, 255))
    for j, row in enumerate(rows):
        for i, img in enumerate(row):
            paste(sheet, img, 4 + i * cell, 4 + j * cell)
    return sheet


def extras(pack, s):
    sheet = Image.new("RGBA", (854 * s, 140 * s), (96, 120, 160, 255))
    box = pack.image(CORE + "/box_85.ini", s)
    inner = box.crop((1, 1, box.width - 1, box.height - 1))
    w, h, f = 420 * s, 60 * s, 4 * s
    out = Image.new("RGBA", (w, h))
    iw, ih = inner.size
    cols = [(0, f, 0, f), (f, iw - f, f, w - f), (iw - f, iw, w - f, w)]
    for sx0, sx1, dx0, dx1 in cols:
        for sy0, sy1, dy0, dy1 in [(0, f, 0, f), (f, ih - f, f, h - f), (ih - f, ih, h - f, h)]:
            piece = inner.crop((sx0, sy0, sx1, sy1)).resize((dx1 - dx0, dy1 - dy0), Image.BILINEAR)
            out.paste(piece, (dx0, dy0))
    paste(sheet, out, 10 * s, 10 * s)
    ImageDraw.Draw(sheet).text((20 * s, 40 * s), "Tap a tile to hop. Spell words!", font=font(24 * s),
                               fill=(0, 0, 0, 255), anchor="lm")
    kit = pack.image(CORE + "/tile_24.ini", s)
    for i, ch in enumerate("LEVEL SELECT"):
        if ch != " ":
            paste(sheet, tint(kit, (162, 180, 213, 255)), (10 + 24 * i) * s, 90 * s)
            ImageDraw.Draw(sheet).text(((22 + 24 * i) * s, 102 * s), ch, font=font(16 * s), fill=(20, 24, 40, 255),
                                       anchor="mm")
    paste(sheet, pack.frames(CORE + "/guru.ini", s)[0][0].resize((168 * s, 100 * s)), 460 * s, 10 * s)
    paste(sheet, Image.open(os.path.join(pack.root, CORE, "load_icon.png")).convert("RGBA"), 700 * s, 20 * s)
    paste(sheet, Image.open(os.path.join(pack.root, CORE, "icon.png")).convert("RGBA"), 760 * s, 20 * s)
    return sheet


def scene_pictures(pack):
    """Every picture the scripts' scenes name, once each, in script order."""
    found = []
    for root, dirs, files in os.walk(os.path.join(pack.root, "scripts")):
        dirs.sort()
        for name in sorted(files):
            if not name.endswith(".script"):
                continue
            rel = os.path.relpath(os.path.join(root, name), pack.root)
            cfg = pack.ini(rel)
            for section in cfg.sections():
                if not section.startswith("scene "):
                    continue
                for _, value in cfg.items(section):
                    path = value[5:] if value.startswith("data/") else os.path.join(os.path.dirname(rel), value)
                    path = os.path.normpath(path)
                    if path not in found:
                        found.append(path)
    return found


def scenes(pack, s):
    """The cut-scene pictures in cells of a quarter of the screen, each named."""
    pictures = scene_pictures(pack)
    cw, ch, columns = 213 * s, 136 * s, 4
    rows = (len(pictures) + columns - 1) // columns
    sheet = Image.new("RGBA", (854 * s, rows * ch), (58, 64, 86, 255))
    d = ImageDraw.Draw(sheet)
    for i, rel in enumerate(pictures):
        x, y = (i % columns) * cw, (i // columns) * ch
        img = pack.frames(rel, s)[0][0].copy()
        img.thumbnail((cw - 8 * s, ch - 24 * s))
        paste(sheet, img, x + (cw - img.width) // 2, y + 4 * s + (ch - 24 * s - img.height) // 2)
        d.text((x + cw // 2, y + ch - 10 * s), os.path.basename(rel)[:-len(".ini")], font=font(12 * s),
               fill=(230, 234, 245, 255), anchor="mm")
    return sheet


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    pack = Pack(sys.argv[1])
    parts = [title(pack, 1), game(pack, 1), extras(pack, 1), strips(pack, 2), game(pack, 2), scenes(pack, 1)]
    width = max(p.width for p in parts)
    height = sum(p.height for p in parts) + 8 * len(parts)
    sheet = Image.new("RGBA", (width, height), (40, 44, 60, 255))
    y = 0
    for p in parts:
        sheet.alpha_composite(p, (0, y))
        y += p.height + 8
    sheet.convert("RGB").save(sys.argv[2])


if __name__ == "__main__":
    main()
