"""The build of the tree: what each kind of source becomes, incremental rebuilds, stale outputs,
determinism and the errors a broken source or a missing program give."""
import os
import unittest
from unittest import mock

from fixtures import TempDirTest, write
from assetkit import audiofile, imagefile, runner
from assetkit.programs import ToolError

DOT = '<svg xmlns="http://www.w3.org/2000/svg" width="4" height="3"><rect width="4" height="3" ' \
      'rx="1" fill="#f0543c"/></svg>'
BADGE = '<svg xmlns="http://www.w3.org/2000/svg" width="8" height="6"><image href="_dot.svg" ' \
        'width="8" height="6"/></svg>'
SKY = '<svg xmlns="http://www.w3.org/2000/svg" width="16" height="8"><rect width="16" ' \
      'height="8" fill="#2d2a6e"/></svg>'
VOICES = "[en]\nengine = espeak\nespeak = en-us\nlanguage = en\nspeed = 160\npitch = 50\ngap = 0\n"
BEEP = "tempo: 600\ntrack a bell\n  C5 E5\n"
# Generators: one writes a card per shared drawing (as art generators cut one drawing), one a note.
CARDS = '''import os, sys, glob
INPUTS = ["_common/*.svg"]
src, out = sys.argv[1:]
for path in sorted(glob.glob(os.path.join(src, "_common", "*.svg"))):
    os.makedirs(os.path.join(out, "cards"), exist_ok=True)
    with open(os.path.join(out, "cards", os.path.basename(path) + ".txt"), "w") as f:
        f.write(open(path).read())
'''
NOTES = 'import os, sys\nINPUTS = []\nopen(os.path.join(sys.argv[2], "notes.txt"), "w").write("n")\n'


