#!/usr/bin/env python3
"""Packs the page's data into packages grouped by where the child meets the files, and writes their
table (packages.json: each package's file, size, SHA-256 and the files it holds, in fetch order).

The launch packages hold the intro's pictures; the others are fetched in the background after the
first frame, in the order of the table, the device's language first: the intro's sounds and the
title's files before the rest. A group's files of one language go in
packages of their own, and no package is larger than MAX_BYTES unless one file alone is. A package's
name carries a hash of its contents, so an update changes only the names of what changed.

Usage: make_packages.py --tree DIR --out DIR [--file SOURCE=PATH ...] [--exclude NAME ...]
  --tree: the built asset tree, packed under /assets; --file: a further file at an absolute path, or
  under /assets in place of the tree's file of that name; --exclude: a name of the tree to leave out.
"""
import argparse
import hashlib
import json
import os
import re
import sys

MAX_BYTES = 512 * 1024

# Where a file is first met, by its name in the asset tree (first match; \1 is the number).
GROUPS = [
    # The intro's pictures and the loading picture's hero: the launch, before the first frame.
    (r"^splash/(splash1|monster|earth|skip|face)\.", "launch"),
    (r"^fire\.png$", "launch"),  # the intro's sparkles
    # The intro's sounds, fetched with the title after the first frame: the intro shows its first
    # picture without them. Its first cue's (the meteor, the first line) come before the title's
    # files, its later lines after them, so that a child who skips waits for none of those.
    (r"^sound/(op1_|meteor\.)", "intro"),
    (r"^sound/op\d+_", "intro2"),
    # The title's picture for a 4:3 screen, fetched first only where the screen is one.
    (r"^splash/background-ipad\.", "tablet"),
    # The title, fetched first after the first frame, while the intro plays.
    (r"^splash/", "title"),
    (r"^sound/(start_|door\.)", "title"),  # the title's greeting and its door
    (r"^mark_done\.png$", "title"),  # the title's row of finished stages (the stage buttons' too)
    (r"^p(\d+)[/_]", r"stage\1"),
    (r"^sound/p(\d+)_", r"stage\1"),
    (r"^(finish/|sound/ending)", "ending"),
    (r"^option/", "options"),
    (r"^puzzle/(\d+)[./_-]", r"picture\1"),
    (r"^sound/(?:puzzle|picture)(\d+)[._-]", r"picture\1"),
    (r"^puzzle/", "chooser"),
    # What the stages and pictures share: buttons, menus, effects, praise, music, the game's font.
    (r"", "common"),
]
# Files outside the asset tree: the system font, whose first labels are the title's.
OUTSIDE_THE_TREE = "title"


def group_of(name):
    # A picture's side file (fire.png.shape) goes where its picture goes.
    name = re.sub(r"(\.(?:png|jpg))\.[^./]+$", r"\1", name)
    for pattern, group in GROUPS:
        match = re.match(pattern, name)
        if match:
            return match.expand(group)
    raise AssertionError("the last rule matches every name")


def fetch_rank(group):
    """The order a child is likely to reach the groups: the title leads to stage one or the chooser."""
    fixed = {"launch": 0, "intro": 0.4, "title": 0.5, "intro2": 0.6, "common": 1, "stage1": 2, "chooser": 3, "options": 4,
             "tablet": 4.5}
    if group in fixed:
        return (fixed[group], 0)
    number = re.match(r"^(stage|picture)(\d+)$", group)
    if number and number.group(1) == "stage":
        return (5, int(number.group(2)))
    if group == "ending":
        return (6, 0)
    if number:
        return (7, int(number.group(2)))
    return (8, group)


