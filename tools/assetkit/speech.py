"""Narration from text: a line file (assets/sound/NAME.mp3.txt) names its voice; _voices.ini beside
it says which engine speaks that voice and how, and which voice speaks the line when this one cannot
(its fallback). The spoken line is cleared of any DC offset, trimmed, padded, levelled to the
narration's loudness and encoded. A line must end within its window, the time before the line or
scene change that follows it (the table in the README beside the lines)."""
import configparser
import os
import re
import sys
import tempfile
import unicodedata
import wave
from dataclasses import dataclass

from . import audiofile, encode, loudness, neural
from .programs import ToolError, run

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


class Unspoken(Exception):
    """A voice that could not speak a line (its model missing or damaged, its program failing, or
    no sound made); the line goes to the fallback voice."""


CLAUSE = re.compile(r"([^,.!?]+)([,.!?]*)")


def mend_rules(voice, what):
    """The voice's mending rules, 'PATTERN => REPLACEMENT' a line (regular expressions)."""
    rules = []
    for rule in filter(None, (l.strip() for l in voice["mend"].splitlines())):
        pattern, arrow, replacement = rule.partition(" => ")
        if not arrow:
            raise SpeechError("%s: the mend rule %r of its voice in %s is not "
                              "'PATTERN => REPLACEMENT'" % (what, rule, VOICES))
        try:
            compiled = re.compile(pattern)
            compiled.sub(replacement, "")
        except re.error as err:
            raise SpeechError("%s: the mend rule %r of its voice in %s: %s"
                              % (what, rule, VOICES, err)) from err
        rules.append((compiled, replacement))
    return rules


def mended(voice, text, what):
    """The text as espeak-ng's own phonemes, clause by clause, with the voice's rules applied to
    them: for sounds its rules for a language realise poorly (a phoneme it could say better, which
    no spelling of the text reaches). The punctuation stays between the clauses, so their pauses
    and tunes remain."""
    rules = mend_rules(voice, what)
    if not rules:
        return text
    spoken = []
    for words, stop in CLAUSE.findall(text):
        if not words.strip():
            continue
        done = run(["espeak-ng", "-q", "-x", "-v", voice["espeak"], words], what)
        phonemes = " ".join(done.stdout.decode("utf-8").split())
        for pattern, replacement in rules:
            phonemes = pattern.sub(replacement, phonemes)
        spoken.append("[[%s]]%s" % (phonemes, stop))
    return " ".join(spoken)


def espeak(voice, text, raw, what):
    with open(raw + ".txt", "w", encoding="utf-8") as f:
        f.write(mended(voice, text, what))
    run(["espeak-ng", "-b", "1", "-v", voice["espeak"], "-s", voice["speed"], "-p", voice["pitch"],
         "-g", voice["gap"], "-f", raw + ".txt", "-w", raw], what)


def piper(voice, text, raw, what):
    """A neural voice of piper-tts, from a model in the voice cache (see neural.py)."""
    try:
        neural.speak(voice, text, raw)
    except (neural.Unavailable, ToolError) as err:
        raise Unspoken(str(err)) from err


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
    program: str           # the Debian program it needs ("" when the set-up's environment has it)
    voice: str             # the setting that names the engine's voice
    settings: tuple        # settings a line's header may override
    speak: object
    fixed: tuple = ()      # further settings only the voice's section gives
    optional: tuple = ()   # settings of the voice's section that may be left out (empty)


ENGINES = {
    # speed: words per minute; pitch: 0 to 99 (50 is the voice's own); gap: pause between words, 10 ms
    # mend: rules rewriting espeak-ng's phonemes of the text before it speaks them (see mended)
    "espeak": Engine("espeak-ng", "espeak", ("speed", "pitch", "gap"), espeak, (), ("mend",)),
    # rate: the HTS engine's speed, 1.0 the voice's own pace, below 1 slower
    "festival": Engine("festival", "festival", ("rate",), festival),
    # length_scale: above 1 slower; noise_scale, noise_w: the model's variation, fixed; pause:
    # seconds between sentences; repo and folder: where the model lies in its model repository
    "piper": Engine("", "piper", ("length_scale", "noise_scale", "noise_w", "pause"), piper,
                    ("repo", "folder")),
}
TOOLS = sorted({e.program for e in ENGINES.values() if e.program} | {"sox"} | set(loudness.TOOLS))
QUIET = 0.01    # of full scale: a spoken line whose peak stays under it made no sound worth hearing
SHORTEST = 0.2  # seconds of speech (trimmed) a line has at the least


@dataclass(frozen=True)
class Line:
    engine: Engine
    voice: dict            # the engine's settings, the line's header over its voice's section
    text: str
    language: str
    limit: float           # seconds the line may last (0: no limit)
    name: str = ""         # the voice's section in _voices.ini
    fallback: object = None  # the Line as its fallback voice speaks it, or None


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
    """The Line at path: its voice's section of _voices.ini, then its own header; with its fallback
    voice's Line when the section names one."""
    header, text = read_line(path)
    table = configparser.ConfigParser()
    if not table.read(voices_file(path), encoding="utf-8"):
        raise SpeechError("%s: no %s beside it" % (path, VOICES))
    name = os.path.basename(path)[:-len(".txt")]
    limits = [float(header["fits"])] if "fits" in header else []
    limits += [w for n, w in read_windows(windows_file(path)).items() if n == name]
    line = voice_line(table, header["voice"], header, text, path, min(limits, default=0.0), strict=True)
    check_script(text, line.language, path)
    return line


