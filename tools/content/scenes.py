"""The stories' cut-scenes: their pictures and their scripts.

Pictures live beside the scripts in scripts/<story>/pictures/ and are drawn like the
rest of the pack (backdrops as opaque scenery pictures, characters from the
character art at twice its size, caption cards with the story text baked in, since
scripts have no text event). Scripts are written from the timelines below
(gen.py --descriptions) into content/data/scripts/: absolute event numbers in steps
of ten and ticks as deltas, as the game reads them.

Entity colours tint with premultiplied alpha, as everything in the game is drawn: a
see-through white is (a, a, a, a), so fades to nothing go to (0, 0, 0, 0).
"""
import math

import numpy as np
from PIL import Image, ImageDraw, ImageFont

import characters
import scenery
from qbdraw import FONT_PATH, Canvas, ellipse, rbox, rgba, segment
from scenery import Picture, _dots, _poly, _ridge, _scatter, mixc, ramp, value_noise

MAIN, NIGHT = "scripts/story_main", "scripts/story_night"

# Event types, as the script language numbers them.
CLEAR, ADD, REMOVE, MOVE, CAMERA, FADE, COLOR, SCENE, VELOCITY = 0, 1, 2, 3, 4, 5, 7, 8, 9
BITMAP, MUSIC, SOUND, MARK, END = 18, 19, 20, 21, 255
LIVE_VIEW = -1

INK = "#23263b"
SCREEN_W, SCREEN_H = 854, 480


# Pictures ------------------------------------------------------------------------

def _font(px):
    return ImageFont.truetype(FONT_PATH, max(1, int(round(px))))


def caption(text, w=600, h=56, size=22):
    """A caption card: a rounded white card with the line of story text on it."""
    def draw(s):
        c = Canvas(w, h, s)
        box = rbox(c, w / 2.0, h / 2.0, w / 2.0 - 2, h / 2.0 - 2, 14)
        c.fill(box, (0.05, 0.06, 0.14, 0.35), soft=3.0)
        c.fill(box + 1.5, (1.0, 0.99, 0.96, 0.92))
        c.fill(np.maximum(box + 1.5, -(box + 4.0)), rgba("#ffb347", 0.9))
        c.paint(c.text_mask(text, size, w / 2.0, h / 2.0 + 1), rgba(INK))
        return c.image()
    return draw


def banner(text, accent, w=854, h=120, size=40):
    """A band across the top half for the short scenes (pause, continue, quit, game over)."""
    def draw(s):
        c = Canvas(w, h, s)
        band = rbox(c, w / 2.0, h / 2.0, w / 2.0 + 8, h / 2.0 - 14, 8)
        c.fill(band, rgba("#fffaf0", 0.94))
        c.fill(np.maximum(band, -(band + 5.0)), rgba(accent, 0.95))
        c.paint(c.text_mask(text, size, w / 2.0, h / 2.0 + 2), rgba(INK))
        return c.image()
    return draw


def big_character(draw_fn, pose):
    """Character art at twice its size: 96 x 96 units."""
    def draw(s):
        img = draw_fn(2 * s, pose).image()
        return img.crop((1, 1, img.width - 1, img.height - 1))
    return draw


def letter_tile(letter):
    def draw(s):
        c = Canvas(48, 48, s)
        tile = rbox(c, 24, 24, 22, 22, 7)
        c.fill(tile, (0.1, 0.1, 0.2, 0.3), soft=2.0)
        c.fill(tile + 1.2, rgba("#fdfbf6"))
        c.fill(rbox(c, 24, 21, 18, 16, 5), rgba("#ffffff", 0.8), soft=2.0)
        c.paint(c.text_mask(letter, 30, 24, 25), rgba(INK))
        return c.image()
    return draw


def shade(s):
    """A small black card, scaled up by the scripts to cover the screen."""
    c = Canvas(16, 16, s)
    c.fill(rbox(c, 8, 8, 8, 8, 0), (0.0, 0.0, 0.0, 1.0))
    return c.image()


def lantern(s):
    c = Canvas(40, 56, s)
    c.fill(ellipse(c, 20, 30, 18, 20), rgba("#ff9a4a", 0.35), soft=8.0)
    c.fill(segment(c, 20, 0, 20, 10, 0.8), rgba("#3b2c52"))
    c.fill(rbox(c, 20, 10, 7, 2.5, 1), rgba("#5a3d2b"))
    c.fill(ellipse(c, 20, 30, 13, 17), rgba("#e8622c"))
    c.fill(ellipse(c, 18, 28, 9, 13), rgba("#ffc46b"), soft=3.0)
    c.fill(rbox(c, 20, 48, 7, 2.5, 1), rgba("#5a3d2b"))
    return c.image()


