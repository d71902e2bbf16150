"""Loudness as a listener perceives it: integrated loudness after EBU R 128 (K-weighted, gated),
measured by ffmpeg's ebur128 filter, and the levels every kind of sound is brought to. A sound
shorter than one 400 ms measuring block counts as one block, padded with silence."""
import math
import re

from .programs import run

SPEECH = -20.0      # LUFS of every narration line
EFFECT = SPEECH     # effects sit at the narration's loudness
MUSIC = SPEECH - 9  # music sits well under the voice
LOUDEST_PEAK = -1.0  # dBFS a levelled sound may reach; beyond it the level is wrong, not the sound
TOOLS = ["ffmpeg"]
INTEGRATED = re.compile(r"Integrated loudness:\s*\n\s*I:\s*(-?[\d.]+|-inf) LUFS")


class LoudnessError(Exception):
    """A sound that cannot reach its loudness without clipping."""


def measure(path):
    """Integrated loudness of a sound file in LUFS (-70 or below for silence)."""
    done = run(["ffmpeg", "-nostdin", "-nostats", "-hide_banner", "-i", path, "-filter_complex",
                "apad=whole_dur=0.4,ebur128", "-f", "null", "-"], "measuring " + path)
    found = INTEGRATED.findall(done.stderr.decode("utf-8", "replace"))
    if not found:
        raise LoudnessError("%s: ffmpeg reported no loudness" % path)
    return -70.0 if found[-1] == "-inf" else float(found[-1])


def gain_to(path, target, peak):
    """The gain in dB that brings the sound at path (peak 0..1) to target LUFS; raises when its
    peak would pass LOUDEST_PEAK."""
    gain = target - measure(path)
    top = 20.0 * math.log10(max(peak, 1e-9)) + gain
    if top > LOUDEST_PEAK:
        raise LoudnessError("%s: at %.1f LUFS it would peak at %.1f dBFS" % (path, target, top))
    return gain
