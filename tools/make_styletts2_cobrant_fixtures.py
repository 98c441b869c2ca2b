#!/usr/bin/python3
"""Known answers and tiny stage models for the StyleTTS2 and Cobrant tests.

Regenerate (Debian's python3 with python3-onnx and python3-numpy):

    /usr/bin/python3 tools/make_styletts2_cobrant_fixtures.py

Writes tests/fixtures/tts/styletts2/ and tests/fixtures/tts/cobrant/
(committed; tests never run this).

reference_values.json holds numpy answers of the plain-code helpers: the log
mel of a test signal, the Karras schedule and the two seeded Gaussian streams.
StyleTTS2 stage models (styletts2/iteration_3/compiled/, the repository
layout; T tokens, L = 57 or the bucket, F frames, all float32 unless int32):

  text_encoder_fp16      tokens i32 [1, T], input_lengths i32 [1], text_mask [1, T]
                         -> t_en [1, 3, T] = (id, T, mask)
  bert_fp16[_tL]         tokens, attention_mask i32 [1, L] -> bert_dur [1, L, 2] = (id, mask),
                         d_en [1, 2, L] = (id, file marker 57/64/128/256)
  ref_encoder_fp16       mel [1, 1, 80, M] -> ref_s [1, 256], every value the mel's mean
  fused_diffusion_sampler_fp16[_tL]
                         noise_init [1, 1, 256], noises_aux [4, 1, 1, 256], embedding [1, L, 2],
                         features [1, 256] -> s_pred [1, 256] = (marker, noise_init[0],
                         noises_aux[0], noises_aux[1023], features[0], embedding[L-1, 0], 0...)
  duration_predictor_fp16
                         d_en [1, 2, T], s [1, 128], text_mask -> d [1, T, 2] = (id, d_en[1] + s[0]),
                         duration [1, T, 3]: logits whose sigmoids sum to (id mod 3) + 1
  fused_f0n_har_source   en [1, 2, F], s -> F0_pred [1, F] = en[0], N_pred [1, F] = en[1],
                         har_source [1, 1, F] = en[1]
  decoder_pre_fp16       asr [1, 3, F], f0_pred [1, F], n_pred [1, F], ref [1, 128]
                         -> x_pre [1, 512, 2F]: channels 0, 1, 2 = asr[0], f0, n, each frame twice
  decoder_upsample_fp16  x_pre, ref [1, 128], har_source [1, 1, F]
                         -> audio [1, 300F + 59]: x_pre[0] value by value 150 times each, then
                         ref[0:6], x_pre[1, 0], x_pre[2, 0], har_source[0], then 50 samples of -7

So a test reads back per frame the token id one frame late (the shift), and
in the tail which BERT and sampler file ran, the noise they got and the styles.

Cobrant variant folders (cobrant/micro with C 192, cobrant/nano with C 128;
cobrant/micro_noise is micro with logs_p 0):

  encoder.onnx           tokens i32 [1, 512], x_mask [1, 1, 512] -> m_p [1, C, 512] = the id,
                         logs_p [1, C, 512] = -30 (0 in micro_noise),
                         logw [1, 1, 512] = ln(d - 0.5) with d = (id mod 3) + 1 frames
  synthesizer_fB.onnx    z_p [1, C, B], y_mask [1, 1, B] -> audio [1, 1, 256B]:
                         z_p channel 0 / 1000, each frame 256 times

So a chunk's samples read back the token of every frame (id / 1000), and with
logs_p 0 the first draw of each frame (z = noise * scale + id).
"""
import json
import math
import os

import numpy as np
import onnx
from onnx import TensorProto as TP
from onnx import helper as h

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
        "cobrant_noise_seed5": spare_stream(5, 2048),
    }
    with open(os.path.join(STYLE, "reference_values.json"), "w") as f:
        json.dump(values, f)


F32, I32, I64 = TP.FLOAT, TP.INT32, TP.INT64


def vi(name, dtype, shape):
    return h.make_tensor_value_info(name, dtype, shape)


def const(name, values, dtype=I64, dims=None):
    dims = [len(values)] if dims is None else dims
    return h.make_node("Constant", [], [name], value=h.make_tensor(name + "_v", dtype, dims, values))


def save(folder, name, nodes, inputs, outputs):
    # Constants first, then the rest in the order written.
    nodes = [n for n in nodes if n.op_type == "Constant"] + [n for n in nodes if n.op_type != "Constant"]
    graph = h.make_graph(nodes, name, inputs, outputs)
    model = h.make_model(graph, opset_imports=[h.make_opsetid("", 17)])
    model.ir_version = 8
    onnx.checker.check_model(model, full_check=True)
    onnx.save(model, os.path.join(folder, name + ".onnx"))