def dawn_hills(s):
    """Sunrise over the tile hills, a trail of stepping tiles up to a far peak."""
    p = Picture(854, 480, s)
    p.field(lambda x, y: ramp(((0, "#ffc7a6"), (0.4, "#ffe4b8"), (0.62, "#fff4d6"), (1, "#f7e0c4")), y / 480.0))
    p.glow(_dots([(640, 250, 90)]), "#fff0b8", 46, 0.9)
    p.layer(_dots([(640, 250, 60)]), "#fff8e2", 0.95)
    p.layer(_poly([(470, 300), (640, 120), (700, 170), (760, 140), (900, 300)]), "#c9a0c4", 0.9)
    p.layer(_poly([(610, 152), (640, 120), (668, 150), (650, 160), (636, 148), (622, 162)]), "#fff8f0", 0.95)
    p.layer(_poly(_ridge(854, 330, 24, ((0.006, 1.0), (0.017, 0.35)), 31, 480)), "#d8a8be", 0.85)
    p.layer(_poly(_ridge(854, 380, 20, ((0.008, 1.0), (0.023, 0.3)), 32, 480)), "#ad87b2", 0.9)
    p.layer(_poly(_ridge(854, 430, 12, ((0.011, 1.0), (0.031, 0.4)), 33, 480)), "#7f6796", 0.95)
    steps = [(90 + i * 72, 452 - i * 19 - 8 * math.sin(i), 15 - i * 0.9) for i in range(8)]

    def tiles(d, k):
        for x, y, r in steps:
            d.rounded_rectangle(((x - r) * k, (y - r * 0.55) * k, (x + r) * k, (y + r * 0.55) * k),
                                radius=r * 0.3 * k, fill=255)
    p.layer(tiles, "#fdf6ea", 0.95)
    return p


def trail_map(s):
    """The six lands of the main story along a dotted trail, each stop named."""
    p = Picture(854, 480, s)

    def paper(x, y):
        n = value_noise(x, y, 41, 40.0) * 0.5 + value_noise(x, y, 42, 120.0) * 0.5
        return mixc("#f6ead0", "#e6d3ae", np.clip(n * 1.3 - 0.2, 0, 1))
    p.field(paper)
    stops = TRAIL_STOPS
    colours = ("#ffb38a", "#8fc46a", "#5fa8d3", "#d9774a", "#a8d8f0", "#b7a8ff")

    def dotted(d, k):
        for (x0, y0, _), (x1, y1, _) in zip(stops, stops[1:]):
            n = int(math.hypot(x1 - x0, y1 - y0) / 14)
            for i in range(1, n):
                t = i / float(n)
                x, y = x0 + (x1 - x0) * t, y0 + (y1 - y0) * t - 18 * math.sin(math.pi * t)
                d.ellipse(((x - 2.5) * k, (y - 2.5) * k, (x + 2.5) * k, (y + 2.5) * k), fill=255)
    p.layer(dotted, "#8a6a4a", 0.9)
    for (x, y, _), colour in zip(stops, colours):
        p.layer(_dots([(x, y + 3, 30)]), "#6e5538", 0.35)
        p.layer(_dots([(x, y, 28)]), colour, 1.0)
        p.layer(_dots([(x - 8, y - 8, 9)]), "#ffffff", 0.35)
    draw = ImageDraw.Draw(p.img)
    font = _font(20 * s)
    for x, y, name in stops:
        draw.text((x * s, (y + 46) * s), name, fill=scenery.hexrgb(INK), font=font, anchor="mm")
    draw.text((427 * s, 36 * s), "The Long Hop", fill=scenery.hexrgb("#6e5538"), font=_font(34 * s), anchor="mm")
    return p


def summit_top(s):
    """Evening on the summit: the lands below in the glow, a flag on the top."""
    p = Picture(854, 480, s)
    p.field(lambda x, y: ramp(((0, "#5a4f9e"), (0.35, "#c77bb0"), (0.62, "#ffb88a"), (1, "#ffe0b0")), y / 480.0))
    p.glow(_dots([(200, 330, 80)]), "#ffd08a", 50, 1.0)
    p.layer(_dots(_scatter(51, 40, 0, 0, 854, 150, 0.6, 1.4)), "#ffffff", 0.8)
    p.layer(_poly(_ridge(854, 360, 18, ((0.01, 1.0), (0.03, 0.4)), 52, 480)), "#b27aa0", 0.8)
    p.layer(_poly(_ridge(854, 395, 14, ((0.012, 1.0), (0.04, 0.3)), 53, 480)), "#8f6390", 0.85)
    p.layer(_poly([(300, 480), (470, 330), (560, 345), (760, 480)]), "#5b4a78", 1.0)
    p.layer(_poly([(440, 358), (470, 330), (520, 338), (500, 350)]), "#f4ecff", 0.95)

    def flag(d, k):
        d.line(((506 * k, 338 * k), (506 * k, 268 * k)), fill=255, width=max(1, int(2.5 * k)))
        d.polygon([(507 * k, 270 * k), (548 * k, 282 * k), (507 * k, 294 * k)], fill=255)
    p.layer(flag, "#fff4d8", 1.0)
    return p


