"""Checks a built tree against the manifest: every name present and decoding, PNG pictures with the
side file of their shape made from them, pictures within the sizes the layout relies on, story parts
on their silhouettes, the whole tree within its size limit. Files that passed before and have not
changed since are not decoded again."""
import json
import os
import re
from concurrent.futures import ThreadPoolExecutor
from dataclasses import dataclass, field

from . import audiofile, fontfile, imagefile
from .programs import ToolError, run

TREE_LIMIT = 15_000_000          # bytes: the tree ships inside the app
PICTURES = (".png", ".jpg")
RATES = (22050, 24000)
CLIPPED = 0.999                  # a decoded peak at full scale means the sound clips
SILENT = 0.01                    # a decoded peak under 1 % of full scale: nothing worth hearing
DC_OFFSET = 0.001                # a mean beyond 0.1 % of full scale is an offset, not sound
OPAQUE = 0.2                     # alpha from which a pixel counts (outlines are soft, ~40 %)
TERM = re.compile(r"^(size|min|max)=(\d+)x(\d+)$")
SHAPE = ".shape"                 # beside each PNG: its digest and shapes (tools/measure_shapes.cpp)


@dataclass
class Report:
    errors: list = field(default_factory=list)
    missing_pictures: list = field(default_factory=list)
    total_bytes: int = 0
    sound_bytes: int = 0


def read_manifest(path):
    """[(name, [terms])] of the manifest: a name per line, then its size terms; # comments."""
    entries = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            words = line.split("#", 1)[0].split()
            if words:
                entries.append((words[0], words[1:]))
    return entries


def mark(path):
    st = os.stat(path)
    marks = [st.st_size, st.st_mtime_ns]
    if path.endswith(".png") and os.path.isfile(path + SHAPE):
        marks += mark(path + SHAPE)
    return marks


def file_digest(path):
    """FNV-1a of the file's bytes as 16 hex digits, as measure_shapes writes it."""
    digest = 0xcbf29ce484222325
    with open(path, "rb") as f:
        for byte in f.read():
            digest = ((digest ^ byte) * 0x100000001b3) & 0xFFFFFFFFFFFFFFFF
    return "%016x" % digest


class ShapeError(ValueError):
    """A picture's side file is missing or not made from it."""


def check_shape_file(path):
    """Raises when the PNG at path has no side file, or one made from other bytes."""
    try:
        with open(path + SHAPE, encoding="utf-8") as f:
            side = json.load(f)
    except FileNotFoundError:
        raise ShapeError("has no side file with its shape (%s)" % os.path.basename(path + SHAPE)) from None
    except json.JSONDecodeError as err:
        raise ShapeError("has a damaged side file: %s" % err) from None
    if not isinstance(side, dict) or side.get("file") != file_digest(path):
        raise ShapeError("has a side file made from another picture (the picture changed since it was measured)")


def decode(path):
    """What a file holds ({"size": [w, h]} for pictures, {} otherwise); raises when it won't decode."""
    if path.endswith(PICTURES):
        size = list(imagefile.image_size(path))
        if path.endswith(".png"):
            check_shape_file(path)
        return {"size": size}
    if path.endswith((".mp3", ".ogg")):
        with open(path, "rb") as f:
            kind = audiofile.sniff(f.read(4))
        if kind != path[-3:]:
            raise ValueError("is not an %s stream" % path[-3:].upper())
        channels, rate, seconds, peak, _, mean = audiofile.stats(path)
        if channels != 1 or rate not in RATES or seconds <= 0.05:
            raise ValueError("is %d channels at %d Hz, %.2f s (want mono at %s Hz)"
                             % (channels, rate, seconds, " or ".join(map(str, RATES))))
        if peak >= CLIPPED:
            raise ValueError("clips (decoded peak %.3f)" % peak)
        if peak < SILENT:
            raise ValueError("is silent (decoded peak %.4f)" % peak)
        if abs(mean) > DC_OFFSET:
            raise ValueError("carries a DC offset (mean %.4f of full scale)" % mean)
        return {}
    if path.endswith(".ttf"):
        fontfile.check_font(path)
        return {}
    if os.path.getsize(path) == 0:
        raise ValueError("is empty")
    return {}


def size_problem(name, size, terms):
    w, h = size
    for term in terms:
        match = TERM.match(term)
        if match:
            kind, tw, th = match.group(1), int(match.group(2)), int(match.group(3))
            bad = {"size": (w, h) != (tw, th), "min": w < tw or h < th,
                   "max": w > tw or h > th}[kind]
            want = {"size": "exactly", "min": "at least", "max": "at most"}[kind]
            if bad:
                return "%s is %dx%d, must be %s %dx%d" % (name, w, h, want, tw, th)
        elif term == "square" and w != h:
            return "%s is %dx%d, must be square" % (name, w, h)
        elif term == "wide" and w <= h:
            return "%s is %dx%d, must be wider than tall" % (name, w, h)
        elif term not in ("square", "wide") and not match:
            return "%s: unknown size term %r in the manifest" % (name, term)
    return ""


