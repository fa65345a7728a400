#!/usr/bin/python3
"""Assembles the game's data/ tree: the committed text data plus every picture,
sound and music file, generated deterministically (same sources, same bytes).

    gen.py --out BUILD/data [--jobs N]      build the tree
    gen.py --descriptions content/data     rewrite the committed .ini descriptions
    gen.py --check-descriptions content/data   exit 1 when they are out of date
"""
import argparse
import multiprocessing
import os
import shutil
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import audio  # noqa: E402
import catalog  # noqa: E402
import levels  # noqa: E402
import music  # noqa: E402
import qbani  # noqa: E402
import scenes  # noqa: E402

SOURCE = os.path.join(os.path.dirname(os.path.dirname(HERE)), "content", "data")
FONT = "/usr/share/fonts/truetype/quicksand/Quicksand-Bold.ttf"
FONT_LICENCE = "/usr/share/doc/fonts-quicksand/copyright"


def _write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, path)


def _picture_bytes(item, s):
    result = item.draw(s)
    if item.kind == "ani":
        canvases, frames = result
        return qbani.write_ani([c.png() for c in canvases], frames)
    if hasattr(result, "png"):
        return result.png()
    import io
    buf = io.BytesIO()
    result.save(buf, "PNG", compress_level=6)
    return buf.getvalue()


def _picture_task(args):
    index, s, out = args
    item = catalog.ITEMS[index]
    if item.kind == "plain":
        path = os.path.join(out, item.path)
    else:
        path = os.path.join(out, os.path.dirname(item.path), item.file_name(s))
    _write(path, _picture_bytes(item, s))
    return path


def _sound_task(args):
    name, out = args
    path = os.path.join(out, name)
    if name in music.FILES:
        _write(path, music.ogg(os.path.splitext(os.path.basename(name))[0]))
    else:
        _write(path, audio.render(name))
    return path


def tasks(out):
    pics, sounds = [], []
    for i, item in enumerate(catalog.ITEMS):
        for s in ((1,) if item.kind == "plain" else catalog.SCALES):
            pics.append((i, s, out))
    for name in audio.FILES + music.FILES:
        sounds.append((name, out))
    return pics, sounds


def copy_text(out):
    for root, dirs, files in os.walk(SOURCE):
        dirs.sort()
        for name in sorted(files):
            src = os.path.join(root, name)
            dst = os.path.join(out, os.path.relpath(src, SOURCE))
            with open(src, "rb") as f:
                _write(dst, f.read())
    shutil.copyfile(FONT, os.path.join(out, "fonts", "Quicksand-Bold.ttf"))
    shutil.copyfile(FONT_LICENCE, os.path.join(out, "fonts", "OFL.txt"))


def descriptions():
    """(relative path, text) of every committed text file written from a table: picture
    descriptions, level files, cut-scene scripts and the settings files of tracks with
    loop points."""
    for item in catalog.ITEMS:
        text = catalog.description(item)
        if text is not None:
            yield item.path + ".ini", text.encode("ascii")
    for level in levels.LEVELS:
        yield level.path + ".ini", levels.level_ini(level).encode("ascii")
    for rel, text in scenes.script_texts():
        yield rel, text.encode("ascii")
    for name in sorted(music.TRACKS):
        text = music.settings_ini(name)
        if text is not None:
            yield "music/%s.ini" % name, text.encode("ascii")


def build(out, jobs):
    os.makedirs(out, exist_ok=True)
    copy_text(out)
    pics, sounds = tasks(out)
    # The longest jobs (music, full-screen pictures) go first so the pool stays busy.
    work = [(_sound_task, t) for t in sounds if t[0].startswith("music/")]
    work += [(_picture_task, t) for t in sorted(pics, key=lambda t: -catalog.ITEMS[t[0]].size[0] * t[1])]
    work += [(_sound_task, t) for t in sounds if not t[0].startswith("music/")]
    if jobs <= 1:
        for fn, t in work:
            fn(t)
        return
    with multiprocessing.Pool(jobs) as pool:
        results = [pool.apply_async(fn, (t,)) for fn, t in work]
        for r in results:
            r.get()


# Generation makes and drops many arrays of tens of megabytes. By default glibc maps
# each one fresh and returns it on free, so every array costs its page faults again;
# keeping freed memory in the heap makes the whole run several times faster.
MALLOC_TUNING = {"MALLOC_MMAP_THRESHOLD_": "2147483647", "MALLOC_TRIM_THRESHOLD_": "4294967295",
                 "MALLOC_TOP_PAD_": "268435456"}


def _restart_with_malloc_tuning():
    if any(os.environ.get(k) != v for k, v in MALLOC_TUNING.items()):
        env = dict(os.environ, **MALLOC_TUNING)
        os.execve(sys.executable, [sys.executable, os.path.abspath(__file__)] + sys.argv[1:], env)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--out")
    ap.add_argument("--jobs", type=int, default=min(4, os.cpu_count() or 1))
    ap.add_argument("--descriptions")
    ap.add_argument("--check-descriptions")
    args = ap.parse_args()
    if args.descriptions:
        for rel, text in descriptions():
            _write(os.path.join(args.descriptions, rel), text)
        return 0
    if args.check_descriptions:
        stale = []
        for rel, text in descriptions():
            path = os.path.join(args.check_descriptions, rel)
            if not os.path.exists(path) or open(path, "rb").read() != text:
                stale.append(rel)
        for rel in stale:
            print("description out of date: " + rel)
        return 1 if stale else 0
    if not args.out:
        ap.error("--out is required")
    _restart_with_malloc_tuning()
    build(args.out, args.jobs)
    return 0


if __name__ == "__main__":
    sys.exit(main())
