"""The built tree's sounds as a child hears them: music loops that come round exactly, without a gap
or a hiss, speech and effects at one perceived loudness, music well under it. Run on the tree named
by BRASSLO_ASSET_TREE."""
import glob
import math
import os
import re
import unittest

from fixtures import REPO
from assetkit import audiofile, loudness, synth
from assetkit.programs import run

SOURCES = os.path.join(REPO, "assets", "sound")
TREE = os.environ.get("BRASSLO_ASSET_TREE", "")
SPEECH_SPREAD = 1.5       # LU either side of the narration's median loudness
EFFECT_SPREAD = 3.0       # LU either side of it, for effects
MUSIC_UNDER = (8.0, 10.0)  # LU under it, for music
NEAR_ZERO = 0.01          # of full scale: a loop's first and last sample, so it starts and ends softly
GAP = 0.05                # seconds (one 50 ms window) a loop may stay QUIET dB under its own level
QUIET = 20.0
HISS = -30.0              # dB of a loop's energy above 4 kHz, relative to its whole


def built(source, suffix):
    return os.path.join(TREE, "sound", os.path.basename(source)[:-len(suffix)])


def db(level):
    return 20 * math.log10(max(level, 1e-9))


def energy_above(path, hz):
    """dB of the part of the sound above hz, relative to the whole."""
    report = run(["sox", path, "-n", "sinc", str(hz), "stat"], path).stderr.decode()
    high = float(re.search(r"RMS\s+amplitude:\s*([\d.]+)", report).group(1))
    return db(high) - db(audiofile.stats(path).rms)


def longest_quiet(samples, rate, under=30.0):
    """Seconds of the longest stretch (in 50 ms windows, round the loop) more than under dB below
    the loop's own level."""
    window = rate // 20
    whole = math.sqrt(sum(v * v for v in samples) / len(samples))
    quiet = [math.sqrt(sum(v * v for v in samples[i:i + window]) / window) < whole * 10 ** (-under / 20)
             for i in range(0, len(samples) - window + 1, window)]
    run_length = best = 0
    for q in quiet + quiet:
        run_length = run_length + 1 if q else 0
        best = max(best, min(run_length, len(quiet)))
    return best * window / rate


@unittest.skipUnless(os.path.isdir(TREE), "BRASSLO_ASSET_TREE names no built tree")
class TreeSoundsTest(unittest.TestCase):
    def recipes(self):
        return [(path, synth.read(path)) for path in sorted(glob.glob(os.path.join(SOURCES, "*.synth")))]

    def test_music_loops_come_round_exactly_softly_and_without_a_gap(self):
        loops = [(p, r) for p, r in self.recipes() if r.loop]
        self.assertEqual(len(loops), 3)
        for path, recipe in loops:
            with self.subTest(os.path.basename(path)):
                samples, rate = audiofile.decode_mp3(built(path, ".synth"))
                self.assertEqual((len(samples), rate), (synth.loop_samples(recipe), synth.RATE))
                self.assertLessEqual(audiofile.seam(samples), 1.0)
                self.assertLessEqual(max(abs(samples[0]), abs(samples[-1])), NEAR_ZERO * 32768)
                self.assertLessEqual(longest_quiet(samples, rate, QUIET), GAP)
                self.assertLessEqual(energy_above(built(path, ".synth"), 4000), HISS)

    def test_speech_and_effects_share_a_loudness_and_music_is_softer(self):
        lines = [built(p, ".txt") for p in sorted(glob.glob(os.path.join(SOURCES, "*.txt")))]
        effects = [built(p, ".synth") for p, r in self.recipes() if not r.loop]
        music = [built(p, ".synth") for p, r in self.recipes() if r.loop]
        levels = {p: loudness.measure(p) for p in lines + effects + music}
        speech_levels = sorted(levels[p] for p in lines)
        median = speech_levels[len(speech_levels) // 2]
        for group, spread in ((lines, SPEECH_SPREAD), (effects, EFFECT_SPREAD)):
            for path in group:
                with self.subTest(os.path.basename(path)):
                    self.assertAlmostEqual(levels[path], median, delta=spread)
        for path in music:
            with self.subTest(os.path.basename(path)):
                self.assertGreaterEqual(median - levels[path], MUSIC_UNDER[0])
                self.assertLessEqual(median - levels[path], MUSIC_UNDER[1])


if __name__ == "__main__":
    unittest.main()
