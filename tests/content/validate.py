#!/usr/bin/python3
"""Checks a data/ tree against the rules the game's loaders depend on.

    validate.py DATA_DIR        prints every fault; exit status 1 when there is any

validate(root) returns (errors, hints). Paths in messages are relative to data/.
"""
import array
import io
import math
import os
import re
import struct
import sys
import wave

from PIL import Image

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "content"))
import make_censor_list  # noqa: E402
import qbani  # noqa: E402

SCALES = (1, 2, 3, 4)
CORE = "graphics/core/"
BITMAPS = {"life": (32, 336), "life_fill": (32, 336), "life_overlay": (32, 336), "level": (336, 32),
           "level_fill": (336, 32), "popup": None, "title_bg": (854, 480), "title_fg": (854, 480),
           "tile_24": (24, 24), "tile_32": (32, 32), "tile_48": (48, 48)}
BITMAPS.update({"logo_" + c: None for c in "quorblex"})
ANIMATIONS = ("guru", "bomb", "bomb_shadow", "laser", "laser_shadow", "particle", "particle2", "particle3",
              "particle4", "powerup_health", "powerup_health_shadow", "powerup_guru", "powerup_guru_shadow",
              "powerup_hourglass", "powerup_hourglass_shadow", "spike", "spike2", "spike_shadow", "selector")
SAMPLES = ("jump.wav", "land.wav", "bad_word.wav", "word.wav", "good_word.wav", "amazing_word.wav",
           "shatter.wav", "bomb.wav", "spike.wav", "laser.wav", "life_up.wav", "life_low.wav", "guru.wav",
           "hourglass.wav", "swoosh.wav", "hurt.wav", "destroy.wav", "best_word.wav", "freeze.wav",
           "thaw.wav", "menu_tap.ogg", "menu_move.ogg")
FIXED = (["r7f.dat", CORE + "load_icon.png", CORE + "icon.png", CORE + "box_85.ini", "fonts/teen.ini",
          "fonts/teen_outline.ini", "fonts/OFL.txt", "misc/dictionary.txt", "misc/censored.txt",
          "misc/dictionary-COPYING.txt", "misc/censored-COPYING.txt", "music/theme.ogg"]
         + [CORE + n + ".ini" for n in BITMAPS] + [CORE + n + ".ini" for n in ANIMATIONS]
         + ["sounds/" + n for n in SAMPLES])
CHARACTER_KEYS = ("state_normal", "state_happy", "state_sad", "state_hurt", "state_up", "state_down",
                  "state_left", "state_right", "shadow")
REQUIRED_CHARACTERS = ("Quorblex Guy", "Guru")
FALLBACK = {"bitmap": ("Bitmap",), "animation": ("Animation", "Bitmap"), "font": ("Font",),
            "ninepatch": ("Nine Patch Bitmap",)}
NINE_PATCH_FIXED_UNITS = 4
MIN_THEME_SECONDS = 60.0
IMAGE_BUDGET = 512
LEVEL_CREDITS = ("artist", "music artist", "music title")
MIN_TRACK_SECONDS = 20.0
SCREEN_W, SCREEN_H = 854, 480
NO_STORY, FREE_SLOT, MAX_SLOT, MAX_STORIES = 16, 100000, 99999, 16
MAX_LIFE_DECREASE = 10.0
POWERUPS = ("powerup_health", "powerup_guru", "powerup_sneaker")
HAZARDS = ("laser_chances", "bomb_chances", "spike_chances")
DEFAULT_CHARACTER = "Quorblex Guy"
STORY_SCRIPTS = tuple(("%s_fn" % k, "scripts/story_main/%s.script" % k if k != "game_over" else None)
                      for k in ("intro", "ending", "pause", "continue", "quit", "game_over"))
FOUL_MOUTH = ("FUCK", "SHIT", "DAMN", "HELL")
# Reviewed samples of the censor list's reach. Censoring matches whole words only, so
# every offensive form of a listed word is written out; ordinary words that merely
# share letters with one (the innocent table the censor list's generator keeps) stay
# playable and may drift across the title.
CENSORED_FORMS = ("NEGRO", "NEGROID", "FART", "FARTS", "FARTED", "FARTING", "SEX", "SEXES", "SEXED", "SEXING",
                  "SEXY", "SEXIER", "SEXIEST", "SEXILY", "SEXINESS", "SLUT", "SLUTS", "SLUTTY", "SLUTTIER",
                  "SLUTTIEST", "SLUTTISH", "BITCHY", "BITCHIEST", "BITCHILY", "BITCHINESS", "SONSOFBITCHES",
                  "SHITTIEST", "SHITLOAD", "SHITFACED", "CHICKENSHIT", "HORSESHITS", "WHOREHOUSE", "WHORESON",
                  "NIGGAZ", "NIGGERHEAD", "HORNINESS", "CRAPPIEST", "CRAPPER", "DAMNEDEST", "GODDAMMIT",
                  "PORNOGRAPHER", "RAPERS", "VAGINAE", "BUGGERIES", "BOLLOCKING", "ARSED", "POOPING",
                  "MASTURBATING", "MOLESTERS", "PEDOPHILES")
ORDINARY_WORDS = tuple(make_censor_list.read_words(make_censor_list.INNOCENT))
EVENT_TYPES_TWICE = (3, 4, 5)
SCRIPT_TYPES = (0, 1, 2, 3, 4, 5, 7, 8, 9, 18, 19, 20, 21, 255)
SCRIPT_SCENE, SCRIPT_MUSIC, SCRIPT_SOUND = 8, 19, 20
SCRIPT_SECTIONS = 10000
SCRIPT_MAX_TICK = 60 * 60 * 60
SCRIPT_KEYS = {"tick", "type", "break_point", "name", "entity", "bitmap", "target_tick", "etick", "x", "y", "z",
               "vx", "vy", "vz", "va", "a", "s", "cr", "cg", "cb", "ca", "jump", "gravity", "scene", "filename"}
SCRIPT_NUMBERS = SCRIPT_KEYS - {"break_point", "name", "filename"}
SCRIPT_INTEGERS = {"tick", "type", "entity", "bitmap", "target_tick", "etick", "scene"}
SHORT_KINDS = ("pause", "continue", "quit", "game_over")
SHORT_SCRIPT_TICKS = 60
SHORT_SCRIPTS = ("scripts/story_main/continue.script",)


class Config:
    """An Allegro configuration file: '#' comment lines, [section], key = value."""

    def __init__(self, text):
        self.sections = {"": {}}
        current = ""
        for line in text.split("\n"):
            s = line.strip()
            if not s or s.startswith("#"):
                continue
            if s.startswith("[") and "]" in s:
                current = s[1:s.rindex("]")]
                self.sections.setdefault(current, {})
            elif "=" in s:
                key, value = s.split("=", 1)
                self.sections[current][key.strip()] = value.strip()

    def get(self, sections, key):
        for sec in sections:
            if key in self.sections.get(sec, {}):
                return self.sections[sec][key]
        return None

    def has(self, section):
        return section in self.sections


