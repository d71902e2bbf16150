"""Checks the built story-stage pictures against the stage data: each piece, centred on its target,
covers its own silhouette in the outline; the completed picture matches the placed pieces, the fixed
sprites and the outline's frame pixel for pixel; pieces are finger-sized; resting pieces lie on the
screen below the menu bar; no two pieces of a stage look alike (a child would be told "wrong" for
putting a piece in the place of its look-alike).

Usage: python3 tools/story/check_stages.py TABLES TREE_DIR   (exit status 1 on any fault)
(TABLES: the game tables the build exports, <build>/game_tables.json)
"""
import itertools
import os
import sys

import stagelib

INK = (0x2b, 0x23, 0x40)
SILHOUETTE_ALPHA = round(0.42 * 255)
MIN_SIDE = 120
MENU_BOTTOM = stagelib.CANVAS_H - 410      # the menu bar covers the top 410 units
COVER = 0.98                               # share of a piece's solid pixels on its silhouette
TOLERANCE = 10                             # colour difference allowed between renders
# Two pieces look alike when, laid centre on centre, their shapes (pixels at least half opaque)
# overlap by this share of their union and their colours differ on average by less than this
# share of full scale where both are solid. Mirrored pairs that a child tells apart (legs, arms,
# feet) overlap by 75 % or less, or differ in colour by 10 % or more.
ALIKE_SHAPE = 0.90
ALIKE_COLOUR = 0.08


def is_silhouette(p):
    return abs(p[3] - SILHOUETTE_ALPHA) <= 12 and all(abs(p[i] - INK[i]) <= 12 for i in range(3))


def same(p, q):
    return all(abs(p[i] - q[i]) <= TOLERANCE for i in range(4))


class Placed:
    """A picture placed with its centre on a drawing point; maps drawing pixels to its pixels."""

    def __init__(self, pic, centre, what):
        self.pic = pic
        left, top = centre[0] - pic.w / 2, centre[1] - pic.h / 2
        if left != int(left) or top != int(top):
            raise ValueError(f"{what}: {pic.w}x{pic.h} centred at {centre} falls between pixels")
        self.left, self.top = int(left), int(top)

    def at(self, x, y):
        return self.pic.rgba(x - self.left, y - self.top)

    def painted(self, min_alpha=1):
        """Drawing coordinates and pixels of the picture's pixels with at least `min_alpha`."""
        w, px = self.pic.w, self.pic.px
        for i in range(3, len(px), 4):
            if px[i] >= min_alpha:
                j = i // 4
                yield self.left + j % w, self.top + j // w, px[i - 3:i + 1]


