#!/usr/bin/python3
"""Reference values for the PocketTTS tests.

Regenerate (Debian's python3 with python3-numpy):

    /usr/bin/python3 tools/make_pockettts_fixtures.py

Writes tests/fixtures/tts/pockettts/ (committed; tests never run this):

  noise.json   for seeds 0 and 42, computed here from the published algorithms
               and not from the engine: the four SplitMix64 state words, the first
               eight xoshiro256** outputs, the first eight draws below 16,777,217
               (a fresh generator) and the first 32 noise values at temperature
               0.7 (another fresh generator), in float32 arithmetic.
"""
import json
import os

import numpy as np

OUT = os.path.join(os.path.dirname(__file__), "..", "tests", "fixtures", "tts", "pockettts")
MASK = (1 << 64) - 1


def splitmix_state(seed):
    words = []
    for k in range(1, 5):
        z = (seed + k * 0x9E3779B97F4A7C15) & MASK
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & MASK
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & MASK
        words.append(z ^ (z >> 31))
    return words


def rotl(x, k):
    return ((x << k) | (x >> (64 - k))) & MASK


class Xoshiro:
    def __init__(self, seed):
        self.s = splitmix_state(seed)

    def next(self):
        s = self.s
        result = (rotl((s[1] * 5) & MASK, 7) * 9) & MASK
        t = (s[1] << 17) & MASK
        s[2] ^= s[0]
        s[3] ^= s[1]
        s[1] ^= s[2]
        s[0] ^= s[3]
        s[2] ^= t
        s[3] = rotl(s[3], 45)
        return result

    def below(self, bound):
        m = (self.next() & 0xFFFFFFFF) * bound
        if (m & 0xFFFFFFFF) < bound:
            t = ((1 << 32) - bound) % bound
            while (m & 0xFFFFFFFF) < t:
                m = (self.next() & 0xFFFFFFFF) * bound
        return m >> 32

    def unit(self):
        return np.float32(self.below(16777217)) * np.float32(2.0 ** -24)

    def gaussian(self, temperature):
        u1 = self.unit() + np.float32(np.finfo(np.float32).smallest_subnormal)
        u2 = self.unit()
        c = np.frombuffer(np.uint32(0x40C90FDA).tobytes(), dtype=np.float32)[0]
        return (np.cos(c * u2) * np.sqrt(np.float32(-2.0) * np.log(u1))) * np.sqrt(np.float32(temperature))


def noise_reference():
    seeds = {}
    for seed in (0, 42):
        g = Xoshiro(seed)
        state = [str(w) for w in g.s]
        outputs = [str(g.next()) for _ in range(8)]
        g = Xoshiro(seed)
        below = [g.below(16777217) for _ in range(8)]
        g = Xoshiro(seed)
        noise = [float(g.gaussian(0.7)) for _ in range(32)]
        seeds[str(seed)] = {"state": state, "next": outputs, "below": below, "noise": noise}
    return seeds


def main():
    os.makedirs(OUT, exist_ok=True)
    with open(os.path.join(OUT, "noise.json"), "w") as f:
        json.dump(noise_reference(), f, indent=1)
        f.write("\n")


if __name__ == "__main__":
    main()
