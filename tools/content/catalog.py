"""Every generated picture of the pack: where it goes, its kind and its size.

Kinds and the description each gets (one per item, beside its images):
  bitmap     [Bitmap] with target size; plain PNG per scale
  sprite     [Animation] with target size; plain PNG per scale
  ani        [Animation] naming an animation file per scale; sizes in the frames
  ninepatch  [Nine Patch Bitmap]; each Size section sets scale = s
  plain      a PNG at one scale, no description (name ends in .png)
Paths are relative to data/ and contain no extension (except plain items).
"""
import characters
import graphics as g
import levels
import scenery
import scenes

SCALES = (1, 2, 3, 4)
FALLBACK = {"bitmap": "Bitmap", "sprite": "Animation", "ani": "Animation",
            "ninepatch": "Nine Patch Bitmap"}
CORE = "graphics/core/"


class Item:
    def __init__(self, path, kind, size, draw):
        self.path, self.kind, self.size, self.draw = path, kind, size, draw

    @property
    def base(self):
        return self.path.rsplit("/", 1)[-1]

    def file_name(self, s):
        ext = ".ani" if self.kind == "ani" else ".png"
        return "%s_%dx%s" % (self.base, s, ext)


def _items():
    items = [
        Item(CORE + "load_icon.png", "plain", (32, 32), g.load_icon),
        Item(CORE + "icon.png", "plain", (64, 64), g.window_icon),
        Item(CORE + "life", "bitmap", (32, 336), g.meter_frame(32, 336, True)),
        Item(CORE + "life_fill", "bitmap", (32, 336), g.meter_fill(32, 336, True)),
        Item(CORE + "life_overlay", "bitmap", (32, 336), g.meter_overlay(32, 336, True)),
        Item(CORE + "level", "bitmap", (336, 32), g.meter_frame(336, 32, False)),
        Item(CORE + "level_fill", "bitmap", (336, 32), g.meter_fill(336, 32, False)),
        Item(CORE + "popup", "bitmap", (64, 72), g.popup),
        Item(CORE + "tile_24", "bitmap", (24, 24), g.tile(24)),
        Item(CORE + "tile_32", "bitmap", (32, 32), g.tile(32)),
        Item(CORE + "tile_48", "bitmap", (48, 48), g.tile(48)),
        Item(CORE + "box_85", "ninepatch", (g.BOX_UNITS, g.BOX_UNITS), g.box_85),
        Item(CORE + "title_bg", "bitmap", (854, 480), g.title_bg),
        Item(CORE + "title_fg", "bitmap", (854, 480), g.title_fg),
        Item(CORE + "guru", "sprite", (336, 200), g.guru_apparition),
        Item(CORE + "bomb", "ani", (48, 48), g.bomb),
        Item(CORE + "bomb_shadow", "sprite", (48, 48), g.shadow_sprite(24, 30, 15, 5.5)),
        Item(CORE + "laser", "sprite", (48, 48), g.laser),
        Item(CORE + "laser_shadow", "sprite", (48, 48), g.laser_shadow),
        Item(CORE + "particle", "sprite", (48, 48), g.particle),
        Item(CORE + "particle2", "sprite", (16, 16), g.particle2),
        Item(CORE + "particle3", "sprite", (8, 8), g.particle3),
        Item(CORE + "particle4", "sprite", (8, 8), g.particle4),
        Item(CORE + "powerup_health", "ani", (48, 48), g.powerup_health),
        Item(CORE + "powerup_health_shadow", "sprite", (48, 48), g.shadow_sprite(24, 42, 15, 4.5)),
        Item(CORE + "powerup_guru", "ani", (48, 48), g.powerup_guru),
        Item(CORE + "powerup_guru_shadow", "sprite", (48, 48), g.shadow_sprite(24, 43, 9, 3.5)),
        Item(CORE + "powerup_hourglass", "sprite", (48, 48), g.powerup_hourglass),
        Item(CORE + "powerup_hourglass_shadow", "sprite", (48, 48), g.shadow_sprite(24, 43, 13, 4)),
        Item(CORE + "spike", "sprite", (48, 48), g.spike),
        Item(CORE + "spike2", "sprite", (48, 48), g.spike2),
        Item(CORE + "spike_shadow", "sprite", (48, 48), g.shadow_sprite(24, 40, 8, 3)),
        Item(CORE + "selector", "ani", (48, 48), g.selector),
    ]
    for level in levels.LEVELS:
        items.append(Item(level.path + "/bg", "sprite", level.size, level.bg))
        items.append(Item(level.path + "/shapes.png", "plain", (scenery.TEXTURE,) * 2, level.draw_texture))
    for i, letter in enumerate("quorblex"):
        items.append(Item(CORE + "logo_" + letter, "bitmap", (48, 52), g.logo_letter(letter, i)))
    for path, size, draw in scenes.pictures():
        items.append(Item(path, "sprite", size, draw))
    for name in characters.CHARACTERS:
        for state in characters.STATES:
            draw = _character_drawer(name, state)
            items.append(Item("characters/%s/%s" % (name, state), "ani", (48, 48), draw))
    return items


def _character_drawer(name, state):
    return lambda s: characters.animation(name, state, s)


ITEMS = _items()


def description(item):
    """The committed .ini text of an item (None for plain items)."""
    if item.kind == "plain":
        return None
    w, h = item.size
    lines = ["[%s]" % FALLBACK[item.kind], "filename = " + item.file_name(1)]
    if item.kind in ("bitmap", "sprite"):
        lines += ["target_width = %g" % w, "target_height = %g" % h]
    if item.kind == "ninepatch":
        lines.append("scale = 1.0")
    for s in SCALES:
        lines += ["", "[Size %d.0]" % s, "filename = " + item.file_name(s)]
        if item.kind == "ninepatch":
            lines.append("scale = %d.0" % s)
    return "\n".join(lines) + "\n"
