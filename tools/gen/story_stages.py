"""Cuts each story stage's one drawing (assets/pN/_stage.svg, placed by the game's stage tables) into the
pictures the stage shows: every part's image centred on its target point, the outline robot.png
(soft dark silhouettes of the parts over the stage's fixed frame, centred on the outline's point) and
the completed robot result.png (centred on its own point). All are rendered from the same shapes on
the same pixel grid, so a placed part lands on its silhouette and the completed robot fades in over
the placed parts without a jump.

Usage: python3 tools/gen/story_stages.py SRC_DIR OUT_DIR   (BRASSLO_GAME_TABLES: the exported tables)
(STORY_STAGES=1,3 limits a run to those stages while drawing.)
"""
import math
import os
import re
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
from concurrent.futures import ThreadPoolExecutor

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "story"))
import stagelib  # noqa: E402

INPUTS = ["p?/_stage.svg", "_common/hero.svg", "$BRASSLO_GAME_TABLES"]

SVG_NS = "http://www.w3.org/2000/svg"
XLINK_NS = "http://www.w3.org/1999/xlink"
ET.register_namespace("", SVG_NS)
ET.register_namespace("xlink", XLINK_NS)

MIN_SIDE = 120          # a part's image is at least this wide and tall (finger-sized touch box)
MARGIN = 3              # transparent border around every cut picture
MEASURE = (-300, -300, 1680, 2520)   # measuring canvas, larger than the screen

# Silhouette look: ink at 42 % with a light rim; the frame is knocked out under the silhouettes
# so a silhouette reads the same on any stage colour. Each filter runs once, over the pieces
# together, within `region` (the area the stage's shapes cover).
def effects(region):
    x, y, w, h = region
    area = f'filterUnits="userSpaceOnUse" x="{x}" y="{y}" width="{w}" height="{h}"'
    return f"""
<filter id="flat" {area}><feFlood flood-color="#2b2340"/><feComposite in2="SourceAlpha" operator="in"/></filter>
<filter id="black" {area}><feFlood flood-color="#000000"/><feComposite in2="SourceAlpha" operator="in"/></filter>
<filter id="rim" {area}>
  <feMorphology in="SourceAlpha" operator="dilate" radius="5" result="fat"/>
  <feComposite in="fat" in2="SourceAlpha" operator="out" result="ring"/>
  <feFlood flood-color="#fff4e0" flood-opacity="0.75"/><feComposite in2="ring" operator="in"/></filter>
"""


def hero_style(src_dir):
    """The hero drawing's <style>: the one definition of the robot's colours and outline."""
    with open(os.path.join(src_dir, "_common", "hero.svg"), encoding="utf-8") as f:
        text = f.read()
    m = re.search(r"<style>(.*?)</style>", text, re.S)
    return m.group(1)


class Stage:
    def __init__(self, src_dir, tables, n):
        self.data = stagelib.load_stage(tables, n)
        root = ET.parse(os.path.join(src_dir, f"p{n}", "_stage.svg")).getroot()
        self.shapes = []            # ids the documents below refer to
        defs = []
        for el in root:
            tag = el.tag.split("}")[1]
            if tag == "defs":
                defs += [ET.tostring(c, encoding="unicode") for c in el]
            elif tag == "g" and el.get("id") == "parts":
                for part in el:
                    defs.append(ET.tostring(part, encoding="unicode"))
                    self.shapes.append(part.get("id"))
            elif tag == "g":
                defs.append(ET.tostring(el, encoding="unicode"))
                self.shapes.append(el.get("id"))
        missing = [name for name in self.data["at"] if name not in self.shapes]
        if missing:
            raise ValueError(f"p{n}: drawing has no group for {missing}")
        self.defs = "".join(defs)
        self.style = hero_style(src_dir)
        self.region = MEASURE

    def document(self, body, box):
        x, y, w, h = box
        return (f'<svg xmlns="{SVG_NS}" xmlns:xlink="{XLINK_NS}" width="{w}" height="{h}" '
                f'viewBox="{x} {y} {w} {h}"><defs><style>{self.style}</style>'
                f'{effects(self.region)}{self.defs}</defs>{body}</svg>')

    def use(self, name, extra=""):
        return f'<use xlink:href="#{name}" {extra}/>' if name in self.shapes else ""

    def copy(self, name, dx, dy):
        sx, sy = stagelib.to_drawing(self.data["at"][name])
        tx, ty = stagelib.to_drawing((dx, dy))
        return self.use(name, f'transform="translate({tx - sx} {ty - sy})"')

    def body_result(self):
        # In the drawing's order, so parts that meet overlap as drawn.
        parts = "".join(self.use(name) for name in self.shapes if name in self.data["at"])
        copies = "".join(self.copy(*c) for c in self.data["copies"])
        return self.use("base") + parts + copies

    def body_outline(self):
        """The frame with holes where the pieces go, a light rim around the holes where nothing
        else is drawn, and the holes filled with a soft dark silhouette."""
        pieces = "".join(self.use(p) for p in self.data["pieces"])
        frame = self.use("base") + self.use("guide")
        x, y, w, h = self.region
        area = f'maskUnits="userSpaceOnUse" x="{x}" y="{y}" width="{w}" height="{h}"'
        everything = f'<rect x="{x}" y="{y}" width="{w}" height="{h}" fill="#fff"/>'
        holes = '<use xlink:href="#pieces" filter="url(#black)"/>'
        defs = (f'<g id="pieces">{pieces}</g>'
                f'<mask id="holes" {area}>{everything}{holes}</mask>'
                f'<mask id="free" {area}>{everything}{holes}<g filter="url(#black)">{frame}</g></mask>')
        return (f'<defs>{defs}</defs><g mask="url(#holes)">{frame}</g>'
                f'<g mask="url(#free)"><use xlink:href="#pieces" filter="url(#rim)"/></g>'
                f'<g opacity="0.42"><use xlink:href="#pieces" filter="url(#flat)"/></g>')