def night_sky(s):
    """A night over the hills with paper lanterns far away."""
    p = Picture(854, 480, s)
    p.field(lambda x, y: ramp(((0, "#141436"), (0.55, "#36285e"), (1, "#7a4a78")), y / 480.0))
    p.layer(_dots(_scatter(61, 120, 0, 0, 854, 330, 0.5, 1.4)), "#ffffff", 0.85)
    far = _scatter(62, 22, 40, 120, 814, 330, 3, 6)
    p.glow(_dots([(x, y, r * 2.2) for x, y, r in far]), "#ff9a4a", 10, 0.8)
    p.layer(_dots(far), "#ffd58a", 0.9)
    p.layer(_poly(_ridge(854, 400, 18, ((0.007, 1.0), (0.02, 0.35)), 63, 480)), "#2a2148", 1.0)
    p.layer(_poly(_ridge(854, 445, 10, ((0.012, 1.0),), 64, 480)), "#1c1733", 1.0)
    return p


def aurora_sky(s):
    """The aurora over snowy hills at the end of the night."""
    p = Picture(854, 480, s)

    def sky(x, y):
        base = ramp(((0, "#0a1a34"), (0.7, "#18465a"), (1, "#286664")), y / 480.0)
        curtain = np.exp(-((y - (150 + 60 * np.sin(x / 140.0 + 0.5))) / 80.0) ** 2)
        streak = 0.55 + 0.45 * np.sin(x / 11.0 + np.sin(x / 50.0) * 3)
        k = curtain * streak * 0.6
        green, violet = scenery.hexrgb("#6dffb8"), scenery.hexrgb("#c79cff")
        v = np.exp(-((y - (80 + 30 * np.sin(x / 80.0))) / 36.0) ** 2) * 0.35
        return tuple(b + (g / 255.0 - b) * k + (vi / 255.0 - b) * v for b, g, vi in zip(base, green, violet))
    p.field(sky)
    p.layer(_dots(_scatter(71, 70, 0, 0, 854, 260, 0.5, 1.3)), "#ffffff", 0.8)
    p.layer(_poly(_ridge(854, 410, 14, ((0.009, 1.0), (0.025, 0.4)), 72, 480)), "#e3eef6", 1.0)
    p.layer(_poly(_ridge(854, 450, 9, ((0.013, 1.0),), 73, 480)), "#bcd3e3", 1.0)
    return p


# Where the stops of the trail map lie (x, y, level name).
TRAIL_STOPS = [(110, 360, "Dawn"), (240, 250, "Orchard"), (370, 340, "River"), (500, 230, "Canyon"),
               (630, 320, "Glacier"), (760, 170, "Summit")]

GUY_POSES = {"guy": dict(eyes="open"), "guy_up": dict(eyes="open", look=(0, -1.3)),
             "guy_happy": dict(eyes="happy", mouth="grin", squash=(1.06, 0.94))}
GURU_POSES = {"guru": dict(eyes="closed", mouth="smile"), "guru_happy": dict(eyes="happy", mouth="grin", arms=1.0),
              "guru_sad": dict(eyes="open", look=(0, 1.4), mouth="frown", lid="sad")}

MAIN_CAPTIONS = [
    ("cap_morning", "Morning comes to the tile hills."),
    ("cap_summit", "Far away, the Summit glows with unspoken words."),
    ("cap_letters", "Quorblex Guy has never been past the first hill."),
    ("cap_today", "Today, he means to hop all the way to the top."),
    ("cap_lands", "Six lands lie between him and the Summit."),
    ("cap_words", "Every word he spells carries him one hop further."),
    ("cap_go", "Spell well, hop far, and mind the hazards!"),
    ("cap_top", "At last: the Summit!"),
    ("cap_below", "Below him the six lands shine in the evening light."),
    ("cap_sky", "The words he spelled drift up into the sky."),
    ("cap_home", "The long hop is over. The hills will remember it."),
    ("cap_thanks", "Thank you for hopping along."),
]
NIGHT_CAPTIONS = [
    ("cap_dusk", "When the last hill sleeps, the night begins."),
    ("cap_guru", "Guru keeps a lantern for every word ever spelled."),
    ("cap_three", "Three lights mark his way: Lantern, Nebula, Aurora."),
    ("cap_dark", "The night is long. Keep the lanterns lit!"),
    ("cap_answer", "At the end of the night, the sky answers."),
    ("cap_lights", "Every lantern he lit now dances overhead."),
    ("cap_done", "Night Lights: every light is lit."),
]
BANNERS = {
    MAIN: [("pause_band", "Taking a breather", "#ffb347"), ("continue_band", "Back on the trail!", "#8fc46a"),
           ("quit_band", "See you on the trail!", "#5fa8d3")],
    NIGHT: [("game_over_band", "The lanterns flicker out...", "#b784ff")],
}


