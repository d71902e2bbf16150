"""Shared by the story-stage generator and its check: the stage data (from the game's exported
tables), the mapping from the game's design units to the drawing, and raw pixel access to rendered
pictures.

A stage is drawn once on a 1080 x 1920 canvas in SVG space (y down). The game places pictures at
points (cx + dx, cy + dy) with y up; on the phone canvas that is the drawing point (540 + dx, 960 - dy).
"""
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import gametables  # noqa: E402

CANVAS_W, CANVAS_H = 1080, 1920
# ImageMagick's convert, by its own path where it has one (a wrapper elsewhere on PATH may flatten
# transparency)
CONVERT = "/usr/bin/convert" if os.path.exists("/usr/bin/convert") else "convert"


def to_drawing(at):
    """Game offset from the screen centre -> point in drawing space."""
    return (CANVAS_W / 2 + at[0], CANVAS_H / 2 - at[1])


def stages(tables):
    return [s["number"] for s in tables["stages"]]


def name_of(image):
    """A stage picture's name in the drawing: "p2/left_arm.png" -> "left_arm"."""
    return os.path.splitext(os.path.basename(image))[0]


def load_stage(tables, n):
    """Returns stage n's data from the game's tables: 'outline' (offset of the outline picture),
    'result' (offset of the completed picture), 'at' {image name: offset} (a piece's target, a fixed
    part's place), 'starts' {image name: [(dx, y from the bottom edge), ...]} where the piece rests
    on the phone screen (one per variant that has it loose), 'pieces' (images a child places in some
    variant; each gets a silhouette) and 'copies' [[name, dx, dy]] (fixed sprites showing a piece's
    image a second time, elsewhere)."""
    table = gametables.stage(tables, n)
    data = {"outline": tuple(tables["outline"]), "result": tuple(table["result"]["at"]),
            "colour": tuple(table["colour"]), "at": {}, "starts": {}, "pieces": [], "copies": []}
    for image, at in gametables.pieces(table):
        data["at"][name_of(image)] = at
        data["pieces"].append(name_of(image))
    for variant in table["variants"]:
        for p in variant:
            name, at = name_of(p["image"]), tuple(p["at"])
            if not p.get("fixed"):
                start = gametables.start_on(p, CANVAS_H)
                if start not in data["starts"].setdefault(name, []):
                    data["starts"][name].append(start)
            elif name not in data["at"]:
                data["at"][name] = at
            elif at != data["at"][name] and [name, *at] not in data["copies"]:
                data["copies"].append([name, *at])
    return data


def placements(data):
    """Every sprite the stage shows once complete: (image name, offset), in drawing order."""
    return list(data["at"].items()) + [(name, (dx, dy)) for name, dx, dy in data["copies"]]


class Picture:
    """An RGBA picture read through ImageMagick (pixels as one bytes object)."""

    def __init__(self, path):
        if not os.path.isfile(path):
            raise ValueError(f"{path} is missing")
        size = subprocess.run(["identify", "-format", "%w %h", path + "[0]"], check=True,
                              capture_output=True, text=True).stdout.split()
        self.w, self.h = int(size[0]), int(size[1])
        # convert, not stream: stream reads a palette PNG's transparency as opaque.
        self.px = subprocess.run(["convert", path + "[0]", "-depth", "8", "rgba:-"],
                                 check=True, capture_output=True).stdout
        if len(self.px) != self.w * self.h * 4:
            raise ValueError(f"{path}: unexpected pixel data")

    def rgba(self, x, y):
        """Pixel at integer (x, y), y down; transparent outside the picture."""
        if 0 <= x < self.w and 0 <= y < self.h:
            i = (y * self.w + x) * 4
            return self.px[i:i + 4]
        return b"\0\0\0\0"
