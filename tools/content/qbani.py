"""Writer and reader of the framework's animation files.

Layout (little-endian): "VUKRE", six zero bytes, version 1; int16 bitmap count
and that many PNG blobs (int32 size, PNG bytes); int16 frame count and frames
(int16 bitmap, six text floats x y z width height angle, int32 ticks, int32
flags); int32 animation flags. A text float is one length byte and "%f" text.
"""
import struct

HEADER = b"VUKRE" + b"\0" * 6
VERSION = 1
MAX_BITMAPS = 256
MAX_FRAMES = 1024
MAX_TICKS = 1024
FLAG_ONCE = 1


def _float(v):
    text = ("%f" % v).encode("ascii")
    return bytes([len(text)]) + text


def write_ani(blobs, frames, flags=0):
    """blobs: PNG byte strings; frames: dicts with bitmap, x, y, w, h, ticks (z, flip optional)."""
    if not blobs or len(blobs) > MAX_BITMAPS or not frames or len(frames) > MAX_FRAMES:
        raise ValueError("animation counts out of range")
    if sum(max(0, f["ticks"]) for f in frames) > MAX_TICKS:
        raise ValueError("animation cycle too long")
    out = [HEADER, bytes([VERSION]), struct.pack("<h", len(blobs))]
    for png in blobs:
        out.append(struct.pack("<i", len(png)))
        out.append(png)
    out.append(struct.pack("<h", len(frames)))
    for f in frames:
        if not 0 <= f["bitmap"] < len(blobs):
            raise ValueError("frame names a missing bitmap")
        out.append(struct.pack("<h", f["bitmap"]))
        for key in ("x", "y", "z", "w", "h", "angle"):
            out.append(_float(f.get(key, 0.0)))
        out.append(struct.pack("<ii", f["ticks"], f.get("flip", 0)))
    out.append(struct.pack("<i", flags))
    return b"".join(out)


class AniError(Exception):
    pass


def read_ani(data):
    """Parses an animation file; returns (blobs, frames, flags) or raises AniError."""
    pos = 0

    def take(n):
        nonlocal pos
        if pos + n > len(data):
            raise AniError("short read")
        chunk = data[pos:pos + n]
        pos += n
        return chunk

    head = take(12)
    if head[:11] != HEADER:
        raise AniError("bad header")
    if head[11] not in (0, 1):
        raise AniError("unsupported version %d" % head[11])
    (nb,) = struct.unpack("<h", take(2))
    if not 0 <= nb <= MAX_BITMAPS:
        raise AniError("bitmap count %d" % nb)
    blobs = []
    for _ in range(nb):
        (n,) = struct.unpack("<i", take(4))
        if n <= 0:
            raise AniError("empty blob")
        blobs.append(take(n))
    (nf,) = struct.unpack("<h", take(2))
    if not 0 <= nf <= MAX_FRAMES:
        raise AniError("frame count %d" % nf)
    frames = []
    for _ in range(nf):
        (bitmap,) = struct.unpack("<h", take(2))
        vals = []
        for _ in range(6):
            n = take(1)[0]
            try:
                vals.append(float(take(n).decode("ascii")))
            except ValueError:
                raise AniError("bad float")
        ticks, flip = struct.unpack("<ii", take(8))
        if not 0 <= bitmap < nb:
            raise AniError("bitmap index %d out of range" % bitmap)
        frames.append(dict(bitmap=bitmap, x=vals[0], y=vals[1], z=vals[2], w=vals[3], h=vals[4],
                           angle=vals[5], ticks=ticks, flip=flip))
    (flags,) = struct.unpack("<i", take(4))
    if pos != len(data):
        raise AniError("trailing bytes")
    if sum(max(0, f["ticks"]) for f in frames) > MAX_TICKS:
        raise AniError("cycle longer than %d ticks" % MAX_TICKS)
    return blobs, frames, flags
