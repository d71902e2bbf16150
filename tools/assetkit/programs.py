"""External programs the pipeline runs: finding them with a clear message, and running them."""
import shutil
import subprocess

# Program -> Debian package that provides it (all listed in scripts/setup.sh).
PACKAGES = {
    "rsvg-convert": "librsvg2-bin",
    "convert": "imagemagick",
    "compare": "imagemagick",
    "pngquant": "pngquant",
    "optipng": "optipng",
    "espeak-ng": "espeak-ng",
    "festival": "festival and festvox-us-slt-hts",
    "ffmpeg": "ffmpeg",
    "sox": "sox",
    "soxi": "sox",
    "lame": "lame",
    "oggenc": "vorbis-tools",
}


class ToolError(Exception):
    """A program failed or is missing; the message says which and why."""


def require(names):
    """Raises ToolError naming every program of names that is not on PATH."""
    missing = sorted(n for n in set(names) if shutil.which(n) is None)
    if missing:
        listed = ", ".join("%s (Debian package %s)" % (n, PACKAGES.get(n, "?")) for n in missing)
        raise ToolError("the asset build needs programs that are not installed: %s; "
                        "run scripts/setup.sh" % listed)


def run(cmd, what, stdin=None, cwd=None):
    """Runs cmd and returns its finished process (output captured); on failure raises ToolError
    with what, the program and the end of its output."""
    try:
        done = subprocess.run(cmd, input=stdin, cwd=cwd, capture_output=True)
    except FileNotFoundError:
        require([cmd[0]])
        raise
    if done.returncode != 0:
        tail = (done.stderr or done.stdout).decode("utf-8", "replace").strip()[-800:]
        raise ToolError("%s: %s exited with %d: %s" % (what, cmd[0], done.returncode, tail))
    return done
