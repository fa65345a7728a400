#!/usr/bin/python3
"""Builds data/misc/dictionary.txt from Debian's SCOWL word lists.

Each word keeps the smallest size class it appears in; the class becomes the
word's commonness number (higher = more common). Only plain lower-case words of
three letters or more are taken, so proper names, abbreviations, apostrophes and
accented words stay out, and so do words with a Q not followed by U: a Q tile
always gives "QU", so they could never be spelled. Output: "WORD NUMBER\\n" lines sorted by byte, LF only.

    make_dictionary.py [--scowl DIR] [--out FILE] [--check FILE]
--check compares the result with an existing file and exits 1 when they differ.
"""
import argparse
import os
import re
import sys

SCOWL_DIR = "/usr/share/dict/scowl"
LISTS = ("english-words", "american-words")
# size class -> commonness number; class 80 and above stay out
COMMONNESS = {10: 12, 20: 10, 35: 9, 40: 7, 50: 5, 55: 4, 60: 2, 70: 0}
WORD = re.compile(r"^[a-z]{3,}$")
UNPLAYABLE = re.compile(r"q(?!u)")


def playable(word):
    """Whether the board can spell the word: every Q comes as "QU"."""
    return not UNPLAYABLE.search(word.lower())


def build(scowl_dir):
    best = {}
    for size in sorted(COMMONNESS):
        for name in LISTS:
            path = os.path.join(scowl_dir, "%s.%d" % (name, size))
            if not os.path.exists(path):
                continue
            with open(path, "rb") as f:
                for raw in f:
                    word = raw.decode("latin-1").strip()
                    if WORD.match(word) and playable(word) and word not in best:
                        best[word] = COMMONNESS[size]
    lines = sorted("%s %d\n" % (w.upper(), n) for w, n in best.items())
    return "".join(lines).encode("ascii")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--scowl", default=SCOWL_DIR)
    ap.add_argument("--out")
    ap.add_argument("--check")
    args = ap.parse_args()
    data = build(args.scowl)
    initials = {line[:1] for line in data.split(b"\n") if line}
    if len(initials) != 26:
        sys.exit("dictionary misses initial letters")
    if args.check:
        with open(args.check, "rb") as f:
            sys.exit(0 if f.read() == data else 1)
    with open(args.out, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main()
