"""The level tracks: short stereo loops made by a small seeded sequencer.

A track is a table (TRACKS): tempo, metre, key, chord progression and the
voices that play over it (pad, bass, arpeggio, lead, drums). Every voice is
placed with wrap-around and the echo and reverb are circular, so the last
sample runs on into the first and the loop has no seam. A track with a lead-in
builds up from silence into the loop and names its loop points in a settings
file beside it. Notes are rendered once per pitch and length and reused.
"""
import functools

import numpy as np

from audio import BELL, PLUCK, RATE, TWO_PI, _band, _env, _hat, _kick, _noise, _note, _snare, _t

TIMBRES = {
    "bell": BELL,
    "pluck": PLUCK,
    "soft": ((1, 1.0), (2, 0.18)),
    "square": ((1, 1.0), (3, 0.33), (5, 0.2), (7, 0.14), (9, 0.11)),
    "marimba": ((1, 1.0), (4, 0.28), (9.9, 0.06)),
    "organ": ((1, 1.0), (2, 0.55), (3, 0.3), (4, 0.18), (6, 0.08)),
    "reed": ((1, 1.0), (2, 0.7), (3, 0.45), (4, 0.3), (5, 0.2), (6, 0.12)),
}
SCALES = {
    "major": (0, 2, 4, 5, 7, 9, 11),
    "minor": (0, 2, 3, 5, 7, 8, 10),
    "dorian": (0, 2, 3, 5, 7, 9, 10),
    "lydian": (0, 2, 4, 6, 7, 9, 11),
}


# Voices -------------------------------------------------------------------------

@functools.lru_cache(maxsize=None)
def _struck(timbre, midi, dur, decay):
    """A struck or plucked note: quick attack, exponential decay, faded at its end."""
    t = _t(dur)
    f = _note(midi)
    x = sum(a * np.sin(TWO_PI * f * k * t) * np.exp(-t * (k - 1) * 2.0)
            for k, a in TIMBRES[timbre] if f * k < RATE / 2.2)
    x = x * _env(len(t), 0.004, decay)
    tail = min(len(x), int(0.03 * RATE))
    x[-tail:] *= np.linspace(1, 0, tail)
    return x


@functools.lru_cache(maxsize=None)
def _held(timbre, midi, dur, attack, release):
    """A held note: attack, sustain, release; two voices a hair apart for width."""
    t = _t(dur + release)
    f = _note(midi)
    x = sum(a * (np.sin(TWO_PI * f * k * t) + np.sin(TWO_PI * f * k * 1.004 * t + 1.0))
            for k, a in TIMBRES[timbre] if f * k < RATE / 2.2)
    env = np.clip(t / attack, 0, 1) * np.clip((dur + release - t) / release, 0, 1)
    return x * env * 0.5


@functools.lru_cache(maxsize=None)
def _tom(midi):
    t = _t(0.4)
    f = _note(midi)
    ph = TWO_PI * np.cumsum(f * (1 + 0.6 * np.exp(-t / 0.03))) / RATE
    return np.sin(ph) * _env(len(t), 0.002, 0.12)


@functools.lru_cache(maxsize=None)
def _shaker(seed):
    return _band(_noise(0.08, seed), 4000, 11000) * _env(int(0.08 * RATE), 0.012, 0.02)


@functools.lru_cache(maxsize=None)
def _clap(seed):
    x = _band(_noise(0.25, seed), 700, 5000)
    t = _t(0.25)
    bursts = sum(np.exp(-np.maximum(t - d, 0) / 0.008) * (t >= d) for d in (0.0, 0.011, 0.022))
    return x * (bursts * 0.5 + np.exp(-t / 0.07)) * 0.6


@functools.lru_cache(maxsize=None)
def _drum(name):
    kinds = {"k": _kick, "s": lambda: _snare(41), "h": lambda: _hat(51), "o": lambda: _hat(52) * 1.4,
             "c": lambda: _clap(61), "m": lambda: _shaker(71), "t": lambda: _tom(45), "T": lambda: _tom(52)}
    return kinds[name]()


