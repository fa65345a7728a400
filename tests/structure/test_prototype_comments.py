#!/usr/bin/env python3
"""Every function declared in a public header of the framework (r7f/*.h) and of the
online client (online/*.h) carries a one-line comment saying what it does: a comment
ending on the line above the declaration, or one trailing its last line. The
*_internal.h headers hold internal steps and test seams and are not checked."""
import glob
import os
import re
import sys

FOLDERS = ("r7f", "online")
# A declaration starts at the left margin with its return type; lines that open a
# preprocessor directive, a comment, a type or a variable are none.
DECLARATION = re.compile(r"^(?!typedef\b|struct\b|enum\b|union\b|extern\b|return\b|#|//|/\*)"
                         r"[A-Za-z_][\w\s\*&:<>,]*?\b([A-Za-z_]\w*)\s*\(")


def uncommented(text):
    """The names of the declared functions in a header's text that have no comment."""
    lines = text.split("\n")
    missing = []
    i = 0
    while i < len(lines):
        match = DECLARATION.match(lines[i])
        if not match:
            i += 1
            continue
        end = i
        while ";" not in lines[end] and "{" not in lines[end] and end < len(lines) - 1:
            end += 1
        before = lines[i - 1].strip() if i > 0 else ""
        commented = before.endswith("*/") or before.startswith("//") or "//" in lines[end] or "/*" in lines[end]
        if not commented:
            missing.append(match.group(1))
        i = end + 1
    return missing


def self_check():
    cases = [
        ("/* frees it */\nvoid r7f_free(int *x);\n", []),
        ("// frees it\nvoid r7f_free(int *x);\n", []),
        ("void r7f_free(int *x); // frees it\n", []),
        ("void r7f_free(int *x);\n", ["r7f_free"]),
        ("/* a long\n   comment */\nbool r7f_a(int x,\n           int y);\n", []),
        ("bool r7f_a(int x,\n           int y); /* trailing */\n", []),
        ("\nconst char *r7f_name(void);\nint r7f_b(void);\n", ["r7f_name", "r7f_b"]),
        ("/* first */\nint r7f_a(void);\nint r7f_b(void);\n", ["r7f_b"]),
        ("void handle_view_resize(void);\n", ["handle_view_resize"]),
        ("R7F_X *r7f_make(void) R7F_PRINTF_FORMAT(1, 2);\n", ["r7f_make"]),
        ("typedef void (*R7F_PROC)(void *data);\n", []),
        ("extern int r7f_count;\n#define R7F_M(x) (x)\n", []),
        ("typedef struct R7F_E\n{\n    void (*update)(int x);\n} R7F_E;\n", []),
    ]
    for text, expected in cases:
        got = uncommented(text)
        assert got == expected, (text, got, expected)


def main():
    top = os.environ.get("QB_SOURCE_DIR") or os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    self_check()
    faults = 0
    checked = 0
    for folder in FOLDERS:
        for path in sorted(glob.glob(os.path.join(top, folder, "*.h"))):
            if path.endswith("_internal.h"):
                continue
            with open(path, encoding="utf-8") as f:
                missing = uncommented(f.read())
            checked += 1
            for name in missing:
                print("%s: %s has no comment saying what it does" % (os.path.relpath(path, top), name))
            faults += len(missing)
    if checked == 0:
        print("no public headers found under %s" % top)
        return 1
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
