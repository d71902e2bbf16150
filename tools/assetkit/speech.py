"""Narration from text: a line file (assets/sound/NAME.mp3.txt) names its voice, spoken by espeak-ng
with the settings of _voices.ini beside it, levelled with sox and encoded."""
import configparser
import os
import tempfile
import unicodedata
import wave

from . import encode
from .programs import run

LEVEL = "-3"           # peak dBFS of every line, the loudness effects share
PAD = ("0.05", "0.2")  # seconds of silence before and after
# Cuts the voice's own leading and trailing silence, so a line's length is its speech.
TRIM = ["silence", "1", "0.01", "0.1%", "reverse", "silence", "1", "0.01", "0.1%", "reverse"]
SETTINGS = ("voice", "speed", "pitch", "gap")
HEADER = SETTINGS[1:] + ("fits",)
VOICES = "_voices.ini"
TOOLS = ["espeak-ng", "sox"]


class SpeechError(Exception):
    """A line file that cannot be spoken as written."""


def voices_file(line_path):
    return os.path.join(os.path.dirname(line_path), VOICES)


def read_line(path):
    """Returns (header dict, text) of a line file: 'key: value' lines, a blank line, the text;
    lines starting with # are comments."""
    with open(path, encoding="utf-8") as f:
        lines = [l.strip() for l in f if not l.lstrip().startswith("#")]
    while lines and not lines[0]:
        lines.pop(0)
    header = {}
    while lines and lines[0]:
        key, colon, value = lines.pop(0).partition(":")
        if not colon:
            raise SpeechError("%s: expected 'key: value' before the blank line" % path)
        header[key.strip()] = value.strip()
    text = " ".join(l for l in lines if l)
    if "voice" not in header or not text:
        raise SpeechError("%s: needs a 'voice:' line, a blank line and the text" % path)
    unknown = set(header) - {"voice"} - set(HEADER)
    if unknown:
        raise SpeechError("%s: unknown settings %s" % (path, ", ".join(sorted(unknown))))
    return header, text


def check_script(text, language, path):
    """Korean lines are written in Hangul, English lines in Latin letters only."""
    letters = [c for c in text if c.isalpha()]
    hangul = sum(1 for c in letters if "HANGUL" in unicodedata.name(c, ""))
    if language == "ko" and hangul < 0.8 * len(letters):
        raise SpeechError("%s: a Korean line is written in Hangul" % path)
    if language == "en" and any(not c.isascii() for c in letters):
        raise SpeechError("%s: an English line uses Latin letters only" % path)


def settings(path):
    """The espeak-ng settings and the language of a line: its voice's section, then its header."""
    header, text = read_line(path)
    table = configparser.ConfigParser()
    if not table.read(voices_file(path), encoding="utf-8"):
        raise SpeechError("%s: no %s beside it" % (path, VOICES))
    if header["voice"] not in table:
        raise SpeechError("%s: voice %r is not in %s" % (path, header["voice"], VOICES))
    section = table[header["voice"]]
    chosen = {k: header.get(k, section.get(k)) for k in SETTINGS}
    chosen["voice"] = section.get("espeak")
    if None in chosen.values():
        raise SpeechError("%s: %s lacks a setting of %s" % (path, VOICES, ", ".join(SETTINGS)))
    check_script(text, section.get("language", header["voice"]), path)
    return chosen, text, header.get("fits")


def build(path, out_path):
    """Speaks the line at path into out_path (.mp3 or .ogg)."""
    chosen, text, fits = settings(path)
    with tempfile.TemporaryDirectory() as work:
        text_path = os.path.join(work, "line.txt")
        with open(text_path, "w", encoding="utf-8") as f:
            f.write(text)
        raw, level = os.path.join(work, "raw.wav"), os.path.join(work, "level.wav")
        run(["espeak-ng", "-b", "1", "-v", chosen["voice"], "-s", chosen["speed"],
             "-p", chosen["pitch"], "-g", chosen["gap"], "-f", text_path, "-w", raw], path)
        run(["sox", "-D", "-R", raw, "-b", "16", level] + TRIM + ["pad", PAD[0], PAD[1],
             "gain", "-n", LEVEL], path)
        with wave.open(level, "rb") as w:
            seconds = w.getnframes() / w.getframerate()
        if fits and seconds > float(fits):
            raise SpeechError("%s: lasts %.2f s, longer than its %s s" % (path, seconds, fits))
        encode.encode(level, out_path, path)
