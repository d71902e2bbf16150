"""Neural voices: piper-tts models, fetched by name from their model repository into a cache under
build/ and spoken by the Python environment the set-up makes there (build/venv), through
piper_voice.py. The pipeline's own Python needs neither package. BRASSLO_VENV and BRASSLO_VOICES
name another environment or cache."""
import os
import subprocess
import tempfile

KIT = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(KIT))
SCRIPT = os.path.join(KIT, "piper_voice.py")
MODEL_FILES = (".onnx", ".onnx.json")   # the model and its config, as the repository names them


class Unavailable(Exception):
    """The environment or the model is not there, or the model cannot speak."""


def python():
    return os.path.join(os.environ.get("BRASSLO_VENV", os.path.join(REPO, "build", "venv")),
                        "bin", "python")


def cache():
    return os.environ.get("BRASSLO_VOICES", os.path.join(REPO, "build", "voices"))


def model_path(voice):
    """Where the cache keeps the voice's model (its config beside it, + ".json")."""
    return os.path.join(cache(), voice["repo"].replace("/", "--"), voice["folder"],
                        voice["piper"] + ".onnx")


def model_files(voice):
    return [model_path(voice), model_path(voice) + ".json"]


def have_model(voice):
    return all(os.path.isfile(path) for path in model_files(voice))


def model_inputs(voice):
    """The model's files and the environment's Python, for a line's digest: a line is spoken anew
    when they come, go or change."""
    return model_files(voice) + [python()]


def call(args, what):
    if not os.path.isfile(python()):
        raise Unavailable("no Python environment at %s (scripts/setup.sh makes it)"
                          % os.path.dirname(os.path.dirname(python())))
    done = subprocess.run([python(), SCRIPT] + args, capture_output=True)
    if done.returncode != 0:
        tail = done.stderr.decode("utf-8", "replace").strip().splitlines()
        reason = tail[-1] if tail else "exit status %d" % done.returncode
        raise Unavailable("%s: %s" % (what, reason))
    return done.stdout.decode("utf-8", "replace")


def fetch(voice):
    """Brings the voice's model into the cache unless it is there; raises Unavailable with the
    reason when it cannot."""
    if have_model(voice):
        return
    names = [voice["folder"] + "/" + voice["piper"] + suffix for suffix in MODEL_FILES]
    call(["fetch", cache(), voice["repo"]] + names,
         "fetching %s from %s" % (voice["piper"], voice["repo"]))


def speak(voice, text, raw):
    """Speaks text into the WAV file raw with the model in the cache."""
    model = model_path(voice)
    if not have_model(voice):
        raise Unavailable("model %s is not in %s" % (voice["piper"], cache()))
    with tempfile.NamedTemporaryFile("w", encoding="utf-8", suffix=".txt") as f:
        f.write(text)
        f.flush()
        damaged = "model %s (damaged? remove %s to fetch it again)" % (voice["piper"],
                                                                       os.path.dirname(model))
        call(["speak", model, f.name, raw, voice["length_scale"], voice["noise_scale"],
              voice["noise_w"], voice["pause"]], damaged)
