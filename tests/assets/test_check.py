"""The tree check: a clean tree passes, and each fault the game would suffer from is reported."""
import json
import os
import shutil
import unittest

from fixtures import NANUM, TempDirTest, jpeg, png_bytes, tone, write
import gametables
from assetkit import fontfile, treecheck

MANIFEST = """# a small game
sound/hello.mp3
sound/clip.ogg
fonts/font.ttf
fonts/LICENSE.txt
pics/back.jpg        min=40x30
pics/mask.png        size=5x5
pics/book.png        square max=20x20
pics/wide.png        wide max=30x30
s1/robot.png
s1/result.png
s1/arm.png
"""
# The outline is 20x40, centred 10 below the screen centre; the arm belongs 5 left of and 5 above
# the centre, which is column 5, row 5 of the outline. (The tables as the game exports them.)
TABLES = """{"outline": [0, -10], "pictures": [], "stages": [
  {"number": 1, "colour": [0, 0, 0], "outline": "s1/robot.png",
   "result": {"image": "s1/result.png", "at": [0, -10]},
   "variants": [[{"image": "s1/arm.png", "at": [-5, 5], "start": [0, 300], "startFrom": "bottom"}]]}]}
"""


def box(x0, y0, x1, y1):
    return lambda x, y: x0 <= x < x1 and y0 <= y < y1


