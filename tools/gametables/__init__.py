"""The game's own tables as the build exports them from the C++ (the story stages' pictures and
places, the picture catalogue), read by the asset generators, the tree check and the scripted tests.

The export is one JSON file: {"outline": [dx, dy], "stages": [...], "pictures": [...]}. A stage has
"number", "colour", "outline" (its outline picture, drawn at the shared outline offset), "result"
({"image", "at"}) and "variants": lists of pictures in the order the stage adds them, each
{"image", "at"} plus either "fixed": true or "start" and "startFrom" ("bottom" or "centre"). Points
are offsets from the screen centre with y up; a start's y is from the bottom edge or the centre.
"""
import json
import os

# Names the exported file for the generators, which the pipeline runs with only source and output
# folders; the pipeline counts the file among their inputs.
ENV = "BRASSLO_GAME_TABLES"


def path():
    """The exported file named by the environment."""
    found = os.environ.get(ENV, "")
    if not found:
        raise ValueError("%s is not set: the asset build passes the exported game tables there" % ENV)
    return found


def load(tables=None):
    """The tables from a file (by default the one the environment names)."""
    with open(tables or path(), encoding="utf-8") as f:
        return json.load(f)


def stage(tables, n):
    return next(s for s in tables["stages"] if s["number"] == n)


def start_on(piece, height):
    """A resting piece's point on a screen `height` high: (dx from the centre, y from the bottom)."""
    x, y = piece["start"]
    return (x, y + height / 2 if piece["startFrom"] == "centre" else y)


def pieces(stage_table):
    """Every picture some variant of the stage lets the child place, once each, first seen first:
    [(image, target)]."""
    seen = {}
    for variant in stage_table["variants"]:
        for p in variant:
            if not p.get("fixed"):
                seen.setdefault(p["image"], tuple(p["at"]))
    return list(seen.items())


def placements(tables):
    """{stage folder: {"outline": (picture, dx, dy), "result": ..., "parts": [(picture, dx, dy)]}}:
    where each stage draws its outline, its completed robot and its pieces on their targets."""
    ox, oy = tables["outline"]
    found = {}
    for s in tables["stages"]:
        folder = s["outline"].split("/")[0]
        found[folder] = {"outline": (s["outline"], ox, oy),
                         "result": (s["result"]["image"], *s["result"]["at"]),
                         "parts": [(image, *at) for image, at in pieces(s)]}
    return found


def book_pictures(tables):
    """Numbers of the pictures of the book (the chooser shows their thumbnails)."""
    return [p["index"] for p in tables["pictures"] if p["kind"] == "book"]
