"""Front pictures: the intro, title, options, ending and picture-puzzle
pictures that reuse shared drawings (the robot hero, the monster, the Earth,
a button drawn once and shown pressed).

A template is an SVG whose file name starts with "_" in splash/, option/,
finish/ or puzzle/. It may use a drawing from another source file by path and id,
  <use href="_common/hero.svg#hero"/>
(the path is relative to the source folder); the referenced element is copied
into the template's defs with its ids made unique, so one drawing of each
character serves every picture. Poses and props used by several pictures live
in puzzle/_lib/cast.svg, which is never rendered on its own. "_NAME.svg" becomes NAME.png and
"_NAME.jpg.svg" becomes NAME.jpg. Each book picture "puzzle/_N.svg" (N a book
picture of the game's catalogue) also yields its chooser thumbnail "puzzle/small/N.png" from the
same drawing.

Usage: front_pictures.py SRC_DIR OUT_DIR   (BRASSLO_GAME_TABLES: the exported game tables)
"""
import copy
import os
import re
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import gametables  # noqa: E402

INPUTS = ["splash/*.svg", "option/*.svg", "finish/*.svg", "puzzle/*.svg",
          "puzzle/_lib/*.svg", "_common/hero.svg", "$BRASSLO_GAME_TABLES"]

FOLDERS = ["splash", "option", "finish", "puzzle"]
SVG = "http://www.w3.org/2000/svg"
XLINK = "http://www.w3.org/1999/xlink"
HREFS = ("href", "{%s}href" % XLINK)
THUMB = 400          # chooser thumbnail edge, two columns 540 apart
THUMB_BORDER = 22    # white card border around the picture

ET.register_namespace("", SVG)
ET.register_namespace("xlink", XLINK)


def tag(name):
    return "{%s}%s" % (SVG, name)


def prefix_refs(elem, prefix):
    """Renames every id in elem's subtree and the local references to them."""
    for node in elem.iter():
        for key, value in list(node.attrib.items()):
            if key == "id":
                node.set(key, prefix + value)
            elif key in HREFS and value.startswith("#"):
                node.set(key, "#" + prefix + value[1:])
            elif "url(#" in value:
                node.set(key, value.replace("url(#", "url(#" + prefix))


class Library:
    """Source drawings that templates refer to, loaded once each."""

    def __init__(self, src_dir):
        self.src_dir = src_dir
        self.trees = {}

    def root(self, rel):
        if rel not in self.trees:
            self.trees[rel] = ET.parse(os.path.join(self.src_dir, rel)).getroot()
        return self.trees[rel]

    def prefix(self, rel):
        return re.sub(r"[^A-Za-z0-9]", "_", rel[:-len(".svg")]) + "__"

    def element(self, rel, ident):
        for node in self.root(rel).iter():
            if node.get("id") == ident:
                return node
        raise KeyError("%s has no element #%s" % (rel, ident))


def compose(path, library):
    """Returns the template at path with its outside references resolved."""
    root = ET.parse(path).getroot()
    defs = root.find(tag("defs"))
    if defs is None:
        defs = ET.Element(tag("defs"))
        root.insert(0, defs)
    imported = set()
    pending = list(root.iter())
    while pending:
        node = pending.pop()
        for key in HREFS:
            value = node.get(key, "")
            if "#" not in value or value.startswith("#"):
                continue
            rel, ident = value.split("#", 1)
            prefix = library.prefix(rel)
            if rel not in imported:
                imported.add(rel)
                lib_defs = library.root(rel).find(tag("defs"))
                for child in ([] if lib_defs is None else list(lib_defs)):
                    piece = copy.deepcopy(child)
                    prefix_refs(piece, prefix)
                    defs.append(piece)
                    pending.extend(piece.iter())
            if not any(d.get("id") == prefix + ident for d in defs.iter()):
                piece = copy.deepcopy(library.element(rel, ident))
                prefix_refs(piece, prefix)
                defs.append(piece)
                pending.extend(piece.iter())
            node.set(key, "#" + prefix + ident)
    return root


def thumbnail(root):
    """A card of THUMB x THUMB showing the whole picture inside a border."""
    size = float(root.get("width"))
    inner = THUMB - 2 * THUMB_BORDER
    card = ET.Element(tag("svg"), {
        "width": str(THUMB), "height": str(THUMB),
        "viewBox": "0 0 %d %d" % (THUMB, THUMB)})
    defs = ET.SubElement(card, tag("defs"))
    clip = ET.SubElement(defs, tag("clipPath"), {"id": "thumb-clip"})
    ET.SubElement(clip, tag("rect"), {
        "x": str(THUMB_BORDER), "y": str(THUMB_BORDER), "width": str(inner),
        "height": str(inner), "rx": "26"})
    ET.SubElement(card, tag("rect"), {
        "x": "5", "y": "5", "width": str(THUMB - 10), "height": str(THUMB - 10),
        "rx": "40", "fill": "#ffffff", "stroke": "#2b2340", "stroke-width": "10"})
    holder = ET.SubElement(card, tag("g"), {"clip-path": "url(#thumb-clip)"})
    picture = ET.SubElement(holder, tag("g"), {
        "transform": "translate(%d %d) scale(%.6f)" % (
            THUMB_BORDER, THUMB_BORDER, inner / size)})
    picture.extend(list(root))
    ET.SubElement(card, tag("rect"), {
        "x": str(THUMB_BORDER), "y": str(THUMB_BORDER), "width": str(inner),
        "height": str(inner), "rx": "26", "fill": "none",
        "stroke": "#2b2340", "stroke-width": "6"})
    return card


def render(root, out_path, work):
    os.makedirs(os.path.dirname(out_path), exist_ok=True)
    svg_path = os.path.join(work, "picture.svg")
    ET.ElementTree(root).write(svg_path, encoding="utf-8", xml_declaration=True)
    if out_path.endswith(".jpg"):
        png_path = os.path.join(work, "picture.png")
        subprocess.run(["rsvg-convert", "-f", "png", "-o", png_path, svg_path], check=True)
        subprocess.run(["convert", png_path, "-background", "white", "-alpha", "remove",
                        "-alpha", "off", "-strip", "-quality", "90", out_path], check=True)
    else:
        subprocess.run(["rsvg-convert", "-f", "png", "-o", out_path, svg_path], check=True)


def templates(src_dir):
    for folder in FOLDERS:
        folder_path = os.path.join(src_dir, folder)
        if not os.path.isdir(folder_path):
            continue
        for name in sorted(os.listdir(folder_path)):
            if name.startswith("_") and name.endswith(".svg"):
                yield folder, name


def main(src_dir, out_dir):
    library = Library(src_dir)
    book = gametables.book_pictures(gametables.load())
    with tempfile.TemporaryDirectory() as work:
        for folder, name in templates(src_dir):
            stem = name[1:-len(".svg")]
            root = compose(os.path.join(src_dir, folder, name), library)
            out_name = stem if stem.endswith(".jpg") else stem + ".png"
            render(root, os.path.join(out_dir, folder, out_name), work)
            if folder == "puzzle" and stem.isdigit() and int(stem) in book:
                render(thumbnail(root), os.path.join(out_dir, folder, "small", stem + ".png"), work)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit("usage: front_pictures.py SRC_DIR OUT_DIR")
    main(sys.argv[1], sys.argv[2])
