#!/usr/bin/env python3
"""Every function of the framework (r7f/), the modules (modules/) and the game (game/)
that opens a file by its name with a raw opener (fopen, open, al_fopen, a path-taking
al_load_* or al_save_*, a file stream) is either the check itself, which opens without
waiting and refuses what is not a regular file, or is named in a table of
tests/game/test_special_files.cpp, which runs it on a named pipe, a directory and a
device and fails when it blocks or reads them. So a reader or writer added later
without the check is caught: here when it is not in the table, there when it is."""
import glob
import os
import re
import sys

FOLDERS = ("r7f", "modules", "game")
TABLE_FILE = os.path.join("tests", "game", "test_special_files.cpp")
# The one checked open itself: (file, function). Every other open by name goes through it.
CHECKS = {
    ("r7f/file.cpp", "_r7f_default_open"),  # the open behind r7f_open_regular_fd, a test seam
}
# Raw opens of names no one outside the program chooses: (file, function) and why.
EXEMPT = {
    ("r7f/platform.cpp", "_r7f_seconds_since_start"): "reads the kernel's own /proc/self/stat",
}
# Openers that take a name; the variants ending in _f take an open file instead.
RAW_OPENER = re.compile(r"(?<![\w.>:])(?:(fopen|fopen64|freopen|open|open64|openat|creat|al_fopen|al_fopen_interface"
                        r"|al_identify_bitmap|al_identify_sample|al_play_audio_stream|al_load_\w+|al_save_\w+)\s*\("
                        r"|(?:std::)?([io]?fstream)\s+\w+\s*[\(\{])")
# A definition starts at the left margin with its return type and a name before "(".
DEFINITION = re.compile(r"^(?!typedef\b|struct\b|enum\b|union\b|extern\b|return\b|namespace\b|#|//|/\*|\s)"
                        r"[A-Za-z_][\w\s\*&:<>,]*?\b([A-Za-z_]\w*)\s*\(")
TABLE_ROW = re.compile(r"\{\s*\"(\w+)\",")


def strip_comments_and_strings(text):
    """The text with comments and string and character literals blanked, lines kept."""
    def blank(match):
        return re.sub(r"[^\n]", " ", match.group(0))
    return re.sub(r"//[^\n]*|/\*.*?\*/|\"(?:\\.|[^\"\\\n])*\"|'(?:\\.|[^'\\\n])*'", blank, text, flags=re.S)


def raw_openers(text):
    """(line number, function or None, opener) for every raw opener called in a source text."""
    found = []
    function = None
    for number, line in enumerate(strip_comments_and_strings(text).split("\n"), 1):
        definition = DEFINITION.match(line)
        if definition and not line.rstrip().endswith(";"):
            function = definition.group(1)
        elif line.startswith("}"):
            function = None
        for match in RAW_OPENER.finditer(line):
            opener = match.group(1) or match.group(2)
            if opener.startswith(("al_load_", "al_save_")) and opener.endswith("_f"):
                continue
            found.append((number, function, opener))
    return found


def self_check():
    cases = [
        ("static FILE *x(const char *p)\n{\n    return fopen(p, \"r\");\n}\n", [(3, "x", "fopen")]),
        ("bool y(void)\n{\n    return al_load_bitmap_f(f, \".png\") && al_save_bitmap_f(f, e, b);\n}\n", []),
        ("void z(void)\n{\n    // al_fopen(name) in a comment\n    log(\"fopen(\");\n}\n", []),
        ("void w(void)\n{\n    int fd = open(n, O_RDONLY);\n    al_open_memfile(b, 1, \"r\");\n}\n",
         [(3, "w", "open")]),
        ("ALLEGRO_BITMAP *v(const char *n,\n                  int f)\n{\n    return al_load_bitmap(n);\n}\n",
         [(4, "v", "al_load_bitmap")]),
        ("void u(void)\n{\n    static const double t = []()\n    {\n        FILE *s = fopen(a, b);\n    }();\n}\n",
         [(5, "u", "fopen")]),
        ("void t(void)\n{\n    std::ifstream in(path);\n    r7f_fopen(path, \"rb\");\n}\n", [(3, "t", "ifstream")]),
        ("void s(void)\n{\n    bool open = true;\n    al_fopen_fd(fd, m);\n    x->open (a);\n}\n", []),
        ("int q = open(x, 0);\n", [(1, None, "open")]),
    ]
    for text, expected in cases:
        got = raw_openers(text)
        assert got == expected, (text, got, expected)


def main():
    top = os.environ.get("QB_SOURCE_DIR") or os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    self_check()
    with open(os.path.join(top, TABLE_FILE), encoding="utf-8") as f:
        table = set(TABLE_ROW.findall(f.read()))
    if not table:
        print("no opener table found in %s" % TABLE_FILE)
        return 1
    faults = 0
    seen = set()
    for folder in FOLDERS:
        for path in sorted(glob.glob(os.path.join(top, folder, "*.cpp"))):
            relative = os.path.relpath(path, top)
            with open(path, encoding="utf-8") as f:
                for number, function, opener in raw_openers(f.read()):
                    key = (relative, function)
                    seen.add(key)
                    if key in CHECKS or key in EXEMPT or function in table:
                        continue
                    print("%s:%d: %s calls %s outside the file check; open through r7f_fopen, or add it to the "
                          "opener tables of %s" % (relative, number, function or "(no function)", opener, TABLE_FILE))
                    faults += 1
    for key in sorted(CHECKS | set(EXEMPT)):
        if key not in seen:
            print("%s: %s no longer opens a file; take it off this script's lists" % key)
            faults += 1
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