def slice_node(src, out, start, end, axis):
    tag = out + "_"
    return [const(tag + "s", [start]), const(tag + "e", [end]), const(tag + "a", [axis]),
            h.make_node("Slice", [src, tag + "s", tag + "e", tag + "a"], [out])]


STAGES = os.path.join(STYLE, "iteration_3", "compiled")


def text_encoder():
    nodes = [h.make_node("Cast", ["tokens"], ["ids"], to=F32),
             h.make_node("Cast", ["input_lengths"], ["len_f"], to=F32),
             h.make_node("Mul", ["ids", "zero"], ["zeros"]),
             h.make_node("Add", ["zeros", "len_f"], ["lens"]),
             h.make_node("Concat", ["ids", "lens", "text_mask"], ["t_en2"], axis=0),
             h.make_node("Unsqueeze", ["t_en2", "ax0"], ["t_en"]),
             const("zero", [0.0], F32, []), const("ax0", [0])]
    save(STAGES, "text_encoder_fp16", nodes,
         [vi("tokens", I32, [1, "T"]), vi("input_lengths", I32, [1]), vi("text_mask", F32, [1, "T"])],
         [vi("t_en", F32, [1, 3, "T"])])


def bert(suffix, length, marker):
    nodes = [h.make_node("Cast", ["tokens"], ["ids"], to=F32),
             h.make_node("Cast", ["attention_mask"], ["mask"], to=F32),
             h.make_node("Unsqueeze", ["ids", "ax2"], ["ids3"]),
             h.make_node("Unsqueeze", ["mask", "ax2"], ["mask3"]),
             h.make_node("Concat", ["ids3", "mask3"], ["bert_dur"], axis=2),
             h.make_node("Mul", ["ids", "zero"], ["zeros"]),
             h.make_node("Add", ["zeros", "marker"], ["marks"]),
             h.make_node("Concat", ["ids", "marks"], ["d2"], axis=0),
             h.make_node("Unsqueeze", ["d2", "ax0"], ["d_en"]),
             const("ax2", [2]), const("ax0", [0]), const("zero", [0.0], F32, []),
             const("marker", [float(marker)], F32, [])]
    save(STAGES, "bert_fp16" + suffix, nodes,
         [vi("tokens", I32, [1, length]), vi("attention_mask", I32, [1, length])],
         [vi("bert_dur", F32, [1, length, 2]), vi("d_en", F32, [1, 2, length])])


def ref_encoder():
    nodes = [h.make_node("ReduceMean", ["mel"], ["mean"], keepdims=0),
             h.make_node("Expand", ["mean", "shape"], ["ref_s"]),
             const("shape", [1, 256])]
    save(STAGES, "ref_encoder_fp16", nodes, [vi("mel", F32, [1, 1, 80, "M"])], [vi("ref_s", F32, [1, 256])])


def sampler(suffix, length, marker):
    nodes = [const("marker", [float(marker)], F32, [1, 1]),
             h.make_node("Reshape", ["noise_init", "flat"], ["ni"]),
             h.make_node("Reshape", ["noises_aux", "flat"], ["na"]),
             h.make_node("Reshape", ["embedding", "flat"], ["emb"]),
             const("flat", [1, -1])]
    nodes += slice_node("ni", "n0", 0, 1, 1)
    nodes += slice_node("na", "a0", 0, 1, 1)
    nodes += slice_node("na", "a1023", 1023, 1024, 1)
    nodes += slice_node("features", "f0", 0, 1, 1)
    nodes += slice_node("emb", "elast", 2 * (length - 1), 2 * (length - 1) + 1, 1)
    nodes += [const("pad", [0.0] * 250, F32, [1, 250]),
              h.make_node("Concat", ["marker", "n0", "a0", "a1023", "f0", "elast", "pad"], ["s_pred"], axis=1)]
    save(STAGES, "fused_diffusion_sampler_fp16" + suffix, nodes,
         [vi("noise_init", F32, [1, 1, 256]), vi("noises_aux", F32, [4, 1, 1, 256]),
          vi("embedding", F32, [1, length, 2]), vi("features", F32, [1, 256])],
         [vi("s_pred", F32, [1, 256])])


