#!/usr/bin/python3
"""The censor list: it hides the dictionary's offensive words with their inflected
forms, leaves the innocent look-alikes visible, is exactly what its generator makes
from the committed sources, and ships with its source's attribution and licence."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.environ.get("QB_SOURCE_DIR", os.path.join(HERE, "..", ".."))
DATA = os.path.join(os.environ.get("QB_BUILD_DIR", os.getcwd()), "data")
TOOLS = os.path.join(SOURCE, "tools", "content")
MISC = os.path.join(SOURCE, "content", "data", "misc")
sys.path.insert(0, TOOLS)

import make_censor_list  # noqa: E402

# Words a player met on the title screen, and others of each kind, with every
# inflected form of them that the dictionary holds.
OFFENSIVE = {
    "NEGRO": ("NEGROID",),
    "FART": ("FARTS", "FARTED", "FARTING"),
    "SEX": ("SEXES", "SEXED", "SEXING", "SEXY", "SEXIER", "SEXIEST", "SEXILY", "SEXINESS"),
    "NIGGER": ("NIGGERS",),
    "FUCK": ("FUCKS", "FUCKED", "FUCKING", "FUCKER", "FUCKERS"),
    "SHIT": ("SHITS", "SHITTED", "SHITTING", "SHITTY", "SHITTIER", "SHITTIEST"),
    "PISS": ("PISSES", "PISSED", "PISSING", "PISSER", "PISSERS"),
    "POOP": ("POOPS", "POOPED", "POOPING"),
    "SLUT": ("SLUTS", "SLUTTY", "SLUTTIER", "SLUTTIEST", "SLUTTISH"),
    "MASTURBATE": ("MASTURBATES", "MASTURBATED", "MASTURBATING", "MASTURBATION"),
    "MOLEST": ("MOLESTS", "MOLESTED", "MOLESTING", "MOLESTER", "MOLESTERS"),
    "KIKE": ("KIKES",),
    "WETBACK": ("WETBACKS",),
    "ORGY": ("ORGIES",),
    "HORNY": ("HORNIER", "HORNIEST", "HORNINESS"),
}
# Ordinary words that contain, extend or are spelt like an offensive one; the
# generator's inflection rules reach several of them.
LOOK_ALIKES = ("ASSESS", "ASSESSED", "SPICY", "SPICED", "TITTER", "TITTERS", "COCKPIT", "COCKY", "COCKED",
               "CLASSIC", "ANALYSIS", "FARTHER", "FARTHING", "SEXTANT", "SEXTET", "SEXIST", "HELLO", "HELLER",
               "HELLISH", "CUMIN", "CUMULUS", "PRICKLY", "PRICKED", "DICKER", "RAPIER", "RAPESEED", "THERAPIST",
               "SCRAPPY", "STURDY", "NIGGARDLY", "JAPAN", "JAPED", "BUTTER", "MONGER", "SCATTER", "BOOBY",
               "GYPSUM", "BLACKCOCK", "CONDOMINIUM", "QUEERLY", "TWINKLY", "RETARDANT")


def read_list(path):
    with open(path, "rb") as f:
        data = f.read()
    return data, [line.split(b" ")[0].decode("ascii") for line in data.split(b"\n") if line]


class CensorList(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.data, words = read_list(os.path.join(MISC, "censored.txt"))
        cls.censored = set(words)
        cls.words = words
        cls.dictionary = make_censor_list.read_dictionary(os.path.join(MISC, "dictionary.txt"))
        cls.innocent = set(make_censor_list.read_words(make_censor_list.INNOCENT))

    def test_holds_the_offensive_words_and_their_forms(self):
        for stem, forms in OFFENSIVE.items():
            for word in (stem,) + forms:
                self.assertIn(word, self.dictionary, "%s left the dictionary; the table needs another form" % word)
                self.assertIn(word, self.censored, word)

    def test_leaves_the_look_alikes_visible(self):
        for word in LOOK_ALIKES:
            self.assertIn(word, self.dictionary, word)
            self.assertIn(word, self.innocent, "%s is missing from the innocent table" % word)
        self.assertEqual(sorted(self.innocent & self.censored), [])

    def test_entries_are_dictionary_words_in_order(self):
        self.assertTrue(self.data.endswith(b"\n") and b"\r" not in self.data)
        self.assertEqual(self.data, b"".join(b"%s 0\n" % w.encode("ascii") for w in self.words))
        self.assertEqual(self.words, sorted(set(self.words)))
        self.assertEqual([w for w in self.words if w not in self.dictionary], [])
        self.assertGreater(len(self.words), 271)

    def test_regenerating_gives_the_committed_files(self):
        script = os.path.join(TOOLS, "make_censor_list.py")
        self.assertEqual(subprocess.run([sys.executable, "-B", script, "--check", MISC]).returncode, 0)
        with tempfile.TemporaryDirectory() as tmp:
            for name in ("censored.txt", "censored-COPYING.txt"):
                shutil.copyfile(os.path.join(MISC, name), os.path.join(tmp, name))
            with open(os.path.join(tmp, "censored.txt"), "ab") as f:
                f.write(b"ASSESS 0\n")
            self.assertEqual(subprocess.run([sys.executable, "-B", script, "--check", tmp]).returncode, 1)

    def test_the_pack_ships_the_list_with_its_attribution_and_licence(self):
        for name in ("censored.txt", "censored-COPYING.txt"):
            with open(os.path.join(DATA, "misc", name), "rb") as shipped, open(os.path.join(MISC, name), "rb") as f:
                self.assertEqual(shipped.read(), f.read(), name)
        with open(os.path.join(DATA, "misc", "censored-COPYING.txt"), encoding="ascii") as f:
            text = f.read()
        with open(make_censor_list.SOURCE_LICENCE, encoding="ascii") as f:
            licence = f.read()
        self.assertIn("Attribution 4.0 International Public License", licence)
        self.assertTrue(text.endswith(licence))
        for part in ("naughty-words 1.2.0", "Shutterstock", "CC-BY-4.0"):
            self.assertIn(part, text)


class Expansion(unittest.TestCase):
    """The generator's matching on a small dictionary: whole words and their
    inflections, never blind substrings, and never a word of the innocent table."""

    DICTIONARY = {"SEX", "SEXY", "SEXIER", "SEXTANT", "SEXTET", "TIT", "TITS", "TITTER", "TITTERS", "CUM", "CUMIN",
                  "HELL", "HELLO", "HELLS", "ASS", "ASSES", "ASSESS", "SHIT", "SHITTY", "SHITTIER", "BULLSHIT"}

    def test_cases(self):
        cases = [
            ({"SEX"}, set(), {"SEX", "SEXY", "SEXIER"}),
            ({"TIT"}, {"TITTER", "TITTERS"}, {"TIT", "TITS"}),
            ({"TIT"}, set(), {"TIT", "TITS", "TITTER", "TITTERS"}),
            ({"CUM", "HELL"}, set(), {"CUM", "HELL", "HELLS"}),
            ({"ASS"}, {"ASSESS"}, {"ASS", "ASSES"}),
            ({"SHIT"}, set(), {"SHIT", "SHITTY", "SHITTIER"}),
            ({"SHIT"}, {"SHIT"}, set()),
            ({"NOTAWORD"}, set(), set()),
        ]
        for stems, innocent, expected in cases:
            censored, _ = make_censor_list.expand(sorted(stems), self.DICTIONARY, innocent)
            self.assertEqual(censored, expected, (stems, innocent))


if __name__ == "__main__":
    unittest.main()
