#!/usr/bin/python3
"""Known answers and tiny stage models for the StyleTTS2 and Cobrant tests.

Regenerate (Debian's python3 with python3-onnx and python3-numpy):

    /usr/bin/python3 tools/make_styletts2_cobrant_fixtures.py

Writes tests/fixtures/tts/styletts2/ and tests/fixtures/tts/cobrant/
(committed; tests never run this).

reference_values.json holds numpy answers of the plain-code helpers: the log
mel of a test signal, the Karras schedule and the two seeded Gaussian streams.
The stage models are described where they are built.
"""
import json
import math
import os

import numpy as np

ROOT = os.path.join(os.path.dirname(__file__), "..", "tests", "fixtures", "tts")
STYLE = os.path.join(ROOT, "styletts2")
COBRANT = os.path.join(ROOT, "cobrant")
M64 = 2 ** 64
GOLDEN = 0x9E3779B97F4A7C15
f32 = np.float32


def mix(z):
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9 % M64
    z = (z ^ (z >> 27)) * 0x94D049BB133111EB % M64
    return z ^ (z >> 31)


def cosine_stream(seed, count):
    """StyleTTS2: two 53-bit uniforms per value, cosine branch, zero guards."""
    state = seed or 0xDEADBEEFCAFEBABE
    out = []
    for _ in range(count):
        z1, z2 = mix((state + GOLDEN) % M64), mix((state + 2 * GOLDEN) % M64)
        state = (state + 2 * GOLDEN) % M64
        u1, u2 = (z1 >> 11) * 2.0 ** -53, (z2 >> 11) * 2.0 ** -53
        r = math.sqrt(1416.7928370645282 if u1 == 0 else -2 * math.log(u1))
        theta = 2 * math.pi * (u2 if u2 else 2.2250738585072014e-308)
        out.append(float(f32(r * math.cos(theta))))
    return out


def spare_stream(seed, count):
    """Cobrant: 24-bit uniforms in (0, 1], float Box-Muller with a held spare."""
    state = seed or GOLDEN
    two_pi = np.frombuffer(np.uint32(0x40C90FDA).tobytes(), dtype=np.float32)[0]
    out, spare = [], None

    def uniform():
        nonlocal state
        state = (state + GOLDEN) % M64
        return f32((mix(state) >> 40) + 1) * f32(2.0 ** -24)

    while len(out) < count:
        if spare is not None:
            out.append(float(spare))
            spare = None
            continue
        u1, u2 = uniform(), uniform()
        r = np.sqrt(f32(-2) * np.log(u1))
        theta = u2 * two_pi
        spare = r * np.sin(theta)
        out.append(float(r * np.cos(theta)))
    return out


def hann(win, n_fft):
    two_pi = np.frombuffer(np.uint32(0x40C90FDA).tobytes(), dtype=np.float32)[0]
    w = np.zeros(n_fft, dtype=np.float32)
    off = (n_fft - win) // 2
    i = np.arange(win, dtype=np.float32)
    w[off:off + win] = (f32(1) - np.cos(i * two_pi / f32(win))) * f32(0.5)
    return w


def mel_bank(n_mels, n_fft, rate):
    bins = n_fft // 2 + 1
    freqs = np.arange(bins, dtype=np.float32) * f32(rate / n_fft)
    mel = lambda hz: f32(2595) * np.log10(f32(1) + hz / f32(700))
    lo, hi = mel(f32(0)), mel(f32(rate * 0.5))
    pts = np.arange(n_mels + 2, dtype=np.float32) / f32(n_mels + 1) * (hi - lo) + lo
    hz = (f32(10) ** (pts / f32(2595)) - f32(1)) * f32(700)
    bank = np.zeros((n_mels, bins), dtype=np.float32)
    for m in range(n_mels):
        left, centre, right = hz[m], hz[m + 1], hz[m + 2]
        for k in range(bins):
            f = freqs[k]
            if f < left or f > right:
                continue
            w = (f - left) / (centre - left) if f <= centre else (right - f) / (right - centre)
            bank[m, k] = max(w, 0)
    return bank


def reflect_pad(x, p):
    n = len(x)
    if n == 0:
        return np.zeros(2 * p, dtype=np.float32)
    left = [x[min(p - j, n - 1)] for j in range(p)]
    right = [x[max(n - 2 - t, 0)] for t in range(p)]
    return np.concatenate([np.array(left, np.float32), x, np.array(right, np.float32)])


def log_mel(x, n_fft, win, hop, n_mels, rate, mean, std, eps):
    padded = reflect_pad(np.asarray(x, np.float32), n_fft // 2)
    if len(padded) < n_fft:
        return [], 0
    frames = (len(padded) - n_fft) // hop + 1
    window, bank = hann(win, n_fft), mel_bank(n_mels, n_fft, rate)
    out = np.zeros((n_mels, frames), dtype=np.float64)
    for t in range(frames):
        spec = np.fft.fft(padded[t * hop:t * hop + n_fft].astype(np.float64) * window)
        power = np.abs(spec[:n_fft // 2 + 1]) ** 2
        out[:, t] = (np.log(bank.astype(np.float64) @ power + eps) - mean) / std
    return out.reshape(-1).tolist(), frames


def karras(n, smin, smax, rho):
    a = smax ** (1 / rho)
    b = smin ** (1 / rho) - a
    return [(a + i / (n - 1) * b) ** rho for i in range(n)] + [0.0]


def reference_values():
    t = np.arange(200, dtype=np.float32)
    signal = (0.5 * np.sin(2 * np.pi * 440 * t / 16000) + 0.25 * np.sin(2 * np.pi * 3000 * t / 16000)).astype(np.float32)
    mel, frames = log_mel(signal, 64, 48, 16, 8, 16000, -4.0, 4.0, 1e-5)
    values = {
        "mel": {"nFFT": 64, "winLength": 48, "hopLength": 16, "nMels": 8, "rate": 16000,
                "signal": signal.tolist(), "frames": frames, "values": mel},
        "karras_5": karras(5, 0.0001, 3.0, 9.0),
        "styletts2_noise_seed42": cosine_stream(42, 8),
        "styletts2_noise_seed7_1280": cosine_stream(7, 1280),
        "cobrant_noise_seed0": spare_stream(0, 8),
        "cobrant_noise_seed5": spare_stream(5, 8),
    }
    with open(os.path.join(STYLE, "reference_values.json"), "w") as f:
        json.dump(values, f)


if __name__ == "__main__":
    os.makedirs(STYLE, exist_ok=True)
    os.makedirs(COBRANT, exist_ok=True)
    reference_values()
