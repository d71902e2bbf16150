#!/usr/bin/env python3
"""Bunnymark side by side in one Xvfb: our engine (bench/bunnymark, built in BUILD/bench) and the
framework script in love/, the same sprites, motion and texture, at 10,000 and 50,000 sprites, alpha
and additive. The programs take turns, ROUNDS times, so the machine's load falls on both alike; the
median frame rate of each is printed with the ratio (ours / theirs). --sdl adds our renderer on SDL's
own renderer as a third column.

    bash bench/setup.sh && python3 bench/bunnymark/run.py [--build build/release] [--rounds 3]
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
import xdisplay  # noqa: E402


def fps(command, env):
    out = subprocess.run(command, env=env, capture_output=True, text=True, timeout=120).stdout
    for line in out.splitlines():
        if line.startswith("fps "):
            return float(line.split()[1])
    raise RuntimeError(f"no frame rate from {' '.join(command)}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build/release")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--seconds", type=float, default=4)
    parser.add_argument("--sdl", action="store_true")
    args = parser.parse_args()
    ours = os.path.join(args.build, "bench", "bunnymark")
    with tempfile.TemporaryDirectory() as tmp:
        texture = os.path.join(tmp, "bunny.png")
        subprocess.run([ours, "--write-texture", texture], check=True)
        with xdisplay.display_env() as env:
            seconds = str(args.seconds)
            print(f"{'sprites':>8} {'blend':9} {'ours fps':>9} {'LOVE fps':>9} {'ratio':>6}" +
                  (f" {'SDL fps':>8}" if args.sdl else ""))
            for count in (10000, 50000):
                for blend in ("alpha", "additive"):
                    runs = {"ours": [], "love": [], "sdl": []}
                    for _ in range(args.rounds):
                        runs["ours"].append(fps([ours, str(count), blend, "--seconds", seconds], env))
                        runs["love"].append(fps(["love", os.path.join(HERE, "love"), str(count), blend, texture,
                                                 seconds], env))
                        if args.sdl:
                            runs["sdl"].append(fps([ours, str(count), blend, "--sdl", "--seconds", seconds], env))
                    a, b = statistics.median(runs["ours"]), statistics.median(runs["love"])
                    line = f"{count:>8} {blend:9} {a:9.1f} {b:9.1f} {a / b:6.2f}"
                    if args.sdl:
                        line += f" {statistics.median(runs['sdl']):8.1f}"
                    print(line, flush=True)


if __name__ == "__main__":
    sys.exit(main())
