#!/usr/bin/python3
"""Tiny v3 Kokoro release pieces whose answers are known, for the v3 tests.

Regenerate (Debian's python3 with python3-onnx and python3-numpy):

    /usr/bin/python3 tools/make_kokoro_v3_fixtures.py

Writes tests/fixtures/tts/kokoro_v3/ (committed; tests never run this):

  fast/native-source.json   seeded merge weights and analysis bases
  reference.json            a numpy float32 reference of the CPU signal path:
                            F0 -> source waveform -> harmonic features, a
                            spectrum -> inverse STFT, and the folded route's
                            audio for two F0 curves (features -> fp16 -> stitch
                            -> inverse STFT)

and a release of stage models that pass a code down the chain (N ids, T
acoustic frames, F a bucket's frames):

  fast/KokoroAlbert_<b>    (b = 16, 32, 64) ids, mask i32 [1, b] -> bert_dur f16
                           [1, b, 768]: channel 0 the id (0 in the padding),
                           channel 1 the bucket b
  base/KokoroAlbert        the same unbucketed, channel 1 = 1000
  release/KokoroAlbert_128 the bucket 128, only served by the fake hub's release
  base/KokoroPostAlbert    duration f32 [1, N] = id / (10 speed) + style_s[0];
                           d f16 [1, N, 2] = (id, Albert marker); t_en [1, 1, N] = id
  base/KokoroProsody_v2    en [1, 2, T] -> F0 f32 [1, 2T] = 10 id Hz, N = marker,
                           each frame twice
  base/KokoroNoise_v2      x_source_0 = F0, x_source_1 = style_timbre[0]
  base/KokoroVocoder(_v2)  x_pre f32 [1, 3, T] = (id, tag 1 or 2, style_timbre[0])
  base/KokoroTail_v2       audio f32 [1, 600T]: frame f starts with the three channels
  decoder/KokoroDecoderPre_<F> (F = 100, 120, 140) features f16 [1, 512, 2F]:
                           channels F0, asr, mask (each frame twice), N
  fold/KokoroGeneratorFold_<F> (F = 100, 140) logits = its "har" input
  badtail/KokoroTail_v2     599 samples per frame (the decode refuses the audio)
  badfold/KokoroGeneratorFold_120 its "x_pre" input is float32 (refused on load)
  fast/KokoroSourceGenerator features, har, style_timbre -> audio f32 [1, 600T]:
                           frame f starts with features channel 0 at 2f, 2f + 1
"""
import json
import os

import numpy as np
import onnx
from onnx import numpy_helper
from onnx import TensorProto as TP
from onnx import helper as h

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


def fixed_order_product(a, b):
    """a @ b as the native source forms it: double sums in column order, rounded once to float32.

    A BLAS product rounds differently with its thread count, and the phase of a bin with
    no energy is that rounding; this one is the same on every machine."""
    acc = np.zeros((a.shape[0], b.shape[1]))
    for r in range(a.shape[1]):
        acc = acc + a[:, r:r + 1].astype(np.float64) * b[r].astype(np.float64)
    return acc.astype(F)


def harmonic_features(p, x):
    n = len(x)
    q = np.concatenate([np.full(10, x[0], F), x, np.full(10, x[-1], F)])
    e = n // 5 + 1
    frames = np.stack([q[5 * c:5 * c + 20] for c in range(e)], axis=1).astype(F)   # [20, E]
    basis = np.concatenate([np.asarray(p["real_basis"], F).reshape(11, 20),
                            np.asarray(p["imag_basis"], F).reshape(11, 20)])
    # Constant stretches leave only rounding in most bins, and their phases come from it.
    c = fixed_order_product(basis, frames)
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
    y = fixed_order_product(synthesis_basis(), z)
    out = np.zeros(5 * a + 15, F)
    for j in range(a):
        out[5 * j:5 * j + 20] += y[:, j]
    return out[10:5 * a + 5]


F16, F32, I32, I64 = TP.FLOAT16, TP.FLOAT, TP.INT32, TP.INT64


def vi(name, dtype, shape):
    return h.make_tensor_value_info(name, dtype, shape)


def c64(name, values):
    return h.make_node("Constant", [], [name], value=h.make_tensor(name + "_v", I64, [len(values)], values))


def cscalar(name, value, dtype=F32):
    return h.make_node("Constant", [], [name], value=h.make_tensor(name + "_v", dtype, [], [value]))


