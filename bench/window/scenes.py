#!/usr/bin/env python3
"""The game in its window, scene by scene, for one or more builds side by side in one Xvfb.

Each run starts the build's brasslo in a window on a fresh data folder, walks to the scene with an
automation script, then lets the window's own loop run and counts, over a few seconds, the frames the
loop ran, the presents (fewer where a frame was unchanged and left on screen; a preloaded counter,
present_count.c) and the CPU the process used (all its threads: the game and the OpenGL rasteriser).
It also reports launch to first present and the peak resident memory. The "story" scene plays the
whole story first (the end-to-end playthrough's drags) and is measured back at the title, so its
peak is the story's. The "walk" goes title, chooser, five Hard boards and back to each, then home,
and reports its longest loop pass after the first second and how many passes took over 50 and 33 ms
(a scene's build shows as one long pass). The walk is a script, whose frames wait for every picture
to decode before each step (so that a script's frames never depend on decode speed); "walk by
touches" makes the same walk through the window's own loop, as a child would, by clicks sent to the
window (xdotool, from bench/setup.sh) once a script has reached the title.

    python3 bench/window/scenes.py --build today=build/base --build new=build/release [--seconds 5] [--load 4]

With --load N, N busy loops (each a process spinning on one core) run beside the game for the whole
measure: the reference load, under which a scene should still draw its 60 frames a second.
"""
import argparse
import contextlib
import json
import os
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
import xdisplay  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(HERE), "..", "tests", "e2e"))
import run_case  # noqa: E402

TITLE = "wait 0.5\ntap 880 303\nwait 1.5\n"
STAGE = TITLE + "tap 540 960\nwait 0.6\ntap 540 960\nwait 1.1\ntap 540 960\nframes 2\nwait 1\n"
PARTS = "".join(f"drag {d}\n" for d in ["895 330 707 945", "905 1280 372 945", "90 1230 543 1011",
                                        "590 260 540 768", "360 280 668 624", "190 290 414 624"])
CHOOSER = TITLE + "tap 240 960\nwait 1\n"
# Taps are in design units from the bottom left: the mode button twice (Hard), then five boards, each
# left by its arrow.
WALK = CHOOSER + "tap 940 1825\nwait 0.3\ntap 940 1825\nwait 0.5\n" + "".join(
    f"tap {x} {y}\nwait 2\ntap 120 1800\nwait 1.5\n" for x, y in [(270, 1470), (810, 1470), (270, 970), (810, 970),
                                                               (270, 460)]) + "tap 100 1820\nwait 1.5\n"
# The walk's taps after the title, as design units and the seconds waited after each.
TOUCH_WALK = [((240, 960), 1), ((940, 1825), 0.3), ((940, 1825), 0.5)] + [
    step for x, y in [(270, 1470), (810, 1470), (270, 970), (810, 970), (270, 460)]
    for step in (((x, y), 2), ((120, 1800), 1.5))] + [((100, 1820), 1.5)]
SCENES = [
    ("intro", "wait 1\n"),
    ("title", TITLE),
    ("stage one, still", STAGE),
    ("stage one, completed", STAGE + PARTS + "wait 4.5\n"),
    ("chooser", CHOOSER),
    ("picture board, still", CHOOSER + "tap 810 1460\nwait 1.5\n"),
    ("walk", WALK),
    ("walk by touches", TITLE),
]


def story_script(build, tmp):
    """The end-to-end story playthrough's commands, without the files it writes."""
    case = os.path.join(os.path.dirname(HERE), "..", "tests", "e2e", "cases", "story_playthrough.script")
    path = run_case.expand(case, os.path.join(build, "game_tables.json"), tmp)
    with open(path, encoding="utf-8") as f:
        return "".join(line for line in f if not line.startswith(("#", "tree ", "settings ")))


