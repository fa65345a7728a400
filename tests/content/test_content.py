#!/usr/bin/python3
"""Content pack tests: the generated data/ tree passes the validator, the committed
text data matches its generators, generation repeats byte for byte, and each
broken copy of the tree (one fault apiece) is caught by the validator."""
import io
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.environ.get("QB_SOURCE_DIR", os.path.join(HERE, "..", ".."))
DATA = os.path.join(os.environ.get("QB_BUILD_DIR", os.getcwd()), "data")
TOOLS = os.path.join(SOURCE, "tools", "content")
sys.path.insert(0, HERE)
sys.path.insert(0, TOOLS)

import catalog  # noqa: E402
import gen  # noqa: E402
import qbani  # noqa: E402
import validate  # noqa: E402

CORE = "graphics/core/"


def _rewrite(root, rel, fn):
    path = os.path.join(root, rel)
    with open(path, "rb") as f:
        data = f.read()
    with open(path, "wb") as f:
        f.write(fn(data))


def drop_letter_q(root):
    _rewrite(root, "misc/dictionary.txt",
             lambda d: b"".join(l for l in d.splitlines(True) if not l.startswith(b"Q")))


def crlf_dictionary(root):
    _rewrite(root, "misc/dictionary.txt", lambda d: d.replace(b"\n", b"\r\n"))


def bad_nine_patch_marker(root):
    path = os.path.join(root, CORE, "box_85_2x.png")
    img = Image.open(path).convert("RGBA")
    img.putpixel((img.width // 2, 0), (200, 30, 30, 255))
    img.save(path)


def seventeen_shapes(root):
    def more(d):
        d = d.replace(b"shapes = 6", b"shapes = 17")
        return d + b"".join(b"\n[shape %d]\nx = 0\ny = 0\nw = 32\nh = 300\n" % i for i in range(6, 17))
    _rewrite(root, "levels/free/meadow.ini", more)


def script_without_end(root):
    os.makedirs(os.path.join(root, "scripts/story_main"), exist_ok=True)
    with open(os.path.join(root, "scripts/story_main/continue.script"), "wb") as f:
        f.write(b"[event 0]\ntick = 0\ntype = 21\n\n[event 1]\ntick = 30\ntype = 21\n")


def ani_without_border(root):
    img = Image.new("RGBA", (50, 50), (255, 0, 0, 255))
    buf = io.BytesIO()
    img.save(buf, "PNG")
    data = qbani.write_ani([buf.getvalue()], [dict(bitmap=0, x=0, y=0, w=48, h=48, ticks=6)])
    with open(os.path.join(root, CORE, "bomb_1x.ani"), "wb") as f:
        f.write(data)


def path_escapes_data(root):
    _rewrite(root, "levels/free/meadow.ini", lambda d: d.replace(b"bg = meadow/bg.ini", b"bg = ../../../../etc/bg.ini"))


def wrong_tile_target(root):
    _rewrite(root, CORE + "tile_32.ini", lambda d: d.replace(b"target_width = 32", b"target_width = 30"))


def missing_sample(root):
    os.remove(os.path.join(root, "sounds/laser.wav"))


def character_without_shadow(root):
    _rewrite(root, "characters/guru/character.ini", lambda d: d.replace(b"shadow = shadow.ini\n", b""))


def font_not_ttf(root):
    _rewrite(root, "fonts/teen.ini", lambda d: d.replace(b"Quicksand-Bold.ttf", b"Quicksand-Bold.otf"))
    shutil.copy(os.path.join(root, "fonts/Quicksand-Bold.ttf"), os.path.join(root, "fonts/Quicksand-Bold.otf"))


def missing_size_section(root):
    _rewrite(root, CORE + "life.ini", lambda d: d.replace(b"[Size 3.0]\nfilename = life_3x.png\n", b""))


def wrong_scale_image(root):
    src = os.path.join(root, CORE, "popup_1x.png")
    shutil.copy(src, os.path.join(root, CORE, "popup_2x.png"))


def short_theme(root):
    shutil.copy(os.path.join(root, "sounds/menu_tap.ogg"), os.path.join(root, "music/theme.ogg"))


BROKEN = [
    (drop_letter_q, "no words for letters Q"),
    (crlf_dictionary, "carriage returns"),
    (bad_nine_patch_marker, "invalid marker colour"),
    (seventeen_shapes, "17 shapes"),
    (script_without_end, "no END event"),
    (ani_without_border, "lacks its transparent 1-pixel border"),
    (path_escapes_data, "leaves data/"),
    (wrong_tile_target, "must be 32x32"),
    (missing_sample, "missing sounds/laser.wav"),
    (character_without_shadow, "shadow missing"),
    (font_not_ttf, "is no .ttf"),
    (missing_size_section, "no [Size 3.0] section"),
    (wrong_scale_image, "popup.ini: Size 2.0 image is 64x72 px"),
    (short_theme, "shorter than 60 s"),
]


class GeneratedPack(unittest.TestCase):
    def test_pack_is_valid(self):
        errors, _ = validate.validate(DATA)
        self.assertEqual(errors, [])

    def test_descriptions_match_catalog(self):
        for rel, text in gen.descriptions():
            with open(os.path.join(SOURCE, "content", "data", rel), "rb") as f:
                self.assertEqual(f.read(), text, rel)

    def test_dictionary_matches_scowl(self):
        script = os.path.join(TOOLS, "make_dictionary.py")
        committed = os.path.join(SOURCE, "content", "data", "misc", "dictionary.txt")
        self.assertEqual(subprocess.run([sys.executable, script, "--check", committed]).returncode, 0)

    def test_generation_repeats_byte_for_byte(self):
        picks = {CORE + "tile_48", CORE + "bomb", "characters/guy/normal", CORE + "box_85"}
        with tempfile.TemporaryDirectory() as tmp:
            for i, item in enumerate(catalog.ITEMS):
                if item.path in picks:
                    for s in (1, 3):
                        path = gen._picture_task((i, s, tmp))
                        rel = os.path.relpath(path, tmp)
                        with open(path, "rb") as a, open(os.path.join(DATA, rel), "rb") as b:
                            self.assertEqual(a.read(), b.read(), rel)
            for name in ("sounds/bomb.wav", "sounds/menu_move.ogg"):
                path = gen._sound_task((name, tmp))
                with open(path, "rb") as a, open(os.path.join(DATA, name), "rb") as b:
                    self.assertEqual(a.read(), b.read(), name)


class BrokenPacks(unittest.TestCase):
    def test_each_fault_is_reported(self):
        for mutate, expected in BROKEN:
            with self.subTest(fault=mutate.__name__), tempfile.TemporaryDirectory() as tmp:
                root = os.path.join(tmp, "data")
                shutil.copytree(DATA, root)
                mutate(root)
                errors, _ = validate.validate(root)
                self.assertTrue(any(expected in e for e in errors), "%s not in %s" % (expected, errors))


if __name__ == "__main__":
    unittest.main(verbosity=2)