DRUM_PAN = {"k": 0.0, "s": 0.1, "h": 0.35, "o": 0.35, "c": -0.1, "m": -0.4, "t": -0.3, "T": 0.3}
DRUM_GAIN = {"k": 0.6, "s": 0.36, "h": 0.12, "o": 0.1, "c": 0.3, "m": 0.12, "t": 0.35, "T": 0.3}


# Harmony --------------------------------------------------------------------------

class Harmony:
    """Scale degrees to MIDI notes in the track's key."""

    def __init__(self, root, scale):
        self.root, self.steps = root, SCALES[scale]

    def degree(self, d, octave=0):
        n = len(self.steps)
        return self.root + 12 * (octave + d // n) + self.steps[d % n]

    def chord(self, d, octave=0):
        return tuple(self.degree(d + k, octave) for k in (0, 2, 4))


def _melody(rng, harmony, progression, beats, bars_per_phrase=4):
    """A phrase form A A' B A over the bars: (bar, beat, length in beats, MIDI note)."""
    def phrase(seed, start_bar):
        prng = np.random.RandomState(seed)
        notes, pos = [], 4
        for bar in range(bars_per_phrase):
            chord_degree = progression[(start_bar + bar) % len(progression)]
            beat = 0.0
            while beat < beats:
                length = prng.choice([0.5, 1.0, 1.0, 1.5, 2.0]) if beats - beat >= 2 else beats - beat
                length = min(length, beats - beat)
                if beat == 0 or prng.rand() < 0.3:
                    pos = chord_degree + prng.choice([0, 2, 4, 7])
                else:
                    pos += prng.choice([-2, -1, -1, 1, 1, 2])
                pos = int(np.clip(pos, 0, 11))
                if prng.rand() < 0.88:
                    notes.append((bar, beat, length, harmony.degree(pos, 1)))
                beat += length
        return notes
    seeds = rng.randint(1 << 30, size=2)
    a = phrase(seeds[0], 0)
    b = phrase(seeds[1], 8)
    a2 = [n for n in a if n[0] < bars_per_phrase - 1] + [n for n in phrase(seeds[0] + 7, 4)
                                                       if n[0] == bars_per_phrase - 1]
    form = (a, a2, b, a)
    out = []
    for k, part in enumerate(form):
        out += [(bar + k * bars_per_phrase, beat, length, note) for bar, beat, length, note in part]
    return out


# Rendering ------------------------------------------------------------------------

class Mixer:
    """Mono buses per (stem, pan), each one loop long; notes wrap past the end."""

    def __init__(self, n):
        self.n, self.buses = n, {}

    def add(self, stem, start, x, gain, pan):
        bus = self.buses.get((stem, pan))
        if bus is None:
            bus = self.buses[(stem, pan)] = np.zeros(self.n)
        i = int(round(start * RATE)) % self.n
        first = min(len(x), self.n - i)
        bus[i:i + first] += x[:first] * gain if gain != 1.0 else x[:first]
        if first < len(x):
            bus[:len(x) - first] += x[first:] * gain

    def stems(self):
        out = {}
        for (stem, pan), bus in sorted(self.buses.items()):
            left, right = np.cos((pan + 1) * np.pi / 4), np.sin((pan + 1) * np.pi / 4)
            buf = out.setdefault(stem, np.zeros((2, self.n)))
            buf[0] += bus * left
            buf[1] += bus * right
        return out


def _smooth_circular(x, width):
    """A box filter of `width` samples along the last axis, wrapping around the loop."""
    pad = width // 2
    wrapped = np.concatenate([x[..., -pad:], x, x[..., :width - 1 - pad]], axis=-1)
    c = np.cumsum(wrapped, axis=-1)
    c = np.concatenate([np.zeros(x.shape[:-1] + (1,)), c], axis=-1)
    return (c[..., width:] - c[..., :-width]) / width


def _reverb_and_tone(buf, seconds, mix, lowpass, seed):
    """A diffuse tail from circular delay taps (so it wraps across the seam into the
    loop's start), darkened, then the whole mix rounded off above `lowpass` Hz."""
    rng = np.random.RandomState(seed)
    wet = np.zeros_like(buf)
    taps = 24
    for i in range(taps):
        delay = rng.uniform(0.02, seconds * 0.6)
        gain = np.exp(-delay / (seconds / 5.0)) * rng.uniform(0.6, 1.0)
        ch = i % 2
        wet[ch] += np.roll(buf[ch] if i % 3 else buf[1 - ch], int(delay * RATE)) * gain
    wet = _smooth_circular(_smooth_circular(wet, 9), 9)
    wet *= mix * 2.2 / taps ** 0.5
    width = max(1, int(round(RATE / lowpass / 2.0)))
    return _smooth_circular(buf + wet, width) if width > 1 else buf + wet


def _pattern_hits(pattern, steps_per_bar):
    return [(i, ch) for i, ch in enumerate(pattern[:steps_per_bar]) if ch != "."]


def _smooth(n):
    """The first length from n up with no prime factor above 7, so its FFTs are fast."""
    while True:
        m = n
        for p in (2, 3, 5, 7):
            while m % p == 0:
                m //= p
        if m == 1:
            return n
        n += 1


def loop_frames(spec):
    """Frames in one loop: the bars at the tempo, nudged by a few frames to a fast FFT size."""
    beats = spec["bars"] * spec["metre"]
    return _smooth(int(round(beats * 60.0 / spec["bpm"] * RATE)))


def _beat_seconds(spec):
    return loop_frames(spec) / float(RATE) / (spec["bars"] * spec["metre"])


def render_stems(spec):
    """The loop's stems {name: stereo array}, each exactly one loop long."""
    rng = np.random.RandomState(spec["seed"])
    harmony = Harmony(spec["root"], spec["scale"])
    beat_s = _beat_seconds(spec)
    metre, bars, prog = spec["metre"], spec["bars"], spec["progression"]
    mixer = Mixer(loop_frames(spec))
    swing = spec.get("swing", 0.0)

    def at(bar, beat):
        frac = beat % 1.0
        shift = swing * beat_s if abs(frac - 0.5) < 1e-6 else 0.0
        return (bar * metre + beat) * beat_s + shift

    def enters(voice, bar):
        return bar >= spec.get("enter", {}).get(voice, 0)

    for bar in range(bars):
        degree = prog[bar % len(prog)]
        chord = harmony.chord(degree)
        if "pad" in spec and enters("pad", bar):
            timbre, gain = spec["pad"]
            dur = metre * beat_s
            for k, note in enumerate(chord):
                mixer.add("pad", at(bar, 0), _held(timbre, note, dur, 0.25, 0.6), gain, (-0.5, 0.0, 0.5)[k])
        if "bass" in spec and enters("bass", bar):
            timbre, gain, rhythm = spec["bass"]
            root = harmony.degree(degree, -1)
            for beat, length, offset in rhythm:
                note = root + offset
                mixer.add("bass", at(bar, beat), _struck(timbre, note, length * beat_s + 0.15, 0.35 * length),
                          gain, 0.0)
        if "arp" in spec and enters("arp", bar):
            timbre, gain, step, order = spec["arp"]
            tones = list(harmony.chord(degree, 1)) + [harmony.degree(degree + 7, 1)]
            count = int(round(metre / step))
            for i in range(count):
                note = tones[order[i % len(order)]]
                mixer.add("arp", at(bar, i * step), _struck(timbre, note, 0.7, 0.18), gain,
                          0.45 if i % 2 else -0.45)
        if "drums" in spec and enters("drums", bar):
            patterns = spec["drums"]
            steps = metre * 4
            fill = spec.get("fill") if bar % 4 == 3 else None
            for row in (fill or patterns):
                for i, ch in _pattern_hits(row, steps):
                    mixer.add("drums", at(bar, i / 4.0), _drum(ch), DRUM_GAIN[ch], DRUM_PAN[ch])
    if "lead" in spec:
        timbre, gain = spec["lead"]
        first = spec.get("enter", {}).get("lead", 0)
        for bar, beat, length, note in _melody(rng, harmony, prog, metre):
            for rep in range(first, bars, 16):
                if bar + rep < bars:
                    mixer.add("lead", at(bar + rep, beat),
                              _struck(timbre, note, length * beat_s + 0.4, 0.3 + 0.2 * length), gain, 0.1)
    return mixer.stems()


def mix_stems(spec, stems):
    buf = sum(stems.values())
    echo = spec.get("echo")
    if echo:
        delay, gain = echo
        buf = buf + np.roll(buf[::-1], int(delay * _beat_seconds(spec) * RATE), axis=1) * gain
    return _reverb_and_tone(buf, spec.get("reverb", 1.2), spec.get("wet", 0.25), spec.get("lowpass", 9000),
                            spec["seed"] + 1)


def _lead_in(spec, stems, body):
    """Bars that build up from silence into the loop's first sample.

    The lead-in replays the end of the loop with each stem faded in, the pad
    first and the drums last; every fade reaches full level at the loop start,
    so the lead-in runs on into the loop without a step.
    """
    k = render_frames(spec)[1]
    ramp = (np.arange(k) + 1.0) / k
    starts = {"pad": 0.0, "bass": 0.25, "arp": 0.25, "lead": 0.5, "drums": 0.5}
    out = np.zeros((2, k))
    for name, stem in stems.items():
        s = starts[name]
        out += stem[:, -k:] * np.clip((ramp - s) / (1.0 - s), 0.0, 1.0) ** 2
    # The wet part (echo, reverb, tone) of the loop's end, faded in with the pad.
    dry_tail = sum(stem[:, -k:] for stem in stems.values())
    out += (body[:, -k:] - dry_tail) * ramp ** 2
    return out


def render(spec):
    """(stereo samples, loop start frame, loop end frame) of a track."""
    stems = render_stems(spec)
    body = mix_stems(spec, stems)
    if not spec.get("lead_in"):
        return body, 0, body.shape[1]
    intro = _lead_in(spec, stems, body)
    return np.concatenate([intro, body], axis=1), intro.shape[1], intro.shape[1] + body.shape[1]


FOUR = ("k...k...k...k...",)
BASIC = ("k.......k.k.....", "....s.......s...", "h.h.h.h.h.h.h.h.")

TRACKS = {
    "first_light": dict(
        serial=1001, title="First Light", seed=11, bpm=96, metre=4, bars=16, root=62, scale="major",
        progression=(0, 4, 5, 3, 0, 4, 3, 4), pad=("soft", 0.1), bass=("pluck", 0.38, ((0, 1.5, 0), (2, 1, 7), (3, 1, 0))),
        arp=("bell", 0.13, 0.5, (0, 1, 2, 3, 2, 1, 0, 1)), lead=("marimba", 0.22),
        drums=("k.......k.......", "....c.......c...", "..h...h...h...h."),
        enter={"drums": 4, "lead": 8}, echo=(0.75, 0.2), wet=0.3),
    "orchard_steps": dict(
        serial=1002, title="Orchard Steps", seed=23, bpm=112, metre=4, bars=16, root=67, scale="major",
        progression=(0, 3, 4, 0, 5, 3, 1, 4), pad=("organ", 0.05),
        bass=("pluck", 0.42, ((0, 0.5, 0), (1, 0.5, 12), (2, 0.5, 0), (2.5, 0.5, 7), (3, 0.5, 12))),
        arp=("marimba", 0.12, 0.5, (0, 2, 1, 2)), lead=("square", 0.08),
        drums=("k.....k...k.....", "....c.......c...", "mmmmmmmmmmmmmmmm"), swing=0.08,
        fill=("k.....k...k.....", "....c.......cccc", "mmmmmmmmmmmmmmmm"), enter={"lead": 4}, wet=0.18),
    "red_rock": dict(
        serial=1003, title="Red Rock Shuffle", seed=37, bpm=104, metre=4, bars=16, root=64, scale="dorian",
        progression=(0, 0, 3, 3, 0, 0, 4, 3), pad=("reed", 0.035),
        bass=("pluck", 0.45, ((0, 0.75, 0), (0.75, 0.75, 0), (1.5, 0.5, 7), (2.5, 0.5, 10), (3, 1, 7))),
        arp=("pluck", 0.13, 0.25, (0, 1, 2, 1, 3, 1, 2, 1)), lead=("reed", 0.06),
        drums=("k..k..k...k..k..", "....s.......s...", "t.......T.....t."), swing=0.12,
        enter={"arp": 2, "lead": 4}, echo=(1.5, 0.15), wet=0.22, lowpass=7000),
    "cold_glass": dict(
        serial=1004, title="Cold Glass", seed=41, bpm=84, metre=4, bars=12, root=57, scale="minor",
        progression=(0, 5, 2, 6), pad=("soft", 0.12), bass=("soft", 0.4, ((0, 3.5, 0),)),
        arp=("bell", 0.11, 0.25, (0, 1, 2, 3, 2, 1, 3, 2)),
        drums=("..............h.", "h.......h.......", "........o......."),
        enter={"drums": 4}, echo=(0.75, 0.3), reverb=2.2, wet=0.4),
    "high_air": dict(
        serial=1005, title="High Air", seed=53, bpm=124, metre=4, bars=16, root=65, scale="lydian",
        progression=(0, 1, 0, 1, 5, 4, 1, 4), pad=("organ", 0.06),
        bass=("square", 0.2, ((0, 0.5, 0), (0.5, 0.5, 0), (1, 0.5, 12), (1.5, 0.5, 0), (2, 0.5, 0),
                             (2.5, 0.5, 12), (3, 0.5, 0), (3.5, 0.5, 7))),
        arp=("bell", 0.1, 0.25, (0, 1, 2, 3)), lead=("square", 0.07), drums=BASIC + ("..o...o...o...o.",),
        fill=("k.......k.k.....", "....s.......s.ss", "h.h.h.h.h.h.h.h."), lead_in=2, wet=0.2),
    "paper_lanterns": dict(
        serial=1006, title="Paper Lanterns", seed=67, bpm=144, metre=3, bars=24, root=70, scale="major",
        progression=(0, 0, 3, 4, 5, 3, 1, 4), pad=("soft", 0.07),
        bass=("marimba", 0.4, ((0, 1, 0),)), arp=("marimba", 0.1, 1.0, (3, 1, 2)), lead=("bell", 0.2),
        drums=("k...........", "....h...h...", "m.m.m.m.m.m."), enter={"lead": 8}, echo=(1.0, 0.25), wet=0.32),
    "northern_hum": dict(
        serial=1007, title="Northern Hum", seed=79, bpm=76, metre=4, bars=12, root=62, scale="minor",
        progression=(0, 5, 3, 4), pad=("organ", 0.08), bass=("soft", 0.45, ((0, 2, 0), (2, 2, -5))),
        arp=("soft", 0.1, 0.5, (0, 2, 1, 3)), lead=("soft", 0.16),
        drums=("k.........k.....", "........c.......", "h...h...h...h..."),
        enter={"arp": 2, "lead": 4}, reverb=2.5, wet=0.45, lowpass=6000),
}


def settings_ini(name):
    """Text of a track's settings file (loop points in seconds), or None when it loops whole."""
    spec = TRACKS[name]
    if not spec.get("lead_in"):
        return None
    _, start, end = render_frames(spec)
    return "[loop]\nstart = %.6f\nend = %.6f\n" % (start / float(RATE), end / float(RATE))


def render_frames(spec):
    """(total, loop start, loop end) in frames, without rendering."""
    body = loop_frames(spec)
    if not spec.get("lead_in"):
        return body, 0, body
    k = int(round(spec["lead_in"] * spec["metre"] * _beat_seconds(spec) * RATE))
    return k + body, k, k + body


def ogg(name):
    """Ogg Vorbis bytes of one track (fixed serial, so the bytes repeat)."""
    from audio import _ogg, _wav
    return _ogg(_wav(render(TRACKS[name])[0]), TRACKS[name]["serial"], 4)


FILES = ["music/%s.ogg" % n for n in TRACKS]
