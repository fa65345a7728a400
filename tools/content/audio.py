"""Sound effects and the title theme, synthesised with numpy.

Effects are 16-bit mono 44.1 kHz WAV (the two menu sounds Ogg Vorbis); the
theme is a stereo loop made by a small sequencer. Every random source has a
fixed seed and Ogg streams a fixed serial, so the bytes repeat run to run.
Peaks are normalised below full scale.
"""
import io
import os
import subprocess
import tempfile
import wave

import numpy as np

RATE = 44100
PEAK = 0.79
TWO_PI = 2.0 * np.pi


def _t(dur):
    return np.arange(int(dur * RATE), dtype=np.float64) / RATE


def _sweep(f0, f1, dur, curve=1.0):
    """Phase of a pitch glide from f0 to f1 (exponential when curve=1)."""
    t = _t(dur)
    k = t / dur
    freq = f0 * (f1 / f0) ** (k ** curve)
    return TWO_PI * np.cumsum(freq) / RATE


def _env(n, attack, decay):
    """Linear attack (s), then exponential decay with time constant `decay` (s)."""
    t = np.arange(n) / RATE
    a = np.clip(t / max(attack, 1e-4), 0, 1)
    return a * np.exp(-np.maximum(t - attack, 0) / decay)


def _fade_out(x, dur=0.01):
    n = min(len(x), int(dur * RATE))
    if n:
        x[-n:] *= np.linspace(1, 0, n)
    return x


def _band(x, lo, hi):
    """Band-pass by masking the spectrum (soft 1/8-octave edges)."""
    spec = np.fft.rfft(x)
    f = np.fft.rfftfreq(len(x), 1.0 / RATE)
    mask = np.ones_like(f)
    if lo:
        mask *= 1.0 / (1.0 + (lo / np.maximum(f, 1.0)) ** 4)
    if hi:
        mask *= 1.0 / (1.0 + (f / hi) ** 4)
    return np.fft.irfft(spec * mask, len(x))


def _noise(dur, seed):
    return np.random.RandomState(seed).uniform(-1, 1, int(dur * RATE))


def _tone(freq, dur, decay, attack=0.003, partials=((1, 1.0),)):
    t = _t(dur)
    x = sum(a * np.sin(TWO_PI * freq * k * t) for k, a in partials)
    return x * _env(len(t), attack, decay)


def _seq(*parts):
    """Mixes (start seconds, signal) pairs."""
    end = max(int(s * RATE) + len(x) for s, x in parts)
    out = np.zeros(end)
    for s, x in parts:
        i = int(s * RATE)
        out[i:i + len(x)] += x
    return out


def _echo(x, delay, gain, count=3):
    d = int(delay * RATE)
    out = np.zeros(len(x) + d * count)
    for k in range(count + 1):
        out[k * d:k * d + len(x)] += x * gain ** k
    return out


def _note(n):
    """Frequency of MIDI note n."""
    return 440.0 * 2 ** ((n - 69) / 12.0)


BELL = ((1, 1.0), (2, 0.35), (3, 0.12), (4.2, 0.05))
PLUCK = ((1, 1.0), (2, 0.5), (3, 0.2))


def _arp(notes, step, decay, partials=BELL, dur=None):
    dur = dur or decay * 4
    return _seq(*[(i * step, _tone(_note(n), dur, decay, partials=partials)) for i, n in enumerate(notes)])


# One recipe per effect -----------------------------------------------------

def jump():
    ph = _sweep(320, 760, 0.15, 0.7)
    x = (np.sin(ph) + 0.25 * np.sin(2 * ph)) * _env(len(ph), 0.004, 0.07)
    return x


def land():
    ph = _sweep(150, 60, 0.14)
    thud = np.sin(ph) * _env(len(ph), 0.002, 0.045)
    dust = _band(_noise(0.1, 1), 200, 1800) * _env(int(0.1 * RATE), 0.001, 0.025) * 0.5
    return _seq((0, thud), (0, dust))


def bad_word():
    def buzz(f, dur):
        t = _t(dur)
        x = np.sign(np.sin(TWO_PI * f * t)) * 0.5 + np.sin(TWO_PI * f * t)
        return _band(x * _env(len(t), 0.005, dur * 0.7), 0, 2200)
    return _seq((0, buzz(233, 0.16)), (0.17, buzz(175, 0.3)))