def voice_line(table, name, header, text, path, limit, strict, seen=()):
    """The Line that voice name makes of the text; the header's settings apply where the voice's
    engine has them (strict: every one of them must)."""
    if name not in table:
        raise SpeechError("%s: voice %r is not in %s" % (path, name, VOICES))
    if name in seen:
        raise SpeechError("%s: voice %r falls back to itself" % (VOICES, name))
    section = table[name]
    engine = ENGINES.get(section.get("engine"))
    if engine is None:
        raise SpeechError("%s: voice %r names no known engine (%s)"
                          % (VOICES, name, ", ".join(sorted(ENGINES))))
    unknown = set(header) - {"voice", "fits"} - set(engine.settings)
    if strict and unknown:
        raise SpeechError("%s: unknown settings %s" % (path, ", ".join(sorted(unknown))))
    keys = (engine.voice,) + engine.settings + engine.fixed
    voice = {k: header.get(k, section.get(k)) if k in engine.settings else section.get(k) for k in keys}
    if None in voice.values():
        raise SpeechError("%s: voice %r lacks a setting of %s" % (VOICES, name, ", ".join(keys)))
    voice.update({k: section.get(k, "") for k in engine.optional})
    fallback = None
    if section.get("fallback"):
        fallback = voice_line(table, section["fallback"], header, text, path, limit, False,
                              seen + (name,))
    return Line(engine, voice, text, section.get("language", name), limit, name, fallback)


def spoken(line, work, path):
    """Speaks the line into a clean WAV (22050 Hz, trimmed and padded) and returns its path and peak;
    raises Unspoken when the voice made no sound worth hearing."""
    raw, clean = os.path.join(work, "raw.wav"), os.path.join(work, "clean.wav")
    line.engine.speak(line.voice, line.text, raw, path)
    run(["sox", "-D", "-R", raw, "-r", RATE, "-b", "16", clean] + DC_CUT + TRIM
        + ["pad", PAD[0], PAD[1]], path)
    sound = audiofile.stats(clean)
    speech = sound.seconds - float(PAD[0]) - float(PAD[1])
    if sound.peak < QUIET or speech < SHORTEST:
        raise Unspoken("voice %r made %.2f s of sound peaking at %.3f of full scale"
                       % (line.name, max(speech, 0.0), sound.peak))
    return clean, sound.peak


def speak_with_fallback(line, work, path, warn):
    """The first voice of the line's chain that speaks it; warns for each one that could not."""
    while True:
        try:
            return spoken(line, work, path)
        except Unspoken as err:
            if line.fallback is None:
                raise SpeechError("%s: %s, and it has no fallback voice" % (path, err)) from err
            warn("%s: voice %r could not speak it (%s); spoken by the fallback voice %r instead"
                 % (path, line.name, err, line.fallback.name))
            line = line.fallback


def model_inputs(path):
    """The model files of the voices that may speak the line at path (none when it cannot be read:
    its job then fails with the reason)."""
    try:
        line = settings(path)
    except (SpeechError, configparser.Error, OSError, ValueError):
        return []
    found = []
    while line:
        found += neural.model_inputs(line.voice) if line.engine.speak is piper else []
        line = line.fallback
    return found


def fetch_models(src_dir, log):
    """Brings every neural voice's model named by a _voices.ini under src_dir into the cache; a voice
    whose model cannot be had is logged with the voice its lines fall back to."""
    for root, _, files in sorted(os.walk(src_dir)):
        if VOICES not in files:
            continue
        table = configparser.ConfigParser()
        table.read(os.path.join(root, VOICES), encoding="utf-8")
        for name in table.sections():
            section = table[name]
            if section.get("engine") != "piper":
                continue
            try:
                neural.fetch(section)
            except (neural.Unavailable, KeyError) as err:
                log("assets: warning: voice %r: %s; its lines fall back to voice %r"
                    % (name, err, section.get("fallback", "(none)")))


def warn(message):
    print("assets: warning: %s" % message, file=sys.stderr, flush=True)


def build(path, out_path):
    """Speaks the line at path into out_path (.mp3 or .ogg)."""
    build_line(settings(path), path, out_path, warn)


def build_line(line, path, out_path, warn):
    """Speaks a Line of the file at path into out_path, levelled and encoded."""
    with tempfile.TemporaryDirectory() as work:
        clean, peak = speak_with_fallback(line, work, path, warn)
        level = os.path.join(work, "level.wav")
        gain = loudness.gain_to(clean, loudness.SPEECH, peak)
        run(["sox", "-D", "-R", clean, level, "gain", "%.2f" % gain], path)
        with wave.open(level, "rb") as w:
            seconds = w.getnframes() / w.getframerate()
        if line.limit and seconds > line.limit:
            raise SpeechError("%s: lasts %.2f s, longer than its %.1f s" % (path, seconds, line.limit))
        encode.encode(level, out_path, path)
