"""Composes a story stage as the phone screen shows it, for looking at the art: the stage colour, the
outline, and the pieces either resting at their starts (scale 0.9) or placed on their targets, with
the fixed sprites; optionally the completed picture on top.

Usage: python3 tools/story/screen.py TABLES TREE_DIR N {start|placed|result} OUT.png
(TABLES: the game tables the build exports, <build>/game_tables.json)
"""
import os
import subprocess
import sys

import stagelib


def layer(tree, n, name, at, scale=1.0):
    """ImageMagick arguments drawing picture pN/name centred at game offset `at`."""
    path = os.path.join(tree, f"p{n}", f"{name}.png")
    pic = stagelib.Picture(path)
    w, h = pic.w * scale, pic.h * scale
    x, y = stagelib.to_drawing(at)
    return ["(", path, "-resize", f"{w:.0f}x{h:.0f}!", ")", "-geometry",
            f"+{round(x - w / 2)}+{round(y - h / 2)}", "-composite"]


def main(argv):
    tables, tree, n, mode, out = argv[1], argv[2], int(argv[3]), argv[4], argv[5]
    data = stagelib.load_stage(stagelib.gametables.load(tables), n)
    colour = "rgb(%d,%d,%d)" % data["colour"]
    args = [stagelib.CONVERT, "-size", f"{stagelib.CANVAS_W}x{stagelib.CANVAS_H}", f"xc:{colour}"]
    args += layer(tree, n, "robot", data["outline"])
    fixed = [(name, at) for name, at in stagelib.placements(data)
             if name not in data["pieces"] or at != data["at"][name]]
    for name, at in fixed:
        args += layer(tree, n, name, at)
    for name in data["pieces"]:
        if mode == "start":
            start = data["starts"][name][0]
            args += layer(tree, n, name, (start[0], start[1] - stagelib.CANVAS_H / 2), 0.9)
        else:
            args += layer(tree, n, name, data["at"][name])
    if mode == "result":
        args += layer(tree, n, "result", tuple(data["result"]))
    subprocess.run(args + [out], check=True)


if __name__ == "__main__":
    main(sys.argv)
