"""Sound sources: reading recipes, loops that come round without a seam through the MP3 encoder,
narration lines held to their language, voice and length, and a neural voice that cannot speak
handing its lines to its fallback."""
import configparser
import dataclasses
import math
import os
import unittest
from unittest import mock

from fixtures import REPO, TempDirTest, write
from assetkit import audiofile, encode, loudness, neural, speech, synth, wavfile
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
        self.assertAlmostEqual(max(abs(v) for v in samples), 10 ** (synth.PEAK / 20), places=6)
        decoded, rate = self.encoded_loop(samples)
        self.assertEqual((len(decoded), rate), (len(samples), synth.RATE))
        self.assertLessEqual(audiofile.seam(decoded), 1.0)

    def test_a_loop_is_the_steady_state_of_playing_it_on_and_on(self):
        looped = synth.notes(parse(LOOP, "loop", INSTRUMENTS))
        twice = parse(LOOP, "loop", INSTRUMENTS)
        twice.loop = False
        for track in twice.tracks:
            track.notes += [dataclasses.replace(n, start=n.start + track.beats) for n in track.notes]
        n = len(looped)
        second = synth.notes(twice)[n:2 * n]
        self.assertLess(max(abs(a - b) for a, b in zip(looped, second)), 1e-9)

    def test_the_seam_measure_finds_a_cut(self):
        cut = [0.5 * math.sin(2 * math.pi * 440 * i / synth.RATE) for i in range(1025)]
        decoded, _ = self.encoded_loop(cut)
        self.assertGreater(audiofile.seam(decoded), 2.0)


class SpeechTest(TempDirTest):
    VOICES = ("[ko]\nengine = espeak\nespeak = ko\nlanguage = ko\nspeed = 150\npitch = 55\ngap = 1\n"
              "[en]\nengine = festival\nfestival = cmu_us_slt_arctic_hts\nlanguage = en\nrate = 0.8\n"
              "[robot]\nengine = speak-and-spell\nlanguage = en\n"
              "[bent]\nengine = espeak\nespeak = ko\nlanguage = ko\nspeed = 150\npitch = 55\ngap = 1\n"
              "mend = L => l\n  L to l\n"
              "[broken]\nengine = espeak\nespeak = ko\nlanguage = ko\nspeed = 150\npitch = 55\n"
              "gap = 1\nmend = (L => l\n"
              "[neural]\nengine = piper\npiper = en_XX-test-low\nrepo = voices/test\nfolder = en/test\n"
              "language = en\nlength_scale = 1\nnoise_scale = 0\nnoise_w = 0\npause = 0.3\nfallback = en\n"
              "[loop]\nengine = piper\npiper = x\nrepo = x/x\nfolder = x\nlanguage = en\n"
              "length_scale = 1\nnoise_scale = 0\nnoise_w = 0\npause = 0\nfallback = loop\n")
    WINDOWS = "| line | followed by | window (s) |\n|---|---|---|\n| `line.mp3` | a scene change | 0.8 |\n"

    def line(self, text, windows=""):
        write(os.path.join(self.tmp, "_voices.ini"), self.VOICES)
        write(os.path.join(self.tmp, "README.md"), windows)
        return write(os.path.join(self.tmp, "line.mp3.txt"), text)

    def test_lines_are_spoken_by_their_voices_engine_at_the_narrations_loudness(self):
        for text in ("# a comment\nvoice: ko\nspeed: 140\n\n잘했어요!\n",
                     "voice: en\nrate: 0.7\n\nWell done!\n"):
            with self.subTest(text):
                out = os.path.join(self.tmp, "line.mp3")
                speech.build(self.line(text), out)
                sound = audiofile.stats(out)
                self.assertEqual((sound.channels, sound.rate), (1, 22050))
                self.assertTrue(0.3 < sound.seconds < 3.0, sound.seconds)
                self.assertAlmostEqual(loudness.measure(out), loudness.SPEECH, delta=0.5)
                self.assertLess(abs(sound.mean), 0.001)

    def test_the_engines_rate_sets_the_pace(self):
        seconds = []
        for rate in ("1.0", "0.6"):
            out = os.path.join(self.tmp, "line.mp3")
            speech.build(self.line("voice: en\nrate: %s\n\nPut the robot together.\n" % rate), out)
            seconds.append(audiofile.stats(out).seconds)
        self.assertGreater(seconds[1], 1.4 * seconds[0])

    def test_lines_that_cannot_be_spoken_as_written(self):
        long_line = "This line is far too long for half a second.\n"
        cases = [
            ("voice: en\n\n잘했어요!\n", "", "Latin letters only"),
            ("voice: ko\n\nWell done!\n", "", "written in Hangul"),
            ("voice: fr\n\nBravo !\n", "", "voice 'fr' is not in"),
            ("voice: robot\n\nHello.\n", "", "names no known engine"),
            ("voice: en\nspeed 140\n\nHi!\n", "", "expected 'key: value'"),
            ("voice: en\nspeed: 140\n\nHi!\n", "", "unknown settings speed"),
            ("voice: en\nfits: 0.5\n\n" + long_line, "", "longer than its 0.5 s"),
            ("voice: en\n\n" + long_line, self.WINDOWS, "longer than its 0.8 s"),
            ("voice: en\n\n\n", "", "needs a 'voice:' line, a blank line and the text"),
            ("voice: en\n\n...!\n", "", "and it has no fallback voice"),
            ("voice: loop\n\nHi!\n", "", "voice 'loop' falls back to itself"),
            ("voice: bent\n\n팔!\n", "", "mend rule 'L to l' of its voice in _voices.ini is not"),
            ("voice: broken\n\n팔!\n", "", "mend rule '(L => l' of its voice in _voices.ini:"),
        ]
        for text, windows, message in cases:
            with self.subTest(text):
                with self.assertRaises(speech.SpeechError) as raised:
                    speech.build(self.line(text, windows), os.path.join(self.tmp, "line.mp3"))
                self.assertIn(message, str(raised.exception))

    def test_mend_rules_rewrite_espeaks_phonemes_clause_by_clause(self):
        voice = {"espeak": "ko", "mend": ""}
        text = "팔과 손, 로봇!"
        self.assertEqual(speech.mended(voice, text, "line"), text)
        voice["mend"] = "L => l\n(^| )([',]?)\\* => \\1\\2l"
        mended = speech.mended(voice, text, "line")
        self.assertRegex(mended, r"^\[\[[^]]+\]\], \[\[[^]]+\]\]!$")
        self.assertNotIn("L", mended)
        self.assertNotIn("*", mended)
        self.assertIn("[[l", mended.split(", ")[1])


