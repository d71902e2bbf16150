"""The synthesiser: renders a recipe of tracks and notes into samples. A loop's notes that ring past
its end come round to its start, so the loop repeats without a seam. The mix carries no DC offset:
a loop's mean is taken out (a constant is the same on both sides of the seam), an effect goes
through a DC blocker. Its level is set later, by loudness."""
import random

from .instruments import INSTRUMENTS
from . import recipe as recipes

RATE = 22050
PEAK = -3.0          # dBFS of the rendered mix
DC_POLE = 0.995      # the DC blocker's pole: a corner near 18 Hz, far below any note


def read(path):
    with open(path, encoding="utf-8") as f:
        return recipes.parse(f.read(), path, INSTRUMENTS)


def loop_samples(recipe, rate=RATE):
    """The exact length of a loop in samples."""
    return round(recipe.seconds(recipe.loop_beats()) * rate)


def render(recipe, rate=RATE):
    """Samples as floats without DC, peak at PEAK dBFS."""
    mix = notes(recipe, rate)
    if recipe.loop:
        mean = sum(mix) / len(mix)
        mix = [v - mean for v in mix]
    else:
        mix = without_dc(mix)
    peak = max(abs(v) for v in mix)
    gain = 10.0 ** (PEAK / 20.0) / peak
    return [v * gain for v in mix]


def notes(recipe, rate=RATE):
    """Every note of every track mixed, as the instruments play them."""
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
    return mix


def without_dc(samples):
    """A one-pole DC blocker: y[n] = x[n] - x[n-1] + DC_POLE * y[n-1]."""
    out, last_x, last_y = [], 0.0, 0.0
    for x in samples:
        last_y = x - last_x + DC_POLE * last_y
        last_x = x
        out.append(last_y)
    return out
