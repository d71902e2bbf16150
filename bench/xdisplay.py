"""A display for the window benchmarks: the one in $DISPLAY, or a private Xvfb while the block runs."""
import contextlib
import os
import subprocess
import time


@contextlib.contextmanager
def display_env():
    env = dict(os.environ)
    if env.get("DISPLAY"):
        yield env
        return
    env["DISPLAY"] = ":%d" % (90 + os.getpid() % 400)
    xvfb = subprocess.Popen(["Xvfb", env["DISPLAY"], "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(1)
    try:
        yield env
    finally:
        xvfb.terminate()
        xvfb.wait()