def pictures():
    """(path without extension, size, drawer) of every cut-scene picture."""
    out = [(MAIN + "/pictures/dawn_hills", (854, 480), dawn_hills),
           (MAIN + "/pictures/trail_map", (854, 480), trail_map),
           (MAIN + "/pictures/summit_top", (854, 480), summit_top),
           (MAIN + "/pictures/shade", (16, 16), shade),
           (NIGHT + "/pictures/night_sky", (854, 480), night_sky),
           (NIGHT + "/pictures/aurora_sky", (854, 480), aurora_sky),
           (NIGHT + "/pictures/lantern", (40, 56), lantern)]
    for name, pose in GUY_POSES.items():
        out.append((MAIN + "/pictures/" + name, (96, 96), big_character(characters.draw_guy, pose)))
    for name, pose in GURU_POSES.items():
        out.append((NIGHT + "/pictures/" + name, (96, 96), big_character(characters.draw_guru, pose)))
    for letter in "HOP":
        out.append((MAIN + "/pictures/tile_" + letter.lower(), (48, 48), letter_tile(letter)))
    for story, captions in ((MAIN, MAIN_CAPTIONS), (NIGHT, NIGHT_CAPTIONS)):
        for name, text in captions:
            out.append((story + "/pictures/" + name, (600, 56), caption(text)))
    for story, bands in BANNERS.items():
        for name, text, accent in bands:
            out.append((story + "/pictures/" + name, (854, 120), banner(text, accent)))
    return out


# Timelines -----------------------------------------------------------------------

class Script:
    """Events on a clock that `at` sets; written in time order (stable, so events of
    one tick keep the order they were given in)."""

    def __init__(self, story):
        self.story, self.t, self.events, self.scenes = story, 0, [], {}

    def scene(self, number, names):
        """Declares a scene's pictures; returns {name: picture number}."""
        self.scenes[number] = names
        return {n: i for i, n in enumerate(names)}

    def at(self, t):
        self.t = t
        return self

    def ev(self, kind, **keys):
        self.events.append((self.t, kind, keys))
        return self

    def text(self, title):
        lines = ["# %s (written by tools/content/scenes.py)" % title, ""]
        for number in sorted(self.scenes):
            lines.append("[scene %d]" % number)
            lines += ["bitmap %d = pictures/%s.ini" % (i, n) for i, n in enumerate(self.scenes[number])]
            lines.append("")
        last = 0
        for i, (t, kind, keys) in enumerate(sorted(self.events, key=lambda e: e[0])):
            lines += ["[event %d]" % (i * 10), "tick = %d" % (t - last), "type = %d" % kind]
            for key, value in keys.items():
                if value is True:
                    value = "true"
                lines.append("%s = %s" % (key, ("%g" % value) if isinstance(value, float) else value))
            lines.append("")
            last = t
        return "\n".join(lines)


def _caption_in(sc, name, bitmap, y=24, ticks=24, **extra):
    sc.ev(ADD, name=name, bitmap=bitmap, x=127, y=y, cr=0, cg=0, cb=0, ca=0, **extra)
    sc.ev(FADE, name=name, cr=1, cg=1, cb=1, ca=1, target_tick=ticks)


def _caption_out(sc, name, ticks=20):
    sc.ev(FADE, name=name, cr=0, cg=0, cb=0, ca=0, target_tick=ticks)


def _from_black(sc, bitmap, ticks):
    """A shade in front fades away and then leaves: an event acts on the first entity of
    its name, so a later shade added in front would otherwise never be the one faded."""
    sc.ev(ADD, name="shade", bitmap=bitmap, x=-40, y=-40, s=60.0, cr=0, cg=0, cb=0, ca=1)
    sc.ev(FADE, name="shade", ca=0, target_tick=ticks)
    start = sc.t
    sc.at(start + ticks).ev(REMOVE, name="shade").at(start)


def _to_black(sc, bitmap, ticks):
    sc.ev(ADD, name="shade", bitmap=bitmap, x=-40, y=-40, s=60.0, cr=0, cg=0, cb=0, ca=0)
    sc.ev(FADE, name="shade", ca=1, target_tick=ticks)


def _hop(sc, name, x, y, ticks, jump=-6.0, gravity=0.45, **extra):
    """Hops along the line the entity stands on (gravity hops keep to their starting y)."""
    sc.ev(MOVE, name=name, x=x, y=y, jump=jump, gravity=gravity, target_tick=ticks, **extra)


def _leap(sc, name, start, end, ticks, rise=36):
    """One leap from start to end (other heights than the starting line): up to a
    point above the middle, then down onto the end."""
    (x0, y0), (x1, y1) = start, end
    half = ticks // 2
    sc.ev(MOVE, name=name, x=(x0 + x1) / 2.0, y=min(y0, y1) - rise, target_tick=half)
    sc.at(sc.t + half).ev(MOVE, name=name, x=x1, y=y1, target_tick=ticks - half)


# The camera of the scenes that come closer (x, y, z), and the edge the captions keep
# from the picture's edges once the camera is there.
MAIN_ENDING_CAMERA = dict(x=-20, y=10, z=80)
NIGHT_CAMERA = dict(x=0, y=-15, z=80)
CAPTION_H, CAPTION_MARGIN = 56, 8


