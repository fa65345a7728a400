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
import contact_sheet  # noqa: E402
import gen  # noqa: E402
import level_sheet  # noqa: E402
import qbani  # noqa: E402
import scenes  # noqa: E402
import track_table  # noqa: E402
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


def q_without_u(root):
    def insert(d):
        lines = d.splitlines(True)
        lines += [b"QOPH 0\n", b"FAQIR 0\n", b"BURQA 0\n"]
        return b"".join(sorted(lines))
    _rewrite(root, "misc/dictionary.txt", insert)


def crlf_dictionary(root):
    _rewrite(root, "misc/dictionary.txt", lambda d: d.replace(b"\n", b"\r\n"))


def censor_lets_a_form_through(root):
    _rewrite(root, "misc/censored.txt", lambda d: d.replace(b"SLUTTIEST 0\n", b""))


def censor_hides_an_ordinary_word(root):
    _rewrite(root, "misc/censored.txt", lambda d: d + b"ASSESS 0\n")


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


NIGHT = ["levels/story_night/%s.ini" % n for n in ("lantern", "nebula", "aurora")]


def _replace(root, rels, old, new):
    """Replaces text in level files; every file must hold it, so a fixture never silently does nothing."""
    for rel in rels:
        def swap(d):
            assert old in d, "%r not in %s" % (old, rel)
            return d.replace(old, new)
        _rewrite(root, rel, swap)


def story_index_gap(root):
    _replace(root, NIGHT, b"index = 1\n", b"index = 2\n")


def story_without_slot_zero(root):
    _replace(root, ["levels/story_main/dawn.ini"], b"slot = 0\n", b"slot = 6\n")


def duplicate_level_name(root):
    _replace(root, ["levels/free/lagoon.ini"], b"name = Lagoon\n", b"name = Meadow\n")


def missing_track(root):
    os.remove(os.path.join(root, "music/red_rock.ogg"))


def track_of_missing_level(root):
    _replace(root, ["levels/free/ember.ini"], b"music = :Canyon\n", b"music = :Canyons\n")


def track_that_does_not_loop(root):
    with open(os.path.join(root, "music/cold_glass.ini"), "wb") as f:
        f.write(b"[loop]\ndisabled = TRUE\n")


def loop_beyond_track(root):
    with open(os.path.join(root, "music/high_air.ini"), "wb") as f:
        f.write(b"[loop]\nstart = 4\nend = 99\n")


def shared_track_retitled(root):
    _replace(root, ["levels/story_main/river.ini"], b"music title = Orchard Steps\n", b"music title = Brook\n")


def base_range_one(root):
    _replace(root, NIGHT, b"base_range = 3\n", b"base_range = 1\n")


def powerups_off(root):
    _replace(root, NIGHT, b"powerup_health = 1\n", b"powerup_health = 0\n")
    _replace(root, NIGHT, b"powerup_sneaker = 1\n", b"powerup_sneaker = 0\n")


def unlocks_missing_story(root):
    _replace(root, NIGHT, b"unlock_name = The Long Hop\n", b"unlock_name = The Short Hop\n")


def free_level_with_index(root):
    _rewrite(root, "levels/free/meadow.ini", lambda d: d + b"\n[Story Data]\nindex = 0\n")


def hazards_ease_off(root):
    _replace(root, ["levels/story_night/aurora.ini"], b"hazard_delay = 7\n", b"hazard_delay = 12\n")


def story_character_missing(root):
    _replace(root, NIGHT, b"character = Guru\n", b"character = Gurus\n")


def small_background_turns(root):
    _replace(root, ["levels/story_main/dawn.ini"], b"rotate = 0\n", b"rotate = 0.0002\n")


PAUSE = "scripts/story_main/pause.script"
INTRO = "scripts/story_main/intro.script"


def _write_script(root, rel, text):
    with open(os.path.join(root, rel), "wb") as f:
        f.write(text.encode("ascii"))


def _events(*sections):
    """Script text from (keys...) tuples, numbered 0, 1, 2, ..."""
    return "".join("[event %d]\n%s\n\n" % (i, "\n".join(keys)) for i, keys in enumerate(sections))


def too_many_events(root):
    _write_script(root, PAUSE, _events(*([("tick = 0", "type = 21")] * 1030 + [("tick = 1", "type = 255")])))


def too_many_entities(root):
    _write_script(root, PAUSE, _events(*([("tick = 0", "type = 1", "bitmap = -1")] * 65
                                         + [("tick = 1", "type = 255")])))


def picture_before_scene(root):
    _write_script(root, PAUSE, "[scene 1]\nbitmap 0 = pictures/shade.ini\n\n" + _events(
        ("tick = 0", "type = 1", "bitmap = 0"), ("tick = 0", "type = 8", "scene = 1"), ("tick = 9", "type = 255")))


