#!/usr/bin/env python3
"""Measures how well a machine hears the English narration of a built tree: each English line is
decoded by an offline recogniser and compared with its text, and the word error rate (substituted,
missing and extra words over the words of the texts) is printed per line and in all. A measuring
tool only: the build and the tests do not run it. It needs Debian's pocketsphinx and
pocketsphinx-en-us.

Usage: speech_wer.py --tree TREE [--src assets] [--jobs N]
"""
import argparse
import glob
import os
import re
import subprocess
import sys
import tempfile
from concurrent.futures import ProcessPoolExecutor

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from assetkit import speech  # noqa: E402

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
MODEL = "/usr/share/pocketsphinx/model/en-us"


def words(text):
    return re.sub(r"[^a-z' ]", " ", text.lower().replace("-", " ")).split()


def distance(ref, hyp):
    """Word-level edit distance."""
    row = list(range(len(hyp) + 1))
    for i, r in enumerate(ref, 1):
        prev, row[0] = row[0], i
        for j, h in enumerate(hyp, 1):
            prev, row[j] = row[j], min(row[j] + 1, row[j - 1] + 1, prev + (r != h))
    return row[-1]


def heard(path):
    """The recogniser's words for one sound file."""
    with tempfile.TemporaryDirectory() as work:
        wav = os.path.join(work, "line.wav")
        subprocess.run(["sox", path, "-r", "16000", "-b", "16", "-c", "1", wav], check=True)
        done = subprocess.run(
            ["pocketsphinx_continuous", "-infile", wav, "-hmm", os.path.join(MODEL, "en-us"),
             "-lm", os.path.join(MODEL, "en-us.lm.bin"),
             "-dict", os.path.join(MODEL, "cmudict-en-us.dict"), "-logfn", os.devnull],
            capture_output=True, text=True, check=True)
    return words(done.stdout)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tree", required=True)
    parser.add_argument("--src", default=os.path.join(REPO, "assets"))
    parser.add_argument("--jobs", type=int, default=4)
    args = parser.parse_args(argv)
    lines = []
    for source in sorted(glob.glob(os.path.join(args.src, "sound", "*.txt"))):
        chosen = speech.settings(source)
        if chosen.language == "en":
            built = os.path.join(args.tree, "sound", os.path.basename(source)[:-len(".txt")])
            lines.append((built, words(chosen.text)))
    with ProcessPoolExecutor(args.jobs) as pool:
        results = list(pool.map(heard, [b for b, _ in lines]))
    errors = total = 0
    for (built, ref), hyp in zip(lines, results):
        wrong = distance(ref, hyp)
        errors, total = errors + wrong, total + len(ref)
        print("%-20s %3d/%-3d %s" % (os.path.basename(built), wrong, len(ref), " ".join(hyp)))
    print("word error rate: %.1f %% (%d errors over %d words, %d lines)"
          % (100.0 * errors / total, errors, total, len(lines)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
