#!/usr/bin/env python3
"""Measures how well a recogniser hears the narration: every line of a built tree, and the same line
spoken by its voice's fallback (the voice the narration had before, where there is one), is
transcribed by Whisper on the CPU, told the line's language, and compared with its text (the
"# Written:" form where the line is spelled as it is spoken). English is scored by word error rate,
Korean by character error rate (substituted, missing and extra words or characters over those of
the texts), per line and in all; a line is counted at most wholly wrong (a transcript that runs on
in a loop, which Whisper's own fallback does not always stop, would otherwise count one line's
errors several times over). A measuring tool only: the build and the tests do not run it. It
needs the environment that `bash scripts/setup.sh --measure` makes (torch, transformers) and
downloads the model by name.

Usage: build/venv/bin/python tools/speech_wer.py --tree TREE [--model openai/whisper-small]
                                                 [--old OLD_TREE] [--src assets] [--only NAME...]
(--old: the "old" column hears the same lines in another built tree, an earlier build of them,
instead of the fallback voice)
"""
import argparse
import glob
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from assetkit import speech  # noqa: E402

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TARGETS = {"en": 5.0, "ko": 10.0}   # per cent, in all
RATE = 16000                          # the recogniser's sample rate
TOKENS = 100                          # at most, of one line's transcript (the longest needs ~40)


def written(path, text):
    """The line's text as written: its "# Written:" comment, or the text itself."""
    with open(path, encoding="utf-8") as f:
        for line in f:
            if line.startswith("# Written:"):
                return line[len("# Written:"):].strip()
    return text


def distance(ref, hyp):
    """Edit distance between two sequences."""
    row = list(range(len(hyp) + 1))
    for i, r in enumerate(ref, 1):
        prev, row[0] = row[0], i
        for j, h in enumerate(hyp, 1):
            prev, row[j] = row[j], min(row[j] + 1, row[j - 1] + 1, prev + (r != h))
    return row[-1]


class Recogniser:
    """Whisper through transformers in a fixed language per call, decoding as Whisper itself does:
    greedy first, sampling at rising temperatures (from a fixed seed) when the transcript repeats
    itself or is unlikely, so a recogniser stuck in a loop does not count a line's errors many
    times over."""

    def __init__(self, model):
        import torch
        import transformers
        from transformers import WhisperForConditionalGeneration, WhisperProcessor
        transformers.logging.set_verbosity_error()
        torch.set_num_threads(min(6, os.cpu_count() or 1))
        self.torch = torch
        self.processor = WhisperProcessor.from_pretrained(model)
        self.model = WhisperForConditionalGeneration.from_pretrained(model).eval()

    def heard(self, path, language):
        import numpy as np
        raw = subprocess.run(["sox", path, "-t", "raw", "-r", str(RATE), "-e", "float", "-b", "32",
                              "-c", "1", "-"], capture_output=True, check=True).stdout
        features = self.processor(np.frombuffer(raw, dtype=np.float32), sampling_rate=RATE,
                                  return_tensors="pt").input_features
        self.torch.manual_seed(0)
        with self.torch.inference_mode():
            ids = self.model.generate(features, language=language, task="transcribe",
                                      max_new_tokens=TOKENS, do_sample=False,
                                      temperature=(0.0, 0.2, 0.4, 0.6, 0.8, 1.0),
                                      compression_ratio_threshold=1.35, logprob_threshold=-1.0)
        return self.processor.batch_decode(ids, skip_special_tokens=True)[0].strip()

    def units(self, text, language):
        """Words (English, after Whisper's English normaliser) or characters without spaces and
        punctuation (Korean)."""
        tokenizer = self.processor.tokenizer
        if language == "en":
            return tokenizer.normalize(text).split()
        return list(tokenizer.basic_normalize(text).replace(" ", ""))


def old_voice(line, source, work, old_tree):
    """The line as the old tree has it, or else spoken by its voice's fallback into work; None
    when there is neither."""
    if old_tree:
        path = os.path.join(old_tree, "sound", os.path.basename(source)[:-len(".txt")])
        return path if os.path.isfile(path) else None
    if line.fallback is None:
        return None
    out = os.path.join(work, os.path.basename(source)[:-len(".txt")])
    speech.build_line(line.fallback, source, out, lambda message: None)
    return out


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tree", required=True)
    parser.add_argument("--src", default=os.path.join(REPO, "assets"))
    parser.add_argument("--model", default="openai/whisper-small")
    parser.add_argument("--old", help="a tree of an earlier build to hear beside this one")
    parser.add_argument("--only", nargs="*", help="line names (op1_e, p3_n_k, ...)")
    args = parser.parse_args(argv)
    recogniser = Recogniser(args.model)
    totals = {}   # (language, "new"/"old") -> [errors, units]
    print("%-17s %-5s %9s %9s  %s" % ("line", "units", "new", "old", "heard (new | old)"))
    with tempfile.TemporaryDirectory() as work:
        for source in sorted(glob.glob(os.path.join(args.src, "sound", "*.txt"))):
            name = os.path.basename(source)[:-len(".txt")]
            if args.only and name.split(".")[0] not in args.only:
                continue
            line = speech.settings(source)
            ref = recogniser.units(written(source, line.text), line.language)
            cells = []
            for which, path in (("new", os.path.join(args.tree, "sound", name)),
                                ("old", old_voice(line, source, work, args.old))):
                if path is None:
                    cells.append(("-", ""))
                    continue
                said = recogniser.heard(path, line.language)
                found = distance(ref, recogniser.units(said, line.language))
                wrong = min(found, len(ref))
                count = totals.setdefault((line.language, which), [0, 0])
                count[0], count[1] = count[0] + wrong, count[1] + len(ref)
                cells.append(("%d/%d%s" % (wrong, len(ref), "*" if found > wrong else ""), said))
            print("%-17s %-5d %9s %9s  %s | %s" % (name, len(ref), cells[0][0], cells[1][0],
                                                  cells[0][1], cells[1][1]), flush=True)
    print("(* more errors than the line has units, counted as wholly wrong)")
    for language in sorted({k[0] for k in totals}):
        measure = "word" if language == "en" else "character"
        for which in ("new", "old"):
            if (language, which) in totals:
                errors, units = totals[(language, which)]
                rate = 100.0 * errors / units
                print("%s %s error rate, %s voice: %.1f %% (%d over %d); target at most %.0f %%: %s"
                      % (language, measure, which, rate, errors, units, TARGETS[language],
                         "met" if rate <= TARGETS[language] else "missed"))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
