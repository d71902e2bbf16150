"""The stage check finds the faults it is there for: each case damages one thing in a copy of stage
one (its table or its built pictures) and expects the check to name it; the untouched copy passes.

Usage: BRASSLO_GAME_TABLES=<build>/game_tables.json python3 tools/story/test_check_stages.py
"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import check_stages  # noqa: E402
import gametables  # noqa: E402  (on the path through the stage library)

ASSETS = os.path.join(HERE, "..", "..", "assets")
GENERATOR = os.path.join(HERE, "..", "gen", "story_stages.py")


def move_target(tables, tree):
    stage_one_piece(tables, "p1/left_leg.png")["at"] = [-116, -336]


def move_start(tables, tree):
    stage_one_piece(tables, "p1/backbone.png")["start"] = [-520, 270]


def shrink_piece(tables, tree):
    magick(tree, "left_arm.png", "-gravity", "center", "-crop", "110x464+0+0", "+repage")


def twin_arms(tables, tree):
    shutil.copyfile(os.path.join(tree, "p1", "left_arm.png"), os.path.join(tree, "p1", "right_arm.png"))


def shift_result(tables, tree):
    magick(tree, "result.png", "-roll", "+4+0")


def stage_one_piece(tables, image):
    return next(p for p in gametables.stage(tables, 1)["variants"][0] if p["image"] == image)


def magick(tree, name, *ops):
    path = os.path.join(tree, "p1", name)
    subprocess.run([check_stages.stagelib.CONVERT, path, *ops, path], check=True)


class CheckFindsFaults(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp()
        cls.tree = os.path.join(cls.tmp, "built")
        subprocess.run([sys.executable, GENERATOR, ASSETS, cls.tree], check=True,
                       env=dict(os.environ, STORY_STAGES="1"))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp)

    def faults_after(self, damage):
        case = tempfile.mkdtemp(dir=self.tmp)
        tree = os.path.join(case, "tree")
        tables = gametables.load()
        shutil.copytree(os.path.join(self.tree, "p1"), os.path.join(tree, "p1"))
        if damage:
            damage(tables, tree)
        return check_stages.check_stage(tables, tree, 1)

    def test_untouched_stage_passes(self):
        self.assertEqual(self.faults_after(None), [])

    def test_each_fault_is_named(self):
        cases = [
            (move_target, "p1/left_leg: only"),
            (move_target, "silhouette pixels lie under no piece"),
            (move_start, "p1/backbone: resting"),
            (shrink_piece, "p1/left_arm: 110x464 is smaller"),
            (shift_result, "differ from result.png"),
            (twin_arms, "p1/left_arm and p1/right_arm look alike"),
        ]
        for damage, expected in cases:
            with self.subTest(damage=damage.__name__, expected=expected):
                faults = self.faults_after(damage)
                self.assertTrue(any(expected in f for f in faults), faults)


if __name__ == "__main__":
    unittest.main()
