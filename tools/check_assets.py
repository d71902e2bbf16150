#!/usr/bin/env python3
"""Checks a built asset tree against the manifest: names present and decoding, picture sizes, story
parts on their silhouettes, the size of the whole tree.

Usage: check_assets.py --tree TREE --tables FILE [--manifest FILE] [--allow-missing-pictures]
(--tables: the game tables the build exports, <build>/game_tables.json)
"""
import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gametables  # noqa: E402
from assetkit import treecheck  # noqa: E402

COMMON = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "assets", "_common")


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tree", required=True)
    parser.add_argument("--manifest", default=os.path.join(COMMON, "manifest.txt"))
    parser.add_argument("--tables", required=True, help="the game tables the build exports")
    parser.add_argument("--allow-missing-pictures", action="store_true")
    args = parser.parse_args(argv)
    if not os.path.isdir(args.tree):
        print("assets: error: no tree at %s" % args.tree, file=sys.stderr)
        return 1
    report = treecheck.check_tree(args.tree, args.manifest, gametables.placements(gametables.load(args.tables)),
                                  args.allow_missing_pictures)
    print("\n".join(treecheck.summary(report)))
    return 1 if report.errors else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