def save(folder, name, nodes, inputs, outputs):
    graph = h.make_graph(nodes, name, inputs, outputs)
    model = h.make_model(graph, opset_imports=[h.make_opsetid("", 17)])
    model.ir_version = 8
    onnx.checker.check_model(model)
    os.makedirs(os.path.join(OUT, folder), exist_ok=True)
    onnx.save(model, os.path.join(OUT, folder, name + ".onnx"))


def zero_sum(nodes, inputs, out):
    """out = 0 * the sum of every input (as float32), so every input takes part."""
    nodes.append(cscalar(out + "_zero", 0.0))
    terms = []
    for i, name in enumerate(inputs):
        nodes.append(h.make_node("Cast", [name], [f"{out}_c{i}"], to=F32))
        nodes.append(h.make_node("ReduceSum", [f"{out}_c{i}"], [f"{out}_s{i}"], keepdims=0))
        nodes.append(h.make_node("Mul", [f"{out}_s{i}", out + "_zero"], [f"{out}_z{i}"]))
        terms.append(f"{out}_z{i}")
    nodes.append(h.make_node("Sum", terms, [out]))


def twice(nodes, src, out, prefix):
    """[1, 1, X] -> [1, 1, 2X], each frame twice."""
    nodes += [c64(prefix + "ax3", [3]), c64(prefix + "shape", [1, 1, -1]),
              h.make_node("Unsqueeze", [src, prefix + "ax3"], [prefix + "u"]),
              h.make_node("Concat", [prefix + "u", prefix + "u"], [prefix + "c"], axis=3),
              h.make_node("Reshape", [prefix + "c", prefix + "shape"], [out])]


def albert(folder, name, length, marker):
    bias = np.zeros(768, dtype=np.float16)
    bias[1] = marker
    nodes = [
        h.make_node("Cast", ["input_ids"], ["ids_f"], to=F16),
        h.make_node("Cast", ["attention_mask"], ["mask_f"], to=F16),
        h.make_node("Mul", ["ids_f", "mask_f"], ["idm"]),
        c64("ax2", [2]), c64("pads", [0, 0, 0, 0, 0, 767]),
        h.make_node("Unsqueeze", ["idm", "ax2"], ["col"]),
        h.make_node("Pad", ["col", "pads"], ["padded"]),
        h.make_node("Constant", [], ["bias"], value=numpy_helper.from_array(bias, "bias_v")),
        h.make_node("Add", ["padded", "bias"], ["bert_dur"]),
    ]
    save(folder, name, nodes, [vi("input_ids", I32, [1, length]), vi("attention_mask", I32, [1, length])],
         [vi("bert_dur", F16, [1, length, 768])])


def post_albert():
    nodes = [
        c64("s0", [0]), c64("s1", [1]), c64("s2", [2]), c64("ax1", [1]), c64("ax2", [2]),
        h.make_node("Cast", ["input_ids"], ["idf"], to=F32),
        h.make_node("Cast", ["attention_mask"], ["maskf"], to=F32),
        h.make_node("Cast", ["speed"], ["speedf"], to=F32),
        cscalar("ten", 10.0),
        h.make_node("Mul", ["speedf", "ten"], ["speed10"]),
        h.make_node("Div", ["idf", "speed10"], ["ratio"]),
        h.make_node("Mul", ["ratio", "maskf"], ["masked"]),
        h.make_node("Slice", ["style_s", "s0", "s1", "ax1"], ["style0"]),
        h.make_node("Cast", ["style0"], ["style0f"], to=F32),
        h.make_node("Add", ["masked", "style0f"], ["duration"]),
        h.make_node("Slice", ["bert_dur", "s0", "s2", "ax2"], ["d"]),
        h.make_node("Slice", ["bert_dur", "s0", "s1", "ax2"], ["idcol"]),
        h.make_node("Transpose", ["idcol"], ["t_en"], perm=[0, 2, 1]),
    ]
    save("base", "KokoroPostAlbert", nodes,
         [vi("bert_dur", F16, [1, "N", 768]), vi("input_ids", I32, [1, "N"]), vi("attention_mask", I32, [1, "N"]),
          vi("style_s", F16, [1, 128]), vi("speed", F16, [1])],
         [vi("duration", F32, [1, "N"]), vi("d", F16, [1, "N", 2]), vi("t_en", F16, [1, 1, "N"])])