def render(svg, out_path):
    subprocess.run(["rsvg-convert", "-o", out_path], input=svg.encode("utf-8"), check=True)


def ink_box(stage, body, tmp, area=MEASURE):
    """Bounding box (left, top, right, bottom) in drawing space of what the body paints within
    `area` (x, y, w, h)."""
    render(stage.document(body, area), tmp)
    geom = subprocess.run(["identify", "-format", "%@", tmp], check=True,
                          capture_output=True, text=True).stdout
    w, h, x, y = map(int, re.match(r"(\d+)x(\d+)\+(-?\d+)\+(-?\d+)", geom).groups())
    return (area[0] + x, area[1] + y, area[0] + x + w, area[1] + y + h)


def centred_box(ink, centre, min_side=0):
    """The smallest picture box containing `ink`, with `centre` exactly at its middle and its
    corners on whole pixels of the drawing (so every cut shares one pixel grid)."""
    cx, cy = centre
    left = math.floor(min(ink[0], 2 * cx - ink[2], cx - min_side / 2)) - MARGIN
    top = math.floor(min(ink[1], 2 * cy - ink[3], cy - min_side / 2)) - MARGIN
    return (left, top, round(2 * (cx - left)), round(2 * (cy - top)))


def grow(box, by):
    return (box[0] - by, box[1] - by, box[2] - box[0] + 2 * by, box[3] - box[1] + 2 * by)


def build_stage(src_dir, tables, out_dir, n, tmp):
    stage = Stage(src_dir, tables, n)
    folder = os.path.join(out_dir, f"p{n}")
    os.makedirs(folder, exist_ok=True)
    result_ink = ink_box(stage, stage.body_result(), tmp)
    stage.region = grow(result_ink, 16)
    for name, at in stage.data["at"].items():
        ink = ink_box(stage, stage.use(name), tmp, stage.region)
        box = centred_box(ink, stagelib.to_drawing(at), MIN_SIDE)
        render(stage.document(stage.use(name), box), os.path.join(folder, f"{name}.png"))
    outline = stage.body_outline()
    box = centred_box(ink_box(stage, outline, tmp, stage.region), stagelib.to_drawing(stage.data["outline"]))
    render(stage.document(outline, box), os.path.join(folder, "robot.png"))
    box = centred_box(result_ink, stagelib.to_drawing(stage.data["result"]))
    render(stage.document(stage.body_result(), box), os.path.join(folder, "result.png"))


def main(argv):
    if len(argv) != 3:
        sys.exit("usage: story_stages.py SRC_DIR OUT_DIR")
    src_dir, out_dir = argv[1], argv[2]
    tables = stagelib.gametables.load()
    stages = [int(a) for a in os.environ.get("STORY_STAGES", "").split(",") if a] or stagelib.stages(tables)
    with tempfile.TemporaryDirectory() as tmpdir, ThreadPoolExecutor() as pool:
        jobs = [pool.submit(build_stage, src_dir, tables, out_dir, n, os.path.join(tmpdir, f"{n}.png"))
                for n in stages]
        for job in jobs:
            job.result()


if __name__ == "__main__":
    main(sys.argv)