class Checker:
    def __init__(self, root):
        self.root = root
        self.errors, self.hints = [], []
        self.images = 0
        self.configs = {}
        self.tracks = {}

    def error(self, msg):
        self.errors.append(msg)

    def path(self, rel):
        return os.path.join(self.root, rel)

    def exists(self, rel):
        return os.path.isfile(self.path(rel))

    def config(self, rel):
        if rel not in self.configs:
            try:
                with open(self.path(rel), "rb") as f:
                    self.configs[rel] = Config(f.read().decode("latin-1"))
            except OSError:
                self.configs[rel] = None
        return self.configs[rel]

    def resolve(self, owner, name):
        """Resolves a name written inside `owner`; None (with an error) when it is refused."""
        if "#" in name:
            self.error("%s: name %r contains '#'" % (owner, name))
            return None
        if name.startswith("/"):
            self.error("%s: absolute path %r" % (owner, name))
            return None
        rel = name[5:] if name.startswith("data/") else os.path.join(os.path.dirname(owner), name)
        norm = os.path.normpath(rel)
        if norm.startswith("..") or os.path.isabs(norm):
            self.error("%s: path %r leaves data/" % (owner, name))
            return None
        return norm.replace(os.sep, "/")


# Files and names ------------------------------------------------------------

def check_names(ck):
    for root, dirs, files in os.walk(ck.root):
        for d in dirs:
            if "." in d or "#" in d:
                ck.error("directory name %r has a dot or '#'" % os.path.relpath(os.path.join(root, d), ck.root))
        for f in files:
            rel = os.path.relpath(os.path.join(root, f), ck.root)
            if "#" in f:
                ck.error("%s: file name contains '#'" % rel)
            if ".ini" in f.lower() and not f.lower().endswith(".ini"):
                ck.error("%s: '.ini' inside a name that is no description" % rel)
    for rel in FIXED:
        if not ck.exists(rel):
            ck.error("missing %s" % rel)


# Pictures -------------------------------------------------------------------

def _png(ck, rel, decode=True):
    """Opens a PNG; with decode False only its header is read (sizes)."""
    try:
        with open(ck.path(rel), "rb") as f:
            data = f.read()
        if not data.startswith(b"\x89PNG"):
            raise ValueError("not a PNG")
        img = Image.open(io.BytesIO(data))
        if decode:
            img.load()
        return img
    except (OSError, ValueError) as e:
        ck.error("%s: unreadable image (%s)" % (rel, e))
        return None


def _border_clear(img):
    a = img.convert("RGBA").getchannel("A")
    w, h = a.size
    edges = [a.crop((0, 0, w, 1)), a.crop((0, h - 1, w, h)), a.crop((0, 0, 1, h)), a.crop((w - 1, 0, w, h))]
    return all(e.getextrema()[1] == 0 for e in edges)


def check_ani(ck, rel, scale):
    try:
        with open(ck.path(rel), "rb") as f:
            blobs, frames, _ = qbani.read_ani(f.read())
    except (OSError, qbani.AniError) as e:
        ck.error("%s: bad animation file (%s)" % (rel, e))
        return
    if scale == 1:
        ck.images += len(blobs)
    if not frames:
        ck.error("%s: no frames" % rel)
    imgs = []
    for i, blob in enumerate(blobs):
        try:
            img = Image.open(io.BytesIO(blob))
            img.load()
        except OSError:
            ck.error("%s: bitmap %d is no PNG" % (rel, i))
            return
        if not _border_clear(img):
            ck.error("%s: bitmap %d lacks its transparent 1-pixel border" % (rel, i))
        imgs.append(img)
    for n, fr in enumerate(frames):
        w, h = imgs[fr["bitmap"]].size
        if scale and (abs((w - 2) - fr["w"] * scale) > 0.01 or abs((h - 2) - fr["h"] * scale) > 0.01):
            ck.error("%s: frame %d is %gx%g units but its image is %dx%d px at scale %d"
                     % (rel, n, fr["w"], fr["h"], w, h, scale))


def check_description(ck, rel, kind, target=None):
    """Checks one description of the given kind; returns the 1x target size or None."""
    cfg = ck.config(rel)
    if cfg is None:
        ck.error("missing description %s" % rel)
        return None
    fallback = FALLBACK[kind]
    if not cfg.has(fallback[0]):
        ck.error("%s: no [%s] section" % (rel, fallback[0]))
    size = None
    for s in SCALES:
        sec = "Size %d.0" % s
        if not cfg.has(sec):
            ck.error("%s: no [%s] section" % (rel, sec))
        chain = (sec,) + fallback
        name = cfg.get(chain, "filename")
        if name is None:
            ck.error("%s: no filename for %s" % (rel, sec))
            continue
        file_rel = ck.resolve(rel, name)
        if file_rel is None:
            continue
        if not ck.exists(file_rel):
            ck.error("%s: %s names missing %s" % (rel, sec, file_rel))
            continue
        if kind == "font":
            check_font_section(ck, rel, cfg, chain, s, file_rel)
            continue
        if kind == "ninepatch":
            check_nine_patch(ck, rel, cfg, chain, s, file_rel)
            continue
        if file_rel.endswith(".ani"):
            if cfg.get(chain, "target_width") or cfg.get(chain, "target_height"):
                ck.error("%s: target keys on an animation file" % rel)
            check_ani(ck, file_rel, s)
            continue
        img = _png(ck, file_rel, decode=s == 1)
        if img is None:
            continue
        ck.images += 1 if s == 1 else 0
        tw, th = cfg.get(chain, "target_width"), cfg.get(chain, "target_height")
        tw = float(tw) if tw else img.width / float(s)
        th = float(th) if th else img.height / float(s)
        if abs(img.width - tw * s) > 0.01 or abs(img.height - th * s) > 0.01:
            ck.error("%s: %s image is %dx%d px, target %gx%g at scale %d" % (rel, sec, img.width, img.height,
                                                                              tw, th, s))
        size = (tw, th)
    if target and size and (abs(size[0] - target[0]) > 1e-6 or abs(size[1] - target[1]) > 1e-6):
        ck.error("%s: target size %gx%g, must be %gx%g" % (rel, size[0], size[1], target[0], target[1]))
    return size


def check_font_section(ck, rel, cfg, chain, s, file_rel):
    if not file_rel.lower().endswith(".ttf"):
        ck.error("%s: font file %s is no .ttf" % (rel, file_rel))
    mult = cfg.get(chain, "size_multiplier")
    if mult is None or abs(float(mult) - s) > 1e-6:
        ck.error("%s: size_multiplier of [Size %d.0] must be %d" % (rel, s, s))


def _marker(p, exact):
    """'black', 'clear' or 'bad' for a marker pixel (RGBA bytes)."""
    r, g, b, a = p
    if a == 255 and r == g == b == 0:
        return "black"
    if a == 0 or (r == g == b == a == 255):
        return "clear"
    return "bad" if exact else "other"


def _runs(pixels):
    runs, start = [], None
    for i, m in enumerate(pixels + ["clear"]):
        if m == "black" and start is None:
            start = i
        elif m != "black" and start is not None:
            runs.append((start, i - start))
            start = None
    return runs


