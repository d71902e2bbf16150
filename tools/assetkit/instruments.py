"""The instruments of the synthesiser. Each turns one voice of a note (start and end pitch, length)
into samples, including the tail that rings after the note ends; every sound starts and ends at
zero, so notes never click."""
import math
from dataclasses import dataclass

TAU = 2.0 * math.pi


@dataclass(frozen=True)
class Tone:
    """A pitched sound: harmonic partials under one envelope."""
    partials: tuple          # (frequency ratio, amplitude)
    attack: float            # seconds to full level
    decay: float             # time constant of the fall while held, seconds; 0: held level
    release: float           # seconds to silence after the note ends
    bright: bool = False     # upper partials fall faster (bells, plucked strings)

    def __call__(self, f0, f1, seconds, rate, rng):
        held = max(1, int(seconds * rate))
        total = held + int(self.release * rate)
        if self.decay:
            total = min(total, int(7.0 * self.decay * rate))
        top = 0.45 * rate / max(f0, f1)
        partials = [(r, a) for r, a in self.partials if r < top]
        glide = (f1 / f0) ** (1.0 / held)
        falls = [math.exp(-(r if self.bright else 1.0) / (self.decay * rate)) if self.decay else 1.0
                 for r, _ in partials]
        levels = [a for _, a in partials]
        attack = max(1, int(self.attack * rate))
        release = max(1, total - held)
        out = [0.0] * total
        phase, step = 0.0, TAU * f0 / rate
        for i in range(total):
            gate = min(1.0, i / attack)
            if i >= held:
                gate *= 1.0 - (i - held) / release
            value = 0.0
            for k, (ratio, _) in enumerate(partials):
                value += levels[k] * math.sin(ratio * phase)
                levels[k] *= falls[k]
            out[i] = gate * value
            phase += step
            if i < held:
                step *= glide
        return out


def noise(f0, f1, seconds, rate, rng):
    """White noise through a low-pass whose corner follows the pitch: wind, whooshes, rumbles.
    It swells in over the first third of the note, as a whoosh comes nearer."""
    held = max(1, int(seconds * rate))
    total = held + int(0.15 * rate)
    glide = (f1 / f0) ** (1.0 / held)
    corner, y = f0, 0.0
    attack = held // 3
    out = [0.0] * total
    for i in range(total):
        a = 1.0 - math.exp(-TAU * corner / rate)
        y += a * (rng.uniform(-1.0, 1.0) - y)
        gate = min(1.0, i / attack) if attack else 1.0
        if i >= held:
            gate *= 1.0 - (i - held) / (total - held)
        out[i] = gate * y * math.sqrt((2.0 - a) / a) * 0.5
        if i < held:
            corner *= glide
    return out


def drum(tone_hz, tone_fall, tone_decay, noise_level, noise_decay, highpass, length):
    """A hit: a falling sine and a burst of noise, each dying away; the pitch scales the tone."""
    def hit(f0, f1, seconds, rate, rng):
        total = int(length * rate)
        scale = f0 / 440.0
        out = [0.0] * total
        phase, last = 0.0, 0.0
        for i in range(total):
            t = i / rate
            freq = tone_hz * scale * (1.0 + tone_fall * math.exp(-t / 0.03))
            phase += TAU * freq / rate
            x = rng.uniform(-1.0, 1.0)
            grain = x - last if highpass else x
            last = x
            fade = 1.0 - i / total
            out[i] = fade * (math.sin(phase) * math.exp(-t / tone_decay)
                             + noise_level * grain * math.exp(-t / noise_decay))
        out[0] = 0.0
        return out
    return hit


INSTRUMENTS = {
    "sine": Tone(((1, 1.0),), attack=0.01, decay=0, release=0.08),
    "flute": Tone(((1, 1.0), (2, 0.12), (3, 0.05)), attack=0.04, decay=0, release=0.12),
    "bell": Tone(((1, 1.0), (2, 0.45), (3, 0.2), (4.2, 0.1)), attack=0.002, decay=0.45,
                 release=0.12, bright=True),
    "pluck": Tone(((1, 1.0), (2, 0.5), (3, 0.28), (4, 0.14), (5, 0.07)), attack=0.003,
                  decay=0.3, release=0.05, bright=True),
    "square": Tone(((1, 1.0), (3, 1 / 3), (5, 1 / 5), (7, 1 / 7), (9, 1 / 9)), attack=0.005,
                   decay=0.9, release=0.05),
    "organ": Tone(((1, 1.0), (2, 0.4), (3, 0.2), (4, 0.1)), attack=0.05, decay=0, release=0.2),
    "noise": noise,
    "kick": drum(55.0, 2.0, 0.12, 0.05, 0.01, False, 0.35),
    "snare": drum(185.0, 0.3, 0.05, 0.6, 0.07, False, 0.25),
    "hat": drum(0.0, 0.0, 1.0, 0.5, 0.025, True, 0.12),
    "click": drum(2000.0, 0.2, 0.012, 0.4, 0.003, True, 0.06),
    "wood": drum(800.0, 0.1, 0.035, 0.15, 0.005, False, 0.15),
}