def likeness(a, b):
    """(share of the union of both shapes that both cover, mean colour difference 0..1 where both
    are solid) of two pictures laid centre on centre."""
    w, h = max(a.w, b.w), max(a.h, b.h)
    both = either = 0
    difference = 0
    for y in range(h):
        for x in range(w):
            p = a.rgba(x - (w - a.w) // 2, y - (h - a.h) // 2)
            q = b.rgba(x - (w - b.w) // 2, y - (h - b.h) // 2)
            solid_p, solid_q = p[3] >= 128, q[3] >= 128
            either += solid_p or solid_q
            if solid_p and solid_q:
                both += 1
                difference += abs(p[0] - q[0]) + abs(p[1] - q[1]) + abs(p[2] - q[2])
    return both / max(either, 1), difference / (3 * 255 * max(both, 1))


def look_alikes(n, pics, pieces):
    faults = []
    for a, b in itertools.combinations(pieces, 2):
        shape, colour = likeness(pics[a], pics[b])
        if shape >= ALIKE_SHAPE and colour < ALIKE_COLOUR:
            faults.append(f"p{n}/{a} and p{n}/{b} look alike: their shapes overlap by {shape:.0%} "
                          f"and their colours differ by {colour:.0%}")
    return faults


def check_stage(tables, tree, n):
    faults = []
    data = stagelib.load_stage(tables, n)
    folder = os.path.join(tree, f"p{n}")
    try:
        outline = Placed(stagelib.Picture(os.path.join(folder, "robot.png")),
                         stagelib.to_drawing(data["outline"]), f"p{n}/robot.png")
        result = Placed(stagelib.Picture(os.path.join(folder, "result.png")),
                        stagelib.to_drawing(data["result"]), f"p{n}/result.png")
        pics = {name: stagelib.Picture(os.path.join(folder, f"{name}.png")) for name in data["at"]}
        placed = [(name, Placed(pics[name], stagelib.to_drawing(at), f"p{n}/{name}.png"))
                  for name, at in stagelib.placements(data)]
    except ValueError as e:
        return [str(e)]

    covered = set()
    for (name, at), (_, part) in zip(stagelib.placements(data), placed):
        is_piece = name in data["pieces"] and at == data["at"][name]
        covered.update((x, y) for x, y, _ in part.painted())
        solid = list(part.painted(250))
        wrong = sum(1 for x, y, p in solid if not same(p, result.at(x, y)))
        if wrong > 0.005 * len(solid):
            faults.append(f"p{n}/{name}: {wrong} of {len(solid)} solid pixels differ from result.png")
        if not is_piece:
            continue
        pic = pics[name]
        if min(pic.w, pic.h) < MIN_SIDE:
            faults.append(f"p{n}/{name}: {pic.w}x{pic.h} is smaller than {MIN_SIDE} on a side")
        cx, cy = part.left + pic.w // 2, part.top + pic.h // 2
        if part.at(cx, cy)[3] < 250 or not is_silhouette(outline.at(cx, cy)):
            faults.append(f"p{n}/{name}: its centre at its target is not on its silhouette")
        on = sum(1 for x, y, _ in solid if is_silhouette(outline.at(x, y)))
        if on < COVER * len(solid):
            faults.append(f"p{n}/{name}: only {on} of {len(solid)} solid pixels lie on a silhouette")
        for sx, sy in data["starts"][name]:
            x, y = stagelib.to_drawing((sx, sy - stagelib.CANVAS_H / 2))
            hw, hh = pic.w * 0.45, pic.h * 0.45
            if x - hw < 0 or x + hw > stagelib.CANVAS_W or y - hh < 410 or y + hh > stagelib.CANVAS_H:
                faults.append(f"p{n}/{name}: resting at ({sx}, {sy}) it leaves the free screen")

    stray = frame_wrong = 0
    w, px = outline.pic.w, outline.pic.px
    for i in range(0, len(px), 4):
        p = px[i:i + 4]
        if p[3] < 80:
            continue
        x, y = outline.left + (i // 4) % w, outline.top + (i // 4) // w
        if is_silhouette(p):
            stray += (x, y) not in covered and all(
                is_silhouette(outline.at(x + dx, y + dy)) for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)))
        elif p[3] >= 250 and (x, y) not in covered and not same(p, result.at(x, y)):
            frame_wrong += 1
    if stray > 20:
        faults.append(f"p{n}/robot.png: {stray} silhouette pixels lie under no piece")
    if frame_wrong > 50:
        faults.append(f"p{n}/robot.png: {frame_wrong} frame pixels differ from result.png")
    return faults + look_alikes(n, pics, data["pieces"])


def main(argv):
    if len(argv) != 3:
        sys.exit("usage: check_stages.py TABLES TREE_DIR")
    tables = stagelib.gametables.load(argv[1])
    numbers = stagelib.stages(tables)
    failed = 0
    for n in numbers:
        faults = check_stage(tables, argv[2], n)
        for f in faults:
            print("FAIL", f)
        failed += bool(faults)
        print(f"stage {n}: {'ok' if not faults else 'FAILED'}")
    print(f"{len(numbers) - failed} passed, {failed} failed")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main(sys.argv)
