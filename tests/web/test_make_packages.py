"""The page's data packages: where a file's name puts it (group and language, new files included),
the size limit, the fetch order, and a table whose sizes, hashes and offsets give back every file."""
import hashlib
import json
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "web"))
import make_packages  # noqa: E402


class Rules(unittest.TestCase):
    def test_each_name_goes_to_the_screen_that_first_shows_it_in_its_language(self):
        names = ["kmenu_1.png", "emenu_1.png", "kreward.png", "ereward2.png", "earth.png", "effect1.png",
                 "splash/start.png", "splash/start-en.png", "splash/start_s.png", "splash/start-en_s.png"]
        cases = [
            ("splash/monster.png", "launch", ""),
            ("splash/face.png", "launch", ""),  # the loading picture's hero
            ("splash/background.jpg", "title", ""),
            ("splash/background-ipad.jpg", "tablet", ""),  # a phone's title does without it
            ("splash/start.png", "title", "ko"),  # the Korean twin of start-en.png
            ("splash/start_s.png.shape", "title", "ko"),
            ("sound/door.mp3", "title", ""),
            ("splash/start-en_s.png", "title", "en"),
            ("splash/puzzle-ko.png", "title", "ko"),
            ("sound/op1_k.mp3", "intro", "ko"),  # the intro starts without its sounds
            ("sound/meteor.mp3", "intro", ""),
            ("sound/op2_e.mp3", "intro2", "en"),  # its later lines come after the title's files
            ("sound/start_e.mp3", "title", "en"),
            ("fonts/BMJUA_ttf.ttf", "common", ""),  # neither the intro nor the title writes in it
            ("fire.png", "launch", ""),
            ("fire.png.shape", "launch", ""),  # a side file goes with its picture
            ("mark_done.png", "title", ""),  # the title shows it before the stages' files come
            ("splash/start-en.png.shape", "title", "en"),
            ("p3/box.png", "stage3", ""),
            ("p12/box.png", "stage12", ""),  # a new stage
            ("p4_text_k.png", "stage4", "ko"),
            ("sound/p5_n_e.ogg", "stage5", "en"),
            ("finish/finish1.jpg", "ending", ""),
            ("sound/ending_nar_k.ogg", "ending", "ko"),
            ("option/back_s.png", "options", ""),
            ("puzzle/small/3.png", "chooser", ""),
            ("puzzle/hint_s.png", "chooser", ""),
            ("puzzle/3.png", "picture3", ""),
            ("puzzle/16.png", "picture16", ""),  # a new picture
            ("puzzle/3.png.shape", "picture3", ""),
            ("puzzle/3.outline.json", "picture3", ""),
            ("sound/picture7_title_e.mp3", "picture7", "en"),  # a picture's own sound
            ("sound/correct_k2.mp3", "common", "ko"),
            ("sound/game_back.mp3", "common", ""),
            ("kmenu_1.png", "common", "ko"),
            ("emenu_1.png", "common", "en"),
            ("ereward2.png", "common", "en"),
            ("earth.png", "common", ""),  # a leading e with no k twin
            ("effect1.png", "common", ""),
            ("new_button.png", "common", ""),
        ]
        for name, group, language in cases:
            with self.subTest(name):
                self.assertEqual(make_packages.group_of(name), group)
                self.assertEqual(make_packages.language_of(name, names), language)

    def test_a_child_reaches_the_intro_then_the_title_then_stage_one_and_the_other_screens(self):
        groups = ["picture2", "ending", "stage2", "tablet", "options", "chooser", "stage1", "common", "intro2", "title",
                  "intro", "launch", "picture10"]
        self.assertEqual(sorted(groups, key=make_packages.fetch_rank),
                         ["launch", "intro", "title", "intro2", "common", "stage1", "chooser", "options", "tablet", "stage2",
                          "ending", "picture2", "picture10"])


class Packing(unittest.TestCase):
    def test_packages_stay_under_the_limit_and_their_table_gives_back_every_file(self):
        big = make_packages.MAX_BYTES // 3 + 1
        files = {"p1/a.png": big, "p1/b.png": big, "p1/c.png": big, "p1/d.png": 10, "p1_text_k.png": 5,
                 "p1_text_e.png": 6, "finish/huge.jpg": make_packages.MAX_BYTES + 1, "splash/x.png": 7}
        with tempfile.TemporaryDirectory() as root:
            tree, out = os.path.join(root, "tree"), os.path.join(root, "out")
            for name, size in files.items():
                os.makedirs(os.path.join(tree, os.path.dirname(name)), exist_ok=True)
                with open(os.path.join(tree, name), "wb") as f:
                    f.write(hashlib.sha256(name.encode()).digest() * (size // 32 + 1))
                    f.truncate(size)
            font = os.path.join(root, "system.ttf")
            with open(font, "wb") as f:
                f.write(b"font")
            make_packages.main(["--tree", tree, "--out", out, "--exclude", "splash/x.png",
                                "--file", font + "=/fonts/system.ttf"])
            with open(os.path.join(out, "packages.json"), encoding="utf-8") as f:
                table = json.load(f)["packages"]

            self.assertEqual([e["name"] for e in table],
                             ["title", "stage1-1", "stage1-2", "stage1-ko", "stage1-en", "ending"])
            found = {}
            for entry in table:
                with open(os.path.join(out, entry["file"]), "rb") as f:
                    data = f.read()
                self.assertEqual(len(data), entry["size"])
                self.assertEqual(hashlib.sha256(data).hexdigest(), entry["sha256"])
                self.assertIn(entry["sha256"][:12], entry["file"])
                if len(entry["files"]) > 1:
                    self.assertLessEqual(entry["size"], make_packages.MAX_BYTES, entry["name"])
                for file in entry["files"]:
                    found[file["path"]] = data[file["offset"]:file["offset"] + file["size"]]
            self.assertEqual(sorted(found), sorted(["/assets/" + n for n in files if n != "splash/x.png"]
                                                   + ["/fonts/system.ttf"]))
            for name in files:
                if name != "splash/x.png":
                    with open(os.path.join(tree, name), "rb") as f:
                        self.assertEqual(found["/assets/" + name], f.read(), name)
            self.assertEqual(found["/fonts/system.ttf"], b"font")


if __name__ == "__main__":
    unittest.main()