def check_nine_patch(ck, rel, cfg, chain, s, file_rel):
    img = _png(ck, file_rel)
    if img is None:
        return
    ck.images += 1 if s == 1 else 0
    px = img.convert("RGBA").load()
    w, h = img.size
    for x, y in ((0, 0), (w - 1, 0), (0, h - 1), (w - 1, h - 1)):
        if _marker(px[x, y], True) != "clear":
            ck.error("%s: corner pixel (%d, %d) is neither transparent nor white" % (file_rel, x, y))
    top = [_marker(px[x, 0], True) for x in range(1, w - 1)]
    left = [_marker(px[0, y], True) for y in range(1, h - 1)]
    if "bad" in top or "bad" in left:
        ck.error("%s: invalid marker colour on the top row or left column" % file_rel)
    for name, side in (("bottom", [_marker(px[x, h - 1], False) for x in range(1, w - 1)]),
                       ("right", [_marker(px[w - 1, y], False) for y in range(1, h - 1)])):
        if len(_runs(side)) > 1:
            ck.error("%s: more than one padding run on the %s edge" % (file_rel, name))
    scale = float(cfg.get(chain, "scale") or 1.0)
    if abs(scale - s) > 1e-6:
        ck.error("%s: scale of [Size %d.0] must be %d" % (rel, s, s))
    for name, side, length in (("top", top, w - 2), ("left", left, h - 2)):
        stretch = sum(n for _, n in _runs(side))
        if stretch == 0:
            ck.error("%s: no stretch run on the %s edge" % (file_rel, name))
        if length - stretch > 2 * NINE_PATCH_FIXED_UNITS * scale:
            ck.error("%s: fixed runs on the %s edge exceed %d units per side" % (file_rel, name,
                                                                                NINE_PATCH_FIXED_UNITS))


def check_graphics(ck):
    for name, target in BITMAPS.items():
        check_description(ck, CORE + name + ".ini", "bitmap", target)
    for name in ANIMATIONS:
        check_description(ck, CORE + name + ".ini", "animation")
    check_description(ck, CORE + "box_85.ini", "ninepatch")
    for name in ("teen", "teen_outline"):
        check_description(ck, "fonts/%s.ini" % name, "font")
    for rel, size in ((CORE + "load_icon.png", 32), (CORE + "icon.png", 64)):
        img = _png(ck, rel) if ck.exists(rel) else None
        if img is not None and (img.width > size or img.height > size):
            ck.error("%s: larger than %d px" % (rel, size))
    ck.images += 10 + 4 + 4 + 9 + 8


# Sounds ---------------------------------------------------------------------

def _ogg_seconds(data):
    if not data.startswith(b"OggS") or b"\x01vorbis" not in data[:64]:
        return None
    i = data.index(b"\x01vorbis")
    rate = struct.unpack("<I", data[i + 12:i + 16])[0]
    last = data.rfind(b"OggS")
    granule = struct.unpack("<q", data[last + 6:last + 14])[0]
    return granule / float(rate) if rate else None


def check_sound(ck, rel):
    try:
        with open(ck.path(rel), "rb") as f:
            data = f.read()
    except OSError:
        return None
    if rel.endswith(".ogg"):
        secs = _ogg_seconds(data)
        if secs is None:
            ck.error("%s: not an Ogg Vorbis stream" % rel)
        return secs
    try:
        with wave.open(io.BytesIO(data)) as w:
            if w.getsampwidth() != 2 or w.getnframes() == 0:
                ck.error("%s: expected 16-bit PCM samples" % rel)
                return None
            frames = w.readframes(w.getnframes())
            secs = w.getnframes() / float(w.getframerate())
    except (wave.Error, EOFError) as e:
        ck.error("%s: unreadable WAV (%s)" % (rel, e))
        return None
    samples = array.array("h", frames)
    peak = max(max(samples), -min(samples))
    if peak >= 32767:
        ck.error("%s: clips (peak at full scale)" % rel)
    return secs


def check_sounds(ck):
    for name in SAMPLES:
        secs = check_sound(ck, "sounds/" + name)
        if secs is not None and not 0.02 <= secs <= 2.0:
            ck.error("sounds/%s: %.2f s long; effects must be short" % (name, secs))
    secs = check_sound(ck, "music/theme.ogg")
    if secs is not None and secs < MIN_THEME_SECONDS:
        ck.error("music/theme.ogg: %.1f s, shorter than %d s" % (secs, MIN_THEME_SECONDS))


# Word lists -------------------------------------------------------------------

LINE = re.compile(rb"^([A-Za-z]+) (-?[0-9]+)$")


def read_word_list(ck, rel):
    try:
        with open(ck.path(rel), "rb") as f:
            data = f.read()
    except OSError:
        return None
    if b"\r" in data:
        ck.error("%s: carriage returns (LF only)" % rel)
    if not data.endswith(b"\n"):
        ck.error("%s: last line has no line feed" % rel)
    words = []
    for n, line in enumerate(data.split(b"\n")[:-1], 1):
        m = LINE.match(line)
        if not m:
            ck.error("%s:%d: not 'WORD NUMBER'" % (rel, n))
            continue
        value = int(m.group(2))
        if not -2 ** 31 <= value < 2 ** 31:
            ck.error("%s:%d: number out of int32 range" % (rel, n))
        words.append((m.group(1).decode("ascii"), value))
    return words


def check_dictionary(ck):
    words = read_word_list(ck, "misc/dictionary.txt")
    if words is None:
        return set()
    rel = "misc/dictionary.txt"
    names = [w for w, _ in words]
    for w in names:
        if not re.match(r"^[A-Z]{3,}$", w):
            ck.error("%s: %r is not three or more letters A-Z" % (rel, w))
            break
    if any(a >= b for a, b in zip(names, names[1:])):
        ck.error("%s: not sorted by byte or has duplicates" % rel)
    # A Q tile always gives "QU", so a Q followed by anything else cannot be spelled.
    unplayable = [w for w in names if re.search(r"Q(?!U)", w)]
    if unplayable:
        ck.error("%s: %d words have a Q without U and can never be played (%s)"
                 % (rel, len(unplayable), ", ".join(unplayable[:5])))
    missing = sorted(set("ABCDEFGHIJKLMNOPQRSTUVWXYZ") - {w[0] for w in names if w})
    if missing:
        ck.error("%s: no words for letters %s" % (rel, "".join(missing)))
    present = set(names)
    for w in FOUL_MOUTH:
        if w not in present:
            ck.error("%s: %s missing" % (rel, w))
    for length, label in ((10, "more than 9"), (12, "12 or more"), (20, "20 or more")):
        if not any(len(w) >= length for w in names):
            ck.error("%s: no words of %s letters" % (rel, label))
    return present


def check_censor(ck, dictionary):
    rel = "misc/censored.txt"
    words = read_word_list(ck, rel)
    if words:
        unused = [w.upper() for w, _ in words if w.upper() not in dictionary]
        if unused:
            ck.hints.append("%s: %d entries match no dictionary word" % (rel, len(unused)))
    censored = {w.upper() for w, _ in words or ()}
    let_through = [w for w in CENSORED_FORMS if w in dictionary and w not in censored]
    if let_through:
        ck.error("%s: offensive forms left uncensored: %s" % (rel, ", ".join(let_through)))
    hidden = [w for w in ORDINARY_WORDS if w in censored]
    if hidden:
        ck.error("%s: ordinary words censored: %s" % (rel, ", ".join(hidden)))


# Levels, characters, scripts ------------------------------------------------------

def _ini_files(ck, top):
    out = []
    for root, dirs, files in os.walk(ck.path(top)):
        dirs.sort()
        for f in sorted(files):
            if f.lower().endswith(".ini"):
                out.append(os.path.relpath(os.path.join(root, f), ck.root).replace(os.sep, "/"))
    return out


def _ascii(text):
    return all(32 <= ord(ch) < 127 for ch in text)


