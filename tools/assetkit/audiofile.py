"""Reading the tree's sounds: what format a file really is, a full decode with sox, and a decode
through libmpg123 (the MP3 decoder behind SDL_mixer), which honours the gapless header."""
import ctypes
import ctypes.util
import re
from collections import namedtuple

from .programs import run

Sound = namedtuple("Sound", "channels rate seconds peak rms mean")   # levels 0..1 of full scale
MPG123_OK, MPG123_DONE, MPG123_NEW_FORMAT = 0, -12, -11
ENC_SIGNED_16 = 0xd0


def sniff(data):
    """'mp3', 'ogg' or None, from a file's first bytes."""
    if data[:4] == b"OggS":
        return "ogg"
    if data[:3] == b"ID3" or (len(data) > 1 and data[0] == 0xFF and data[1] & 0xE0 == 0xE0):
        return "mp3"
    return None


def stats(path):
    """Decodes the whole file with sox; returns its Sound."""
    info = run(["soxi", path], "reading " + path).stdout.decode("utf-8", "replace")
    channels = int(re.search(r"Channels\s*:\s*(\d+)", info).group(1))
    rate = int(re.search(r"Sample Rate\s*:\s*(\d+)", info).group(1))
    report = run(["sox", path, "-n", "stat"], "decoding " + path).stderr.decode("utf-8", "replace")
    seconds = float(re.search(r"Length \(seconds\):\s*([\d.]+)", report).group(1))
    peak = max(abs(float(re.search(r"%s amplitude:\s*(-?[\d.]+)" % k, report).group(1)))
               for k in ("Maximum", "Minimum"))
    rms = float(re.search(r"RMS\s+amplitude:\s*([\d.]+)", report).group(1))
    mean = float(re.search(r"Mean\s+amplitude:\s*(-?[\d.]+)", report).group(1))
    return Sound(channels, rate, seconds, peak, rms, mean)


def _mpg123():
    name = ctypes.util.find_library("mpg123")
    if not name:
        raise OSError("libmpg123 is not installed (Debian package libmpg123-0)")
    lib = ctypes.CDLL(name)
    lib.mpg123_new.restype = ctypes.c_void_p
    lib.mpg123_new.argtypes = [ctypes.c_char_p, ctypes.POINTER(ctypes.c_int)]
    for fn in ("mpg123_open", "mpg123_getformat", "mpg123_read", "mpg123_close"):
        getattr(lib, fn).argtypes = None
    lib.mpg123_delete.argtypes = [ctypes.c_void_p]
    lib.mpg123_init()
    return lib


def decode_mp3(path):
    """Returns (samples as a list of ints, rate) of a mono MP3, decoded gaplessly."""
    lib = _mpg123()
    err = ctypes.c_int()
    handle = ctypes.c_void_p(lib.mpg123_new(None, ctypes.byref(err)))
    if not handle.value:
        raise OSError("mpg123_new failed")
    try:
        if lib.mpg123_open(handle, path.encode()) != MPG123_OK:
            raise ValueError("%s: libmpg123 cannot open it" % path)
        rate, channels, encoding = ctypes.c_long(), ctypes.c_int(), ctypes.c_int()
        lib.mpg123_getformat(handle, ctypes.byref(rate), ctypes.byref(channels),
                             ctypes.byref(encoding))
        if channels.value != 1 or encoding.value != ENC_SIGNED_16:
            raise ValueError("%s: not mono 16-bit" % path)
        buf = ctypes.create_string_buffer(1 << 16)
        done = ctypes.c_size_t()
        pcm = bytearray()
        while True:
            status = lib.mpg123_read(handle, buf, ctypes.c_size_t(len(buf)), ctypes.byref(done))
            pcm += buf.raw[:done.value]
            if status == MPG123_DONE:
                break
            if status not in (MPG123_OK, MPG123_NEW_FORMAT):
                raise ValueError("%s: libmpg123 error %d" % (path, status))
        lib.mpg123_close(handle)
    finally:
        lib.mpg123_delete(handle)
    samples = memoryview(bytes(pcm)).cast("h").tolist()
    return samples, rate.value


def seam(samples, around=256):
    """How much the step from the last sample back to the first exceeds the largest step near it
    (within around samples either side): at most 1.0, the loop comes round as smoothly as it plays."""
    ring = samples[-around:] + samples[:around]
    steps = [abs(b - a) for a, b in zip(ring, ring[1:])]
    jump = steps.pop(around - 1)
    return jump / (max(steps) or 1)