def _scene_y(screen_y, camera):
    """The height in the scene that shows at screen_y with the camera at rest at its
    place (the game's projection: focal length the picture's width, vanishing point at
    its centre)."""
    f = float(SCREEN_W)
    return SCREEN_H / 2.0 + (screen_y - SCREEN_H / 2.0) * (f - camera["z"]) / f + camera["y"]


def _low_caption_y(camera):
    """The lowest caption whose card stays above the bottom edge at the camera's depth."""
    return int(math.floor(_scene_y(SCREEN_H - CAPTION_MARGIN, camera))) - CAPTION_H


def _high_caption_y(camera):
    """The highest caption whose card stays below the top edge at the camera's depth."""
    return int(math.ceil(_scene_y(CAPTION_MARGIN, camera)))


def main_intro():
    sc = Script(MAIN)
    pic = sc.scene(1, ["dawn_hills", "shade", "guy", "guy_up", "guy_happy", "tile_h", "tile_o", "tile_p",
                       "cap_morning", "cap_summit", "cap_letters", "cap_today", "cap_lands"])
    sc.ev(SCENE, scene=1).ev(MUSIC, filename="data/music/theme.ogg", s=-1.0)
    sc.ev(ADD, name="hills", bitmap=pic["dawn_hills"])
    _from_black(sc, pic["shade"], 60)
    sc.at(40).ev(ADD, name="guy", bitmap=pic["guy"], x=-110, y=330)
    _hop(sc, "guy", 170, 330, 96)
    for t in (41, 74, 107):
        sc.at(t).ev(SOUND, filename="data/sounds/jump.wav", s=-0.4 + (t - 41) / 110.0)
    sc.at(70)
    _caption_in(sc, "caption", pic["cap_morning"])
    sc.at(136).ev(SOUND, filename="data/sounds/land.wav", s=-0.3)
    sc.at(170).ev(BITMAP, name="guy", bitmap=pic["guy_up"])
    sc.ev(CAMERA, x=30, y=-20, z=80, target_tick=240)
    _caption_out(sc, "caption")
    sc.at(190).ev(REMOVE, name="caption")
    _caption_in(sc, "caption", pic["cap_summit"], break_point=True)
    sc.at(320)
    _caption_out(sc, "caption")
    sc.at(340).ev(REMOVE, name="caption")
    _caption_in(sc, "caption", pic["cap_letters"], break_point=True)
    sc.ev(BITMAP, name="guy", bitmap=pic["guy"])
    sc.at(410).ev(CAMERA, x=0, y=0, z=0, target_tick=60)
    for i, (letter, x) in enumerate((("h", 300), ("o", 356), ("p", 412))):
        sc.at(430 + i * 16).ev(ADD, name="tile_" + letter, bitmap=pic["tile_" + letter], x=x, y=-60, a=0.6 - i * 0.5)
        sc.ev(MOVE, name="tile_" + letter, x=x, y=360, target_tick=24)
        sc.at(454 + i * 16).ev(SOUND, filename="data/sounds/land.wav", s=(x - 427) / 427.0)
    sc.at(500)
    _caption_out(sc, "caption")
    sc.at(520).ev(REMOVE, name="caption")
    _caption_in(sc, "caption", pic["cap_today"], break_point=True)
    sc.ev(BITMAP, name="guy", bitmap=pic["guy_happy"]).ev(SOUND, filename="data/sounds/good_word.wav")
    for letter in "hop":
        sc.ev(VELOCITY, name="tile_" + letter, vy=-1.5, va=0.02)
        sc.ev(FADE, name="tile_" + letter, cr=0, cg=0, cb=0, ca=0, target_tick=60)
    sc.at(620)
    _caption_out(sc, "caption")
    _to_black(sc, pic["shade"], 40)
    sc.at(660).ev(CLEAR)
    sc.ev(ADD, name="shade", bitmap=pic["shade"], x=-40, y=-40, s=60.0, cr=0, cg=0, cb=0, ca=1)
    _caption_in(sc, "caption", pic["cap_lands"], y=212, break_point=True)
    sc.at(760)
    _caption_out(sc, "caption")

    pic = sc.scene(2, ["trail_map", "shade", "guy", "cap_words"])
    sc.at(780).ev(SCENE, scene=2)
    sc.ev(ADD, name="map", bitmap=pic["trail_map"])
    x0, y0, _ = TRAIL_STOPS[0]
    sc.ev(ADD, name="guy", bitmap=pic["guy"], x=x0 - 48, y=y0 - 80)
    _from_black(sc, pic["shade"], 30)
    for i, ((xa, ya, _), (x, y, _)) in enumerate(zip(TRAIL_STOPS, TRAIL_STOPS[1:])):
        t = 820 + i * 44
        sc.at(t).ev(SOUND, filename="data/sounds/jump.wav", s=(xa - 427) / 427.0)
        _leap(sc, "guy", (xa - 48, ya - 80), (x - 48, y - 80), 40)
        sc.at(t + 40).ev(SOUND, filename="data/sounds/land.wav", s=(x - 427) / 427.0)
    sc.at(1040)
    _caption_in(sc, "caption", pic["cap_words"], y=410, break_point=True)
    sc.at(1130)
    _to_black(sc, pic["shade"], 30)

    pic = sc.scene(3, ["dawn_hills", "shade", "cap_go"])
    sc.at(1160).ev(SCENE, scene=3)
    sc.ev(ADD, name="hills", bitmap=pic["dawn_hills"], cr=0.55, cg=0.5, cb=0.6, ca=1)
    sc.ev(ADD, name="game", bitmap=LIVE_VIEW, x=0, y=0, z=900)
    sc.ev(MOVE, name="game", x=0, y=0, z=0, target_tick=100)
    sc.ev(SOUND, filename="data/sounds/swoosh.wav")
    _caption_in(sc, "caption", pic["cap_go"], y=12)
    sc.at(1250)
    _caption_out(sc, "caption", 30)
    sc.ev(MARK, break_point=True)
    sc.at(1290).ev(END)
    return sc