def _number(ck, rel, section, key, default, kind=int):
    """A number from a section; the default when absent, None (with an error) when unreadable."""
    text = section.get(key)
    if text is None:
        return default
    try:
        return kind(text)
    except ValueError:
        ck.error("%s: %s = %r is no number" % (rel, key, text))
        return None


class Entry:
    """A level file as the level list sees it."""

    def __init__(self, ck, rel, cfg):
        self.rel, self.cfg = rel, cfg
        self.data = cfg.sections["Level Data"]
        self.name = self.data["name"]
        self.story = cfg.sections.get("Story Data", {})
        self.index = _number(ck, rel, self.story, "index", NO_STORY)
        self.slot = _number(ck, rel, self.story, "slot", FREE_SLOT)

    @property
    def free(self):
        return self.slot is not None and self.slot > MAX_SLOT


def check_levels(ck, dictionary, characters):
    entries = []
    for rel in _ini_files(ck, "levels"):
        cfg = ck.config(rel)
        if cfg and "name" in cfg.sections.get("Level Data", {}):
            entries.append(Entry(ck, rel, cfg))
        elif cfg and "name" in cfg.sections.get("Character", {}):
            ck.error("%s: a character description among the levels" % rel)
    if not entries:
        ck.error("no level found under levels/")
        return
    by_name = {}
    for e in entries:
        by_name.setdefault(e.name, []).append(e)
    for name, same in sorted(by_name.items()):
        if len(same) > 1:
            ck.error("level name %r is used by %s" % (name, ", ".join(e.rel for e in same)))
    if not any(n.upper() in dictionary for n in by_name):
        ck.error("no level name is a dictionary word")
    for e in entries:
        check_level(ck, e, by_name)
    stories = {}
    for e in entries:
        if e.index is None or e.slot is None:
            continue
        if e.free:
            if "index" in e.story:
                ck.error("%s: a free level has an index (it would join that story)" % e.rel)
        elif not 0 <= e.index < MAX_STORIES:
            ck.error("%s: a story level needs an index from 0 to %d" % (e.rel, MAX_STORIES - 1))
        else:
            stories.setdefault(e.index, []).append(e)
    check_stories(ck, stories, characters)
    check_track_names(ck, [e.rel for e in entries])


def check_level(ck, e, by_name):
    rel, data = e.rel, e.data
    if not _ascii(e.name) or len(e.name) > 26:
        ck.error("%s: level name %r must be ASCII and at most 26 characters" % (rel, e.name))
    for key in LEVEL_CREDITS:
        if not data.get(key):
            ck.error("%s: no %r" % (rel, key))
    for key in ("color_r", "color_g", "color_b"):
        if key not in data:
            ck.error("%s: %s not set" % (rel, key))
    bg = data.get("bg")
    if not bg:
        ck.error("%s: no bg" % rel)
    else:
        bg_rel = ck.resolve(rel, bg)
        if bg_rel and bg_rel.endswith(".ini"):
            size = check_description(ck, bg_rel, "animation")
            if size:
                check_coverage(ck, e, size)
        elif bg_rel and not ck.exists(bg_rel):
            ck.error("%s: bg %s missing" % (rel, bg_rel))
    check_music_key(ck, e, by_name)
    check_shapes(ck, rel, e.cfg)


def check_coverage(ck, e, size):
    """The background must fill the 854 x 480 screen however far its motion has gone."""
    w, h = size
    num = lambda key, default: _number(ck, e.rel, e.data, key, default, float)  # noqa: E731
    cx, cy, ox, oy = num("cx", w / 2.0), num("cy", h / 2.0), num("ox", 427.0), num("oy", 240.0)
    rotate, zoom = num("rotate", 0.0), num("zoom", 0.0)
    if None in (cx, cy, ox, oy, rotate, zoom):
        return
    if rotate:
        r = max(math.hypot(x - ox, y - oy) for x in (0, SCREEN_W) for y in (0, SCREEN_H))
        if cx - r < 0 or cy - r < 0 or cx + r > w or cy + r > h:
            ck.error("%s: a turning background must cover a circle of radius %.0f about its centre" % (e.rel, r))
    elif ox - cx > 0 or oy - cy > 0 or ox - cx + w < SCREEN_W or oy - cy + h < SCREEN_H:
        ck.error("%s: the background does not cover the screen" % e.rel)
    if zoom < 0:
        ck.hints.append("%s: the background recedes and will uncover the screen's edges" % e.rel)


def check_music_key(ck, e, by_name):
    rel, music = e.rel, e.data.get("music")
    if not music:
        ck.error("%s: no music" % rel)
        return
    if music.startswith(":"):
        same = by_name.get(music[1:])
        if not same:
            ck.error("%s: music %r names no level" % (rel, music))
            return
        owner = same[-1]
        track = owner.data.get("music")
        if not track or track.startswith(":"):
            ck.error("%s: music %r names a level without a track of its own" % (rel, music))
            return
        for key in ("music title", "music artist"):
            if e.data.get(key) != owner.data.get(key):
                ck.error("%s: %r differs from that of %s, whose track it plays" % (rel, key, owner.rel))
        rel, music = owner.rel, track
    mrel = ck.resolve(rel, music)
    if mrel is None:
        return
    if len("data/" + mrel) >= 255:
        ck.error("%s: music path too long" % rel)
    if not ck.exists(mrel):
        ck.error("%s: music %s missing" % (e.rel, mrel))
        return
    check_track(ck, mrel)


def check_track(ck, rel):
    """A level track must decode, last long enough and loop (the music mode counts loops)."""
    if rel in ck.tracks:
        return
    secs = check_sound(ck, rel) if rel.endswith(".ogg") else None
    ck.tracks[rel] = secs
    if rel.endswith(".ogg") and secs is not None and secs < MIN_TRACK_SECONDS:
        ck.error("%s: %.1f s, shorter than %d s" % (rel, secs, MIN_TRACK_SECONDS))
    settings = os.path.splitext(rel)[0] + ".ini"
    cfg = ck.config(settings) if ck.exists(settings) else None
    if cfg is None:
        return
    loop = cfg.sections.get("loop", {})
    if loop.get("disabled", "").lower() == "true":
        ck.error("%s: looping is disabled; level tracks must loop" % settings)
    start = _number(ck, settings, loop, "start", 0.0, float)
    end = _number(ck, settings, loop, "end", 0.0, float)
    if start is not None and end is not None and start < end:
        if start < 0 or (secs is not None and end > secs + 0.001):
            ck.error("%s: loop %g to %g s lies outside the %.2f s track" % (settings, start, end, secs or 0))
    gain = _number(ck, settings, cfg.sections.get("settings", {}), "gain", 1.0, float)
    if gain is not None and not 0 <= gain <= 10:
        ck.error("%s: gain %g outside 0 to 10" % (settings, gain))



def check_shapes(ck, rel, cfg):
    data = cfg.sections["Level Data"]
    try:
        count = int(data.get("shapes", "0"))
    except ValueError:
        ck.error("%s: shapes is no number" % rel)
        return
    if not 1 <= count <= 16:
        ck.error("%s: %d shapes; give 1 to 16" % (rel, count))
        return
    if "target_width" in data or "target_height" in data:
        ck.error("%s: target keys beside the shape texture" % rel)
    tex = data.get("bitmap")
    tex_rel = ck.resolve(rel, tex) if tex else None
    if not tex_rel or ".ini" in tex_rel or not tex_rel.endswith(".png") or not ck.exists(tex_rel):
        ck.error("%s: shapes need an existing plain PNG bitmap" % rel)
        return
    img = _png(ck, tex_rel)
    if img is None:
        return
    ck.images += 1
    for i in range(count):
        sec = cfg.sections.get("shape %d" % i)
        if sec is None:
            ck.error("%s: [shape %d] missing" % (rel, i))
            continue
        x, y, w, h = (float(sec.get(k, "0")) for k in ("x", "y", "w", "h"))
        if w <= 0 or h <= 0 or x < 0 or y < 0 or x + w > img.width or y + h > img.height:
            ck.error("%s: [shape %d] lies outside its %dx%d texture" % (rel, i, img.width, img.height))


