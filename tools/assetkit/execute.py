"""Runs one job: renders, speaks, synthesises, copies or generates its outputs into a staging folder,
from which the runner moves them into the tree."""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import traceback

from . import encode, loudness, speech, synth, wavfile
from .jobs import copy_origin
from .programs import ToolError, require, run

JPEG = ["-background", "white", "-alpha", "remove", "-alpha", "off", "-strip", "-quality", "90"]


def render_svg(source, out):
    run(["rsvg-convert", "-f", "png", "-o", out, source], source)


# dB against the drawing: a palette form at least this close shows no difference a child could see.
PALETTE_PSNR = 45.0


def psnr(drawn, other, what):
    """Peak signal-to-noise ratio of other against drawn, in dB (inf when every pixel is the same)."""
    done = subprocess.run(["compare", "-metric", "PSNR", drawn, other, "null:"], capture_output=True, text=True)
    figure = re.match(r"\s*(inf|[0-9.]+)", done.stderr)
    if done.returncode > 1 or not figure:
        raise ToolError("%s: compare failed: %s" % (what, done.stderr.strip()[-200:]))
    return float(figure.group(1))


def compact_png(path, what):
    """Makes a drawn PNG small, which the page's download feels most. First to a palette of at most
    256 colours (pngquant), kept only when it is smaller and no pixel changes visibly (PALETTE_PSNR):
    the game's flat colours nearly always allow it, and a picture that does not keeps its colours.
    Then recompressed without loss (optipng, which keeps every pixel and the colour type)."""
    require(["pngquant", "compare"])
    palette = path + ".palette"
    try:
        # One thread: the jobs run side by side already, and the palette comes out the same each time.
        done = subprocess.run(["pngquant", "--quality=80-100", "--speed", "3", "--strip", "--force",
                               "--output", palette, path], capture_output=True,
                              env=dict(os.environ, OMP_NUM_THREADS="1"))
        # 98: not smaller; 99: too far from the drawing to reach the quality asked for.
        if done.returncode not in (0, 98, 99):
            raise ToolError("%s: pngquant failed: %s" % (what, done.stderr.decode(errors="replace")[-200:]))
        if (done.returncode == 0 and os.path.getsize(palette) < os.path.getsize(path)
                and psnr(path, palette, what) >= PALETTE_PSNR):
            os.replace(palette, path)
    finally:
        if os.path.exists(palette):
            os.remove(palette)
    run(["optipng", "-quiet", "-o2", "-nx", path], what)


def render_jpeg(source, out):
    with tempfile.TemporaryDirectory() as work:
        png = os.path.join(work, "picture.png")
        render_svg(source, png)
        run(["convert", png] + JPEG + [out], source)


def synthesise(source, out):
    """Renders a recipe and levels it by loudness: music under the voice, effects beside it."""
    recipe = synth.read(source)
    samples = synth.render(recipe)
    with tempfile.TemporaryDirectory() as work:
        wav = os.path.join(work, "sound.wav")
        wavfile.write(wav, samples, synth.RATE)
        target = loudness.MUSIC if recipe.loop else loudness.EFFECT
        scale = 10.0 ** (loudness.gain_to(wav, target, 10.0 ** (synth.PEAK / 20.0)) / 20.0)
        wavfile.write(wav, [v * scale for v in samples], synth.RATE)
        encode.encode(wav, out, source)


def copy(source, out):
    shutil.copyfile(copy_origin(source), out)


MAKERS = {"svg": render_svg, "jpeg": render_jpeg, "speech": speech.build,
          "synth": synthesise, "copy": copy}


def staged_files(staging):
    found = []
    for root, _, files in os.walk(staging):
        for name in files:
            found.append(os.path.relpath(os.path.join(root, name), staging).replace(os.sep, "/"))
    return sorted(found)


def execute(job, src_dir, staging):
    """Makes the job's outputs under staging. Returns (tree paths made, error message or "")."""
    try:
        if job.error:
            return [], job.error
        os.makedirs(staging, exist_ok=True)
        if job.kind == "generator":
            run([sys.executable, job.source, src_dir, staging], job.key)
        else:
            out = os.path.join(staging, job.outputs[0])
            os.makedirs(os.path.dirname(out), exist_ok=True)
            MAKERS[job.kind](job.source, out)
        made = staged_files(staging)
        for rel in made:
            if rel.endswith(".png"):
                compact_png(os.path.join(staging, rel), job.key)
        return made, ""
    except Exception as err:  # every failure becomes a message; the other jobs go on
        known = type(err).__module__.startswith(__package__)
        return [], str(err) if known else "%s: %s" % (job.key, traceback.format_exc())