def main_ending():
    sc = Script(MAIN)
    # While the scene number is 0 the live view still shows the game: it recedes into
    # the dark, over a shade that paints what the shrinking view leaves.
    pic = sc.scene(0, ["shade"])
    sc.ev(SCENE, scene=0)
    sc.ev(ADD, name="shade", bitmap=pic["shade"], x=-40, y=-40, s=60.0, cr=0, cg=0, cb=0, ca=1)
    pic = sc.scene(1, ["summit_top", "shade", "guy_happy", "guy", "tile_h", "tile_o", "tile_p",
                       "cap_top", "cap_below", "cap_sky"])
    sc.ev(ADD, name="game", bitmap=LIVE_VIEW)
    sc.ev(MOVE, name="game", z=500, target_tick=60)
    sc.ev(MUSIC, filename="data/music/high_air.ogg", s=90.0)
    sc.at(60)
    sc.ev(SCENE, scene=1)
    sc.ev(ADD, name="summit", bitmap=pic["summit_top"])
    sc.ev(ADD, name="guy", bitmap=pic["guy"], x=300, y=500)
    _from_black(sc, pic["shade"], 40)
    sc.at(80).ev(SOUND, filename="data/sounds/jump.wav")
    _leap(sc, "guy", (300, 500), (420, 246), 68, rise=50)
    sc.at(148).ev(SOUND, filename="data/sounds/land.wav")
    sc.at(152).ev(BITMAP, name="guy", bitmap=pic["guy_happy"]).ev(SOUND, filename="data/sounds/amazing_word.wav")
    _caption_in(sc, "caption", pic["cap_top"], break_point=True)
    sc.at(260)
    _caption_out(sc, "caption")
    sc.ev(CAMERA, **dict(MAIN_ENDING_CAMERA, target_tick=260))
    sc.at(280).ev(REMOVE, name="caption")
    y = _high_caption_y(MAIN_ENDING_CAMERA)
    _caption_in(sc, "caption", pic["cap_below"], y=y, break_point=True)
    sc.ev(BITMAP, name="guy", bitmap=pic["guy"])
    sc.at(400)
    _caption_out(sc, "caption")
    sc.at(420).ev(REMOVE, name="caption")
    _caption_in(sc, "caption", pic["cap_sky"], y=y, break_point=True)
    for i, letter in enumerate("hophop"):
        bitmap = pic["tile_" + letter]
        name = "rise_%d" % i
        sc.at(430 + i * 16).ev(ADD, name=name, bitmap=bitmap, x=360 + i * 24, y=300, s=0.6, a=0.3 * (i - 2.5))
        sc.ev(VELOCITY, name=name, vx=0.3 * (i - 2.5), vy=-1.8, va=0.01)
        sc.ev(FADE, name=name, cr=0, cg=0, cb=0, ca=0, target_tick=70)
        sc.ev(SOUND, filename="data/sounds/word.wav", s=0.2 * (i - 2.5))
    sc.at(560)
    _caption_out(sc, "caption")
    _to_black(sc, pic["shade"], 40)

    pic = sc.scene(2, ["summit_top", "shade", "guy_happy", "cap_home", "cap_thanks"])
    sc.at(600).ev(SCENE, scene=2)
    # After a scene event the live view shows the title's floating words.
    sc.ev(ADD, name="summit", bitmap=pic["summit_top"], cr=0.8, cg=0.75, cb=0.85, ca=1)
    sc.ev(ADD, name="words", bitmap=LIVE_VIEW, x=0, y=-40, z=500)
    sc.ev(ADD, name="guy", bitmap=pic["guy_happy"], x=420, y=246)
    _from_black(sc, pic["shade"], 40)
    _caption_in(sc, "caption", pic["cap_home"], y=400, break_point=True)
    sc.at(740)
    _caption_out(sc, "caption")
    sc.at(760).ev(REMOVE, name="caption")
    _caption_in(sc, "caption", pic["cap_thanks"], y=400, break_point=True)
    sc.ev(MOVE, name="words", x=0, y=-20, z=300, target_tick=200)
    sc.at(900)
    _caption_out(sc, "caption", 40)
    sc.ev(COLOR, name="summit", cr=0.8, cg=0.75, cb=0.85, ca=1)
    sc.ev(FADE, name="summit", cr=0.45, cg=0.42, cb=0.5, ca=1, target_tick=60)
    sc.at(960).ev(END)
    return sc