def _story_value(ck, index, levels, key, numeric):
    """The story record's value of a story-wide key: the last level in slot order that
    gives it wins (numbers only when 0 or more); levels that disagree are an error."""
    values = []
    for e in levels:
        if key not in e.story:
            continue
        v = _number(ck, e.rel, e.story, key, None) if numeric else e.story[key]
        if v is not None and (not numeric or v >= 0):
            values.append(v)
    if len(set(values)) > 1:
        ck.error("story %d: its levels disagree on %s (%s)" % (index, key, ", ".join(map(str, values))))
    return values[-1] if values else None


def check_stories(ck, stories, characters):
    if sorted(stories) != list(range(len(stories))):
        ck.error("story indexes are not contiguous from 0 (found %s)" % ", ".join(map(str, sorted(stories))))
    names, unlocks = {}, {}
    for index, levels in sorted(stories.items()):
        levels.sort(key=lambda e: e.slot)
        slots = [e.slot for e in levels]
        if 0 not in slots:
            ck.error("story %d has no slot 0" % index)
        if len(set(slots)) != len(slots):
            ck.error("story %d: slots must be unique" % index)
        value = lambda key, numeric=False: _story_value(ck, index, levels, key, numeric)  # noqa: E731
        name = value("name")
        if not name:
            ck.error("story %d has no name" % index)
        elif not _ascii(name) or len(name) > 20:
            ck.error("story %d: name %r must be ASCII and at most 20 characters" % (index, name))
        names[index] = name
        unlocks[index] = value("unlock_name")
        if (value("base_range", True) or 0) < 2:
            ck.error("story %d: base_range below 2" % index)
        if not any((value(k, True) or 0) > 0 for k in POWERUPS):
            ck.error("story %d: no power-up switched on" % index)
        character = value("character") or DEFAULT_CHARACTER
        if character not in characters:
            ck.error("story %d: character %r does not exist" % (index, character))
        for key, default in STORY_SCRIPTS:
            given = value(key)
            if given:
                srel = ck.resolve(levels[0].rel, given)
                if srel and not ck.exists(srel):
                    ck.error("story %d: %s %s missing" % (index, key, srel))
            elif default and not ck.exists(default):
                ck.hints.append("story %d: default %s %s missing" % (index, key, default))
        for e in levels:
            check_story_level(ck, e)
        check_hazards_rise(ck, index, levels)
    check_unlocks(ck, names, unlocks)


def check_story_level(ck, e):
    life = _number(ck, e.rel, e.story, "life_decrease", 0.0, float)
    if life is not None and not 0 < life <= MAX_LIFE_DECREASE:
        ck.error("%s: life_decrease must be above 0 and at most %g" % (e.rel, MAX_LIFE_DECREASE))
    delay = _number(ck, e.rel, e.story, "hazard_delay", 0)
    if delay is not None and delay <= 0:
        ck.error("%s: hazard_delay must be above 0" % e.rel)
    elif delay is not None and delay < 3:
        ck.hints.append("%s: a hazard_delay below 3 s lets hazards come on consecutive ticks" % e.rel)
    chances = [_number(ck, e.rel, e.story, k, 0) for k in HAZARDS]
    if None not in chances and (min(chances) < 0 or sum(chances) > 10):
        ck.error("%s: hazard chances must be 0 or more and add up to 10 at most" % e.rel)


def _danger(e):
    """(hazard delay, bomb and spike places) of a story level, for comparing levels."""
    def get(key):
        try:
            return int(e.story.get(key, "0"))
        except ValueError:
            return 0
    return get("hazard_delay"), get("bomb_chances") + get("spike_chances")


def check_hazards_rise(ck, index, levels):
    """Hazards come no less often and no milder as a story goes on, and the last level is harder."""
    steps = [_danger(e) for e in levels]
    for (d0, x0), (d1, x1), e in zip(steps, steps[1:], levels[1:]):
        if d1 > d0 or x1 < x0:
            ck.error("story %d: hazards ease off at %s" % (index, e.rel))
            return
    if len(steps) > 1 and steps[-1] == steps[0]:
        ck.error("story %d: hazards do not rise through the story" % index)


def check_unlocks(ck, names, unlocks):
    index_of = {}
    for index, name in sorted(names.items()):
        if name:
            if name in index_of:
                ck.error("stories %d and %d share the name %r" % (index_of[name], index, name))
            index_of.setdefault(name, index)
    for index, target in sorted(unlocks.items()):
        if not target:
            continue
        if index == 0:
            ck.error("story 0 (the main story) must not need another story")
        if target not in index_of:
            ck.error("story %d: unlock_name %r names no story" % (index, target))
            continue
        seen, k = {index}, index_of[target]
        while k is not None and k not in seen:
            seen.add(k)
            k = index_of.get(unlocks.get(k)) if unlocks.get(k) else None
        if k is not None:
            ck.error("story %d: unlock_name leads round in a circle, so it never unlocks" % index)


def check_track_names(ck, level_files):
    levels = set(level_files)
    for root, _, files in os.walk(ck.root):
        for f in files:
            base, ext = os.path.splitext(f)
            if ext.lower() in (".ogg", ".xm", ".it", ".mod", ".s3m", ".flac", ".opus"):
                rel = os.path.relpath(os.path.join(root, base + ".ini"), ck.root).replace(os.sep, "/")
                if rel in levels:
                    ck.error("%s: a track shares its base name with a level file" % rel)


def check_characters(ck):
    names = []
    for rel in _ini_files(ck, "characters"):
        cfg = ck.config(rel)
        if cfg is None:
            continue
        if "name" in cfg.sections.get("Level Data", {}):
            ck.error("%s: a level description among the characters" % rel)
        char = cfg.sections.get("Character", {})
        if "name" not in char:
            continue
        names.append(char["name"])
        if not _ascii(char["name"]):
            ck.error("%s: character name must be ASCII" % rel)
        for key in CHARACTER_KEYS:
            value = char.get(key)
            if not value:
                ck.error("%s: %s missing" % (rel, key))
                continue
            arel = ck.resolve(rel, value)
            if arel and arel.endswith(".ini"):
                check_description(ck, arel, "animation")
            elif arel and not ck.exists(arel):
                ck.error("%s: %s names missing %s" % (rel, key, arel))
    if len(names) > 16:
        ck.error("more than 16 characters")
    if len(set(names)) != len(names):
        ck.error("character names are not unique")
    for name in REQUIRED_CHARACTERS:
        if name not in names:
            ck.error("character %r missing" % name)
    return set(names)


def check_scripts(ck):
    for root, dirs, files in os.walk(ck.path("scripts")):
        dirs.sort()
        for f in sorted(files):
            if f.endswith(".script"):
                check_script(ck, os.path.relpath(os.path.join(root, f), ck.root).replace(os.sep, "/"))
    for rel in SHORT_SCRIPTS:
        if not ck.exists(rel):
            ck.error("missing %s" % rel)


