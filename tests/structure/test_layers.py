#!/usr/bin/env python3
"""The layers hold: the framework (r7f/) includes no game, modules or online header,
the online client (online/) includes nothing of the project outside itself and no
library beyond the system and the runtime, and the
game's modules (modules/) include no game header. Quoted includes that climb out of
a folder ("../") are faults everywhere."""
import os
import re
import sys

# For each folder, the project folders its quoted includes may name.
ALLOWED = {
    "r7f": {"r7f"},
    "online": {"online"},
    "modules": {"modules", "r7f"},
    "game": {"game", "modules", "r7f", "online"},
}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)
# Libraries a folder may not use even through angle-bracket includes: the online
# client needs only the C and C++ runtime and the system.
FORBIDDEN_SYSTEM = {"online": ("allegro5/", "gtest/", "X11/")}
SYSTEM_INCLUDE = re.compile(r'^\s*#\s*include\s*<([^>]+)>', re.M)


def include_faults(folder, name, text):
    """The faults of one file's quoted includes, one text each."""
    faults = []
    for target in INCLUDE.findall(text):
        where = "%s/%s includes \"%s\"" % (folder, name, target)
        if ".." in target.split("/"):
            faults.append(where + ": climbs out of its folder")
            continue
        top = target.split("/")[0] if "/" in target else None
        if top is None:
            faults.append(where + ": no folder named")
        elif top in ALLOWED and top not in ALLOWED[folder]:
            faults.append(where + ": a layer above it")
        elif top not in ALLOWED:
            faults.append(where + ": outside the libraries")
    for target in SYSTEM_INCLUDE.findall(text):
        if target.startswith(FORBIDDEN_SYSTEM.get(folder, ())):
            faults.append("%s/%s includes <%s>: a library the layer does not link" % (folder, name, target))
    return faults


def self_check():
    cases = [
        ("r7f", '#include "r7f/core.h"\n', 0),
        ("r7f", '#include "game/instance.h"\n', 1),
        ("r7f", '#include "modules/profile.h"\n#include "online/reply.h"\n', 2),
        ("online", '#include "r7f/core.h"\n', 1),
        ("online", '#include "online/runner_internal.h"\n#include <cstdio>\n', 0),
        ("online", '#include <allegro5/allegro.h>\n', 1),
        ("r7f", '#include <allegro5/allegro.h>\n', 0),
        ("modules", '#include "game/text.h"\n', 1),
        ("modules", '#include "r7f/file.h"\n', 0),
        ("game", '#include "modules/cinema.h"\n#include "online/request.h"\n', 0),
        ("game", '#include "../r7f/core.h"\n', 1),
        ("game", '#include "support/x.h"\n', 1),
        ("r7f", '  #  include "game/a.h"\n', 1),
        ("r7f", '/* the layer above: */ int x;\n', 0),
    ]
    for folder, text, count in cases:
        got = include_faults(folder, "x.cpp", text)
        assert len(got) == count, (folder, text, got)


def main():
    top = os.environ.get("QB_SOURCE_DIR") or os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    self_check()
    faults = []
    checked = 0
    for folder in ALLOWED:
        for root, _, names in os.walk(os.path.join(top, folder)):
            for name in sorted(names):
                if name.endswith((".cpp", ".h")):
                    path = os.path.join(root, name)
                    with open(path, encoding="utf-8") as f:
                        faults += include_faults(folder, os.path.relpath(path, os.path.join(top, folder)), f.read())
                    checked += 1
    for fault in faults:
        print(fault)
    if checked == 0:
        print("no sources found under", top)
        return 1
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