def _short(story, band, slide_in, shade_from, shade_to, ticks, sound):
    """A short scene over the live game: a shade, and a band that slides into the top half."""
    sc = Script(story)
    pic = sc.scene(1, [band, "shade"] if story == MAIN else [band])
    sc.ev(SCENE, scene=1)
    sc.ev(ADD, name="game", bitmap=LIVE_VIEW)
    if "shade" in pic:
        sc.ev(ADD, name="shade", bitmap=pic["shade"], x=-40, y=-40, s=60.0, cr=0, cg=0, cb=0, ca=shade_from)
        sc.ev(FADE, name="shade", cr=0, cg=0, cb=0, ca=shade_to, target_tick=ticks)
    sc.ev(ADD, name="band", bitmap=pic[band], x=0, y=-130 if slide_in else 40)
    sc.ev(MOVE, name="band", x=0, y=40 if slide_in else -130, target_tick=ticks)
    sc.ev(SOUND, filename=sound)
    sc.at(ticks).ev(END)
    return sc


def main_pause():
    return _short(MAIN, "pause_band", True, 0.0, 0.45, 24, "data/sounds/swoosh.wav")


def main_continue():
    sc = _short(MAIN, "continue_band", True, 0.45, 0.0, 30, "data/sounds/life_up.wav")
    return sc


def main_quit():
    return _short(MAIN, "quit_band", True, 0.3, 1.0, 50, "data/sounds/swoosh.wav")


def night_game_over():
    sc = Script(NIGHT)
    pic = sc.scene(1, ["game_over_band", "guru_sad"])
    sc.ev(SCENE, scene=1)
    sc.ev(ADD, name="game", bitmap=LIVE_VIEW)
    sc.ev(ADD, name="band", bitmap=pic["game_over_band"], x=0, y=-130)
    sc.ev(MOVE, name="band", x=0, y=30, target_tick=30)
    sc.ev(ADD, name="guru", bitmap=pic["guru_sad"], x=700, y=-100, s=0.8)
    sc.ev(MOVE, name="guru", x=700, y=40, target_tick=36)
    sc.ev(SOUND, filename="data/sounds/life_low.wav")
    sc.at(40).ev(END)
    return sc


def night_intro():
    sc = Script(NIGHT)
    pic = sc.scene(1, ["night_sky", "lantern", "guru", "guru_happy", "cap_dusk", "cap_guru", "cap_three",
                       "cap_dark"])
    sc.ev(SCENE, scene=1).ev(MUSIC, filename="data/music/paper_lanterns.ogg", s=-1.0)
    sc.ev(ADD, name="sky", bitmap=pic["night_sky"], cr=0, cg=0, cb=0, ca=1)
    sc.ev(FADE, name="sky", cr=1, cg=1, cb=1, ca=1, target_tick=80)
    sc.at(40)
    _caption_in(sc, "caption", pic["cap_dusk"])
    sc.at(90).ev(ADD, name="guru", bitmap=pic["guru"], x=-100, y=250)
    sc.ev(MOVE, name="guru", x=370, y=230, target_tick=120)
    sc.ev(SOUND, filename="data/sounds/guru.wav", s=-0.6)
    sc.at(170)
    _caption_out(sc, "caption")
    sc.at(190).ev(REMOVE, name="caption")
    _caption_in(sc, "caption", pic["cap_guru"], break_point=True)
    sc.at(210).ev(BITMAP, name="guru", bitmap=pic["guru_happy"])
    for i in range(9):
        name = "lantern_%d" % i
        x = 250 + 40 * i + (i % 2) * 10
        sc.at(220 + i * 12).ev(ADD, name=name, bitmap=pic["lantern"], x=x, y=280, cr=0, cg=0, cb=0, ca=0)
        sc.ev(FADE, name=name, cr=1, cg=1, cb=1, ca=1, target_tick=20)
        sc.ev(VELOCITY, name=name, vx=0.25 * (i - 4), vy=-0.9 - 0.1 * (i % 3), va=0.004 * (i - 4))
        sc.ev(SOUND, filename="data/sounds/word.wav", s=(x - 427) / 427.0)
    sc.at(330)
    _caption_out(sc, "caption")
    sc.at(350).ev(REMOVE, name="caption")
    y = _low_caption_y(NIGHT_CAMERA)
    _caption_in(sc, "caption", pic["cap_three"], y=y, break_point=True)
    sc.ev(BITMAP, name="guru", bitmap=pic["guru"])
    sc.ev(CAMERA, **dict(NIGHT_CAMERA, target_tick=200))
    sc.at(480)
    _caption_out(sc, "caption")
    sc.at(500).ev(REMOVE, name="caption")
    _caption_in(sc, "caption", pic["cap_dark"], y=y, break_point=True)
    # The caption is gone before everything fades: a fade of all entities would take
    # over its own fade, whose end would then stop it half-way to black.
    sc.at(600)
    _caption_out(sc, "caption")
    sc.at(620).ev(REMOVE, name="caption")
    sc.ev(FADE, entity=-1, cr=0, cg=0, cb=0, ca=1, target_tick=40)

    pic = sc.scene(2, ["night_sky"])
    sc.at(660).ev(SCENE, scene=2)
    sc.ev(ADD, name="sky", bitmap=pic["night_sky"], cr=0.6, cg=0.6, cb=0.65, ca=1)
    sc.ev(ADD, name="game", bitmap=LIVE_VIEW, z=900)
    sc.ev(MOVE, name="game", x=0, y=0, z=0, target_tick=90)
    sc.ev(SOUND, filename="data/sounds/swoosh.wav")
    sc.at(750).ev(MARK, break_point=True)
    sc.at(780).ev(END)
    return sc