def prosody():
    nodes = [c64("s0", [0]), c64("s1", [1]), c64("s2", [2]), c64("ax1", [1]), c64("flat", [1, -1])]
    nodes += [h.make_node("Slice", ["en", "s0", "s1", "ax1"], ["c0"]),
              h.make_node("Slice", ["en", "s1", "s2", "ax1"], ["c1"])]
    twice(nodes, "c0", "c0x", "a")
    twice(nodes, "c1", "c1x", "b")
    zero_sum(nodes, ["style_s"], "unused")
    nodes += [h.make_node("Reshape", ["c0x", "flat"], ["f0h"]),
              h.make_node("Reshape", ["c1x", "flat"], ["nh"]),
              h.make_node("Cast", ["f0h"], ["f0f"], to=F32),
              cscalar("ten", 10.0),
              h.make_node("Mul", ["f0f", "ten"], ["f0s"]),
              h.make_node("Add", ["f0s", "unused"], ["F0"]),
              h.make_node("Cast", ["nh"], ["N"], to=F32)]
    save("base", "KokoroProsody_v2", nodes, [vi("en", F16, [1, 2, "T"]), vi("style_s", F16, [1, 128])],
         [vi("F0", F32, [1, "T2"]), vi("N", F32, [1, "T2"])])


def noise():
    nodes = [c64("s0", [0]), c64("s1", [1]), c64("ax1", [1]), cscalar("zero", 0.0),
             h.make_node("Identity", ["F0_curve"], ["x_source_0"]),
             h.make_node("Slice", ["style_timbre", "s0", "s1", "ax1"], ["marker"]),
             h.make_node("Mul", ["F0_curve", "zero"], ["zeros"]),
             h.make_node("Add", ["zeros", "marker"], ["x_source_1"])]
    save("base", "KokoroNoise_v2", nodes, [vi("F0_curve", F32, [1, "T2"]), vi("style_timbre", F32, [1, 128])],
         [vi("x_source_0", F32, [1, "T2"]), vi("x_source_1", F32, [1, "T2"])])


def vocoder(name, tag):
    nodes = [c64("s0", [0]), c64("s1", [1]), c64("ax1", [1]), c64("ax2", [2]), cscalar("tag", float(tag)),
             h.make_node("Cast", ["asr"], ["asrf"], to=F32),
             h.make_node("Slice", ["asrf", "s0", "s1", "ax1"], ["ch0"])]
    zero_sum(nodes, ["F0_curve", "N_pred", "x_source_0", "x_source_1", "style_timbre"], "unused")
    nodes += [h.make_node("Mul", ["ch0", "unused"], ["zeros"]),
              h.make_node("Add", ["zeros", "tag"], ["ch1"]),
              h.make_node("Cast", ["style_timbre"], ["stf"], to=F32),
              h.make_node("Slice", ["stf", "s0", "s1", "ax1"], ["marker"]),
              h.make_node("Unsqueeze", ["marker", "ax2"], ["marker3"]),
              h.make_node("Add", ["zeros", "marker3"], ["ch2"]),
              h.make_node("Concat", ["ch0", "ch1", "ch2"], ["x_pre"], axis=1)]
    save("base", name, nodes,
         [vi("asr", F16, [1, 1, "T"]), vi("F0_curve", F16, [1, "T2"]), vi("N_pred", F16, [1, "T2"]),
          vi("x_source_0", F16, [1, "T2"]), vi("x_source_1", F16, [1, "T2"]), vi("style_timbre", F16, [1, 128])],
         [vi("x_pre", F32, [1, 3, "T"])])


def tail(folder="base", padding=597):
    nodes = [h.make_node("Transpose", ["x_pre"], ["frames"], perm=[0, 2, 1]),
             c64("pads", [0, 0, 0, 0, 0, padding]), h.make_node("Pad", ["frames", "pads"], ["padded"]),
             c64("flat", [1, -1]), h.make_node("Reshape", ["padded", "flat"], ["audio"])]
    save(folder, "KokoroTail_v2", nodes, [vi("x_pre", F32, [1, 3, "T"])], [vi("audio", F32, [1, "A"])])