def duration_predictor():
    nodes = slice_node("d_en", "ids", 0, 1, 1)       # [1, 1, T]
    nodes += slice_node("d_en", "marks", 1, 2, 1)
    nodes += slice_node("s", "s0", 0, 1, 1)          # [1, 1]
    nodes += [h.make_node("Unsqueeze", ["s0", "ax2"], ["s03"]),
              h.make_node("Add", ["marks", "s03"], ["marks_plus"]),
              h.make_node("Concat", ["ids", "marks_plus"], ["dT"], axis=1),      # [1, 2, T]
              h.make_node("Transpose", ["dT"], ["d"], perm=[0, 2, 1]),
              h.make_node("Transpose", ["ids"], ["idsT"], perm=[0, 2, 1]),   # [1, T, 1]
              h.make_node("Cast", ["idsT"], ["idsI"], to=I64),
              h.make_node("Mod", ["idsI", "three"], ["m"]),
              h.make_node("Cast", ["m"], ["mf"], to=F32),
              h.make_node("Add", ["mf", "one"], ["frames"]),                  # [1, T, 1]
              # frames - class - 0.5 > 0 exactly for the classes below the frame count.
              h.make_node("Sub", ["frames", "classes"], ["gap"]),             # [1, T, 3]
              h.make_node("Sub", ["gap", "half"], ["gap2"]),
              h.make_node("Mul", ["gap2", "forty"], ["duration"]),
              const("ax2", [2]), const("three", [3], I64, []), const("one", [1.0], F32, []),
              const("classes", [0.0, 1.0, 2.0], F32, [3]), const("half", [0.5], F32, []),
              const("forty", [40.0], F32, [])]
    save(STAGES, "duration_predictor_fp16", nodes,
         [vi("d_en", F32, [1, 2, "T"]), vi("s", F32, [1, 128]), vi("text_mask", F32, [1, "T"])],
         [vi("d", F32, [1, "T", 2]), vi("duration", F32, [1, "T", 3])])


def f0n_har_source():
    nodes = slice_node("en", "e0", 0, 1, 1)
    nodes += slice_node("en", "e1", 1, 2, 1)
    nodes += [h.make_node("Squeeze", ["e0", "ax1"], ["F0_pred"]),
              h.make_node("Squeeze", ["e1", "ax1"], ["N_pred"]),
              h.make_node("Identity", ["e1"], ["har_source"]),
              const("ax1", [1])]
    save(STAGES, "fused_f0n_har_source", nodes, [vi("en", F32, [1, 2, "F"]), vi("s", F32, [1, 128])],
         [vi("F0_pred", F32, [1, "F"]), vi("N_pred", F32, [1, "F"]), vi("har_source", F32, [1, 1, "F"])])


def decoder_pre():
    nodes = slice_node("asr", "a0", 0, 1, 1)                  # [1, 1, F]
    nodes += [h.make_node("Unsqueeze", ["f0_pred", "ax1"], ["f1"]),
              h.make_node("Unsqueeze", ["n_pred", "ax1"], ["n1"]),
              h.make_node("Concat", ["a0", "f1", "n1"], ["c3"], axis=1),          # [1, 3, F]
              h.make_node("Unsqueeze", ["c3", "ax3"], ["c4"]),                    # [1, 3, F, 1]
              h.make_node("Concat", ["c4", "c4"], ["twice"], axis=3),             # [1, 3, F, 2]
              h.make_node("Reshape", ["twice", "shape"], ["x3"]),                 # [1, 3, 2F]
              h.make_node("Pad", ["x3", "pads"], ["x_pre"]),
              const("ax1", [1]), const("ax3", [3]), const("shape", [1, 3, -1]),
              const("pads", [0, 0, 0, 0, 509, 0])]
    save(STAGES, "decoder_pre_fp16", nodes,
         [vi("asr", F32, [1, 3, "F"]), vi("f0_pred", F32, [1, "F"]), vi("n_pred", F32, [1, "F"]),
          vi("ref", F32, [1, 128])],
         [vi("x_pre", F32, [1, 512, "F2"])])