class ScriptEvent:
    """One event section as the reader sees it: its number, absolute tick and keys."""

    def __init__(self, number, tick, keys):
        self.number, self.tick, self.keys = number, tick, keys
        self.type = int(keys.get("type", "0"))

    def number_of(self, key, default=0, kind=int):
        return kind(self.keys.get(key, default))


def _script_events(ck, rel, cfg):
    """The events in number order with their absolute ticks; None when a value is unreadable."""
    numbered = []
    for sec, keys in cfg.sections.items():
        m = re.match(r"^event (-?\d+)$", sec)
        if not m:
            continue
        number = int(m.group(1))
        if not 0 <= number < SCRIPT_SECTIONS:
            ck.error("%s: [%s] is never read (events are numbered 0 to %d)" % (rel, sec, SCRIPT_SECTIONS - 1))
        elif "tick" not in keys:
            ck.error("%s: [%s] has no tick and is skipped" % (rel, sec))
        else:
            numbered.append((number, keys))
    numbered.sort(key=lambda e: e[0])
    events, tick = [], 0
    for number, keys in numbered:
        unknown = sorted(set(keys) - SCRIPT_KEYS)
        if unknown:
            ck.error("%s: [event %d] has unknown keys %s" % (rel, number, ", ".join(unknown)))
        try:
            tick += int(keys["tick"])
            event = ScriptEvent(number, tick, keys)
            for key in SCRIPT_NUMBERS & set(keys):
                (int if key in SCRIPT_INTEGERS else float)(keys[key])
        except ValueError:
            ck.error("%s: [event %d] has a value that is no number" % (rel, number))
            return None
        if not 0 <= tick <= SCRIPT_MAX_TICK:
            ck.error("%s: [event %d] falls at tick %d, outside 0 to %d" % (rel, number, tick, SCRIPT_MAX_TICK))
        if event.type not in SCRIPT_TYPES:
            ck.error("%s: [event %d] has type %d, which makes no event" % (rel, number, event.type))
        if "ca" in keys and event.type in (1, 5, 7):
            alpha = float(keys["ca"])
            if any(float(keys.get(k, "0")) > alpha + 1e-6 for k in ("cr", "cg", "cb")):
                ck.error("%s: [event %d] colour is brighter than its alpha; colours tint premultiplied, so "
                         "see-through white is (a, a, a, a)" % (rel, number))
        if keys.get("break_point", "true").lower() != "true":
            ck.error("%s: [event %d] break_point must be true or absent" % (rel, number))
        events.append(event)
    return events


class ScenePicture:
    """A scene picture as the checks of the drawn frames see it: its file name without
    the directory and extension, its size in units and whether it paints every unit."""

    def __init__(self, stem, size, opaque):
        self.stem, self.size, self.opaque = stem, size, opaque


def _opaque_picture(ck, prel):
    """True when the 1x image of a plain picture description has no see-through pixel."""
    cfg = ck.config(prel)
    name = cfg.get(("Size 1.0",) + FALLBACK["animation"], "filename") if cfg else None
    file_rel = ck.resolve(prel, name) if name else None
    if not file_rel or not file_rel.endswith(".png") or not ck.exists(file_rel):
        return False
    img = _png(ck, file_rel)
    return img is not None and img.convert("RGBA").getchannel("A").getextrema()[0] == 255


def _scene_picture(ck, prel):
    size = check_description(ck, prel, "animation") if prel.endswith(".ini") else None
    stem = prel.rsplit("/", 1)[-1].rsplit(".", 1)[0]
    return ScenePicture(stem, size, size is not None and _opaque_picture(ck, prel))


def _script_scenes(ck, rel, cfg):
    """{scene number: {picture number: ScenePicture or None}}, checking that every picture exists."""
    scenes = {}
    for sec, keys in cfg.sections.items():
        m = re.match(r"^scene (-?\d+)$", sec)
        if not m:
            continue
        pictures = {}
        for key, value in keys.items():
            km = re.match(r"^bitmap (\d+)$", key)
            if not km or not 0 <= int(km.group(1)) <= 255:
                ck.error("%s: [%s] key %r names no picture 0 to 255" % (rel, sec, key))
                continue
            prel = ck.resolve(rel, value)
            picture = None
            if prel and not ck.exists(prel):
                ck.error("%s: [%s] %s missing" % (rel, sec, prel))
            elif prel:
                picture = _scene_picture(ck, prel)
            pictures[int(km.group(1))] = picture
        scenes[int(m.group(1))] = pictures
    return scenes


def _check_script_files(ck, rel, events):
    for e in events:
        name = e.keys.get("filename")
        if e.type == SCRIPT_SOUND and not name:
            ck.error("%s: [event %d] a sound without filename makes no event" % (rel, e.number))
        if name and e.type in (SCRIPT_SOUND, SCRIPT_MUSIC):
            frel = ck.resolve(rel, name)
            if frel and not ck.exists(frel):
                ck.error("%s: %s missing" % (rel, frel))
            elif frel and len("data/" + frel) >= 255:
                ck.error("%s: music path too long" % rel)


def _run_order(events):
    """(event, index) in the order the cut-scene runs them: by tick, then as created;
    each timed event brings its end event along. Events created before a scene event
    but due after it are never examined, so they are dropped (and reported)."""
    created = []
    for e in events:
        created.append((e.tick, e, False))
        if e.type in EVENT_TYPES_TWICE:
            end = e.tick + max(0, e.number_of("target_tick"))
            created.append((end, e, True))
    order = sorted(range(len(created)), key=lambda i: (created[i][0], i))
    run, scan_start, lost = [], 0, []
    for i in order:
        tick, e, is_end = created[i]
        if i < scan_start:
            lost.append(e)
            continue
        run.append((tick, e, is_end))
        if e.type == SCRIPT_SCENE and not is_end:
            scan_start = i
    return run, lost, len(created)


def _check_script_run(ck, rel, events, scenes):
    """Entities alive at once, names and pictures, as the events run."""
    run, lost, count = _run_order(events)
    if count > 1024:
        ck.error("%s: more than 1024 events (%d, with the end events of moves, camera moves and fades)"
                 % (rel, count))
    for e in lost:
        ck.error("%s: [event %d] lies after a later-numbered scene event and never runs" % (rel, e.number))
    alive, scene, peak = [], None, 0
    for _, e, is_end in run:
        if is_end:
            continue
        name = e.keys.get("name")
        if e.type in (0, SCRIPT_SCENE):
            alive = []
            if e.type == SCRIPT_SCENE:
                scene = e.number_of("scene")
                if scene not in scenes:
                    ck.error("%s: [event %d] loads scene %d, which has no [scene %d]" % (rel, e.number, scene, scene))
        elif e.type == 1:
            alive.append(name)
            peak = max(peak, len(alive))
        elif name is not None and name not in alive:
            ck.error("%s: [event %d] names %r, which is not on screen then" % (rel, e.number, name))
        elif name is not None and alive.count(name) > 1:
            ck.error("%s: [event %d] names %r, which %d entities carry then; it acts on the first of them"
                     % (rel, e.number, name, alive.count(name)))
        elif e.type == 2 and name is not None:
            alive.remove(name)
        if e.type in (1, 18) and e.number_of("bitmap") >= 0:
            bitmap = e.number_of("bitmap")
            if scene is None:
                ck.error("%s: [event %d] shows a picture before any SCENE event; a picture script must start "
                         "with a SCENE event" % (rel, e.number))
            elif bitmap not in scenes.get(scene, ()):
                ck.error("%s: [event %d] shows picture %d, which scene %d does not define"
                         % (rel, e.number, bitmap, scene))
    if peak > 64:
        ck.error("%s: more than 64 entities at once" % rel)


