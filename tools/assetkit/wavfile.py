"""Mono 16-bit WAV files: writing rendered samples, reading them back."""
import array
import sys
import wave


def write(path, samples, rate):
    """Writes floats in -1..1 as 16-bit samples, rounded (no dither, so the bytes repeat)."""
    pcm = array.array("h", (max(-32767, min(32767, round(v * 32767.0))) for v in samples))
    if sys.byteorder != "little":
        pcm.byteswap()
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(pcm.tobytes())


def read(path):
    """Returns (samples as ints, rate) of a mono 16-bit WAV file."""
    with wave.open(path, "rb") as w:
        if w.getnchannels() != 1 or w.getsampwidth() != 2:
            raise ValueError("%s: not mono 16-bit" % path)
        pcm = array.array("h", w.readframes(w.getnframes()))
        rate = w.getframerate()
    if sys.byteorder != "little":
        pcm.byteswap()
    return pcm, rate
