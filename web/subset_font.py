#!/usr/bin/env python3
"""Cuts a TrueType font down to printable ASCII and every other character found in the given source
files (the game's texts), so the page carries kilobytes of font rather than megabytes. The page's
text renderer does no shaping: the kern table stays, the layout tables go.

Usage: subset_font.py --font FONT --out FILE SOURCE...
"""
import argparse
import subprocess
import sys
import tempfile


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--font", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("sources", nargs="+")
    args = parser.parse_args(argv)
    chars = {chr(c) for c in range(0x20, 0x7F)}
    for path in args.sources:
        with open(path, encoding="utf-8", errors="ignore") as f:
            chars.update(c for c in f.read() if ord(c) > 0x7F)
    with tempfile.NamedTemporaryFile("w", encoding="utf-8", suffix=".txt") as text:
        text.write("".join(sorted(chars)))
        text.flush()
        subprocess.run(["pyftsubset", args.font, "--text-file=" + text.name, "--output-file=" + args.out,
                        "--legacy-kern", "--drop-tables+=GSUB,GPOS,BASE", "--notdef-outline"], check=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