def missing_scene_picture(root):
    _replace(root, [INTRO], b"bitmap 0 = pictures/dawn_hills.ini", b"bitmap 0 = pictures/dawn_hill.ini")


def picture_not_in_scene(root):
    _replace(root, [PAUSE], b"name = band\nbitmap = 0\n", b"name = band\nbitmap = 7\n")


def name_never_added(root):
    _replace(root, [PAUSE], b"type = 3\nname = band\n", b"type = 3\nname = bnad\n")


def type_that_makes_nothing(root):
    _replace(root, [PAUSE], b"tick = 24\ntype = 255", b"tick = 24\ntype = 6\n\n[event 999]\ntick = 0\ntype = 255")


def sound_without_file(root):
    _replace(root, [PAUSE], b"filename = data/sounds/swoosh.wav\n", b"")


def missing_sound_file(root):
    _replace(root, [PAUSE], b"data/sounds/swoosh.wav", b"data/sounds/swoosh2.wav")


def long_pause(root):
    _replace(root, [PAUSE], b"tick = 24\ntype = 255", b"tick = 200\ntype = 255")


def intro_without_music(root):
    _replace(root, [INTRO], b"filename = data/music/theme.ogg\ns = -1\n", b"filename = data/music/theme.ogg\ns = 30\n")


def event_never_read(root):
    _rewrite(root, PAUSE, lambda d: d + b"\n[event 10000]\ntick = 1\ntype = 21\n")


def misspelt_key(root):
    _replace(root, [PAUSE], b"target_tick = 24", b"target_ticks = 24")


def event_hidden_by_scene(root):
    _write_script(root, PAUSE, "[scene 1]\n\n" + _events(
        ("tick = 0", "type = 1", "name = game", "bitmap = -1"),
        ("tick = 0", "type = 3", "name = game", "z = 500", "target_tick = 40"),
        ("tick = 20", "type = 8", "scene = 1"), ("tick = 30", "type = 255")))


def name_on_two_entities(root):
    _write_script(root, PAUSE, "[scene 1]\nbitmap 0 = pictures/shade.ini\n\n" + _events(
        ("tick = 0", "type = 8", "scene = 1"), ("tick = 0", "type = 1", "name = shade", "bitmap = 0"),
        ("tick = 0", "type = 1", "name = shade", "bitmap = 0"),
        ("tick = 0", "type = 5", "name = shade", "ca = 1", "target_tick = 9"), ("tick = 9", "type = 255")))


def tick_beyond_limit(root):
    _replace(root, [INTRO], b"tick = 40\ntype = 255", b"tick = 300000\ntype = 255")


def colour_not_premultiplied(root):
    _replace(root, [PAUSE], b"name = band\nbitmap = 0\n", b"name = band\nbitmap = 0\ncr = 1\ncg = 1\ncb = 1\nca = 0.5\n")


def scene_without_section(root):
    _replace(root, [PAUSE], b"type = 8\nscene = 1\n", b"type = 8\nscene = 9\n")


CAPTION_SCENE = "[scene 1]\nbitmap 0 = pictures/cap_morning.ini\n\n"


def caption_fade_taken_over(root):
    _write_script(root, PAUSE, CAPTION_SCENE + _events(
        ("tick = 0", "type = 8", "scene = 1"), ("tick = 0", "type = 1", "name = game", "bitmap = -1"),
        ("tick = 0", "type = 1", "name = caption", "bitmap = 0", "x = 127", "y = 24"),
        ("tick = 10", "type = 5", "name = caption", "ca = 0", "target_tick = 20"),
        ("tick = 0", "type = 5", "entity = -1", "ca = 1", "target_tick = 40"), ("tick = 50", "type = 255")))


def live_view_without_backdrop(root):
    _write_script(root, PAUSE, "[scene 1]\n\n" + _events(
        ("tick = 0", "type = 8", "scene = 1"), ("tick = 0", "type = 1", "name = game", "bitmap = -1", "z = 900"),
        ("tick = 0", "type = 3", "name = game", "z = 0", "target_tick = 30"), ("tick = 40", "type = 255")))


def caption_past_the_bottom(root):
    _write_script(root, PAUSE, CAPTION_SCENE + _events(
        ("tick = 0", "type = 8", "scene = 1"), ("tick = 0", "type = 1", "name = game", "bitmap = -1"),
        ("tick = 0", "type = 1", "name = caption", "bitmap = 0", "x = 127", "y = 410"),
        ("tick = 0", "type = 4", "y = -15", "z = 80", "target_tick = 30"), ("tick = 40", "type = 255")))


def story_script_missing(root):
    os.remove(os.path.join(root, "scripts/story_night/intro.script"))


def continue_script_missing(root):
    os.remove(os.path.join(root, "scripts/story_main/continue.script"))


