"""Shared by the story-stage generator and its check: the stage data, the mapping from the game's
design units to the drawing, and raw pixel access to rendered pictures.

A stage is drawn once on a 1080 x 1920 canvas in SVG space (y down). The game places pictures at
points (cx + dx, cy + dy) with y up; on the phone canvas that is the drawing point (540 + dx, 960 - dy).
"""
import json
import os
import subprocess

CANVAS_W, CANVAS_H = 1080, 1920
OUTLINE_AT = (0, -250)          # the outline is drawn centred at (cx, cy - 250)
STAGES = range(1, 7)
# ImageMagick's convert, by its own path where it has one (a wrapper elsewhere on PATH may flatten
# transparency)
CONVERT = "/usr/bin/convert" if os.path.exists("/usr/bin/convert") else "convert"


def to_drawing(at):
    """Game offset from the screen centre -> point in drawing space."""
    return (CANVAS_W / 2 + at[0], CANVAS_H / 2 - at[1])


def load_stage(src_dir, n):
    """Returns the stage's data: 'result' (offset of the completed picture), 'at' {image name:
    offset} in drawing order, 'starts' {image name: [(dx, y from the bottom edge), ...]} where the
    piece rests (one per variant), 'pieces' (images a child places; each gets a silhouette) and
    'copies' [[name, dx, dy]] (extra fixed sprites showing an image a second time)."""
    with open(os.path.join(src_dir, f"p{n}", "_stage.json"), encoding="utf-8") as f:
        data = json.load(f)
    data["at"] = {name: tuple(info["at"]) for name, info in data["images"].items()}
    data["starts"] = {name: [tuple(s) for s in info.get("starts", [])]
                      for name, info in data["images"].items()}
    data.setdefault("copies", [])
    for name in data["pieces"]:
        if not data["starts"].get(name):
            raise ValueError(f"p{n}: piece {name} needs an image entry with a start")
    for name, _, _ in data["copies"]:
        if name not in data["at"]:
            raise ValueError(f"p{n}: copy of unknown image {name}")
    return data


def placements(data):
    """Every sprite the stage shows once complete: (image name, offset), in drawing order."""
    return list(data["at"].items()) + [(name, (dx, dy)) for name, dx, dy in data["copies"]]


class Picture:
    """An RGBA picture read through ImageMagick's stream tool (pixels as one bytes object)."""

    def __init__(self, path):
        if not os.path.isfile(path):
            raise ValueError(f"{path} is missing")
        size = subprocess.run(["identify", "-format", "%w %h", path + "[0]"], check=True,
                              capture_output=True, text=True).stdout.split()
        self.w, self.h = int(size[0]), int(size[1])
        self.px = subprocess.run(["stream", "-map", "rgba", "-storage-type", "char", path, "-"],
                                 check=True, capture_output=True).stdout
        if len(self.px) != self.w * self.h * 4:
            raise ValueError(f"{path}: unexpected pixel data")

    def rgba(self, x, y):
        """Pixel at integer (x, y), y down; transparent outside the picture."""
        if 0 <= x < self.w and 0 <= y < self.h:
            i = (y * self.w + x) * 4
            return self.px[i:i + 4]
        return b"\0\0\0\0"