def decoder(frames):
    nodes = [c64("ax1", [1]), c64("pads", [0, 0, 0, 0, 508, 0])]
    twice(nodes, "asr", "asr2", "a")
    twice(nodes, "mask", "mask2", "m")
    zero_sum(nodes, ["style_timbre"], "unused")
    nodes += [h.make_node("Unsqueeze", ["F0_curve", "ax1"], ["f0c"]),
              h.make_node("Unsqueeze", ["N_pred", "ax1"], ["nc"]),
              h.make_node("Concat", ["f0c", "asr2", "mask2", "nc"], ["four"], axis=1),
              h.make_node("Cast", ["unused"], ["unused16"], to=F16),
              h.make_node("Add", ["four", "unused16"], ["four0"]),
              h.make_node("Pad", ["four0", "pads"], ["features"])]
    save("decoder", f"KokoroDecoderPre_{frames}", nodes,
         [vi("asr", F16, [1, 1, frames]), vi("F0_curve", F16, [1, 2 * frames]), vi("N_pred", F16, [1, 2 * frames]),
          vi("style_timbre", F16, [1, 128]), vi("mask", F16, [1, 1, frames])],
         [vi("features", F16, [1, 512, 2 * frames])])


def fold(frames, folder="fold", x_pre_type=F16):
    x = 2 * frames
    rows = (x + 239) // 240
    core = x // rows
    t = core + 20
    length = 60 * t + 5
    shapes = {"x_pre": [rows, 512, 1, t], "har": [rows, 22, 1, length], "har_s2d": [rows, 132, 1, 10 * t + 3],
              "style_timbre": [1, 128], "sm1": [rows, 1, 1, 10 * t], "zm1": [rows, 1, 1, 10 * t],
              "sm2": [rows, 1, 1, length], "zm2": [rows, 1, 1, length]}
    nodes = []
    zero_sum(nodes, [n for n in shapes if n != "har"], "unused")
    nodes += [h.make_node("Cast", ["unused"], ["unused16"], to=F16),
              h.make_node("Add", ["har", "unused16"], ["logits"])]
    save(folder, f"KokoroGeneratorFold_{frames}", nodes,
         [vi(n, x_pre_type if n == "x_pre" else F16, s) for n, s in shapes.items()],
         [vi("logits", F16, [rows, 22, 1, length])])


def source_generator():
    nodes = [c64("s0", [0]), c64("s1", [1]), c64("ax1", [1]), c64("pairs", [1, -1, 2]),
             c64("pads", [0, 0, 0, 0, 0, 598]), c64("flat", [1, -1]),
             h.make_node("Slice", ["features", "s0", "s1", "ax1"], ["ch0"]),
             h.make_node("Reshape", ["ch0", "pairs"], ["p"]),
             h.make_node("Cast", ["p"], ["pf"], to=F32),
             h.make_node("Pad", ["pf", "pads"], ["padded"]),
             h.make_node("Reshape", ["padded", "flat"], ["raw"])]
    zero_sum(nodes, ["har", "style_timbre"], "unused")
    nodes.append(h.make_node("Add", ["raw", "unused"], ["audio"]))
    save("fast", "KokoroSourceGenerator", nodes,
         [vi("features", F16, [1, 512, "X"]), vi("har", F32, [1, 22, "H"]), vi("style_timbre", F16, [1, 128])],
         [vi("audio", F32, [1, "A"])])


def folded_audio(p, f0):
    har = harmonic_features(p, source_waveform(p, f0))
    spectrum = har.astype(np.float16).astype(F)
    return inverse_stft(spectrum.reshape(-1), spectrum.shape[1])


def models():
    for b in (16, 32, 64):
        albert("fast", f"KokoroAlbert_{b}", b, b)
    albert("base", "KokoroAlbert", "N", 1000)
    # Only in the published test release (the English manifest requires it).
    albert("release", "KokoroAlbert_128", 128, 128)
    post_albert()
    prosody()
    noise()
    vocoder("KokoroVocoder", 1)
    vocoder("KokoroVocoder_v2", 2)
    tail()
    # One sample short per frame: copied over the tail by the test of bad audio.
    tail("badtail", 596)
    for f in (100, 120, 140):
        decoder(f)
    for f in (100, 140):
        fold(f)
    # Copied into fold/ by the tests that need a package that does not match its geometry.
    fold(120, "badfold", F32)
    source_generator()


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
        # The folded route of ids 50, 50 (10 frames, bucket 100, one row) and
        # 170 x 7 (119 frames, bucket 140, two rows): F0 is 10 Hz per id.
        "folded_100": [float(v) for v in folded_audio(p, [500.0] * 20)],
        # Every fifth sample, to keep the file small.
        "folded_140_every_5th": [float(v) for v in folded_audio(p, [1700.0] * 238)[::5]],
    }
    short = {k: ([float(f"{x:.8g}") for x in v] if isinstance(v, list) else v) for k, v in ref.items()}
    with open(os.path.join(OUT, "reference.json"), "w") as f:
        json.dump(short, f)
    models()


if __name__ == "__main__":
    main()
