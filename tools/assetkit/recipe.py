"""Reads the text recipes of music and effects: a few settings and tracks of notes (see
assets/sound/README.md for the format)."""
import re
from dataclasses import dataclass, field
from fractions import Fraction

COMMENT = re.compile(r"(^|\s)#.*$")    # "#" starts a comment unless inside a note (F#4)
NOTE = re.compile(r"^([A-Ga-g])([#b]?)(-?\d)$")
SEMITONES = {"c": -9, "d": -7, "e": -5, "f": -4, "g": -2, "a": 0, "b": 2}
HIT = 440.0  # the pitch of "x", for instruments whose sound ignores pitch
SETTINGS = {"tempo": float, "meter": int, "loop": str}


class RecipeError(Exception):
    """A recipe that cannot be read; the message gives file and line."""


@dataclass
class Note:
    start: Fraction                 # in beats from the start of the sound
    beats: Fraction
    pitches: list                   # (start Hz, end Hz) per voice of a chord


@dataclass
class Track:
    name: str
    instrument: str
    volume: float
    notes: list = field(default_factory=list)
    beats: Fraction = Fraction(0)   # where the track ends


@dataclass
class Recipe:
    tempo: float = 120.0
    meter: int = 0                  # beats per bar; 0: bar lines are not checked
    loop: bool = False
    tracks: list = field(default_factory=list)

    def seconds(self, beats):
        return float(beats) * 60.0 / self.tempo

    def loop_beats(self):
        return max((t.beats for t in self.tracks), default=Fraction(0))


def frequency(text):
    """Hz of a note name such as C4, F#5, Bb3 (A4 = 440), a plain number in Hz, or x."""
    if text == "x":
        return HIT
    match = NOTE.match(text)
    if match:
        letter, accidental, octave = match.groups()
        semis = SEMITONES[letter.lower()] + {"#": 1, "b": -1, "": 0}[accidental]
        return 440.0 * 2.0 ** ((semis + 12 * (int(octave) - 4)) / 12.0)
    try:
        hz = float(text)
    except ValueError:
        raise ValueError("not a note: %r" % text)
    if hz <= 0:
        raise ValueError("not a frequency: %r" % text)
    return hz


def note(token, start):
    """One token PITCH[:BEATS]; PITCH is r (rest), or voices A+B, each A or a glide A~B."""
    pitch, _, length = token.partition(":")
    beats = Fraction(length) if length else Fraction(1)
    if beats <= 0:
        raise ValueError("a note lasts more than zero beats: %r" % token)
    if pitch == "r":
        return Note(start, beats, [])
    voices = []
    for voice in pitch.split("+"):
        ends = voice.split("~")
        if len(ends) > 2:
            raise ValueError("a glide has two ends: %r" % token)
        voices.append((frequency(ends[0]), frequency(ends[-1])))
    return Note(start, beats, voices)


def add_tokens(recipe, track, tokens, where):
    bar_start = track.beats
    for token in tokens:
        if token == "|":
            length = track.beats - bar_start
            if recipe.meter and length != recipe.meter:
                raise RecipeError("%s: a bar of %s beats in track %s, the meter is %d"
                                  % (where, length, track.name, recipe.meter))
            bar_start = track.beats
            continue
        try:
            item = note(token, track.beats)
        except (ValueError, ZeroDivisionError) as err:
            raise RecipeError("%s: %s" % (where, err))
        if item.pitches:
            track.notes.append(item)
        track.beats += item.beats


def parse(text, name, instruments):
    """Returns the Recipe in text; name is used in messages, instruments are the known ones."""
    recipe = Recipe()
    track = None
    for number, raw in enumerate(text.splitlines(), 1):
        line = COMMENT.sub("", raw).strip()
        where = "%s:%d" % (name, number)
        if not line:
            continue
        key, colon, value = line.partition(":")
        if colon and key.strip() in SETTINGS and track is None:
            try:
                setattr(recipe, key.strip(), SETTINGS[key.strip()](value.strip()))
            except ValueError:
                raise RecipeError("%s: bad value for %s" % (where, key.strip()))
            continue
        words = line.split()
        if words[0] == "track":
            track = start_track(words, where, instruments)
            recipe.tracks.append(track)
        elif track is None:
            raise RecipeError("%s: expected a setting or a track, got %r" % (where, line))
        else:
            add_tokens(recipe, track, words, where)
    return finish(recipe, name)


def start_track(words, where, instruments):
    if len(words) < 3:
        raise RecipeError("%s: a track line is: track NAME INSTRUMENT [vol=V]" % where)
    if words[2] not in instruments:
        raise RecipeError("%s: unknown instrument %r (known: %s)"
                          % (where, words[2], ", ".join(sorted(instruments))))
    volume = 1.0
    for option in words[3:]:
        key, _, value = option.partition("=")
        if key != "vol":
            raise RecipeError("%s: unknown track option %r" % (where, option))
        try:
            volume = float(value)
        except ValueError:
            raise RecipeError("%s: bad volume %r" % (where, value))
    return Track(words[1], words[2], volume)


def finish(recipe, name):
    if recipe.loop not in ("yes", "no", True, False):
        raise RecipeError("%s: loop is yes or no" % name)
    recipe.loop = recipe.loop in ("yes", True)
    if recipe.tempo <= 0:
        raise RecipeError("%s: the tempo is above zero" % name)
    if not any(t.notes for t in recipe.tracks):
        raise RecipeError("%s: no notes" % name)
    if recipe.loop:
        lengths = {t.beats for t in recipe.tracks}
        if len(lengths) != 1:
            raise RecipeError("%s: the tracks of a loop have one length, not %s"
                              % (name, sorted(str(b) for b in lengths)))
        if recipe.meter and recipe.loop_beats() % recipe.meter:
            raise RecipeError("%s: a loop lasts whole bars" % name)
    return recipe
