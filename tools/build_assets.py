#!/usr/bin/env python3
"""Builds the asset tree the game reads from the sources in assets/, then checks it against the
manifest. Only what changed is rebuilt; see tools/README.md for the source rules.

Usage: build_assets.py --out TREE --tables FILE [--src assets] [--stamp FILE] [--jobs N]
                       [--measure COMMAND] [--allow-missing-pictures] [--no-check]
(--tables: the game tables the build exports, <build>/game_tables.json; --measure: the build's
measure_shapes, run on the tree to write the pictures' side files before the check)
"""
import argparse
import os
import shlex
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gametables  # noqa: E402
from assetkit import runner, speech, treecheck  # noqa: E402
from assetkit.programs import ToolError  # noqa: E402

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--src", default=os.path.join(REPO, "assets"))
    parser.add_argument("--out", required=True, help="the tree to build")
    parser.add_argument("--tables", required=True, help="the game tables the build exports")
    parser.add_argument("--stamp", help="state of the last build (default: TREE.stamp)")
    parser.add_argument("--jobs", type=int, default=None)
    parser.add_argument("--measure", help="command that writes the pictures' side files, given the tree")
    parser.add_argument("--allow-missing-pictures", action="store_true",
                        help="report pictures the manifest names but nobody has drawn, not fail")
    parser.add_argument("--no-check", action="store_true")
    args = parser.parse_args(argv)
    out = os.path.abspath(args.out)
    stamp_path = args.stamp or out.rstrip(os.sep) + ".stamp"
    os.makedirs(out, exist_ok=True)
    # The generators read the tables through the environment they inherit.
    os.environ[gametables.ENV] = os.path.abspath(args.tables)
    # Neural voices' models come into their cache first, once; lines whose model cannot be had
    # are spoken by their fallback voice.
    speech.fetch_models(args.src, print)
    try:
        result = runner.build(args.src, out, stamp_path, args.jobs)
    except ToolError as err:
        print("assets: error: %s" % err, file=sys.stderr)
        return 1
    print("assets: %d made, %d up to date, %d removed in %.1f s"
          % (len(result.ran), result.reused, len(result.removed), result.seconds))
    for error in result.errors:
        print("assets: error: %s" % error, file=sys.stderr)
    if result.errors:
        return 1
    if args.measure and subprocess.run(shlex.split(args.measure) + [out]).returncode != 0:
        print("assets: error: the pictures' shapes were not all measured", file=sys.stderr)
        return 1
    if args.no_check:
        return 0
    stamp = runner.load_stamp(stamp_path)
    common = os.path.join(args.src, "_common")
    report = treecheck.check_tree(out, os.path.join(common, "manifest.txt"),
                                  gametables.placements(gametables.load(args.tables)),
                                  args.allow_missing_pictures, stamp["checked"])
    runner.save_stamp(stamp_path, stamp)
    print("\n".join(treecheck.summary(report)))
    return 1 if report.errors else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