class NeuralVoiceTest(SpeechTest):
    """Lines of the test's "neural" voice, whose model lives in a cache of the test's own."""

    def setUp(self):
        super().setUp()
        self.cache = os.path.join(self.tmp, "voices")
        patch = mock.patch.dict(os.environ, {"BRASSLO_VOICES": self.cache})
        patch.start()
        self.addCleanup(patch.stop)

    def out(self):
        return os.path.join(self.tmp, "line.mp3")

    def model(self, content):
        voice = configparser.ConfigParser()
        voice.read_string(self.VOICES)
        model = neural.model_path(voice["neural"])
        write(model, content, "wb")
        write(model + ".json", '{"audio": {"sample_rate": 22050}}')

    def test_a_voice_that_cannot_speak_hands_the_line_to_its_fallback(self):
        no_venv = {"BRASSLO_VENV": os.path.join(self.tmp, "no-venv")}
        cases = [
            ("no model in the cache", None, {}, "model en_XX-test-low is not in"),
            ("no environment", b"onnx", no_venv, "no Python environment at"),
        ]
        if os.path.isfile(neural.python()):
            cases.append(("a damaged model", b"not a model", {}, "model en_XX-test-low (damaged?"))
        for what, content, env, reason in cases:
            with self.subTest(what), mock.patch.dict(os.environ, env):
                if content is not None:
                    self.model(content)
                path, out, warnings = self.line("voice: neural\n\nWell done!\n"), self.out(), []
                speech.build_line(speech.settings(path), path, out, warnings.append)
                self.assertAlmostEqual(loudness.measure(out), loudness.SPEECH, delta=0.5)
                self.assertEqual(len(warnings), 1, warnings)
                for named in (path, reason, "spoken by the fallback voice 'en'"):
                    self.assertIn(named, warnings[0])

    def test_a_model_that_cannot_be_fetched_is_logged_with_the_fallback(self):
        self.line("voice: neural\n\nHi!\n")
        logged = []
        with mock.patch.dict(os.environ, {"BRASSLO_VENV": os.path.join(self.tmp, "no-venv")}):
            speech.fetch_models(self.tmp, logged.append)
        neural_voice = [line for line in logged if "voice 'neural'" in line]
        self.assertEqual(len(neural_voice), 1, logged)
        for named in ("no Python environment at", "its lines fall back to voice 'en'"):
            self.assertIn(named, neural_voice[0])


class RealNeuralVoiceTest(TempDirTest):
    """The narration's own neural voice, where the set-up's environment and the build's model cache
    have it (the asset build fetches it)."""

    def test_the_same_line_gives_the_same_bytes(self):
        table = configparser.ConfigParser()
        table.read(os.path.join(REPO, "assets", "sound", speech.VOICES), encoding="utf-8")
        voice = table["en"]
        if not (os.path.isfile(neural.python()) and os.path.isfile(neural.model_path(voice))):
            self.skipTest("no neural voice model in %s" % neural.cache())
        with open(os.path.join(REPO, "assets", "sound", speech.VOICES), encoding="utf-8") as f:
            write(os.path.join(self.tmp, speech.VOICES), f.read())
        path = write(os.path.join(self.tmp, "line.mp3.txt"), "voice: en\n\nWell done! Let's go.\n")
        made, warnings = [], []
        for n in range(2):
            out = os.path.join(self.tmp, "line%d.mp3" % n)
            speech.build_line(speech.settings(path), path, out, warnings.append)
            with open(out, "rb") as f:
                made.append(f.read())
        self.assertEqual(warnings, [])
        self.assertEqual(made[0], made[1])


if __name__ == "__main__":
    unittest.main()
