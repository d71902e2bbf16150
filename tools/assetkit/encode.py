"""Encodes a WAV file into the tree's formats. MP3s are VBR, whose header carries the encoder's delay
and padding, so a gapless decoder gives back exactly the samples put in (music loops rely on it);
Ogg streams get a fixed serial number, so the same input gives the same bytes."""
from .programs import run

MP3_QUALITY = "6"   # lame's VBR scale, 0 best .. 9 smallest
OGG_QUALITY = "2"   # oggenc's scale, -1 .. 10


def tools_for(out_path):
    return ["lame"] if out_path.endswith(".mp3") else ["oggenc"]


def encode(wav_path, out_path, what):
    if out_path.endswith(".mp3"):
        run(["lame", "--quiet", "--noreplaygain", "-m", "m", "-V", MP3_QUALITY,
             wav_path, out_path], what)
    elif out_path.endswith(".ogg"):
        run(["oggenc", "-Q", "--serial", "1", "-q", OGG_QUALITY, "-o", out_path, wav_path], what)
    else:
        raise ValueError("%s: sounds are .mp3 or .ogg" % what)