def language_of(name, names):
    """"ko", "en" or "" for a file both languages use. Marked by the stem's end (_k, _e, -ko, -en, with
    a number or a selected state after it), by a leading k or e where the other letter names the
    same file (kmenu_1.png and emenu_1.png; kreward.png and ereward2.png), or, for Korean, by an
    English twin beside an unmarked name (start.png and start-en.png)."""
    base = os.path.basename(name)
    stem = base.split(".", 1)[0]
    end = re.search(r"(?:_(k|e)\d*|-(ko|en))(?:_s)?$", stem)
    if end:
        return "ko" if (end.group(1) or end.group(2)).startswith("k") else "en"
    folder = os.path.dirname(name)
    plain = re.match(r"^(.*?)(_s)?$", stem)
    twin = plain.group(1) + "-en" + (plain.group(2) or "")
    if any(os.path.dirname(n) == folder and os.path.basename(n).split(".", 1)[0] == twin for n in names):
        return "ko"
    lead = re.match(r"^([ke])(.+)$", stem)
    if lead:
        other = ("e" if lead.group(1) == "k" else "k") + lead.group(2).rstrip("0123456789")
        for n in names:
            o = os.path.basename(n).split(".", 1)[0]
            if os.path.dirname(n) == folder and o.rstrip("0123456789") == other.rstrip("0123456789") and o != stem:
                return "ko" if lead.group(1) == "k" else "en"
    return ""


def collect(tree, extra, excluded):
    """(absolute path in the page's file system, source file, name in the tree or None), sorted."""
    entries = {}
    for folder, _, files in os.walk(tree):
        for f in files:
            source = os.path.join(folder, f)
            name = os.path.relpath(source, tree).replace(os.sep, "/")
            if name not in excluded:
                entries["/assets/" + name] = source
    for source, path in extra:
        entries[path] = source
    return sorted(entries.items())


def split(files):
    """Consecutive runs of at most MAX_BYTES (one file larger than that goes alone)."""
    runs, run, size = [], [], 0
    for entry in files:
        if run and size + entry[2] > MAX_BYTES:
            runs.append(run)
            run, size = [], 0
        run.append(entry)
        size += entry[2]
    if run:
        runs.append(run)
    return runs


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tree", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--file", action="append", default=[], metavar="SOURCE=PATH")
    parser.add_argument("--exclude", action="append", default=[])
    args = parser.parse_args(argv)
    extra = [tuple(spec.split("=", 1)) for spec in args.file]
    entries = collect(args.tree, extra, set(args.exclude))
    names = [p[len("/assets/"):] for p, _ in entries if p.startswith("/assets/")]

    groups = {}
    for path, source in entries:
        name = path[len("/assets/"):] if path.startswith("/assets/") else None
        group = group_of(name) if name else OUTSIDE_THE_TREE
        language = language_of(name, names) if name else ""
        groups.setdefault((group, language), []).append((path, source, os.path.getsize(source)))

    out_dir = os.path.join(args.out, "packages")
    os.makedirs(out_dir, exist_ok=True)
    table, written = [], set()
    languages = {"": 0, "ko": 1, "en": 2}
    for (group, language) in sorted(groups, key=lambda k: (fetch_rank(k[0]), languages[k[1]])):
        runs = split(groups[(group, language)])
        for i, run in enumerate(runs):
            name = group + ("-" + language if language else "") + ("-%d" % (i + 1) if len(runs) > 1 else "")
            data, files = bytearray(), []
            for path, source, size in run:
                files.append({"path": path, "offset": len(data), "size": size})
                with open(source, "rb") as f:
                    data += f.read()
            sha = hashlib.sha256(data).hexdigest()
            file_name = "%s.%s.bin" % (name, sha[:12])
            target = os.path.join(out_dir, file_name)
            if not os.path.exists(target) or os.path.getsize(target) != len(data):
                with open(target, "wb") as f:
                    f.write(data)
            written.add(file_name)
            table.append({"name": name, "group": group, "language": language, "file": "packages/" + file_name,
                          "size": len(data), "sha256": sha, "files": files})
    for stale in set(os.listdir(out_dir)) - written:
        os.remove(os.path.join(out_dir, stale))
    text = json.dumps({"packages": table}, indent=1) + "\n"
    table_path = os.path.join(args.out, "packages.json")
    if not os.path.exists(table_path) or open(table_path, encoding="utf-8").read() != text:
        with open(table_path, "w", encoding="utf-8") as f:
            f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
