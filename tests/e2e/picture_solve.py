#!/usr/bin/env python3
"""Solves every picture of the picture puzzle mode at every difficulty through the brasslo binary.

The binary runs headless with its script on standard input, so each step can look at the tree before
it acts: from the title into the chooser, the mode button to each difficulty, then down each chain of
next buttons (the chains of the game's picture catalogue, read from the tables the build exports),
back to the chooser with the left arrow between chains. On each board every piece is dragged onto its cell, found by the number both carry, and the
completion is checked in the tree; each time the chooser is back, its tags show exactly the pictures
solved at the difficulty it shows; the event log is checked at the end.
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import gametables  # noqa: E402

TITLES = ["Frame", "Bone", "Joint", "Joint", "Power", "Heart", "Equipment", "Muscle", "Brain", "Brain",
          "Complete!", "Complete!", "Monster is coming", "Monster vs Robot", "Robot Friends"]
MODES = ["Mode:\nEasy", "Mode:\nNormal", "Mode:\nHard"]
TAGS = ["puzzle/mark_1.png", "puzzle/mark_2.png", "puzzle/mark_3.png"]  # a picture solved at that difficulty
GRIDS = {"book": [9, 16, 25], "special": [6, 15, 40]}  # pieces per difficulty


def catalogue(tables):
    """{picture: its catalogue entry} and the chains of next buttons, each from a picture no next
    leads to down to a chain's end."""
    pictures = {p["index"]: p for p in tables["pictures"]}
    reached = {p["next"] for p in pictures.values() if not p["chainEnd"]}
    chains = []
    for n in sorted(set(pictures) - reached):
        chain = [n]
        while not pictures[chain[-1]]["chainEnd"]:
            chain.append(pictures[chain[-1]]["next"])
        chains.append(chain)
    return pictures, chains


class Failure(Exception):
    pass


class Game:
    """The binary, fed one command a line; `look` waits until the tree it asked for is written."""

    def __init__(self, binary, assets, device, tmp):
        self.tmp = tmp
        self.count = 0
        self.events = os.path.join(tmp, "events.jsonl")
        self.proc = subprocess.Popen(
            [binary, "--headless", "--device", device, "--seed", "1", "--lang", "en", "--data", os.path.join(tmp, "data"),
             "--assets", assets, "--events", self.events, "--script", "-"],
            stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)

    def send(self, *commands):
        try:
            self.proc.stdin.write("\n".join(commands) + "\n")
            self.proc.stdin.flush()
        except BrokenPipeError:
            raise Failure("the game ended early: " + self.proc.stderr.read()[-2000:])

    def look(self):
        self.count += 1
        tree = os.path.join(self.tmp, "tree%d.json" % self.count)
        done = os.path.join(self.tmp, "done%d.json" % self.count)
        self.send("tree " + tree, "settings " + done)
        deadline = time.time() + 120
        while not os.path.exists(done):
            if self.proc.poll() is not None or time.time() > deadline:
                raise Failure("no tree from the game: " + self.proc.stderr.read()[-2000:])
            time.sleep(0.005)
        with open(tree, encoding="utf-8") as f:
            return json.load(f)

    def finish(self):
        self.send("quit")
        self.proc.stdin.close()
        status = self.proc.wait(timeout=120)
        stderr = self.proc.stderr.read()
        if status != 0:
            raise Failure("exit status %d: %s" % (status, stderr[-2000:]))
        with open(self.events, encoding="utf-8") as f:
            return [json.loads(line) for line in f]


def nodes(node):
    yield node
    for child in node["children"]:
        yield from nodes(child)


def screen(tree):
    return tree["scenes"][-1]["children"][0]


def centre(node):
    x, y, w, h = node["box"]
    return x + w / 2, y + h / 2


def number(node):
    labels = [c for c in node["children"] if c["name"] == "hintLabel"]
    return int(labels[0]["text"]) if labels else None


def find(layer, test, what):
    found = [n for n in nodes(layer) if test(n)]
    if not found:
        raise Failure("no " + what)
    return found[0]


def tap(game, node):
    x, y = centre(node)
    game.send("tap %.2f %.2f" % (x, y), "frames 1")


def expect(condition, message):
    if not condition:
        raise Failure(message)


def choose_mode(game, difficulty):
    for _ in range(4):
        layer = screen(game.look())
        mode = find(layer, lambda n: n.get("image") == "puzzle/modeBtn.png", "mode button")
        if mode["title"] == MODES[difficulty]:
            return
        tap(game, mode)
    raise Failure("the mode button never showed " + MODES[difficulty])


def check_tags(layer, solved, difficulty):
    """The chooser tags the pictures solved at `difficulty`, with that difficulty's stars, and no others."""
    tagged = {}
    for button in nodes(layer):
        marks = [c for c in button["children"] if c["name"] == "pictureMark"]
        if button["type"] == "Button" and marks and marks[0]["visible"]:
            tagged[button["tag"]] = marks[0]["image"]
    wanted = {picture: TAGS[difficulty] for picture, d in solved if d == difficulty}
    expect(tagged == wanted, "at difficulty %d the chooser tags %s, not %s" % (difficulty, tagged, wanted))


