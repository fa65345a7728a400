#!/usr/bin/env python3
"""Every source file marked as a stand-in is named in the README's "What it does not
do" section, and every source file named there carries the marker."""
import os
import re
import sys

SOURCE_DIRS = ("r7f", "game", "modules", "online")
MARKER = "// STAND-IN:"
MARKER_LINES = 5


def marked_files(top):
    found = set()
    for folder in SOURCE_DIRS:
        for root, _, names in os.walk(os.path.join(top, folder)):
            for name in names:
                if not name.endswith((".cpp", ".h")):
                    continue
                path = os.path.join(root, name)
                with open(path, encoding="utf-8") as f:
                    head = [next(f, "") for _ in range(MARKER_LINES)]
                if any(line.startswith(MARKER) for line in head):
                    found.add(os.path.relpath(path, top))
    return found


def listed_files(readme_text):
    match = re.search(r"^## What it does not do\n(.*?)(?=^## )", readme_text, re.M | re.S)
    if not match:
        raise SystemExit('README.md has no "What it does not do" section')
    pattern = r"`((?:%s)/[\w/]+\.(?:cpp|h))`" % "|".join(SOURCE_DIRS)
    return set(re.findall(pattern, match.group(1)))


def compare(marked, listed):
    """The faults of a marked set against a listed set, one text each."""
    faults = ["%s is marked as a stand-in but not listed in README.md" % p for p in sorted(marked - listed)]
    faults += ["%s is listed in README.md but carries no stand-in marker" % p for p in sorted(listed - marked)]
    return faults


def self_check():
    assert compare({"game/a.cpp"}, {"game/a.cpp"}) == []
    assert compare({"game/a.cpp"}, set()) == ["game/a.cpp is marked as a stand-in but not listed in README.md"]
    assert compare(set(), {"game/b.cpp"}) == ["game/b.cpp is listed in README.md but carries no stand-in marker"]
    text = "## What it does not do\n- `game/a.cpp` and `modules/b.cpp`\n## Next\n`game/c.cpp`\n"
    assert listed_files(text) == {"game/a.cpp", "modules/b.cpp"}


def main():
    top = os.environ.get("QB_SOURCE_DIR") or os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    self_check()
    with open(os.path.join(top, "README.md"), encoding="utf-8") as f:
        listed = listed_files(f.read())
    faults = compare(marked_files(top), listed)
    for fault in faults:
        print(fault)
    if not listed and not faults:
        print("no stand-ins")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