def alpha_at(path, points):
    """Alpha 0..1 of the picture at each (column, row)."""
    fmt = " ".join("%%[fx:p{%d,%d}.a]" % p for p in points)
    out = run(["convert", path, "-format", fmt, "info:"], "reading pixels of " + path).stdout
    return [float(v) for v in out.split()]


def silhouette_problems(tree, stage, sizes):
    """Parts whose centre at its target misses the outline or the completed robot."""
    problems = []
    for role in ("outline", "result"):
        picture, ox, oy = stage[role]
        w, h = sizes[picture]
        points, parts = [], []
        for part, x, y in stage["parts"]:
            col, row = round(w / 2 + x - ox), round(h / 2 - (y - oy))
            if 0 <= col < w and 0 <= row < h:
                points.append((col, row))
                parts.append(part)
            else:
                problems.append("%s: its centre at its target lies outside %s" % (part, picture))
        if points:
            for part, alpha in zip(parts, alpha_at(os.path.join(tree, picture), points)):
                if alpha < OPAQUE:
                    problems.append("%s: its centre at its target is not on %s (%s)"
                                    % (part, picture, "its silhouette" if role == "outline"
                                       else "the completed robot"))
    return problems


def check_tree(tree, manifest, placements=None, allow_missing_pictures=False, cache=None,
               limit=TREE_LIMIT):
    """Checks tree; placements are where the story stages draw their pictures (as
    gametables.placements gives them); cache (a dict, updated) remembers files and stages that passed."""
    cache = {} if cache is None else cache
    report = Report()
    entries = read_manifest(manifest)
    present = []
    for name, terms in entries:
        if os.path.isfile(os.path.join(tree, name)):
            present.append((name, terms))
        elif name.endswith(PICTURES):
            report.missing_pictures.append(name)
        else:
            report.errors.append("%s is missing" % name)
    if report.missing_pictures and not allow_missing_pictures:
        report.errors.append("%d pictures are missing (listed by folder above)"
                             % len(report.missing_pictures))

    def one(entry):
        name, terms = entry
        path = os.path.join(tree, name)
        seen = cache.get(name)
        if seen and seen["mark"] == mark(path):
            return name, seen["info"], ""
        try:
            info = decode(path)
        except ShapeError as err:
            return name, None, "%s %s" % (name, err)
        except (ValueError, OSError, ToolError, imagefile.ImageError, fontfile.FontError) as err:
            return name, None, "%s does not decode: %s" % (name, err)
        cache[name] = {"mark": mark(path), "info": info}
        return name, info, ""

    sizes = {}
    with ThreadPoolExecutor(max_workers=os.cpu_count()) as pool:
        for (name, info, error), (_, terms) in zip(pool.map(one, present), present):
            if error:
                report.errors.append(error)
            elif "size" in info:
                sizes[name] = info["size"]
                problem = size_problem(name, info["size"], terms)
                if problem:
                    report.errors.append(problem)
    if placements:
        report.errors += check_stages(tree, placements, sizes, cache)
    report.total_bytes, report.sound_bytes = tree_bytes(tree)
    if report.total_bytes > limit:
        report.errors.append("the tree holds %d bytes, more than its limit of %d"
                             % (report.total_bytes, limit))
    return report


def check_stages(tree, stages, sizes, cache):
    problems = []
    for name, stage in sorted(stages.items()):
        pictures = [stage["outline"][0], stage["result"][0]] + [p[0] for p in stage["parts"]]
        if not all(p in sizes for p in pictures):
            continue                 # missing or broken pictures are reported already
        key = "stage " + name
        marks = [mark(os.path.join(tree, p)) for p in pictures]
        if cache.get(key, {}).get("mark") == marks:
            continue
        try:
            found = silhouette_problems(tree, stage, sizes)
        except ToolError as err:
            found = [str(err)]
        problems += found
        if not found:
            cache[key] = {"mark": marks, "info": {}}
    return problems


def summary(report):
    """Lines telling what the check found, missing pictures grouped by folder."""
    lines = ["assets: tree of %d bytes (sounds %d, limit %d)"
             % (report.total_bytes, report.sound_bytes, TREE_LIMIT)]
    if report.missing_pictures:
        folders = {}
        for name in report.missing_pictures:
            folders.setdefault(os.path.dirname(name) or ".", []).append(os.path.basename(name))
        lines.append("assets: %d pictures not in the tree yet:" % len(report.missing_pictures))
        lines += ["  %s/: %s" % (f, " ".join(n)) for f, n in sorted(folders.items())]
    lines += ["assets: error: " + e for e in report.errors]
    return lines


def tree_bytes(tree):
    total = sound = 0
    for root, _, files in os.walk(tree):
        for f in files:
            size = os.path.getsize(os.path.join(root, f))
            total += size
            if os.path.relpath(root, tree).split(os.sep)[0] == "sound":
                sound += size
    return total, sound