# The drawn frames: the cut-scene run tick by tick as the game runs it, each frame
# checked as the game draws it through the default view (focal length the virtual
# width, vanishing point at the centre of the picture).

FOCAL, VANISH_X, VANISH_Y = float(SCREEN_W), float(SCREEN_W // 2), float(SCREEN_H // 2)
EDGE_SLACK = 0.5
SEEN_ALPHA = 1.0 / 255.0
# Caption cards and banners carry the story's text baked in.
TEXT_PICTURE = re.compile(r"^cap_|_band$")


def _project(c, z, vanish):
    depth = FOCAL + z
    return vanish + FOCAL * (c - vanish) / depth if depth > 0 else None


def _natural_size(x, y, z):
    """The scale and top-left corner at which a picture at depth z shows at its natural
    size at screen point (x, y); scale 1 and (x, y) where the projection collapses."""
    if not FOCAL + z > 0:
        return 1.0, x, y
    k = (FOCAL + z) / FOCAL
    return k, x - (_project(x, z, VANISH_X) - x) * k, y - (_project(y, z, VANISH_Y) - y) * k


class CinemaEntity:
    def __init__(self, e):
        number = e.number_of
        self.name, self.bitmap = e.keys.get("name"), number("bitmap")
        x, y, z, s = number("x", 0, float), number("y", 0, float), number("z", 0, float), number("s", 0, float)
        self.scale = s if s > 0 else 1.0
        if s < 0:
            self.scale, x, y = _natural_size(x, y, z)
        self.pos, self.angle, self.ground = [x, y, z], number("a", 0, float), y
        self.vel, self.va, self.jump, self.gravity = [0.0, 0.0, 0.0], 0.0, 0.0, 0.0
        self.colour = _event_colour(e, 1.0)
        self.dcolour = [0.0] * 4
        self.fade = None  # (event, end tick) of the fade that drives the colour


def _fade_target(e):
    """The colour keys, each kept within 0 to 1 (absent ones 0)."""
    return [min(1.0, max(0.0, e.number_of(k, 0, float))) for k in ("cr", "cg", "cb", "ca")]


def _event_colour(e, missing):
    """An added or set colour: the colour keys, or every component `missing` without "ca"."""
    return _fade_target(e) if "ca" in e.keys else [missing] * 4


class CinemaRun:
    """Entities and camera of a cut-scene, one tick at a time; `faults` collects what
    the fades do wrongly."""

    def __init__(self, rel):
        self.rel, self.entities, self.faults = rel, [], []
        self.camera, self.camera_v = [0.0, 0.0, 0.0], [0.0, 0.0, 0.0]

    def lookup(self, e):
        """Index of the entity an event acts on; negative for all, None for none."""
        name = e.keys.get("name")
        for i, entity in enumerate(self.entities):
            if name is not None and entity.name == name:
                return i
        index = e.number_of("entity")
        return index if index < len(self.entities) else None

    def target(self, e):
        i = self.lookup(e)
        return self.entities[i] if i is not None and i >= 0 else None

    def run(self, tick, e, is_end):
        kind = e.type
        if kind == 0 or (kind == SCRIPT_SCENE and not is_end):
            self.entities = []
            if kind == SCRIPT_SCENE:
                self.camera = [0.0, 0.0, 0.0]
        elif kind == 1:
            if len(self.entities) < 64:
                self.entities.append(CinemaEntity(e))
        elif kind == 2:
            i = self.lookup(e)
            if i is not None and i >= 0:
                del self.entities[i]
        elif kind == 3:
            self.move(tick, e, is_end)
        elif kind == 4:
            self.move_camera(tick, e, is_end)
        elif kind == 5:
            self.fade(tick, e, is_end)
        elif kind == 7 and self.target(e):
            self.target(e).colour = _event_colour(e, 0.0)
        elif kind == 9 and self.target(e):
            entity = self.target(e)
            for axis, key in enumerate(("vx", "vy", "vz")):
                if key in e.keys:
                    entity.vel[axis] = e.number_of(key, 0, float)
            entity.va = e.number_of("va", entity.va, float)
        elif kind == 18 and self.target(e):
            self.target(e).bitmap = e.number_of("bitmap")

    def move(self, tick, e, is_end):
        entity = self.target(e)
        if entity is None:
            return
        if is_end:
            entity.vel, entity.va, entity.gravity = [0.0, 0.0, 0.0], 0.0, 0.0
            return
        goal = [e.number_of(k, 0, float) for k in ("x", "y", "z")]
        if e.number_of("s", 0, float) < 0:
            _, goal[0], goal[1] = _natural_size(goal[0], goal[1], goal[2])
        given = [k in e.keys for k in ("x", "y", "z")]
        d = max(0, e.number_of("target_tick"))
        for axis in range(3):
            if given[axis] and d == 0:
                entity.pos[axis] = goal[axis]
            elif given[axis]:
                entity.vel[axis] = (goal[axis] - entity.pos[axis]) / d
        if d == 0:
            entity.angle = e.number_of("a", 0, float)
            return
        entity.va = (e.number_of("a", 0, float) - entity.angle) / d
        entity.ground, entity.jump, entity.gravity = entity.pos[1], e.number_of("jump", 0, float), \
            e.number_of("gravity", 0, float)

    def move_camera(self, tick, e, is_end):
        if is_end:
            self.camera_v = [0.0, 0.0, 0.0]
            return
        goal = [e.number_of(k, 0, float) for k in ("x", "y", "z")]
        d = max(0, e.number_of("target_tick"))
        for axis in range(3):
            if d == 0:
                self.camera[axis] = goal[axis]
            else:
                self.camera_v[axis] = (goal[axis] - self.camera[axis]) / d

    def fade(self, tick, e, is_end):
        i = self.lookup(e)
        if i is None:
            return
        faded = self.entities if i < 0 else [self.entities[i]]
        if is_end:
            for entity in faded:
                entity.dcolour = [0.0] * 4
                if entity.fade and entity.fade[0] is e:
                    entity.fade = None
            return
        goal, d = _fade_target(e), max(0, e.number_of("target_tick"))
        if i < 0:
            self.check_fade_of_all(tick, e, goal, d)
        for entity in faded:
            if d == 0:
                entity.colour = list(goal)
            else:
                entity.dcolour = [(g - c) / d for g, c in zip(goal, entity.colour)]
                entity.fade = (e, tick + d) if i >= 0 else None

    def check_fade_of_all(self, tick, e, goal, d):
        """A fade of every entity takes over an entity's own fade; that fade's end then
        stops the entity short of both targets (or, with the same target, short of it
        when the fade of all runs longer)."""
        for entity in self.entities:
            if not entity.fade or entity.fade[1] <= tick:
                continue
            own, end = entity.fade
            if _fade_target(own) != goal or tick + d > end:
                self.faults.append(
                    "[event %d] fades every entity to (%s) from tick %d while [event %d] still fades %r to (%s) "
                    "until tick %d; that fade's end stops %r part-way" % (
                        e.number, _colour_text(goal), tick, own.number, entity.name,
                        _colour_text(_fade_target(own)), end, entity.name))

    def integrate(self):
        for entity in self.entities:
            entity.pos = [p + v for p, v in zip(entity.pos, entity.vel)]
            entity.angle += entity.va
            entity.colour = [c + v for c, v in zip(entity.colour, entity.dcolour)]
            if entity.gravity > 0:
                entity.vel[1] += entity.gravity
                if entity.pos[1] >= entity.ground:
                    entity.pos[1], entity.vel[1] = entity.ground, entity.jump
        self.camera = [c + v for c, v in zip(self.camera, self.camera_v)]


def _colour_text(colour):
    return ", ".join("%g" % round(c, 3) for c in colour)


def _picture_box(entity, size, camera):
    """The projected bounds (left, top, right, bottom) of a picture entity as the game
    draws it: centred on its projected centre, scaled by the depth factor, turned by
    its angle; None when it lies at or behind the eye."""
    w, h = size
    x, y, z = (p - c for p, c in zip(entity.pos, camera))
    cx, cy = _project(x + w / 2.0 * entity.scale, z, VANISH_X), _project(y + h / 2.0 * entity.scale, z, VANISH_Y)
    if cx is None:
        return None
    k = FOCAL / (FOCAL + z) * entity.scale
    cos, sin = math.cos(entity.angle), math.sin(entity.angle)
    xs, ys = [], []
    for dx, dy in ((-w / 2.0, -h / 2.0), (w / 2.0, -h / 2.0), (w / 2.0, h / 2.0), (-w / 2.0, h / 2.0)):
        xs.append(cx + k * (dx * cos - dy * sin))
        ys.append(cy + k * (dx * sin + dy * cos))
    return min(xs), min(ys), max(xs), max(ys)


def _live_view_box(entity, camera):
    """The rectangle the live game view is drawn into (a view the size of the picture
    placed at the projected position and size)."""
    x, y, z = (p - c for p, c in zip(entity.pos, camera))
    left, top = _project(x, z, VANISH_X), _project(y, z, VANISH_Y)
    if left is None:
        return None
    width = entity.scale * (_project(x + SCREEN_W, z, VANISH_X) - left)
    height = entity.scale * (_project(y + SCREEN_H, z, VANISH_Y) - top)
    return (left, top, left + width, top + height) if width > 0 and height > 0 else None


def _covers_picture(box):
    return box is not None and box[0] <= EDGE_SLACK and box[1] <= EDGE_SLACK and \
        box[2] >= SCREEN_W - EDGE_SLACK and box[3] >= SCREEN_H - EDGE_SLACK


def _inside_picture(box):
    return box[0] >= -EDGE_SLACK and box[1] >= -EDGE_SLACK and \
        box[2] <= SCREEN_W + EDGE_SLACK and box[3] <= SCREEN_H + EDGE_SLACK


class FrameFaults:
    """The first frame of each kind of fault per entity, so a fault that lasts many
    frames is reported once."""

    def __init__(self, ck, rel):
        self.ck, self.rel, self.seen = ck, rel, set()

    def report(self, key, msg):
        if key not in self.seen:
            self.seen.add(key)
            self.ck.error("%s: %s" % (self.rel, msg))


def _check_frame(faults, run, pictures, tick):
    """One drawn frame: every part of the picture painted over by an opaque backdrop
    or by the live view, and every text picture that shows lying inside the picture."""
    painted, live = False, None
    for entity in run.entities:
        if entity.bitmap < 0:
            box = _live_view_box(entity, run.camera)
            live = live or entity
            painted = painted or _covers_picture(box)
            continue
        picture = pictures.get(entity.bitmap)
        if picture is None or picture.size is None:
            continue
        box = _picture_box(entity, picture.size, run.camera)
        if box is None:
            continue
        if picture.opaque and entity.colour[3] >= 1.0 - 1e-4 and abs(entity.angle) < 1e-6:
            painted = painted or _covers_picture(box)
        moving = any(abs(v) > 1e-9 for v in entity.vel)
        if TEXT_PICTURE.search(picture.stem) and entity.colour[3] >= SEEN_ALPHA and not moving \
                and not _inside_picture(box):
            faults.report(("text", entity.name, picture.stem),
                          "%r (%s) shows at %.0f,%.0f to %.0f,%.0f at tick %d, outside the %dx%d picture "
                          "(camera at %.0f, %.0f, %.0f)" % (entity.name, picture.stem, box[0], box[1], box[2],
                                                           box[3], tick, SCREEN_W, SCREEN_H, *run.camera))
    if not painted:
        what = ("the live view %r leaves parts of the picture unpainted" % live.name if live
                else "nothing paints the whole picture")
        faults.report(("unpainted", live.name if live else None),
                      "at tick %d %s and no opaque backdrop covers them (the last frames show through)"
                      % (tick, what))


def _check_script_frames(ck, rel, events, scenes, end):
    """Runs the cut-scene as the game does: each tick the events due then, then the
    velocities; the frame drawn after every tick until the end."""
    run_order, _, _ = _run_order(events)
    run, faults, pictures = CinemaRun(rel), FrameFaults(ck, rel), {}
    due = {}
    for tick, e, is_end in run_order:
        due.setdefault(tick, []).append((e, is_end))
    for tick in range(max(end, 1)):
        for e, is_end in due.get(tick, ()):
            if e.type == SCRIPT_SCENE and not is_end:
                pictures = scenes.get(e.number_of("scene"), {})
            run.run(tick, e, is_end)
        run.integrate()
        _check_frame(faults, run, pictures, tick)
    for msg in run.faults:
        ck.error("%s: %s" % (rel, msg))


def check_script(ck, rel):
    cfg = ck.config(rel)
    if cfg is None:
        ck.error("%s: unreadable script" % rel)
        return
    events = _script_events(ck, rel, cfg)
    if events is None:
        return
    types = [e.type for e in events]
    if 255 not in types:
        ck.error("%s: no END event" % rel)
    scenes = _script_scenes(ck, rel, cfg)
    _check_script_files(ck, rel, events)
    _check_script_run(ck, rel, events, scenes)
    end = max([e.tick for e in events if e.type == 255] or [0])
    _check_script_frames(ck, rel, events, scenes, end)
    base = rel.rsplit("/", 1)[-1][:-len(".script")]
    if base in SHORT_KINDS and end > SHORT_SCRIPT_TICKS:
        ck.error("%s: lasts %d ticks; a %s scene must end within %d" % (rel, end, base, SHORT_SCRIPT_TICKS))
    if base == "intro" and not any(e.type == SCRIPT_MUSIC and e.number_of("s", 0, float) < 0 for e in events):
        ck.error("%s: an intro must start its own music (a MUSIC event with s below 0)" % rel)


def validate(root):
    ck = Checker(root)
    check_names(ck)
    check_graphics(ck)
    check_sounds(ck)
    dictionary = check_dictionary(ck)
    check_censor(ck, dictionary)
    characters = check_characters(ck)
    check_levels(ck, dictionary, characters)
    check_scripts(ck)
    if ck.images > IMAGE_BUDGET:
        ck.error("about %d images load at once; keep well below 1024" % ck.images)
    return ck.errors, ck.hints


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    errors, hints = validate(sys.argv[1])
    for h in hints:
        print("hint: " + h)
    for e in errors:
        print("error: " + e)
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
