"""The synthesiser: renders a recipe of tracks and notes into samples. A loop's notes that ring past
its end come round to its start, so the loop repeats without a seam."""
import random

from .instruments import INSTRUMENTS
from . import recipe as recipes

RATE = 22050


def read(path):
    with open(path, encoding="utf-8") as f:
        return recipes.parse(f.read(), path, INSTRUMENTS)


def loop_samples(recipe, rate=RATE):
    """The exact length of a loop in samples."""
    return round(recipe.seconds(recipe.loop_beats()) * rate)


def render(recipe, rate=RATE):
    """Samples as floats, peak at the recipe's level (dBFS)."""
    length = loop_samples(recipe, rate) if recipe.loop else 0
    mix = [0.0] * length
    for track in recipe.tracks:
        play = INSTRUMENTS[track.instrument]
        for index, note in enumerate(track.notes):
            start = round(recipe.seconds(note.start) * rate)
            seconds = recipe.seconds(note.beats)
            for voice, (f0, f1) in enumerate(note.pitches):
                rng = random.Random("%s/%d/%d" % (track.name, index, voice))
                sound = play(f0, f1, seconds, rate, rng)
                if recipe.loop:
                    for i, value in enumerate(sound):
                        mix[(start + i) % length] += track.volume * value
                else:
                    if len(mix) < start + len(sound):
                        mix.extend([0.0] * (start + len(sound) - len(mix)))
                    for i, value in enumerate(sound):
                        mix[start + i] += track.volume * value
    peak = max(abs(v) for v in mix)
    gain = 10.0 ** (recipe.level / 20.0) / peak
    return [v * gain for v in mix]
