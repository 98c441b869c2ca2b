#!/usr/bin/env python3
"""Writes the dictation cue sounds into resources/sounds/ (16-bit mono WAV).

Each cue is a few decaying partials; the names are the ones the settings
offer. Run once; the files are committed.
"""
import math
import struct
import sys
import wave
from pathlib import Path

RATE = 22050

# name: (seconds, [(frequency Hz, amplitude)], decay per second, pitch glide per second)
CUES = {
    "Basso": (0.45, [(110, 0.6), (220, 0.25), (330, 0.1)], 7.0, 0.0),
    "Blow": (0.40, [(300, 0.3), (600, 0.1)], 6.0, -0.4),
    "Bottle": (0.30, [(520, 0.5), (1040, 0.1)], 12.0, 0.15),
    "Frog": (0.25, [(180, 0.5), (360, 0.3), (540, 0.2)], 14.0, -0.3),
    "Funk": (0.35, [(260, 0.5), (390, 0.25)], 9.0, 0.0),
    "Glass": (0.60, [(1320, 0.4), (2640, 0.15), (3960, 0.05)], 6.0, 0.0),
    "Hero": (0.60, [(392, 0.35), (523, 0.3), (659, 0.25)], 4.0, 0.05),
    "Morse": (0.12, [(880, 0.5)], 2.0, 0.0),
    "Ping": (0.40, [(1760, 0.4), (3520, 0.1)], 9.0, 0.0),
    "Pop": (0.08, [(700, 0.6), (1400, 0.2)], 40.0, -2.0),
    "Purr": (0.35, [(160, 0.45), (320, 0.2)], 8.0, 0.0),
    "Sosumi": (0.30, [(660, 0.35), (990, 0.2)], 10.0, 0.0),
    "Submarine": (0.70, [(240, 0.45), (480, 0.15)], 4.5, 0.0),
    "Tink": (0.15, [(2100, 0.45), (4200, 0.1)], 30.0, 0.0),
}


def render(seconds, partials, decay, glide):
    frames = int(seconds * RATE)
    out = []
    phases = [0.0] * len(partials)
    for i in range(frames):
        t = i / RATE
        envelope = math.exp(-decay * t) * min(1.0, i / (0.004 * RATE))  # 4 ms attack, no click
        tail = min(1.0, (frames - i) / (0.01 * RATE))                    # 10 ms fade out
        value = 0.0
        for k, (frequency, amplitude) in enumerate(partials):
            phases[k] += 2 * math.pi * frequency * (1 + glide * t) / RATE
            value += amplitude * math.sin(phases[k])
        out.append(max(-1.0, min(1.0, value * envelope * tail)))
    return out


def main(folder):
    folder.mkdir(parents=True, exist_ok=True)
    for name, (seconds, partials, decay, glide) in CUES.items():
        samples = render(seconds, partials, decay, glide)
        with wave.open(str(folder / f"{name}.wav"), "wb") as file:
            file.setnchannels(1)
            file.setsampwidth(2)
            file.setframerate(RATE)
            file.writeframes(b"".join(struct.pack("<h", int(round(s * 32767))) for s in samples))


if __name__ == "__main__":
    main(Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent / "resources" / "sounds")
