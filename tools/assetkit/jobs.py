"""Finds the jobs that make the asset tree from assets/: one per source file that a rule turns into a
tree file, and one per generator in tools/gen/. A job knows every file its result depends on, so its
digest tells when it must run again."""
import ast
import glob
import hashlib
import os
import re
from dataclasses import dataclass

from . import speech

KIT = os.path.dirname(os.path.abspath(__file__))
TOOLS = os.path.dirname(KIT)
HREF = re.compile(r'href\s*=\s*"([^"#][^"]*?)(?:#[^"]*)?"')
BIG = 1 << 20  # bytes: a larger input (a voice model, a program) counts by its size and time


@dataclass(frozen=True)
class Rule:
    suffix: str
    kind: str
    replacement: str       # the output's suffix in place of the source's
    tools: tuple
    code: tuple            # modules of this package whose change remakes the output


RULES = (
    Rule(".jpg.svg", "jpeg", ".jpg", ("rsvg-convert", "convert"), ("execute",)),
    Rule(".svg", "svg", ".png", ("rsvg-convert", "pngquant", "compare", "optipng"), ("execute",)),
    Rule(".mp3.txt", "speech", ".mp3", tuple(speech.TOOLS) + ("lame",),
         ("speech", "neural", "piper_voice", "loudness", "audiofile", "encode")),
    Rule(".ogg.txt", "speech", ".ogg", tuple(speech.TOOLS) + ("oggenc",),
         ("speech", "neural", "piper_voice", "loudness", "audiofile", "encode")),
    Rule(".mp3.synth", "synth", ".mp3", ("ffmpeg", "lame"),
         ("execute", "synth", "instruments", "recipe", "wavfile", "loudness", "encode")),
    Rule(".ogg.synth", "synth", ".ogg", ("ffmpeg", "oggenc"),
         ("execute", "synth", "instruments", "recipe", "wavfile", "loudness", "encode")),
    Rule(".copy", "copy", "", (), ("execute",)),
)
GENERATOR_TOOLS = ("rsvg-convert", "convert", "pngquant", "compare", "optipng")


@dataclass
class Job:
    key: str               # what the log and the stamp call it
    kind: str
    source: str            # the source file or generator script (absolute)
    outputs: tuple         # tree paths it makes; empty for a generator until it has run
    inputs: tuple          # every file (absolute) whose content decides its outputs
    tools: tuple
    error: str = ""        # set when the job cannot even be described


def hidden(name):
    return name.startswith("_") or name.startswith(".")


def svg_references(path):
    """Local files an SVG draws from (use, image), which rsvg-convert reads beside it."""
    with open(path, encoding="utf-8", errors="replace") as f:
        refs = HREF.findall(f.read())
    here = os.path.dirname(path)
    return [os.path.normpath(os.path.join(here, r)) for r in refs
            if ":" not in r and os.path.isfile(os.path.join(here, r))]


def copy_origin(path):
    """The file a .copy source names: its first line that is not a comment."""
    with open(path, encoding="utf-8") as f:
        for line in f:
            if line.strip() and not line.lstrip().startswith("#"):
                return line.strip()
    return ""


def source_job(src_dir, rel, rule):
    path = os.path.join(src_dir, rel)
    inputs = [path] + [os.path.join(KIT, m + ".py") for m in rule.code + ("programs",)]
    error = ""
    if rule.kind in ("svg", "jpeg"):
        inputs += svg_references(path)
    elif rule.kind == "speech":
        inputs += [speech.voices_file(path), speech.windows_file(path)] + speech.model_inputs(path)
    elif rule.kind == "copy":
        origin = copy_origin(path)
        inputs.append(origin)
        if not os.path.isfile(origin):
            error = "%s: names %r, which does not exist" % (rel, origin)
    output = rel[:-len(rule.suffix)] + rule.replacement
    return Job(rel, rule.kind, path, (output,), tuple(inputs), rule.tools, error)


def declared_inputs(script):
    """The INPUTS list literal at the top level of a generator: globs under the source folder, and
    "$NAME" for a file the environment variable NAME names (the game's exported tables)."""
    with open(script, encoding="utf-8") as f:
        tree = ast.parse(f.read(), script)
    for node in tree.body:
        if isinstance(node, ast.Assign) and any(getattr(t, "id", "") == "INPUTS"
                                                for t in node.targets):
            value = ast.literal_eval(node.value)
            if isinstance(value, list) and all(isinstance(v, str) for v in value):
                return value
    raise ValueError("declares no INPUTS list of globs")


def generator_code(tools_dir):
    """Python files that generators may share: tools/gen/_*.py and those in other folders of
    tools/ (the pipeline's own excepted). Generators themselves do not share: editing one reruns
    only that one."""
    found = glob.glob(os.path.join(tools_dir, "**", "*.py"), recursive=True)
    gen = os.path.join(tools_dir, "gen")
    return [p for p in found if not p.startswith(KIT + os.sep) and "__pycache__" not in p
            and os.path.dirname(p) != tools_dir
            and (os.path.dirname(p) != gen or os.path.basename(p).startswith("_"))]


def generator_job(src_dir, script, tools_dir):
    name = "tools/gen/" + os.path.basename(script)
    inputs, error = [script], ""
    try:
        for pattern in declared_inputs(script):
            if pattern.startswith("$"):
                inputs.append(os.path.abspath(os.environ.get(pattern[1:], "")))
            else:
                inputs += sorted(glob.glob(os.path.join(src_dir, pattern), recursive=True))
    except (SyntaxError, ValueError) as err:
        error = "%s: %s" % (name, err)
    inputs += generator_code(tools_dir) + [os.path.join(KIT, "execute.py")]  # which compacts its PNGs
    return Job(name, "generator", script, (), tuple(inputs), GENERATOR_TOOLS, error)


def discover(src_dir, tools_dir=TOOLS):
    """Every job, sources in path order, then generators."""
    found = []
    for root, dirs, files in os.walk(src_dir):
        dirs[:] = sorted(d for d in dirs if not hidden(d))
        for name in sorted(files):
            rule = next((r for r in RULES if name.endswith(r.suffix)), None)
            if rule and not hidden(name):
                rel = os.path.relpath(os.path.join(root, name), src_dir).replace(os.sep, "/")
                found.append(source_job(src_dir, rel, rule))
    for script in sorted(glob.glob(os.path.join(tools_dir, "gen", "*.py"))):
        if not hidden(os.path.basename(script)):
            found.append(generator_job(src_dir, script, tools_dir))
    return found


def digest(job):
    """Changes whenever the job's kind, sources or code change."""
    h = hashlib.sha256(("%s\0%s\0" % (job.kind, job.key)).encode())
    for path in sorted(set(job.inputs)):
        h.update(path.encode() + b"\0")
        try:
            st = os.stat(path)
            if st.st_size > BIG:
                h.update(b"%d %d" % (st.st_size, st.st_mtime_ns))
                continue
            with open(path, "rb") as f:
                h.update(hashlib.sha256(f.read()).digest())
        except OSError:
            h.update(b"<missing>")
    return h.hexdigest()