def night_ending():
    sc = Script(NIGHT)
    # The game recedes over the sky darkened to black (the scene number stays 0, so the
    # live view still shows the game).
    pic = sc.scene(0, ["aurora_sky"])
    sc.ev(SCENE, scene=0)
    sc.ev(ADD, name="dark", bitmap=pic["aurora_sky"], cr=0, cg=0, cb=0, ca=1)
    pic = sc.scene(1, ["aurora_sky", "lantern", "guru_happy", "guru", "cap_answer", "cap_lights", "cap_done"])
    sc.ev(ADD, name="game", bitmap=LIVE_VIEW)
    sc.ev(MOVE, name="game", z=500, target_tick=50)
    sc.ev(MUSIC, filename="data/music/northern_hum.ogg", s=90.0)
    sc.at(50).ev(SCENE, scene=1)
    sc.ev(ADD, name="sky", bitmap=pic["aurora_sky"], cr=0, cg=0, cb=0, ca=1)
    sc.ev(FADE, name="sky", cr=1, cg=1, cb=1, ca=1, target_tick=60)
    sc.ev(ADD, name="guru", bitmap=pic["guru"], x=380, y=520)
    sc.ev(MOVE, name="guru", x=380, y=280, target_tick=90)
    sc.at(90)
    _caption_in(sc, "caption", pic["cap_answer"], break_point=True)
    sc.at(150).ev(SOUND, filename="data/sounds/guru.wav")
    sc.at(200)
    _caption_out(sc, "caption")
    sc.ev(BITMAP, name="guru", bitmap=pic["guru_happy"])
    sc.at(220).ev(REMOVE, name="caption")
    _caption_in(sc, "caption", pic["cap_lights"], break_point=True)
    for i in range(12):
        name = "lantern_%d" % i
        x = 40 + 68 * i
        sc.at(230 + i * 9).ev(ADD, name=name, bitmap=pic["lantern"], x=x, y=500, s=0.8)
        sc.ev(VELOCITY, name=name, vy=-1.6 - 0.2 * (i % 3), va=0.003 * (i - 5.5))
        sc.ev(SOUND, filename="data/sounds/word.wav", s=(x - 427) / 427.0)
    sc.at(360)
    _caption_out(sc, "caption")
    sc.at(380).ev(REMOVE, name="caption")
    _caption_in(sc, "caption", pic["cap_done"], y=_low_caption_y(NIGHT_CAMERA), break_point=True)
    sc.ev(SOUND, filename="data/sounds/best_word.wav")
    sc.ev(CAMERA, **dict(NIGHT_CAMERA, target_tick=200))
    sc.at(500)
    _caption_out(sc, "caption", 40)
    sc.ev(FADE, name="sky", cr=0.5, cg=0.55, cb=0.6, ca=1, target_tick=60)
    sc.at(560).ev(END)
    return sc


SCRIPTS = {
    MAIN + "/intro.script": ("The Long Hop: intro", main_intro),
    MAIN + "/ending.script": ("The Long Hop: ending", main_ending),
    MAIN + "/pause.script": ("The Long Hop: pause", main_pause),
    MAIN + "/continue.script": ("The Long Hop: continue", main_continue),
    MAIN + "/quit.script": ("The Long Hop: quit", main_quit),
    NIGHT + "/intro.script": ("Night Lights: intro", night_intro),
    NIGHT + "/ending.script": ("Night Lights: ending", night_ending),
    NIGHT + "/game_over.script": ("Night Lights: game over", night_game_over),
}


def script_texts():
    """(path relative to data/, text) of every script."""
    for rel in sorted(SCRIPTS):
        title, build = SCRIPTS[rel]
        yield rel, build().text(title)
