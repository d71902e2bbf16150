"""Narration from text: a line file (assets/sound/NAME.mp3.txt) names its voice; _voices.ini beside
it says which engine speaks that voice and how. The spoken line is cleared of any DC offset, trimmed,
padded, levelled to the narration's loudness and encoded. A line must end within its window, the
time before the line or scene change that follows it (the table in the README beside the lines)."""
import configparser
import os
import re
import tempfile
import unicodedata
import wave
from dataclasses import dataclass

from . import audiofile, encode, loudness
from .programs import run

RATE = "22050"
PAD = ("0.05", "0.2")  # seconds of silence before and after
# Cuts the voice's own leading and trailing silence, so a line's length is its speech.
TRIM = ["silence", "1", "0.01", "0.1%", "reverse", "silence", "1", "0.01", "0.1%", "reverse"]
DC_CUT = ["highpass", "60"]   # below any voice; removes the offset some voices carry
VOICES = "_voices.ini"
WINDOWS = "README.md"
WINDOW_ROW = re.compile(r"^\|([^|]*)\|.*\|\s*(\d+(?:\.\d+)?)\s*\|\s*$")


class SpeechError(Exception):
    """A line file that cannot be spoken as written."""


def espeak(voice, text, raw, what):
    with open(raw + ".txt", "w", encoding="utf-8") as f:
        f.write(text)
    run(["espeak-ng", "-b", "1", "-v", voice["espeak"], "-s", voice["speed"], "-p", voice["pitch"],
         "-g", voice["gap"], "-f", raw + ".txt", "-w", raw], what)


def festival(voice, text, raw, what):
    """An HTS voice of Festival; the engine's rate parameter sets the pace (below 1 is slower)."""
    quoted = text.replace("\\", "\\\\").replace('"', '\\"')
    script = ("(voice_%s)\n"
              "(set! hts_engine_params (append hts_engine_params (list (list \"-r\" %s))))\n"
              "(set! utt (utt.synth (Utterance Text \"%s\")))\n"
              "(utt.save.wave utt \"%s\" 'riff)\n"
              % (voice["festival"], float(voice["rate"]), quoted, raw))
    run(["festival", "--pipe"], what, stdin=script.encode("utf-8"))


@dataclass(frozen=True)
class Engine:
    program: str
    voice: str             # the setting that names the engine's voice
    settings: tuple        # settings a line's header may override
    speak: object


ENGINES = {
    # speed: words per minute; pitch: 0 to 99 (50 is the voice's own); gap: pause between words, 10 ms
    "espeak": Engine("espeak-ng", "espeak", ("speed", "pitch", "gap"), espeak),
    # rate: the HTS engine's speed, 1.0 the voice's own pace, below 1 slower
    "festival": Engine("festival", "festival", ("rate",), festival),
}
TOOLS = sorted({e.program for e in ENGINES.values()} | {"sox"} | set(loudness.TOOLS))


@dataclass(frozen=True)
class Line:
    engine: Engine
    voice: dict            # the engine's settings, the line's header over its voice's section
    text: str
    language: str
    limit: float           # seconds the line may last (0: no limit)


def voices_file(line_path):
    return os.path.join(os.path.dirname(line_path), VOICES)


def windows_file(line_path):
    return os.path.join(os.path.dirname(line_path), WINDOWS)


def read_windows(path):
    """{sound file name: seconds} from the README's table of windows: rows whose first cell names
    the lines (comma-separated) and whose last cell is the window in seconds."""
    found = {}
    try:
        with open(path, encoding="utf-8") as f:
            rows = [WINDOW_ROW.match(l.strip()) for l in f]
    except OSError:
        return found
    for row in filter(None, rows):
        for name in row.group(1).replace("`", "").split(","):
            if name.strip():
                found[name.strip()] = float(row.group(2))
    return found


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
    """The Line at path: its voice's section of _voices.ini, then its own header."""
    header, text = read_line(path)
    table = configparser.ConfigParser()
    if not table.read(voices_file(path), encoding="utf-8"):
        raise SpeechError("%s: no %s beside it" % (path, VOICES))
    if header["voice"] not in table:
        raise SpeechError("%s: voice %r is not in %s" % (path, header["voice"], VOICES))
    section = table[header["voice"]]
    engine = ENGINES.get(section.get("engine"))
    if engine is None:
        raise SpeechError("%s: voice %r names no known engine (%s)"
                          % (VOICES, header["voice"], ", ".join(sorted(ENGINES))))
    unknown = set(header) - {"voice", "fits"} - set(engine.settings)
    if unknown:
        raise SpeechError("%s: unknown settings %s" % (path, ", ".join(sorted(unknown))))
    voice = {k: header.get(k, section.get(k)) for k in (engine.voice,) + engine.settings}
    if None in voice.values():
        raise SpeechError("%s: voice %r lacks a setting of %s"
                          % (VOICES, header["voice"], ", ".join(voice)))
    language = section.get("language", header["voice"])
    check_script(text, language, path)
    name = os.path.basename(path)[:-len(".txt")]
    limits = [float(header["fits"])] if "fits" in header else []
    limits += [w for n, w in read_windows(windows_file(path)).items() if n == name]
    return Line(engine, voice, text, language, min(limits, default=0.0))


def build(path, out_path):
    """Speaks the line at path into out_path (.mp3 or .ogg)."""
    line = settings(path)
    with tempfile.TemporaryDirectory() as work:
        raw, clean = os.path.join(work, "raw.wav"), os.path.join(work, "clean.wav")
        level = os.path.join(work, "level.wav")
        line.engine.speak(line.voice, line.text, raw, path)
        run(["sox", "-D", "-R", raw, "-r", RATE, "-b", "16", clean] + DC_CUT + TRIM
            + ["pad", PAD[0], PAD[1]], path)
        peak = audiofile.stats(clean).peak
        gain = loudness.gain_to(clean, loudness.SPEECH, peak)
        run(["sox", "-D", "-R", clean, level, "gain", "%.2f" % gain], path)
        with wave.open(level, "rb") as w:
            seconds = w.getnframes() / w.getframerate()
        if line.limit and seconds > line.limit:
            raise SpeechError("%s: lasts %.2f s, longer than its %.1f s" % (path, seconds, line.limit))
        encode.encode(level, out_path, path)
