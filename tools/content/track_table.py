#!/usr/bin/python3
"""Prints a table of every music track of a generated data/ tree: its length, its
loop (from the settings file beside it, else the whole track), its peak level and
the step at the loop seam beside the steps inside the track, and which levels play it.

    track_table.py BUILD/data

A seam is clean when the jump from the loop's last sample to its first is no
larger than the larger steps the music makes anyway (its 99.9th percentile).
"""
import os
import subprocess
import sys
import tempfile
import wave

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import contact_sheet as cs  # noqa: E402


def decode(path):
    """(samples as floats -1..1 shaped channels x frames, rate) of an Ogg Vorbis file."""
    with tempfile.TemporaryDirectory(prefix="qbtrack") as tmp:
        out = os.path.join(tmp, "track.wav")
        subprocess.run(["oggdec", "-Q", "-o", out, path], check=True)
        with wave.open(out) as w:
            rate, channels = w.getframerate(), w.getnchannels()
            pcm = np.frombuffer(w.readframes(w.getnframes()), "<i2")
    return pcm.reshape(-1, channels).T / 32768.0, rate


def loop_points(pack, rel, frames, rate):
    """The loop in frames: the settings file's start and end when start < end, else the whole track."""
    settings = os.path.splitext(rel)[0] + ".ini"
    if os.path.exists(os.path.join(pack.root, settings)):
        cfg = pack.ini(settings)
        start, end = cfg.getfloat("loop", "start", fallback=0.0), cfg.getfloat("loop", "end", fallback=0.0)
        if start < end:
            return int(round(start * rate)), min(frames, int(round(end * rate)))
    return 0, frames


class Track:
    def __init__(self, pack, rel):
        self.rel = rel
        x, rate = decode(os.path.join(pack.root, rel))
        self.seconds = x.shape[1] / float(rate)
        self.start, self.end = loop_points(pack, rel, x.shape[1], rate)
        self.rate = rate
        self.peak = float(np.max(np.abs(x)))
        steps = np.abs(np.diff(x, axis=1))
        self.typical_step = float(np.percentile(steps, 99.9))
        self.seam = float(np.max(np.abs(x[:, self.end - 1] - x[:, self.start])))

    @property
    def peak_db(self):
        return 20 * np.log10(max(self.peak, 1e-9))

    @property
    def seam_clean(self):
        return self.seam <= self.typical_step


def tracks(pack):
    out = []
    for root, dirs, files in os.walk(pack.root):
        dirs.sort()
        for f in sorted(files):
            if f.endswith(".ogg") and not os.path.relpath(root, pack.root).startswith("sounds"):
                out.append(Track(pack, os.path.relpath(os.path.join(root, f), pack.root)))
    return out


def players(pack):
    """{track path: [level names]} following ":Name" once, as the game does."""
    levels = {}
    for root, dirs, files in os.walk(os.path.join(pack.root, "levels")):
        for f in files:
            if f.endswith(".ini"):
                rel = os.path.relpath(os.path.join(root, f), pack.root)
                cfg = pack.ini(rel)
                if cfg.has_option("Level Data", "name"):
                    levels[cfg["Level Data"]["name"]] = (rel, cfg["Level Data"].get("music", ""))
    out = {}
    for name, (rel, music) in sorted(levels.items()):
        if music.startswith(":") and music[1:] in levels:
            rel, music = levels[music[1:]]
        path = music[5:] if music.startswith("data/") else os.path.normpath(os.path.join(os.path.dirname(rel), music))
        out.setdefault(path, []).append(name)
    return out


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    pack = cs.Pack(sys.argv[1])
    who = players(pack)
    print("| track | length (s) | loop (s) | peak (dBFS) | seam step | largest steps | levels |")
    print("|---|---|---|---|---|---|---|")
    for t in tracks(pack):
        print("| %s | %.2f | %.2f-%.2f | %.1f | %.4f%s | %.4f | %s |"
              % (t.rel, t.seconds, t.start / float(t.rate), t.end / float(t.rate), t.peak_db, t.seam,
                 "" if t.seam_clean else " CLICK", t.typical_step, ", ".join(who.get(t.rel, ["title"]))))


if __name__ == "__main__":
    main()
