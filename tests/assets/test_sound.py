"""Sound sources: reading recipes, loops that come round without a seam through the MP3 encoder,
and narration lines held to their language, voice and length."""
import dataclasses
import math
import os
import unittest

from fixtures import TempDirTest, write
from assetkit import audiofile, encode, speech, synth, wavfile
from assetkit.instruments import INSTRUMENTS
from assetkit.recipe import RecipeError, frequency, parse

# Two bars whose last note rings on past the loop's end, into its start.
LOOP = """tempo: 120
meter: 4
loop: yes
track tune bell
  C5 E5 G5 C6 | E5 G5 r C6:1/2 E6:1/2 |
track low organ vol=0.5
  C3:4 | G2:4 |
"""


class RecipeTest(unittest.TestCase):
    def test_pitches(self):
        for text, hz in (("A4", 440.0), ("C4", 261.626), ("F#5", 739.989), ("Bb3", 233.082),
                         ("a-1", 13.75), ("1234.5", 1234.5)):
            with self.subTest(text):
                self.assertAlmostEqual(frequency(text), hz, places=2)

    def test_tracks_place_notes_chords_and_glides(self):
        recipe = parse("tempo: 90\ntrack a pluck vol=0.4\n  C4:1/2 r E4+G4:1.5 A4~A5\n", "t",
                       INSTRUMENTS)
        track = recipe.tracks[0]
        self.assertEqual((recipe.tempo, track.volume, float(track.beats)), (90.0, 0.4, 4.0))
        self.assertEqual([(float(n.start), float(n.beats), len(n.pitches)) for n in track.notes],
                         [(0.0, 0.5, 1), (1.5, 1.5, 2), (3.0, 1.0, 1)])
        self.assertEqual(track.notes[2].pitches, [(440.0, 880.0)])

    def test_mistakes_are_reported_with_their_line(self):
        cases = [
            ("meter: 4\ntrack a bell\n  C4 D4 E4 |\n", "t:3: a bar of 3 beats"),
            ("track a tuba\n  C4\n", "t:1: unknown instrument 'tuba'"),
            ("track a bell\n  H4\n", "t:2: not a note: 'H4'"),
            ("track a bell\n  C4:0\n", "more than zero beats"),
            ("track a bell vol=loud\n  C4\n", "bad volume"),
            ("loop: yes\ntrack a bell\n  C4 D4\ntrack b bell\n  C4\n", "one length"),
            ("loop: yes\nmeter: 4\ntrack a bell\n  C4 D4 E4\n", "whole bars"),
            ("loop: maybe\ntrack a bell\n  C4\n", "loop is yes or no"),
            ("tempo: 120\n", "no notes"),
            ("C4 D4\n", "expected a setting or a track"),
        ]
        for text, message in cases:
            with self.subTest(text):
                with self.assertRaises(RecipeError) as raised:
                    parse(text, "t", INSTRUMENTS)
                self.assertIn(message, str(raised.exception))


class LoopTest(TempDirTest):
    def encoded_loop(self, samples):
        wav, mp3 = os.path.join(self.tmp, "loop.wav"), os.path.join(self.tmp, "loop.mp3")
        wavfile.write(wav, samples, synth.RATE)
        encode.encode(wav, mp3, "loop")
        return audiofile.decode_mp3(mp3)

    def test_a_loop_keeps_its_length_and_has_no_seam_after_encoding(self):
        recipe = parse(LOOP, "loop", INSTRUMENTS)
        samples = synth.render(recipe)
        self.assertEqual(len(samples), synth.loop_samples(recipe))
        self.assertEqual(len(samples), 4 * 22050)
        self.assertAlmostEqual(max(abs(v) for v in samples), 10 ** (-3 / 20), places=6)
        decoded, rate = self.encoded_loop(samples)
        self.assertEqual((len(decoded), rate), (len(samples), synth.RATE))
        self.assertLessEqual(audiofile.seam(decoded), 1.0)

    def test_a_loop_is_the_steady_state_of_playing_it_on_and_on(self):
        looped = synth.render(parse(LOOP, "loop", INSTRUMENTS))
        twice = parse(LOOP, "loop", INSTRUMENTS)
        twice.loop = False
        for track in twice.tracks:
            track.notes += [dataclasses.replace(n, start=n.start + track.beats) for n in track.notes]
        n = len(looped)
        second = synth.render(twice)[n:2 * n]
        scale = sum(a * b for a, b in zip(looped, second)) / sum(b * b for b in second)
        self.assertLess(max(abs(a - scale * b) for a, b in zip(looped, second)), 1e-9)

    def test_the_seam_measure_finds_a_cut(self):
        cut = [0.5 * math.sin(2 * math.pi * 440 * i / synth.RATE) for i in range(1025)]
        decoded, _ = self.encoded_loop(cut)
        self.assertGreater(audiofile.seam(decoded), 2.0)


class SpeechTest(TempDirTest):
    VOICES = ("[ko]\nespeak = ko\nlanguage = ko\nspeed = 150\npitch = 55\ngap = 1\n"
              "[en]\nespeak = en-us\nlanguage = en\nspeed = 150\npitch = 55\ngap = 1\n")

    def line(self, text):
        write(os.path.join(self.tmp, "_voices.ini"), self.VOICES)
        return write(os.path.join(self.tmp, "line.mp3.txt"), text)

    def test_a_line_is_spoken_levelled_and_encoded(self):
        out = os.path.join(self.tmp, "line.mp3")
        speech.build(self.line("# a comment\nvoice: ko\nspeed: 140\n\n잘했어요!\n"), out)
        channels, rate, seconds, peak, _ = audiofile.stats(out)
        self.assertEqual((channels, rate), (1, 22050))
        self.assertTrue(0.3 < seconds < 3.0, seconds)
        self.assertAlmostEqual(20 * math.log10(peak), -3.0, delta=1.0)

    def test_lines_that_cannot_be_spoken_as_written(self):
        cases = [
            ("voice: en\n\n잘했어요!\n", "Latin letters only"),
            ("voice: ko\n\nWell done!\n", "written in Hangul"),
            ("voice: fr\n\nBravo !\n", "voice 'fr' is not in"),
            ("voice: en\nspeed 140\n\nHi!\n", "expected 'key: value'"),
            ("voice: en\nrate: 140\n\nHi!\n", "unknown settings rate"),
            ("voice: en\nfits: 0.5\n\nThis line is far too long for half a second.\n",
             "longer than its 0.5 s"),
        ]
        for text, message in cases:
            with self.subTest(text):
                with self.assertRaises(speech.SpeechError) as raised:
                    speech.build(self.line(text), os.path.join(self.tmp, "line.mp3"))
                self.assertIn(message, str(raised.exception))


if __name__ == "__main__":
    unittest.main()
