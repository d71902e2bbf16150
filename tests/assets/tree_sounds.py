"""The built tree's sounds as a child hears them: music loops that come round exactly, speech and
effects at one loudness, music softer. Run on the tree named by BRASSLO_ASSET_TREE."""
import glob
import math
import os
import unittest

from fixtures import REPO
from assetkit import audiofile, synth

SOURCES = os.path.join(REPO, "assets", "sound")
TREE = os.environ.get("BRASSLO_ASSET_TREE", "")
ONE_LOUDNESS = 3.5        # dB either side of the narration's median loudness
SOFTER_MUSIC = 6.0        # dB at least below the narration's median loudness


def built(source, suffix):
    return os.path.join(TREE, "sound", os.path.basename(source)[:-len(suffix)])


def loudness(path):
    """RMS level of the whole sound, dB of full scale."""
    return 20 * math.log10(audiofile.stats(path).rms)


@unittest.skipUnless(os.path.isdir(TREE), "BRASSLO_ASSET_TREE names no built tree")
class TreeSoundsTest(unittest.TestCase):
    def recipes(self):
        return [(path, synth.read(path)) for path in sorted(glob.glob(os.path.join(SOURCES, "*.synth")))]

    def test_music_loops_come_round_exactly(self):
        loops = [(p, r) for p, r in self.recipes() if r.loop]
        self.assertEqual(len(loops), 3)
        for path, recipe in loops:
            with self.subTest(os.path.basename(path)):
                samples, rate = audiofile.decode_mp3(built(path, ".synth"))
                self.assertEqual((len(samples), rate), (synth.loop_samples(recipe), synth.RATE))
                self.assertLessEqual(audiofile.seam(samples), 1.0)

    def test_speech_and_effects_share_a_loudness_and_music_is_softer(self):
        lines = [built(p, ".txt") for p in sorted(glob.glob(os.path.join(SOURCES, "*.txt")))]
        effects = [built(p, ".synth") for p, r in self.recipes() if not r.loop]
        music = [built(p, ".synth") for p, r in self.recipes() if r.loop]
        speech_levels = sorted(loudness(p) for p in lines)
        median = speech_levels[len(speech_levels) // 2]
        for path in lines + effects:
            with self.subTest(os.path.basename(path)):
                self.assertAlmostEqual(loudness(path), median, delta=ONE_LOUDNESS)
        for path in music:
            with self.subTest(os.path.basename(path)):
                self.assertLessEqual(loudness(path), median - SOFTER_MUSIC)


if __name__ == "__main__":
    unittest.main()