BROKEN = [
    (drop_letter_q, "no words for letters Q"),
    (crlf_dictionary, "carriage returns"),
    (q_without_u, "3 words have a Q without U"),
    (censor_lets_a_form_through, "offensive forms left uncensored: SLUTTIEST"),
    (censor_hides_an_ordinary_word, "ordinary words censored: ASSESS"),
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
    (story_index_gap, "story indexes are not contiguous from 0"),
    (story_without_slot_zero, "story 0 has no slot 0"),
    (duplicate_level_name, "level name 'Meadow' is used by"),
    (missing_track, "music music/red_rock.ogg missing"),
    (track_of_missing_level, "music ':Canyons' names no level"),
    (track_that_does_not_loop, "looping is disabled"),
    (loop_beyond_track, "lies outside the"),
    (shared_track_retitled, "'music title' differs"),
    (base_range_one, "story 1: base_range below 2"),
    (powerups_off, "story 1: no power-up switched on"),
    (unlocks_missing_story, "unlock_name 'The Short Hop' names no story"),
    (free_level_with_index, "a free level has an index"),
    (hazards_ease_off, "story 1: hazards ease off"),
    (story_character_missing, "character 'Gurus' does not exist"),
    (small_background_turns, "a turning background must cover"),
    (too_many_events, "more than 1024 events"),
    (too_many_entities, "more than 64 entities at once"),
    (picture_before_scene, "a picture script must start with a SCENE event"),
    (missing_scene_picture, "pictures/dawn_hill.ini missing"),
    (picture_not_in_scene, "shows picture 7, which scene 1 does not define"),
    (name_never_added, "names 'bnad', which is not on screen then"),
    (type_that_makes_nothing, "has type 6, which makes no event"),
    (sound_without_file, "a sound without filename makes no event"),
    (missing_sound_file, "sounds/swoosh2.wav missing"),
    (long_pause, "a pause scene must end within 60"),
    (intro_without_music, "an intro must start its own music"),
    (event_never_read, "[event 10000] is never read"),
    (misspelt_key, "unknown keys target_ticks"),
    (event_hidden_by_scene, "lies after a later-numbered scene event and never runs"),
    (name_on_two_entities, "names 'shade', which 2 entities carry then"),
    (tick_beyond_limit, "outside 0 to 216000"),
    (colour_not_premultiplied, "colour is brighter than its alpha"),
    (scene_without_section, "loads scene 9, which has no [scene 9]"),
    (caption_fade_taken_over, "[event 4] fades every entity to (0, 0, 0, 1) from tick 10 while [event 3] still "
                              "fades 'caption' to (0, 0, 0, 0) until tick 30; that fade's end stops 'caption' part-way"),
    (live_view_without_backdrop, "at tick 0 the live view 'game' leaves parts of the picture unpainted"),
    (caption_past_the_bottom, "'caption' (cap_morning) shows at 115,423 to 739,481 at tick 11, outside the 854x480"),
    (story_script_missing, "story 1: intro_fn scripts/story_night/intro.script missing"),
    (continue_script_missing, "missing scripts/story_main/continue.script"),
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
        picks = {CORE + "tile_48", CORE + "bomb", "characters/guy/normal", CORE + "box_85",
                 "levels/story_night/nebula/bg", "levels/free/lagoon/shapes.png"}
        with tempfile.TemporaryDirectory() as tmp:
            for i, item in enumerate(catalog.ITEMS):
                if item.path in picks:
                    for s in (1, 3):
                        path = gen._picture_task((i, s, tmp))
                        rel = os.path.relpath(path, tmp)
                        with open(path, "rb") as a, open(os.path.join(DATA, rel), "rb") as b:
                            self.assertEqual(a.read(), b.read(), rel)
            for name in ("sounds/bomb.wav", "sounds/menu_move.ogg", "music/high_air.ogg"):
                path = gen._sound_task((name, tmp))
                with open(path, "rb") as a, open(os.path.join(DATA, name), "rb") as b:
                    self.assertEqual(a.read(), b.read(), name)


class LevelsAndTracks(unittest.TestCase):
    """What the modes need from the pack, and the quality bar of its scenery and music."""

    @classmethod
    def setUpClass(cls):
        cls.pack = contact_sheet.Pack(DATA)
        cls.views = level_sheet.levels(cls.pack)

    def test_every_mode_has_its_levels(self):
        stories, free = {}, []
        for v in self.views:
            if v.story:
                stories.setdefault(int(v.story["index"]), []).append(v)
            else:
                free.append(v)
        self.assertGreaterEqual(len(self.views), 12)
        self.assertEqual(sorted(int(v.story["slot"]) for v in stories[0]), list(range(6)))
        self.assertEqual(sorted(int(v.story["slot"]) for v in stories[1]), list(range(3)))
        main_name = stories[0][0].story["name"]
        self.assertTrue(all(v.story.get("unlock_name") == main_name for v in stories[1]))
        self.assertTrue(all("unlock_name" not in v.story for v in stories[0]))
        self.assertGreaterEqual(len(free), 3)
        self.assertEqual(self.views[0].story.get("index"), "0")
        self.assertEqual(self.views[0].story.get("slot"), "0")

    def test_six_level_tracks_besides_the_theme(self):
        tracks = set(track_table.players(self.pack)) - {"music/theme.ogg"}
        self.assertGreaterEqual(len(tracks), 6)
        titles = {v.data["music title"] for v in self.views}
        self.assertGreaterEqual(len(titles - {"Tile Hop Theme"}), 6)

    def test_tracks_loop_without_clicks_below_full_scale(self):
        for track in track_table.tracks(self.pack):
            with self.subTest(track=track.rel):
                self.assertLess(track.peak, 0.97)
                self.assertLessEqual(track.seam, track.typical_step)
                self.assertTrue(20.0 <= (track.end - track.start) / track.rate <= 90.0)

    def test_backgrounds_differ_and_keep_the_board_readable(self):
        for name, contrast, distance, closest in level_sheet.metrics(self.views):
            with self.subTest(level=name):
                self.assertGreater(distance, 0.06, "too close to " + closest)
                self.assertLess(contrast, 0.2)


    def test_text_over_the_board_stands_out_from_backgrounds_and_tiles(self):
        for where, luminance, ratio in level_sheet.readability(self.views, self.pack):
            with self.subTest(surface=where):
                self.assertGreaterEqual(ratio, level_sheet.READABLE, "luminance %.3f" % luminance)


class CutScenes(unittest.TestCase):
    def test_every_scene_picture_is_shown_by_a_script_and_on_the_contact_sheet(self):
        pack = contact_sheet.Pack(DATA)
        shown = contact_sheet.scene_pictures(pack)
        self.assertEqual(sorted(shown), sorted(path + ".ini" for path, _, _ in scenes.pictures()))
        sheet = contact_sheet.scenes(pack, 1)
        self.assertGreaterEqual(sheet.height, 136 * ((len(shown) + 3) // 4))

    def test_story_scenes_are_long_enough_to_tell_and_short_ones_short(self):
        for rel in sorted(scenes.SCRIPTS):
            cfg = validate.Config(open(os.path.join(DATA, rel), "rb").read().decode("ascii"))
            events = [k for sec, k in cfg.sections.items() if sec.startswith("event ")]
            end = sum(int(k["tick"]) for k in events)
            with self.subTest(script=rel):
                if rel.endswith(("intro.script", "ending.script")):
                    self.assertTrue(60 <= len(events) <= 120, len(events))
                    self.assertGreater(sum(1 for k in events if k.get("break_point") == "true"), 2)
                else:
                    self.assertTrue(5 <= len(events) <= 15, len(events))
                    self.assertLessEqual(end, 60)


class CutSceneFrames(unittest.TestCase):
    """The validator projects entities as the game draws them."""

    def entity(self, **keys):
        keys = dict({"tick": "0", "type": "1"}, **{k: str(v) for k, v in keys.items()})
        return validate.CinemaEntity(validate.ScriptEvent(0, 0, keys))

    def test_a_caption_projects_where_the_game_draws_it(self):
        cases = [  # position, camera, bounds
            ((127, 410), (0, -15, 80), (96.0, 444.1, 758.0, 505.9)),
            ((127, 24), (0, 0, 0), (127.0, 24.0, 727.0, 80.0)),
            ((127, 24), (0, 0, 854), None),  # at the eye
            ((127, 24), (0, 0, -854), (277.0, 132.0, 577.0, 160.0)),  # twice as far: half the size
        ]
        for (x, y), camera, bounds in cases:
            box = validate._picture_box(self.entity(x=x, y=y), (600, 56), list(camera))
            if bounds is None:
                self.assertIsNone(box)
            else:
                self.assertEqual([round(b, 1) for b in box], list(bounds), (x, y, camera))

    def test_natural_size_shows_at_the_screen_point(self):
        for z, scale in ((0, 1.0), (854, 2.0)):
            e = self.entity(x=200, y=100, z=z, s=-1)
            self.assertAlmostEqual(e.scale, scale)
            box = validate._picture_box(e, (10, 10), [0.0, 0.0, 0.0])
            self.assertEqual([round(b, 3) for b in box], [200.0, 100.0, 210.0, 110.0])

    def test_the_live_view_fills_the_picture_only_at_the_camera_depth(self):
        view = self.entity(bitmap=-1, z=900)
        self.assertFalse(validate._covers_picture(validate._live_view_box(view, [0.0, 0.0, 0.0])))
        self.assertTrue(validate._covers_picture(validate._live_view_box(view, [0.0, 0.0, 900.0])))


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
