#!/usr/bin/python3
"""Tiny v3 Kokoro release pieces whose answers are known, for the v3 tests.

Regenerate (Debian's python3 with python3-onnx and python3-numpy):

    /usr/bin/python3 tools/make_kokoro_v3_fixtures.py

Writes tests/fixtures/tts/kokoro_v3/ (committed; tests never run this):

  fast/native-source.json   seeded merge weights and analysis bases
  reference.json            a numpy float32 reference of the CPU signal path:
                            F0 -> source waveform -> harmonic features, and a
                            spectrum -> inverse STFT
"""
import json
import os

import numpy as np

OUT = os.path.join(os.path.dirname(__file__), "..", "tests", "fixtures", "tts", "kokoro_v3")
F = np.float32


def native_parameters():
    rng = np.random.default_rng(31)
    n = np.arange(20)
    window = 0.5 - 0.5 * np.cos(2 * np.pi * n / 20)
    k = np.arange(11)[:, None]
    real = (window * np.cos(2 * np.pi * k * n / 20)).astype(F)
    imag = (-window * np.sin(2 * np.pi * k * n / 20)).astype(F)
    return {
        "linear_weights": [float(v) for v in rng.uniform(-0.5, 0.5, 9).astype(F)],
        "linear_bias": float(F(0.01)),
        "real_basis": [float(v) for v in real.reshape(-1)],
        "imag_basis": [float(v) for v in imag.reshape(-1)],
    }


def source_waveform(p, f0):
    f0 = np.asarray(f0, dtype=F)
    frames = len(f0)
    length = 300 * frames
    acc = np.full(length, F(p["linear_bias"]), dtype=F)
    uv = (f0 > F(10)).astype(F)
    amp = (((F(1) - uv) * F(0.033333335) + uv * F(0.003)) * F(0.01)).astype(F)
    l = np.arange(length)
    u = ((l.astype(F) + F(0.5)) * F(0.0033333334) - F(0.5)).astype(F)
    u = np.maximum(np.minimum(u, F(frames - 1)), F(0))
    i0 = u.astype(np.int64)
    i1 = np.minimum(i0 + 1, frames - 1)
    frac = (u - i0.astype(F)).astype(F)
    for h in range(1, 10):
        running = 0.0
        phases = np.zeros(frames, dtype=F)
        for k in range(frames):
            inc = F(f0[k] * F(h)) / F(24000)
            total = F(0)
            for _ in range(300):
                total = F(total + inc)
            running += float(F(total / F(300)))
            phases[k] = F(F(F(running) * F(6.283185)) * F(300))
        phi = (frac * phases[i1] + (F(1) - frac) * phases[i0]).astype(F)
        s = np.sin(phi).astype(F)
        w = F(p["linear_weights"][h - 1])
        acc = (acc + ((s * F(0.1)) * np.repeat(uv, 300) + np.repeat(amp, 300)) * w).astype(F)
    return np.tanh(acc).astype(F)


def harmonic_features(p, x):
    n = len(x)
    q = np.concatenate([np.full(10, x[0], F), x, np.full(10, x[-1], F)])
    e = n // 5 + 1
    frames = np.stack([q[5 * c:5 * c + 20] for c in range(e)], axis=1).astype(F)   # [20, E]
    basis = np.concatenate([np.asarray(p["real_basis"], F).reshape(11, 20),
                            np.asarray(p["imag_basis"], F).reshape(11, 20)])
    c = (basis @ frames).astype(F)
    re = c[:11]
    im = c[11:].copy()
    im[0] = 0
    im[10] = 0
    mag = np.sqrt(im * im + re * re + F(1e-14)).astype(F)
    phase = np.arctan2(im, re).astype(F)
    return np.concatenate([mag, phase]).astype(F)


def synthesis_basis():
    n = np.arange(20)
    w = 0.5 - 0.5 * np.cos(2 * np.pi * n / 20)
    d = w[0] ** 2 + w[5] ** 2 + w[10] ** 2 + w[15] ** 2
    b = np.zeros((20, 22))
    for k in range(11):
        ck = 0.05 if k in (0, 10) else 0.1
        b[:, k] = ck * w * np.cos(2 * np.pi * k * n / 20) / d
        b[:, 11 + k] = -ck * w * np.sin(2 * np.pi * k * n / 20) / d
    return b.astype(F)


def inverse_stft(spec, a):
    spec = spec.reshape(22, a)
    m = np.exp(spec[:11]).astype(F)
    ph = np.sin(spec[11:]).astype(F)
    z = np.concatenate([m * np.cos(ph), m * np.sin(ph)]).astype(F)
    y = (synthesis_basis() @ z).astype(F)
    out = np.zeros(5 * a + 15, F)
    for j in range(a):
        out[5 * j:5 * j + 20] += y[:, j]
    return out[10:5 * a + 5]


def main():
    os.makedirs(os.path.join(OUT, "fast"), exist_ok=True)
    p = native_parameters()
    with open(os.path.join(OUT, "fast", "native-source.json"), "w") as f:
        json.dump(p, f)
    # Voiced, unvoiced and a glide; two acoustic frames' worth of F0 per frame.
    f0 = [120.0, 121.5, 0.0, 9.0, 180.25, 200.0, 220.0, 10.0001]
    wave = source_waveform(p, f0)
    har = harmonic_features(p, wave)
    rng = np.random.default_rng(7)
    a = 61
    spec = np.concatenate([rng.uniform(-2, 0.5, 11 * a), rng.uniform(-3, 3, 11 * a)]).astype(F)
    audio = inverse_stft(spec, a)
    ref = {
        "f0": f0,
        "waveform": [float(v) for v in wave],
        "features": [float(v) for v in har.reshape(-1)],
        "spectrum_frames": a,
        "spectrum": [float(v) for v in spec],
        "istft": [float(v) for v in audio],
    }
    with open(os.path.join(OUT, "reference.json"), "w") as f:
        json.dump(ref, f)


if __name__ == "__main__":
    main()
