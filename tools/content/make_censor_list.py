#!/usr/bin/python3
"""Builds data/misc/censored.txt, the dictionary words that never drift across the
title screen, and data/misc/censored-COPYING.txt, the attribution and licence of its
source list.

The stems are the English list of the naughty-words package (content/naughty-words/,
its phrases with the spaces taken out) and the project's reviewed additions
(content/censor/added.txt). Censoring matches whole words, so each stem and every
inflected form of it that the dictionary holds (plural, past, participle, agent noun,
comparative, the adjective in -Y and its forms ...) is written out. A word of the
innocent table (content/censor/innocent.txt) is never written, and a stem in it is
not expanded: those words stay on the title. Output: "WORD 0\\n" lines sorted by
byte, LF only, dictionary words only.

    make_censor_list.py [--dictionary FILE] [--out DIR] [--check DIR] [--report]
--out writes censored.txt and censored-COPYING.txt into DIR (content/data/misc);
--check compares them with the files in DIR and exits 1 when they differ;
--report prints the dictionary words the innocent table held back.
"""
import argparse
import json
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
CONTENT = os.path.join(ROOT, "content")
DICTIONARY = os.path.join(CONTENT, "data", "misc", "dictionary.txt")
SOURCE_LIST = os.path.join(CONTENT, "naughty-words", "en.json")
SOURCE_LICENCE = os.path.join(CONTENT, "naughty-words", "LICENSE")
SOURCE_ATTRIBUTION = os.path.join(CONTENT, "naughty-words", "ATTRIBUTION.txt")
ADDED = os.path.join(CONTENT, "censor", "added.txt")
INNOCENT = os.path.join(CONTENT, "censor", "innocent.txt")
LIST_NAME, LICENCE_NAME = "censored.txt", "censored-COPYING.txt"
# a form of a form of a stem (SLUT, SLUTTY, SLUTTIER) is as far as inflection goes
DEPTH = 2
VOWELS = "AEIOU"
LETTERS = re.compile(r"^[A-Z]+$")


def read_words(path):
    """The upper-cased words of a list file: one a line, '#' starts a comment."""
    with open(path, encoding="ascii") as f:
        lines = (line.split("#", 1)[0].strip().upper() for line in f)
        return [w for w in lines if w]


def read_dictionary(path):
    with open(path, "rb") as f:
        return {line.split(b" ", 1)[0].decode("ascii").upper() for line in f.read().split(b"\n") if line}


def source_stems(path):
    """The package's entries as dictionary-style words: spaces and hyphens taken out,
    entries with any other character (digits, symbols) dropped."""
    with open(path, encoding="utf-8") as f:
        entries = json.load(f)
    words = (re.sub(r"[ -]", "", e).upper() for e in entries)
    return [w for w in words if LETTERS.match(w)]


def _doubles_last(word):
    """Whether a suffix starting with a vowel doubles the last letter (SLUT -> SLUTTY)."""
    return (len(word) >= 3 and word[-1] not in VOWELS + "WXY" and word[-2] in VOWELS
            and word[-3] not in VOWELS)


def inflections(word):
    """Every spelling an inflection or plain derivation of the word can take; most of
    them are not words, and the dictionary decides."""
    out = {word + s for s in ("S", "ES", "ED", "ING", "ER", "ERS", "EST", "Y", "ISH", "LY", "NESS")}
    if word.endswith("E"):
        base = word[:-1]
        out |= {word + "D", word + "R", word + "RS", word + "ST", base + "ING", base + "Y", base + "ISH"}
    if word.endswith("Y") and len(word) > 1 and word[-2] not in VOWELS:
        base = word[:-1]
        out |= {base + s for s in ("IES", "IED", "IER", "IERS", "IEST", "ILY", "INESS", "INESSES")}
    if word.endswith("IC"):
        out.add(word + "ALLY")
    if _doubles_last(word):
        double = word + word[-1]
        out |= {double + s for s in ("ED", "ING", "ER", "ERS", "Y", "IER", "IEST", "ISH", "IES")}
    return out


def expand(stems, dictionary, innocent):
    """(censored words, innocent dictionary words the expansion reached)."""
    censored, held_back = set(), set()
    frontier = [s for s in stems if s not in innocent]
    censored.update(s for s in frontier if s in dictionary)
    for _ in range(DEPTH):
        reached = set()
        for word in frontier:
            for form in inflections(word):
                if form not in dictionary or form in censored:
                    continue
                if form in innocent:
                    held_back.add(form)
                else:
                    reached.add(form)
        censored |= reached
        frontier = sorted(reached)
    return censored, held_back


def build(dictionary_path=DICTIONARY):
    """{file name: bytes} of the censor list and its licence file, and the held-back words."""
    dictionary = read_dictionary(dictionary_path)
    innocent = set(read_words(INNOCENT))
    stems = source_stems(SOURCE_LIST) + read_words(ADDED)
    censored, held_back = expand(stems, dictionary, innocent)
    listing = "".join("%s 0\n" % w for w in sorted(censored)).encode("ascii")
    with open(SOURCE_ATTRIBUTION, "rb") as a, open(SOURCE_LICENCE, "rb") as lic:
        licence = a.read() + b"\n" + b"=" * 78 + b"\n\n" + lic.read()
    return {LIST_NAME: listing, LICENCE_NAME: licence}, held_back


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--dictionary", default=DICTIONARY)
    ap.add_argument("--out")
    ap.add_argument("--check")
    ap.add_argument("--report", action="store_true")
    args = ap.parse_args()
    files, held_back = build(args.dictionary)
    if args.report:
        print("held back by the innocent table: " + " ".join(sorted(held_back)))
    if args.check:
        for name, data in files.items():
            path = os.path.join(args.check, name)
            if not os.path.exists(path):
                sys.exit(1)
            with open(path, "rb") as f:
                if f.read() != data:
                    sys.exit(1)
        sys.exit(0)
    if args.out:
        for name, data in files.items():
            with open(os.path.join(args.out, name), "wb") as f:
                f.write(data)


if __name__ == "__main__":
    main()