class CheckTest(TempDirTest):
    def setUp(self):
        super().setUp()
        self.tree = os.path.join(self.tmp, "tree")
        self.manifest = write(os.path.join(self.tmp, "manifest.txt"), MANIFEST)
        self.placements = gametables.placements(gametables.load(write(os.path.join(self.tmp, "tables.json"), TABLES)))
        tone(self.path("sound/hello.mp3"))
        tone(self.path("sound/clip.ogg"))
        os.makedirs(self.path("fonts"))
        shutil.copyfile(NANUM, self.path("fonts/font.ttf"))
        write(self.path("fonts/LICENSE.txt"), "OFL\n")
        jpeg(self.path("pics/back.jpg"), 48, 30)
        self.png("pics/mask.png", 5, 5)
        self.png("pics/book.png", 20, 20)
        self.png("pics/wide.png", 30, 10)
        self.png("s1/robot.png", 20, 40, box(2, 2, 8, 8))
        self.png("s1/result.png", 20, 40, box(0, 0, 20, 20))
        self.png("s1/arm.png", 4, 4)

    def path(self, rel):
        return os.path.join(self.tree, rel)

    def png(self, rel, w, h, opaque=lambda x, y: True):
        write(self.path(rel), png_bytes(w, h, opaque), "wb")
        self.measure(rel)

    def measure(self, rel):
        """The picture's side file as measure_shapes writes it, as far as the check reads it."""
        side = {"revision": 1, "file": treecheck.file_digest(self.path(rel)), "shapes": []}
        write(self.path(rel) + treecheck.SHAPE, json.dumps(side))

    def check(self, **options):
        return treecheck.check_tree(self.tree, self.manifest, self.placements, **options)

    def test_a_sound_tree_passes(self):
        report = self.check()
        self.assertEqual((report.errors, report.missing_pictures), ([], []))
        self.assertEqual(report.sound_bytes, sum(os.path.getsize(self.path("sound/" + f))
                                                 for f in ("hello.mp3", "clip.ogg")))
        self.assertGreater(report.total_bytes, os.path.getsize(NANUM))

    def test_each_fault_is_reported(self):
        def corrupt(rel):
            with open(self.path(rel), "r+b") as f:
                f.seek(40)
                f.write(b"\xde\xad\xbe\xef")
        cases = [
            ("a sound missing", lambda: os.remove(self.path("sound/hello.mp3")),
             "sound/hello.mp3 is missing"),
            ("a cut PNG", lambda: write(self.path("pics/book.png"), png_bytes(20, 20)[:60], "wb"),
             "pics/book.png does not decode: cut short"),
            ("a damaged PNG", lambda: corrupt("pics/book.png"), "is damaged"),
            ("a PNG without its side file", lambda: os.remove(self.path("pics/book.png.shape")),
             "pics/book.png has no side file with its shape"),
            ("a PNG edited after it was measured", lambda: write(self.path("pics/book.png"), png_bytes(20, 20, box(0, 0, 9, 9)), "wb"),
             "has a side file made from another picture"),
            ("a damaged side file", lambda: write(self.path("pics/book.png.shape"), "{"), "has a damaged side file"),
            ("a cut JPEG", lambda: write(self.path("pics/back.jpg"), b"\xff\xd8\xff", "wb"),
             "pics/back.jpg does not decode"),
            ("a JPEG too small", lambda: jpeg(self.path("pics/back.jpg"), 39, 30),
             "pics/back.jpg is 39x30, must be at least 40x30"),
            ("a mask of the wrong size", lambda: self.png("pics/mask.png", 5, 6),
             "pics/mask.png is 5x6, must be exactly 5x5"),
            ("a book picture not square", lambda: self.png("pics/book.png", 20, 19), "must be square"),
            ("a book picture too big", lambda: self.png("pics/book.png", 21, 21),
             "must be at most 20x20"),
            ("a special picture not wide", lambda: self.png("pics/wide.png", 10, 10),
             "must be wider than tall"),
            ("an MP3 named .ogg", lambda: tone(self.path("sound/clip.ogg").replace(".ogg", ".mp3"))
             or os.replace(self.path("sound/clip.mp3"), self.path("sound/clip.ogg")),
             "sound/clip.ogg does not decode: is not an OGG stream"),
            ("a stereo sound", lambda: tone(self.path("sound/hello.mp3"), channels=2), "want mono"),
            ("a clipping sound", lambda: tone(self.path("sound/hello.mp3"), gain="6"), "clips"),
            ("a silent sound", lambda: tone(self.path("sound/hello.mp3"), gain="-50"), "is silent"),
            ("a font file that is no TrueType font", lambda: write(self.path("fonts/font.ttf"), b"OTTO", "wb"),
             "fonts/font.ttf does not decode: not a TrueType font"),
            ("an empty licence", lambda: write(self.path("fonts/LICENSE.txt"), ""), "is empty"),
            ("a part off its silhouette", lambda: self.png("s1/robot.png", 20, 40, box(6, 2, 8, 8)),
             "s1/arm.png: its centre at its target is not on s1/robot.png (its silhouette)"),
            ("a part off the completed robot", lambda: self.png("s1/result.png", 20, 40,
                                                                box(0, 6, 20, 20)),
             "is not on s1/result.png (the completed robot)"),
            ("a part outside the outline", lambda: self.png("s1/robot.png", 8, 8),
             "s1/arm.png: its centre at its target lies outside s1/robot.png"),
        ]
        for what, fault, message in cases:
            with self.subTest(what):
                self.setUp()
                self.assertEqual(self.check().errors, [])
                fault()
                errors = self.check().errors
                self.assertEqual(len(errors), 1, errors)
                self.assertIn(message, errors[0])

    def test_the_tree_has_a_size_limit(self):
        total = self.check().total_bytes
        self.assertEqual(self.check(limit=total).errors, [])
        self.assertIn("more than its limit", self.check(limit=total - 1).errors[0])

    def test_missing_pictures_fail_unless_allowed(self):
        for rel in ("pics/wide.png", "s1/arm.png"):
            os.remove(self.path(rel))
        strict = self.check()
        self.assertEqual(strict.missing_pictures, ["pics/wide.png", "s1/arm.png"])
        self.assertEqual(strict.errors, ["2 pictures are missing (listed by folder above)"])
        allowed = self.check(allow_missing_pictures=True)
        self.assertEqual((allowed.errors, allowed.missing_pictures), ([], strict.missing_pictures))
        self.assertIn("  s1/: arm.png", treecheck.summary(allowed))
        self.assertIn("  pics/: wide.png", treecheck.summary(strict))

    def test_a_change_after_a_passing_check_is_checked_again(self):
        cache = {}
        self.assertEqual(self.check(cache=cache).errors, [])
        self.assertEqual(self.check(cache=cache).errors, [])
        self.png("pics/mask.png", 6, 5)
        self.png("s1/result.png", 20, 40, lambda x, y: False)
        self.assertEqual(len(self.check(cache=cache).errors), 2)

    def test_the_font_must_cover_the_text(self):
        fontfile.check_font(NANUM)
        with self.assertRaises(fontfile.FontError) as raised:
            fontfile.check_font(NANUM, "가A\u0905")
        self.assertIn("has no glyphs for \u0905", str(raised.exception))


if __name__ == "__main__":
    unittest.main()
