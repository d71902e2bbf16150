"""The built tree's sounds as a child hears them: music loops that come round exactly, speech and
effects at one level, music softer. Run on the tree named by BRASSLO_ASSET_TREE."""
import glob
import math
import os
import unittest

from fixtures import REPO
from assetkit import audiofile, speech, synth

SOURCES = os.path.join(REPO, "assets", "sound")
TREE = os.environ.get("BRASSLO_ASSET_TREE", "")
SOFTER_MUSIC = 6.0        # dB at least between the speech's level and the music's


def built(source, suffix):
    return os.path.join(TREE, "sound", os.path.basename(source)[:-len(suffix)])


def peak_db(path):
    return 20 * math.log10(audiofile.stats(path)[3])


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

    def test_speech_and_effects_share_a_level_and_music_is_softer(self):
        level = float(speech.LEVEL)
        lines = sorted(glob.glob(os.path.join(SOURCES, "*.txt")))
        effects = [p for p, r in self.recipes() if not r.loop]
        self.assertTrue(lines and effects)
        for path in lines + effects:
            with self.subTest(os.path.basename(path)):
                suffix = ".txt" if path.endswith(".txt") else ".synth"
                self.assertAlmostEqual(peak_db(built(path, suffix)), level, delta=1.5)
        for path, recipe in self.recipes():
            if recipe.loop:
                with self.subTest(os.path.basename(path)):
                    self.assertLessEqual(peak_db(built(path, ".synth")), level - SOFTER_MUSIC)


if __name__ == "__main__":
    unittest.main()
