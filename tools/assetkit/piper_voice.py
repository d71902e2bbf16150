"""The neural voice's own side, run by the Python environment the set-up makes (build/venv), which
has piper-tts and huggingface_hub; the pipeline itself runs without them and calls this script.

    piper_voice.py fetch CACHE REPO FILE...    files of a model repository into CACHE/REPO
    piper_voice.py speak MODEL TEXT_FILE OUT_WAV LENGTH NOISE NOISE_W PAUSE

fetch takes what the cache already holds without asking the network, and downloads the rest by
name; it prints each file's local path. speak reads the text (one sentence or more), speaks it with
fixed scales and a fixed random seed on one thread, so the same text gives the same samples, and
writes 16-bit mono WAV with PAUSE seconds of silence between sentences. Either exits with status 1
and one line on stderr when it cannot."""
import os
import sys
import wave


def fetch(cache, repo, files):
    from huggingface_hub import hf_hub_download
    folder = os.path.join(cache, repo.replace("/", "--"))
    for name in files:
        try:
            path = hf_hub_download(repo, name, local_dir=folder, local_files_only=True)
        except Exception:  # not cached yet (or half-written): fetch it by name
            path = hf_hub_download(repo, name, local_dir=folder)
        print(path)


def speak(model, text_file, out, length, noise, noise_w, pause):
    import json
    import numpy as np
    import onnxruntime
    from piper import PiperConfig, PiperVoice, SynthesisConfig
    onnxruntime.set_seed(1)
    with open(model + ".json", encoding="utf-8") as f:
        config = PiperConfig.from_dict(json.load(f))
    session = onnxruntime.InferenceSession(model, sess_options=single_thread(onnxruntime),
                                           providers=["CPUExecutionProvider"])
    voice = PiperVoice(session=session, config=config)
    with open(text_file, encoding="utf-8") as f:
        text = f.read()
    chosen = SynthesisConfig(length_scale=float(length), noise_scale=float(noise),
                             noise_w_scale=float(noise_w), normalize_audio=False)
    rate = voice.config.sample_rate
    gap = np.zeros(round(float(pause) * rate), dtype=np.int16)
    parts = []
    for chunk in voice.synthesize(text, syn_config=chosen):
        parts += [gap] if parts else []
        parts.append(chunk.audio_int16_array)
    if not parts:
        raise ValueError("the voice made no sound of the text")
    with wave.open(out, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(np.concatenate(parts).tobytes())


def single_thread(onnxruntime):
    """One thread: the pipeline runs lines in parallel, and the result does not depend on how the
    work was split."""
    options = onnxruntime.SessionOptions()
    options.intra_op_num_threads = 1
    options.inter_op_num_threads = 1
    return options


def main(argv):
    try:
        if argv[:1] == ["fetch"] and len(argv) >= 4:
            fetch(argv[1], argv[2], argv[3:])
        elif argv[:1] == ["speak"] and len(argv) == 8:
            speak(*argv[1:])
        else:
            raise ValueError("usage: fetch CACHE REPO FILE... | speak MODEL TEXT OUT LENGTH NOISE "
                             "NOISE_W PAUSE")
    except Exception as err:  # one line for the pipeline's message
        print("%s: %s" % (type(err).__name__, str(err).strip().splitlines()[0] if str(err) else ""),
              file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
