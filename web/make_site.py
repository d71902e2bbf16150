#!/usr/bin/env python3
"""Assembles the page: the shell files, the game's files, its data packages and their table, the icons
drawn from the robot hero's head, and the service worker with every file's name and the hash of its
content.

Usage: make_site.py --shell DIR --hero SVG --packages DIR --out DIR GAMEFILE...
"""
import argparse
import hashlib
import json
import os
import re
import shutil
import subprocess
import sys
import urllib.parse

ICON_SIZES = (192, 512)


def head_on_tile(hero_path):
    """The hero's head on a round yellow tile in a 512-unit square: its <defs> and its drawing."""
    with open(hero_path, encoding="utf-8") as f:
        hero = f.read()
    defs = re.search(r"<defs>.*?</defs>", hero, re.S).group(0)
    start = hero.index('<g id="head">')
    depth, pos = 0, start
    for match in re.finditer(r"<g\b|</g>", hero[start:]):
        depth += 1 if match.group(0) == "<g" else -1
        if depth == 0:
            pos = start + match.end()
            break
    head = hero[start:pos]
    # The head spans about x 140..500 and y 24..330 in the hero's drawing, centred near (320, 180).
    return defs, ('<circle cx="256" cy="256" r="205" fill="#ffcd3c"/>'
                  '<g transform="translate(256 262) scale(0.95) translate(-320 -180)">' + head + "</g>")


def icon_svg(hero_path):
    """The head on its tile, inside the middle 80% that a maskable icon keeps."""
    defs, tile = head_on_tile(hero_path)
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="512" height="512" viewBox="0 0 512 512">'
            + defs + '<rect width="512" height="512" fill="#3a3158"/>' + tile + "</svg>")


def with_loading_picture(page, hero_path):
    """The page with the head on its tile inline where it marks the loading picture's place: an image
    (not inline SVG), so that it counts as the page's largest paint."""
    defs, tile = head_on_tile(hero_path)
    svg = ('<svg xmlns="http://www.w3.org/2000/svg" width="512" height="512" viewBox="0 0 512 512">'
           + re.sub(r"\s+", " ", defs + tile) + "</svg>")
    return page.replace("<!-- the hero's head -->",
                        '<img alt="" src="data:image/svg+xml,' + urllib.parse.quote(svg, safe=" =:/,;") + '">')


def copy_if_changed(src, dst):
    if os.path.exists(dst) and os.path.getsize(dst) == os.path.getsize(src) and \
            os.path.getmtime(dst) >= os.path.getmtime(src):
        return
    shutil.copyfile(src, dst)


def write_if_changed(path, text):
    """Writes `text` unless the file holds it already (its time then stays); True if written."""
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return False
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
    return True


def digest(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            h.update(block)
    return h.hexdigest()


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--shell", required=True)
    parser.add_argument("--hero", required=True)
    parser.add_argument("--packages", required=True, help="make_packages.py's output")
    parser.add_argument("--out", required=True)
    parser.add_argument("files", nargs="+")
    args = parser.parse_args(argv)
    os.makedirs(args.out, exist_ok=True)

    names = []
    for path in args.files:
        copy_if_changed(path, os.path.join(args.out, os.path.basename(path)))
        names.append(os.path.basename(path))
    for name in sorted(os.listdir(args.shell)):
        if name == "index.html":
            with open(os.path.join(args.shell, name), encoding="utf-8") as f:
                page = with_loading_picture(f.read(), args.hero)
            write_if_changed(os.path.join(args.out, name), page)
            names.append(name)
        elif name != "sw.js":
            copy_if_changed(os.path.join(args.shell, name), os.path.join(args.out, name))
            names.append(name)

    # The packages' names carry their contents' hash: the site keeps only the current ones.
    os.makedirs(os.path.join(args.out, "packages"), exist_ok=True)
    packed = sorted(n for n in os.listdir(os.path.join(args.packages, "packages")) if not n.endswith((".br", ".gz")))
    for name in os.listdir(os.path.join(args.out, "packages")):
        if re.sub(r"\.(br|gz)$", "", name) not in packed:  # compressed copies go with their package
            os.remove(os.path.join(args.out, "packages", name))
    for name in packed:
        copy_if_changed(os.path.join(args.packages, "packages", name), os.path.join(args.out, "packages", name))
        names.append("packages/" + name)
    copy_if_changed(os.path.join(args.packages, "packages.json"), os.path.join(args.out, "packages.json"))
    names.append("packages.json")

    svg_path = os.path.join(args.out, "icon.svg")
    if write_if_changed(svg_path, icon_svg(args.hero)):
        for size in ICON_SIZES:
            subprocess.run(["rsvg-convert", "-w", str(size), "-h", str(size), svg_path,
                            "-o", os.path.join(args.out, "icon-%d.png" % size)], check=True)
    names += ["icon.svg"] + ["icon-%d.png" % size for size in ICON_SIZES]

    # The worker keeps each file under its hash; the page itself is kept as "./".
    files = {("./" if name == "index.html" else name): digest(os.path.join(args.out, name))[:16]
             for name in sorted(names)}
    size = sum(os.path.getsize(os.path.join(args.out, name)) for name in names)
    with open(os.path.join(args.shell, "sw.js"), encoding="utf-8") as f:
        worker = f.read()
    worker = worker.replace("@FILES@", json.dumps(files, indent=0))
    worker = worker.replace("@BYTES@", str(size))
    write_if_changed(os.path.join(args.out, "sw.js"), worker)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