def open_picture(game, picture, solved, difficulty):
    """Checks the chooser's tags, scrolls its list until the picture is well in view, then taps it."""
    for attempt in range(12):
        layer = screen(game.look())
        expect(layer["class"] == "PuzzlePickScene", "not in the chooser but in " + layer["class"])
        if attempt == 0:
            check_tags(layer, solved, difficulty)
        button = find(layer, lambda n: n["type"] == "Button" and n["tag"] == picture, "picture %d" % picture)
        x, y = centre(button)
        if 250 < y < 1500:
            tap(game, button)
            game.send("wait 0.6")
            return
        game.send("drag 540 400 540 1200 0.5" if y <= 250 else "drag 540 1400 540 600 0.5", "wait 3")
    raise Failure("picture %d never came into view" % picture)


def solve(game, entry, difficulty):
    picture = entry["index"]
    layer = screen(game.look())
    expect(layer["class"] == "PuzzleScene", "picture %d did not open" % picture)
    image = "puzzle/%d.png" % picture
    board = find(layer, lambda n: any(c.get("image") == "none.png" for c in n["children"]), "board of %d" % picture)
    cells = {number(c): centre(c) for c in board["children"] if c.get("image") == "none.png"}
    # Pieces in draw order: each untouched piece taken from the top lies above every one let go.
    pieces = [n for n in layer["children"] if n.get("image") == image and n["listeners"] > 0]
    count = GRIDS[entry["kind"]][difficulty]
    expect(len(pieces) == count and sorted(cells) == list(range(1, count + 1)),
           "picture %d at difficulty %d: %d pieces, %d cells" % (picture, difficulty, len(pieces), len(cells)))
    for piece in reversed(pieces):
        (x1, y1), (x2, y2) = piece["position"], cells[number(piece)]
        game.send("drag %.3f %.3f %.3f %.3f 0.1" % (x1, y1, x2, y2), "frames 1")
    game.send("wait 1.3")  # past the first check, which comes 1.1 s after the board opened

    layer = screen(game.look())
    where = "picture %d at difficulty %d" % (picture, difficulty)
    expect(not [n for n in nodes(layer) if n.get("image") == "none.png"], where + ": cells remain")
    expect(len([n for n in nodes(layer) if n.get("image") == image]) == 1, where + ": pieces remain")
    title = find(layer, lambda n: n["type"] == "Label" and n["z"] == 4, where + ": title")
    expect(title["text"] == TITLES[picture - 1], where + ": title " + title["text"])
    hint = find(layer, lambda n: n.get("image") == "puzzle/hint.png", "hint button")
    expect(not hint["visible"], where + ": the hint button still shows")
    find(layer, lambda n: n["type"] == "ParticleSystem" and n["particles"]["preset"] == "rain", where + ": rain")
    find(layer, lambda n: n.get("image") == "replay.png", where + ": replay")
    following = [n for n in nodes(layer) if n.get("image") == "next.png"]
    expect(bool(following) != entry["chainEnd"], where + ": next button")
    return layer, following


def play(game, pictures, chains):
    game.send("wait 18.5")  # the intro hands over to the title at 17.8 s, through a 0.5 s fade
    title = screen(game.look())
    tap(game, find(title, lambda n: n.get("image") == "splash/puzzle-en.png", "picture-puzzle button"))
    game.send("wait 0.6")
    boards = []
    for difficulty in range(3):
        choose_mode(game, difficulty)
        for chain in chains:
            open_picture(game, chain[0], boards, difficulty)
            for k, picture in enumerate(chain):
                layer, following = solve(game, pictures[picture], difficulty)
                boards.append((picture, difficulty))
                if k + 1 < len(chain):
                    tap(game, following[0])
                    game.send("wait 0.6")
                else:
                    tap(game, find(layer, lambda n: n.get("image") == "left_arrow.png", "left arrow"))
                    game.send("wait 0.6")
    check_tags(screen(game.look()), boards, 2)
    return boards


def check_events(events, boards, chains):
    cues = [e for e in events if e["kind"] == "audio" and e["op"] == "effect" and e["file"] == "sound/tada.mp3"]
    expect(len(cues) == len(boards), "%d completions heard for %d boards" % (len(cues), len(boards)))
    scenes = [(e["to"], e["transition"]) for e in events if e["kind"] == "scene" and e["op"] == "replace"]
    arrivals = [s for s in scenes if s[0] == "PuzzleScene"]
    # Each chain: the first board from the chooser (odd from the right, even from the left), the
    # rest through next, from the bottom.
    expected = []
    for _ in range(3):
        for chain in chains:
            expected.append(("PuzzleScene", "slideFromRight" if chain[0] % 2 else "slideFromLeft"))
            expected += [("PuzzleScene", "slideFromBottom")] * (len(chain) - 1)
    expect(arrivals == expected, "the boards came in as %s" % arrivals)
    returns = [s for s in scenes if s[0] == "PuzzlePickScene"][1:]
    expect(returns == [("PuzzlePickScene", "slideFromLeft" if chain[-1] % 2 else "slideFromRight")
                       for _ in range(3) for chain in chains], "the chooser came back as %s" % returns)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--binary", required=True)
    parser.add_argument("--assets", required=True)
    parser.add_argument("--device", default="phone", help="phone, tablet or tall")
    parser.add_argument("--tables", required=True, help="the game tables the build exports")
    options = parser.parse_args()
    pictures, chains = catalogue(gametables.load(options.tables))
    with tempfile.TemporaryDirectory(prefix="brasslo-e2e-picture-") as tmp:
        game = Game(options.binary, options.assets, options.device, tmp)
        try:
            boards = play(game, pictures, chains)
            check_events(game.finish(), boards, chains)
        except Failure as failure:
            game.proc.kill()
            print("FAILED: %s" % failure)
            sys.exit(1)
    print("solved %d boards on the %s screen" % (len(boards), options.device))


if __name__ == "__main__":
    main()