def decoder_upsample():
    nodes = slice_node("x_pre", "x0", 0, 1, 1)                 # [1, 1, 2F]
    nodes += slice_node("x_pre", "x1", 1, 2, 1)
    nodes += slice_node("x_pre", "x2", 2, 3, 1)
    nodes += slice_node("x1", "x10", 0, 1, 2)                 # [1, 1, 1]
    nodes += slice_node("x2", "x20", 0, 1, 2)
    nodes += slice_node("har_source", "h0", 0, 1, 2)
    nodes += slice_node("ref", "r6", 0, 6, 1)                 # [1, 6]
    nodes += [h.make_node("Unsqueeze", ["x0", "ax3"], ["x04"]),                  # [1, 1, 2F, 1]
              h.make_node("Expand", ["x04", "reps"], ["body4"]),                 # [1, 1, 2F, 150]
              h.make_node("Reshape", ["body4", "flat"], ["body"]),
              h.make_node("Reshape", ["x10", "flat"], ["t1"]),
              h.make_node("Reshape", ["x20", "flat"], ["t2"]),
              h.make_node("Reshape", ["h0", "flat"], ["t3"]),
              h.make_node("Concat", ["body", "r6", "t1", "t2", "t3", "filler"], ["audio"], axis=1),
              const("ax3", [3]), const("reps", [1, 1, 1, 150]), const("flat", [1, -1]),
              const("filler", [-7.0] * 50, F32, [1, 50])]
    save(STAGES, "decoder_upsample_fp16", nodes,
         [vi("x_pre", F32, [1, 512, "F2"]), vi("ref", F32, [1, 128]), vi("har_source", F32, [1, 1, "F"])],
         [vi("audio", F32, [1, "S"])])


def styletts2_stages():
    os.makedirs(STAGES, exist_ok=True)
    text_encoder()
    ref_encoder()
    duration_predictor()
    f0n_har_source()
    decoder_pre()
    decoder_upsample()
    bert("", 57, 57)
    sampler("", 57, 57)
    for bucket in (64, 128, 256):
        bert("_t%d" % bucket, bucket, bucket)
        sampler("_t%d" % bucket, bucket, bucket)


def cobrant_encoder(folder, channels, logs):
    nodes = [h.make_node("Cast", ["tokens"], ["ids"], to=F32),                  # [1, 512]
             h.make_node("Unsqueeze", ["ids", "ax1"], ["ids3"]),                 # [1, 1, 512]
             h.make_node("Expand", ["ids3", "cshape"], ["m_p"]),
             h.make_node("Mul", ["m_p", "zero"], ["zeros"]),
             h.make_node("Add", ["zeros", "logs"], ["logs_p"]),
             h.make_node("Cast", ["tokens"], ["ids64"], to=I64),
             h.make_node("Mod", ["ids64", "three"], ["m"]),
             h.make_node("Cast", ["m"], ["mf"], to=F32),
             h.make_node("Add", ["mf", "half"], ["d"]),                         # (id mod 3) + 0.5
             h.make_node("Log", ["d"], ["logw2"]),
             h.make_node("Unsqueeze", ["logw2", "ax1"], ["logw"]),
             const("ax1", [1]), const("cshape", [1, channels, 512]), const("zero", [0.0], F32, []),
             const("logs", [float(logs)], F32, []), const("three", [3], I64, []), const("half", [0.5], F32, [])]
    save(folder, "encoder", nodes, [vi("tokens", I32, [1, 512]), vi("x_mask", F32, [1, 1, 512])],
         [vi("m_p", F32, [1, channels, 512]), vi("logs_p", F32, [1, channels, 512]), vi("logw", F32, [1, 1, 512])])


def cobrant_synthesizer(folder, channels, bucket):
    nodes = slice_node("z_p", "z0", 0, 1, 1)                     # [1, 1, B]
    nodes += [h.make_node("Mul", ["z0", "milli"], ["scaled"]),
              h.make_node("Unsqueeze", ["scaled", "ax3"], ["z4"]),                # [1, 1, B, 1]
              h.make_node("Expand", ["z4", "reps"], ["wide"]),                    # [1, 1, B, 256]
              h.make_node("Reshape", ["wide", "shape"], ["audio"]),
              const("milli", [0.001], F32, []), const("ax3", [3]), const("reps", [1, 1, 1, 256]),
              const("shape", [1, 1, 256 * bucket])]
    save(folder, "synthesizer_f%d" % bucket, nodes,
         [vi("z_p", F32, [1, channels, bucket]), vi("y_mask", F32, [1, 1, bucket])],
         [vi("audio", F32, [1, 1, 256 * bucket])])


def cobrant_variants():
    for name, channels, logs in (("micro", 192, -30), ("nano", 128, -30), ("micro_noise", 192, 0)):
        folder = os.path.join(COBRANT, name)
        os.makedirs(folder, exist_ok=True)
        cobrant_encoder(folder, channels, logs)
        for bucket in (256, 384, 512, 640, 768, 896, 1024, 2048):
            cobrant_synthesizer(folder, channels, bucket)


if __name__ == "__main__":
    os.makedirs(STYLE, exist_ok=True)
    os.makedirs(COBRANT, exist_ok=True)
    reference_values()
    styletts2_stages()
    cobrant_variants()