class PipelineTest(TempDirTest):
    def setUp(self):
        super().setUp()
        self.src, self.tools = os.path.join(self.tmp, "assets"), os.path.join(self.tmp, "tools")
        write(os.path.join(self.src, "icons", "dot.svg"), DOT)
        write(os.path.join(self.src, "icons", "_dot.svg"), DOT)
        write(os.path.join(self.src, "icons", "badge.svg"), BADGE)
        write(os.path.join(self.src, "backs", "sky.jpg.svg"), SKY)
        write(os.path.join(self.src, "_common", "piece.svg"), DOT)
        write(os.path.join(self.src, "sound", "_voices.ini"), VOICES)
        write(os.path.join(self.src, "sound", "hi.mp3.txt"), "voice: en\n\nHello!\n")
        write(os.path.join(self.src, "sound", "beep.ogg.synth"), BEEP)
        self.origin = write(os.path.join(self.tmp, "licence.txt"), "free to share\n")
        write(os.path.join(self.src, "fonts", "LICENSE.txt.copy"), "# the licence\n%s\n" % self.origin)
        write(os.path.join(self.tools, "gen", "cards.py"), CARDS)

    def build(self, out="tree"):
        tree = os.path.join(self.tmp, out)
        result = runner.build(self.src, tree, tree + ".stamp", 4, log=lambda _: None,
                              tools_dir=self.tools)
        return tree, result

    def test_each_kind_of_source_becomes_its_tree_file(self):
        tree, result = self.build()
        self.assertEqual(result.errors, [])
        self.assertEqual(imagefile.image_size(os.path.join(tree, "icons", "dot.png")), (4, 3))
        self.assertEqual(imagefile.image_size(os.path.join(tree, "icons", "badge.png")), (8, 6))
        self.assertFalse(os.path.exists(os.path.join(tree, "icons", "_dot.png")))
        self.assertEqual(imagefile.image_size(os.path.join(tree, "backs", "sky.jpg")), (16, 8))
        for name, kind in (("hi.mp3", "mp3"), ("beep.ogg", "ogg")):
            with open(os.path.join(tree, "sound", name), "rb") as f:
                self.assertEqual(audiofile.sniff(f.read(4)), kind)
            self.assertEqual(audiofile.stats(os.path.join(tree, "sound", name))[:2], (1, 22050))
        with open(os.path.join(tree, "fonts", "LICENSE.txt")) as f:
            self.assertEqual(f.read(), "free to share\n")
        with open(os.path.join(tree, "cards", "piece.svg.txt")) as f:
            self.assertEqual(f.read(), DOT)
        self.assertEqual(sorted(os.listdir(tree)), ["backs", "cards", "fonts", "icons", "sound"])

    def test_rebuild_runs_only_what_changed(self):
        tree, first = self.build()
        self.assertEqual(len(first.ran), 7)
        notes = os.path.join(self.tools, "gen", "notes.py")
        cases = [
            ("nothing changed", lambda: None, []),
            ("a source edited", lambda: write(os.path.join(self.src, "icons", "dot.svg"),
                                              DOT.replace("f0543c", "ffcd3c")), ["icons/dot.svg"]),
            ("a drawing an SVG shows edited", lambda: write(os.path.join(self.src, "icons", "_dot.svg"),
                                                            SKY), ["icons/badge.svg"]),
            ("a shared drawing edited", lambda: write(os.path.join(self.src, "_common", "piece.svg"),
                                                      SKY), ["tools/gen/cards.py"]),
            ("a copied file changed", lambda: write(self.origin, "changed\n"), ["fonts/LICENSE.txt.copy"]),
            ("a voice setting changed", lambda: write(os.path.join(self.src, "sound", "_voices.ini"),
                                                      VOICES.replace("160", "150")), ["sound/hi.mp3.txt"]),
            ("an output deleted", lambda: os.remove(os.path.join(tree, "sound", "beep.ogg")),
             ["sound/beep.ogg.synth"]),
            ("a generator added", lambda: write(notes, NOTES), ["tools/gen/notes.py"]),
            ("a generator edited", lambda: write(notes, NOTES + "# edited\n"), ["tools/gen/notes.py"]),
            ("code the generators share edited", lambda: write(
                os.path.join(self.tools, "story", "lib.py"), "X = 1\n"),
             ["tools/gen/cards.py", "tools/gen/notes.py"]),
        ]
        for what, change, expected in cases:
            with self.subTest(what):
                change()
                _, result = self.build()
                self.assertEqual(result.errors, [])
                self.assertEqual(sorted(result.ran), expected)

    def test_outputs_of_removed_sources_leave_the_tree(self):
        tree, _ = self.build()
        os.remove(os.path.join(self.src, "icons", "dot.svg"))
        os.remove(os.path.join(self.src, "icons", "badge.svg"))
        os.remove(os.path.join(self.src, "_common", "piece.svg"))
        _, result = self.build()
        self.assertEqual(result.removed, ["cards/piece.svg.txt", "icons/badge.png", "icons/dot.png"])
        self.assertFalse(os.path.exists(os.path.join(tree, "icons", "dot.png")))
        self.assertFalse(os.path.exists(os.path.join(tree, "cards", "piece.svg.txt")))

    def test_two_builds_give_the_same_bytes(self):
        one, _ = self.build("one")
        two, _ = self.build("two")
        names = []
        for root, _, files in os.walk(one):
            for f in files:
                rel = os.path.relpath(os.path.join(root, f), one)
                names.append(rel)
                with open(os.path.join(one, rel), "rb") as a, open(os.path.join(two, rel), "rb") as b:
                    self.assertEqual(a.read(), b.read(), rel)
        self.assertEqual(len(names), 7)

    def test_broken_sources_are_reported_and_the_rest_is_built(self):
        cases = [
            ("svg", os.path.join("icons", "bad.svg"), "<svg", "icons/bad.svg"),
            ("speech", os.path.join("sound", "bad.mp3.txt"), "voice: en\n", "a blank line and the text"),
            ("recipe", os.path.join("sound", "bad.mp3.synth"), "track a tuba\n C4\n",
             "unknown instrument 'tuba'"),
            ("copy", os.path.join("fonts", "gone.ttf.copy"), "/no/such/font.ttf\n", "does not exist"),
            ("generator", os.path.join("..", "tools", "gen", "nolist.py"), "print(1)\n",
             "declares no INPUTS"),
            ("clash", os.path.join("cards", "piece.svg.txt.copy"), self.origin + "\n",
             "also made by"),
        ]
        for what, rel, text, message in cases:
            with self.subTest(what):
                bad = write(os.path.join(self.src, rel), text)
                tree, result = self.build()
                os.remove(bad)
                self.assertEqual(len(result.errors), 1, result.errors)
                self.assertIn(message, result.errors[0])
                self.assertTrue(os.path.isfile(os.path.join(tree, "icons", "dot.png")))

    def test_missing_programs_are_named_with_their_package(self):
        empty = os.path.join(self.tmp, "empty-bin")
        os.makedirs(empty)
        with mock.patch.dict(os.environ, {"PATH": empty}):
            with self.assertRaises(ToolError) as raised:
                self.build()
        for named in ("rsvg-convert (Debian package librsvg2-bin)", "espeak-ng", "lame", "oggenc",
                      "scripts/setup.sh"):
            self.assertIn(named, str(raised.exception))


if __name__ == "__main__":
    unittest.main()