def word():
    return _arp([84, 88], 0.07, 0.09)


def good_word():
    return _echo(_arp([79, 84, 88], 0.075, 0.12), 0.12, 0.3, 2)


def amazing_word():
    x = _arp([72, 76, 79, 84, 88, 91], 0.06, 0.16)
    shimmer = _arp([96, 100, 103, 108], 0.045, 0.1)
    return _echo(_seq((0, x), (0.3, shimmer * 0.45)), 0.14, 0.35, 3)


def shatter():
    rng = np.random.RandomState(5)
    crack = _band(_noise(0.5, 2), 2500, 12000) * _env(int(0.5 * RATE), 0.001, 0.08)
    pings = [(rng.uniform(0, 0.3), _tone(rng.uniform(2200, 5200), 0.3, 0.05) * rng.uniform(0.2, 0.45))
             for _ in range(16)]
    return _seq((0, crack), *pings)


def bomb():
    rumble = _band(_noise(1.0, 3), 30, 900) * _env(int(1.0 * RATE), 0.004, 0.22)
    ph = _sweep(110, 35, 0.6)
    boom = np.sin(ph) * _env(len(ph), 0.002, 0.16)
    crackle = _band(_noise(0.3, 4), 1500, 6000) * _env(int(0.3 * RATE), 0.001, 0.04) * 0.5
    return _seq((0, rumble * 1.4), (0, boom), (0, crackle))


def spike():
    t = _t(0.45)
    x = sum(a * np.sin(TWO_PI * f * t) * np.exp(-t / d)
            for f, a, d in ((523, 1.0, 0.12), (1371, 0.6, 0.07), (2213, 0.4, 0.05), (3190, 0.25, 0.03)))
    click = _band(_noise(0.02, 6), 3000, 0) * _env(int(0.02 * RATE), 0.0005, 0.004)
    return _seq((0, x), (0, click * 0.8))


def laser():
    ph = _sweep(1900, 220, 0.32, 0.6)
    wob = np.sin(TWO_PI * 32 * _t(0.32)) * 0.6
    x = (np.sin(ph + wob) + 0.3 * np.sign(np.sin(ph))) * _env(len(ph), 0.003, 0.12)
    return _band(x, 0, 6000)


def life_up():
    return _echo(_arp([72, 76, 79, 84], 0.065, 0.14, PLUCK), 0.1, 0.3, 2)


def life_low():
    beep = _tone(880, 0.09, 0.04, partials=((1, 1.0), (3, 0.11)))
    return _seq((0, beep), (0.13, beep * 0.8))


def guru():
    t = _t(1.2)
    vib = 0.004 * np.sin(TWO_PI * 5 * t)
    chord = sum(np.sin(TWO_PI * _note(n) * t * (1 + vib)) for n in (62, 69, 74, 78))
    swell = np.sin(np.pi * np.clip(t / 1.2, 0, 1)) ** 2
    sparkle = _arp([86, 90, 93, 98], 0.12, 0.12)
    return _seq((0, chord * swell * 0.5), (0.25, sparkle * 0.4))


def hourglass():
    tick = _band(_noise(0.03, 7), 1200, 5000) * _env(int(0.03 * RATE), 0.0005, 0.006)
    chime = _arp([81, 88], 0.1, 0.2)
    return _seq((0, tick), (0.12, tick * 0.8), (0.24, tick * 0.6), (0.3, chime * 0.6))


