"""The levels: scenery, motion, music and story data, and the .ini text of each.

The level files under content/data/levels are written from this table
(gen.py --descriptions), so a shape rectangle always matches a band of its
texture. Each level lives in DIR.ini with its pictures in DIR/.
"""
import numpy as np

import music as tracks
import scenery

CREDIT = "Quorblex Team"
MAIN_STORY = "The Long Hop"
NIGHT_STORY = "Night Lights"
SWITCHES = ("powerup_health", "powerup_guru", "powerup_sneaker")


class Level:
    def __init__(self, path, name, bg, size, tint, texture, music, zoom=0.0, rotate=0.0, story=None):
        self.path, self.name, self.bg, self.size, self.tint = path, name, bg, size, tint
        self.texture, self.music, self.zoom, self.rotate, self.story = texture, music, zoom, rotate, story

    @property
    def folder(self):
        return self.path.rsplit("/", 1)[-1]

    def shapes(self):
        """(x, y, w, h) per texture band: tall enough to reach the bottom of the screen."""
        _, widths, _, seed = self.texture
        rng = np.random.RandomState(seed)
        out, x = [], 0
        for w in widths:
            h = int(rng.randint(320, 481) // 4 * 4)
            y = int(rng.randint(0, scenery.TEXTURE - h + 1) // 4 * 4)
            out.append((x, y, w, h))
            x += w
        return out

    def draw_texture(self, s):
        return scenery.texture(*self.texture)


def _story(index, slot, name, life, delay, chances, base_range=3, switches=(1, 1, 1), unlock=None,
           character=None, scripts=()):
    data = [("index", index), ("slot", slot), ("name", name)]
    if unlock:
        data.append(("unlock_name", unlock))
    if character:
        data.append(("character", character))
    data += [("%s_fn" % kind, "data/scripts/%s/%s.script" % (folder, kind)) for folder, kind in scripts]
    data += [("base_range", base_range), ("life_decrease", life), ("hazard_delay", delay)]
    data += list(zip(SWITCHES, switches))
    data += list(zip(("laser_chances", "bomb_chances", "spike_chances"), chances))
    return data


def _main(slot, life, delay, chances):
    return _story(0, slot, MAIN_STORY, life, delay, chances)


def _night(slot, life, delay, chances):
    return _story(1, slot, NIGHT_STORY, life, delay, chances, switches=(1, 0, 1), unlock=MAIN_STORY,
                  character="Guru", scripts=[("story_night", k) for k in ("intro", "ending", "game_over")])


def _track(name):
    return "data/music/%s.ogg" % name


WIDE = (854, 480)
TURNING = (1000, 1000)

LEVELS = [
    Level("levels/story_main/dawn", "Dawn", scenery.dawn, WIDE, (1.0, 0.9, 0.86),
          ("stripes", (64, 96, 48, 128, 80, 96), 0.51, 201), _track("first_light"), zoom=0.002,
          story=_main(0, 1.0, 14, (10, 0, 0))),
    Level("levels/story_main/orchard", "Orchard", scenery.orchard, WIDE, (0.86, 1.0, 0.8),
          ("dots", (96, 64, 128, 64, 96, 64), 0.48, 202), _track("orchard_steps"), zoom=0.0025,
          story=_main(1, 1.2, 12, (7, 3, 0))),
    Level("levels/story_main/river", "River", scenery.river, WIDE, (0.8, 0.94, 1.0),
          ("waves", (80, 112, 64, 96, 48, 112), 0.45, 203), ":Orchard", zoom=0.0015,
          story=_main(2, 1.4, 11, (6, 3, 1))),
    Level("levels/story_main/canyon", "Canyon", scenery.canyon, WIDE, (1.0, 0.84, 0.72),
          ("bricks", (112, 80, 64, 128, 64, 64), 0.51, 204), _track("red_rock"), zoom=0.002,
          story=_main(3, 1.6, 10, (4, 4, 2))),
    Level("levels/story_main/glacier", "Glacier", scenery.glacier, TURNING, (0.86, 0.95, 1.0),
          ("diagonal", (64, 64, 96, 64, 128, 96), 0.42, 205), _track("cold_glass"), rotate=0.0002,
          story=_main(4, 1.8, 9, (3, 4, 3))),
    Level("levels/story_main/summit", "Summit", scenery.summit, WIDE, (0.9, 0.88, 1.0),
          ("chevrons", (96, 96, 64, 96, 64, 96), 0.48, 206), _track("high_air"), zoom=0.001,
          story=_main(5, 2.0, 8, (2, 4, 4))),
    Level("levels/story_night/lantern", "Lantern", scenery.lantern, WIDE, (1.0, 0.82, 0.62),
          ("scales", (128, 96, 96, 64, 128), 0.36, 207), _track("paper_lanterns"), zoom=0.0012,
          story=_night(0, 2.0, 9, (5, 3, 2))),
    Level("levels/story_night/nebula", "Nebula", scenery.nebula, TURNING, (0.82, 0.72, 1.0),
          ("fade", (48, 80, 64, 96, 64, 80, 80), 0.33, 208), ":Lantern", rotate=0.00025, zoom=0.001,
          story=_night(1, 2.2, 8, (3, 4, 3))),
    Level("levels/story_night/aurora", "Aurora", scenery.aurora, WIDE, (0.7, 1.0, 0.86),
          ("grid", (64, 64, 64, 128, 64, 128), 0.33, 209), _track("northern_hum"), zoom=0.0018,
          story=_night(2, 2.4, 7, (2, 4, 4))),
    Level("levels/free/meadow", "Meadow", scenery.meadow, WIDE, (0.78, 0.95, 0.82),
          ("stripes", (96, 64, 128, 48, 96, 80), 0.6, 210), "data/music/theme.ogg", zoom=0.0008),
    Level("levels/free/lagoon", "Lagoon", scenery.lagoon, TURNING, (0.78, 1.0, 0.96),
          ("checks", (64, 96, 64, 64, 128, 96), 0.42, 211), ":Dawn", rotate=-0.0003),
    Level("levels/free/ember", "Ember", scenery.ember, WIDE, (1.0, 0.74, 0.56),
          ("arcs", (96, 48, 128, 48, 96, 96), 0.39, 212), ":Canyon", zoom=0.0022),
]

THEME_TITLE = "Tile Hop Theme"


def by_name(name):
    return next(level for level in LEVELS if level.name == name)


def music_title(level):
    """The title of the track a level plays, following ":Name" once."""
    path = level.music
    if path.startswith(":"):
        path = by_name(path[1:]).music
    track = path.rsplit("/", 1)[-1][:-len(".ogg")]
    return THEME_TITLE if track == "theme" else tracks.TRACKS[track]["title"]


def _num(v):
    return ("%g" % v) if isinstance(v, float) else str(v)


def level_ini(level):
    """The committed text of a level file."""
    r, g, b = level.tint
    lines = ["[Level Data]", "name = " + level.name, "artist = " + CREDIT, "music = " + level.music,
             "music artist = " + CREDIT, "music title = " + music_title(level),
             "bg = %s/bg.ini" % level.folder,
             "color_r = %g" % r, "color_g = %g" % g, "color_b = %g" % b, "color_a = 1.0",
             "zoom = %g" % level.zoom, "rotate = %g" % level.rotate]
    shapes = level.shapes()
    lines += ["shapes = %d" % len(shapes), "bitmap = %s/shapes.png" % level.folder]
    for i, (x, y, w, h) in enumerate(shapes):
        lines += ["", "[shape %d]" % i, "x = %d" % x, "y = %d" % y, "w = %d" % w, "h = %d" % h]
    if level.story:
        lines += ["", "[Story Data]"] + ["%s = %s" % (k, _num(v)) for k, v in level.story]
    return "\n".join(lines) + "\n"
