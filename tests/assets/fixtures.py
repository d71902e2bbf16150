"""Small fixtures for the asset tests: the pipeline on the import path, pictures and sounds made on
the spot, temporary folders."""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(REPO, "tools"))

NANUM = "/usr/share/fonts/truetype/nanum/NanumSquareRoundB.ttf"


def write(path, text, mode="w"):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, mode, **({} if "b" in mode else {"encoding": "utf-8"})) as f:
        f.write(text)
    return path


def png_bytes(width, height, opaque=lambda x, y: True):
    """An RGBA PNG, white where opaque(x, y) (x from the left, y from the top), clear elsewhere."""
    rows = b"".join(b"\0" + b"".join(b"\xff\xff\xff\xff" if opaque(x, y) else b"\0\0\0\0"
                                     for x in range(width)) for y in range(height))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows))
            + chunk(b"IEND", b""))


def jpeg(path, width, height):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    subprocess.run(["convert", "-size", "%dx%d" % (width, height), "xc:#3c78d8", path], check=True)


def tone(path, seconds=0.3, channels=1, gain="-3"):
    """A sine tone as .mp3 or .ogg (the extension decides), mono 22050 Hz unless told."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    wav = path + ".wav"
    subprocess.run(["sox", "-V1", "-D", "-R", "-n", "-r", "22050", "-c", str(channels), "-b", "16", wav,
                    "synth", str(seconds), "sine", "440", "gain", gain], check=True)
    if path.endswith(".mp3"):
        subprocess.run(["lame", "--quiet", "-V", "6", wav, path], check=True)
    else:
        subprocess.run(["oggenc", "-Q", "--serial", "1", "-o", path, wav], check=True)
    os.remove(wav)


class TempDirTest(unittest.TestCase):
    """A test with a fresh temporary folder in self.tmp."""

    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="brasslo-assets-")
        self.addCleanup(shutil.rmtree, self.tmp, True)