def swoosh():
    n = int(0.4 * RATE)
    x = _noise(0.4, 8)
    parts = []
    for k in range(8):
        seg = slice(k * n // 8, (k + 1) * n // 8)
        centre = 500 * (6 ** (k / 7.0))
        parts.append(_band(x, centre * 0.6, centre * 1.6)[seg])
    y = np.concatenate(parts)
    return y * np.sin(np.pi * np.linspace(0, 1, len(y))) ** 2


def hurt():
    ph = _sweep(330, 150, 0.24)
    x = (np.sin(ph) + 0.5 * np.sin(2 * ph) + 0.3 * np.sin(3 * ph)) * _env(len(ph), 0.004, 0.09)
    return _band(x, 0, 1800)


def destroy():
    x = _noise(0.35, 9)
    lo = _band(x, 200, 1200) * _env(len(x), 0.002, 0.05)
    hi = _band(x, 1500, 5000) * _env(len(x), 0.001, 0.02) * 0.5
    return lo + hi


def best_word():
    fanfare = _seq((0, _arp([67, 72, 76], 0.09, 0.15, PLUCK)),
                   (0.3, _tone(_note(79), 0.7, 0.28, partials=PLUCK)),
                   (0.3, _tone(_note(84), 0.7, 0.28, partials=BELL) * 0.6))
    return _echo(fanfare, 0.13, 0.3, 3)


def freeze():
    rng = np.random.RandomState(10)
    notes = [100, 98, 96, 93, 91, 88, 86]
    gliss = _arp(notes, 0.06, 0.1, BELL)
    sparkle = [(rng.uniform(0, 0.5), _tone(rng.uniform(4000, 7000), 0.1, 0.02) * 0.2) for _ in range(12)]
    return _echo(_seq((0, gliss), *sparkle), 0.09, 0.3, 2)


def thaw():
    def plop(f):
        ph = _sweep(f, f * 1.8, 0.08)
        return np.sin(ph) * _env(len(ph), 0.002, 0.03)
    return _seq(*[(0.1 * k, plop(400 + 120 * k)) for k in range(5)])


def menu_tap():
    ph = _sweep(1000, 700, 0.07)
    return np.sin(ph) * _env(len(ph), 0.001, 0.02)


def menu_move():
    t = _t(0.045)
    return np.sin(TWO_PI * 620 * t) * _env(len(t), 0.001, 0.012)


EFFECTS = {
    "jump": jump, "land": land, "bad_word": bad_word, "word": word, "good_word": good_word,
    "amazing_word": amazing_word, "shatter": shatter, "bomb": bomb, "spike": spike,
    "laser": laser, "life_up": life_up, "life_low": life_low, "guru": guru,
    "hourglass": hourglass, "swoosh": swoosh, "hurt": hurt, "destroy": destroy,
    "best_word": best_word, "freeze": freeze, "thaw": thaw,
}
OGG_EFFECTS = {"menu_tap": (menu_tap, 23), "menu_move": (menu_move, 24)}
MUSIC = {"theme": 1000}

FILES = (["sounds/%s.wav" % n for n in EFFECTS] + ["sounds/%s.ogg" % n for n in OGG_EFFECTS]
         + ["music/%s.ogg" % n for n in MUSIC])


# Title theme: 120 bpm, 32 bars of 4/4, one 64-second loop -------------------

BPM = 120.0
BEAT = 60.0 / BPM
BARS = 32
CHORDS = ((60, 64, 67), (55, 59, 62), (57, 60, 64), (53, 57, 60),   # C G Am F
          (60, 64, 67), (52, 55, 59), (53, 57, 60), (55, 59, 62))   # C Em F G


def _place(buf, start, x, pan=0.0):
    """Adds x at `start` seconds, wrapping past the end so the loop is seamless."""
    n = buf.shape[1]
    i = int(round(start * RATE)) % n
    left, right = np.cos((pan + 1) * np.pi / 4), np.sin((pan + 1) * np.pi / 4)
    end = i + len(x)
    first = min(end, n) - i
    buf[0, i:i + first] += x[:first] * left
    buf[1, i:i + first] += x[:first] * right
    if end > n:
        buf[0, :end - n] += x[first:] * left
        buf[1, :end - n] += x[first:] * right


def _pad(chord, dur):
    t = _t(dur)
    x = sum(np.sin(TWO_PI * _note(n) * t) + 0.25 * np.sin(TWO_PI * _note(n) * 2.003 * t) for n in chord)
    env = np.clip(t / 0.4, 0, 1) * np.clip((dur - t) / 0.5, 0, 1)
    return x * env * 0.12


def _kick():
    ph = _sweep(130, 45, 0.28)
    return np.sin(ph) * _env(len(ph), 0.001, 0.08)


def _snare(seed):
    x = _band(_noise(0.2, seed), 900, 7000) * _env(int(0.2 * RATE), 0.001, 0.05)
    return x * 0.5 + _tone(190, 0.2, 0.04) * 0.3


def _hat(seed):
    return _band(_noise(0.05, seed), 6000, 0) * _env(int(0.05 * RATE), 0.0005, 0.012)


def theme():
    rng = np.random.RandomState(2024)
    n = int(BARS * 4 * BEAT * RATE)
    buf = np.zeros((2, n))
    kick, snare, hats = _kick(), _snare(21), [_hat(30 + k) for k in range(4)]
    melody_scale = (72, 74, 76, 79, 81, 84)
    for bar in range(BARS):
        chord = CHORDS[bar % 8]
        t0 = bar * 4 * BEAT
        section = bar // 8
        _place(buf, t0, _pad(chord, 4 * BEAT + 0.4), -0.25)
        _place(buf, t0 + 0.01, _pad(chord, 4 * BEAT + 0.4), 0.25)
        arp = [chord[0] + 12, chord[1] + 12, chord[2] + 12, chord[1] + 12] * 2
        for i, note in enumerate(arp):
            tone = _tone(_note(note), 0.6, 0.16, partials=PLUCK) * 0.16
            _place(buf, t0 + i * BEAT / 2, tone, -0.45 if i % 2 else 0.45)
        if section >= 1:
            root = chord[0] - 24
            for beat in (0, 1.5, 2, 3):
                _place(buf, t0 + beat * BEAT, _tone(_note(root), 0.7, 0.22,
                                                    partials=((1, 1.0), (2, 0.3), (3, 0.1))) * 0.42)
            for beat in range(4):
                if beat in (0, 2) or (section == 2 and beat == 3 and bar % 2):
                    _place(buf, t0 + beat * BEAT, kick * 0.6)
                if beat in (1, 3):
                    _place(buf, t0 + beat * BEAT, snare * (0.28 if section == 3 else 0.38), 0.1)
            for k in range(8):
                _place(buf, t0 + k * BEAT / 2, hats[k % 4] * (0.16 if k % 2 else 0.1), 0.35)
        if section in (2, 3):
            beat = 0.0
            while beat < 4:
                length = rng.choice([0.5, 1.0, 1.0, 1.5])
                if rng.rand() < 0.85:
                    pool = [m for m in melody_scale if (m - chord[0]) % 12 in (0, 4, 7, 2, 9)]
                    note = pool[rng.randint(len(pool))]
                    tone = _tone(_note(note), length * BEAT + 0.6, 0.35 * length, 0.01, BELL) * 0.2
                    _place(buf, t0 + beat * BEAT, tone, 0.0)
                beat += length
    # A soft stereo echo, wrapped around the loop as well.
    echo = np.roll(buf[::-1], int(0.375 * RATE), axis=1) * 0.22
    buf += echo
    return buf


# Encoding ---------------------------------------------------------------------

def _wav(x, channels=1):
    x = np.atleast_2d(x)
    peak = np.max(np.abs(x))
    if peak > 0:
        x = x * (PEAK / peak)
    pcm = np.round(x.T * 32767.0).astype("<i2")
    buf = io.BytesIO()
    with wave.open(buf, "wb") as w:
        w.setnchannels(x.shape[0])
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(pcm.tobytes())
    return buf.getvalue()


def _ogg(wav_bytes, serial, quality):
    with tempfile.TemporaryDirectory(prefix="qbogg") as tmp:
        src, dst = os.path.join(tmp, "in.wav"), os.path.join(tmp, "out.ogg")
        with open(src, "wb") as f:
            f.write(wav_bytes)
        subprocess.run(["oggenc", "-Q", "-q", str(quality), "--serial", str(serial), "-o", dst, src],
                       check=True)
        with open(dst, "rb") as f:
            return f.read()


def render(name):
    """Bytes of one file of FILES ("sounds/x.wav", "music/theme.ogg", ...)."""
    folder, file_name = name.split("/")
    base, ext = os.path.splitext(file_name)
    if folder == "music":
        return _ogg(_wav(theme()), MUSIC[base], 4)
    if ext == ".ogg":
        fn, serial = OGG_EFFECTS[base]
        return _ogg(_wav(_fade_out(fn())), serial, 4)
    return _wav(_fade_out(EFFECTS[base]()))