def build_counter(tmp):
    out = os.path.join(tmp, "present_count.so")
    subprocess.run(["cc", "-O2", "-shared", "-fPIC", "-o", out, os.path.join(HERE, "present_count.c"), "-ldl"],
                   check=True)
    return out


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def peak_megabytes(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024
    return float("nan")


def counted(path):
    with open(path, "rb") as f:
        data = f.read(48)
    if len(data) < 48:
        return (0,) * 6
    return tuple(int.from_bytes(data[i:i + 8], "little") for i in range(0, 48, 8))


def window_point(tree, window, at):
    """Design units (origin bottom-left) to the window's pixels: the view's show-all fit of the design
    into the frame, then the frame fitted into the window, centred."""
    (fw, fh), (dw, dh) = tree["frame"], tree["design"]
    ww, wh = window
    s = min(fw / dw, fh / dh)
    fx, fy = (fw - dw * s) / 2 + at[0] * s, fh - ((fh - dh * s) / 2 + at[1] * s)
    k = min(ww / fw, wh / fh)
    return round((ww - fw * k) / 2 + fx * k), round((wh - fh * k) / 2 + fy * k)


def walk_by_touches(ready, env):
    """The walk's taps as clicks into the window, each held for a few frames."""
    with open(ready, encoding="utf-8") as f:
        tree = json.load(f)
    xdo = lambda *a: subprocess.run(["xdotool", *a], env=env, check=True, capture_output=True, text=True).stdout
    window = xdo("search", "--sync", "--name", "^Brasslo$").split()[0]
    geometry = dict(line.split("=") for line in xdo("getwindowgeometry", "--shell", window).split())
    size = (int(geometry["WIDTH"]), int(geometry["HEIGHT"]))
    for at, wait in TOUCH_WALK:
        x, y = window_point(tree, size, at)
        xdo("mousemove", "--window", window, str(x), str(y))
        xdo("mousedown", "1")
        time.sleep(0.05)
        xdo("mouseup", "1")
        time.sleep(wait)


def run(binary, script, seconds, counter, tmp, env, touches=False):
    ready = os.path.join(tmp, "ready.json")
    count = os.path.join(tmp, "count")
    for p in (ready, count):
        if os.path.exists(p):
            os.remove(p)
    with open(os.path.join(tmp, "walk.txt"), "w") as f:
        f.write(script + f"tree {ready}\n")
    env = dict(env, LD_PRELOAD=counter, PRESENT_COUNT_FILE=count)
    data = tempfile.mkdtemp(dir=tmp)
    started = time.monotonic_ns()
    proc = subprocess.Popen([binary, "--lang", "en", "--seed", "1", "--data", data, "--script",
                             os.path.join(tmp, "walk.txt")], env=env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, text=True)
    try:
        deadline = time.monotonic() + 120
        while not os.path.exists(ready):
            if proc.poll() is not None or time.monotonic() > deadline:
                raise RuntimeError(f"{binary} stopped before the scene: {proc.stderr.read()[-2000:]}")
            time.sleep(0.05)
        if touches:
            walk_by_touches(ready, env)
        walked = counted(count)
        time.sleep(0.5)
        n0, first, f0 = counted(count)[:3]
        c0, t0 = cpu_seconds(proc.pid), time.monotonic()
        time.sleep(seconds)
        n1, _, f1 = counted(count)[:3]
        c1, t1 = cpu_seconds(proc.pid), time.monotonic()
        peak = peak_megabytes(proc.pid)
    finally:
        proc.send_signal(signal.SIGTERM)
        try:
            proc.wait(5)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
    log = proc.stderr.read()
    graphics = next((l for l in log.splitlines() if "graphics:" in l), "")
    return {"fps": (f1 - f0) / (t1 - t0), "presents": (n1 - n0) / (t1 - t0), "cores": (c1 - c0) / (t1 - t0), "first_ms": (first - started) / 1e6,
            "peak": peak, "graphics": graphics, "longest_ms": walked[3] / 1e6, "over50": walked[4],
            "over33": walked[5]}


@contextlib.contextmanager
def busy_loops(count):
    """`count` processes spinning on a core each, stopped when the block ends."""
    loops = [subprocess.Popen([sys.executable, "-c", "while True: pass"]) for _ in range(count)]
    try:
        yield
    finally:
        for loop in loops:
            loop.kill()
            loop.wait()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", action="append", required=True, help="NAME=BUILD_DIR (brasslo inside)")
    parser.add_argument("--seconds", type=float, default=5)
    parser.add_argument("--scene", action="append", help="only scenes whose name starts so")
    parser.add_argument("--load", type=int, default=0, help="busy loops running beside the game")
    args = parser.parse_args()
    builds = [b.split("=", 1) for b in args.build]
    with tempfile.TemporaryDirectory() as tmp:
        counter = build_counter(tmp)
        with xdisplay.display_env() as env, busy_loops(args.load):
            if args.load:
                print(f"under load: {args.load} busy loops")
            print("frames and presents a second, cores; launch to first present in ms / peak resident MB")
            print(f"{'scene':24}" + "".join(f"{name:>26}" for name, _ in builds) + f"{'':4}launch ms / peak MB")
            scenes = SCENES + [("story", None)]
            for scene, script in scenes:
                if args.scene and not any(scene.startswith(s) for s in args.scene):
                    continue
                results = [run(os.path.join(d, "brasslo"), script or story_script(d, tmp), args.seconds, counter,
                               tmp, env, scene == "walk by touches") for _, d in builds]
                line = f"{scene:24}" + "".join(f"{r['fps']:10.1f}{r['presents']:8.1f}{r['cores']:8.2f}" for r in results)
                line += "    " + "  ".join(f"{r['first_ms']:.0f}/{r['peak']:.0f}" for r in results)
                print(line, flush=True)
                if scene.startswith("walk"):
                    print(f"{'  longest pass ms, >50, >33':24}" + "".join(
                        f"{r['longest_ms']:10.1f}{r['over50']:8d}{r['over33']:8d}" for r in results), flush=True)
            for (name, _), r in zip(builds, results):
                print(f"{name}: {r['graphics']}")


if __name__ == "__main__":
    sys.exit(main())
