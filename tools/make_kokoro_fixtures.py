#!/usr/bin/python3
"""Tiny Kokoro stage models whose answers are known, for the Kokoro tests.

Regenerate (Debian's python3 with python3-onnx):

    /usr/bin/python3 tools/make_kokoro_fixtures.py

Writes tests/fixtures/tts/kokoro/ (committed; tests never run this). Each
stage passes a per-frame code down the chain, with the tensor names, types
and shapes the engine feeds (T input ids, F acoustic frames):

  KokoroAlbert       input_ids, attention_mask i32 [1, T] -> bert_dur f16 [1, T] = the id
  KokoroPostAlbert   bert_dur f16 [1, T], input_ids i32 [1, T], style_s f16 [1, 128],
                     speed f16 [1], attention_mask -> duration f32 [1, T] = (id mod 4 + 1) / speed,
                     d f16 [1, T, 2] = (id, style_s[0]), t_en f16 [1, 1, T] = id
  KokoroAlignment    an identity, loaded but never run (alignment is on the CPU)
  KokoroProsody_v2   en f16 [1, 2, F], style_s -> F0 f32 [1, F] = en[0, 0], N f32 [1, F] = en[0, 1]
  KokoroNoise_v2     F0_curve f32 [1, F], style_timbre f32 [1, 128] ->
                     x_source_0 f32 [1, F] = F0, x_source_1 f32 [1, F] = style_timbre[0]
  KokoroVocoder      asr, F0_curve, N_pred, x_source_0, x_source_1 f16, style_timbre f16 [1, 128]
                     -> x_pre f32 [1, 4, F] = (F0, asr, x_source_1, tag 1)
  KokoroVocoder_v2   the same with tag 2 (the float32 vocoder)
  KokoroTail_v2      x_pre f32 [1, 4, F] -> audio f32 [1, F * 600]: frame f's first four
                     samples are the four channels, the rest zero

So a test reads back per frame: the aligned id in F0 (0 inside a pause), the
id through the alignment, the voice row marker (a pack whose row r holds r)
and which vocoder ran. vocab.json maps a few symbols to ids up to 177.
"""
import json
import os

import onnx
from onnx import TensorProto as TP
from onnx import helper as h

OUT = os.path.join(os.path.dirname(__file__), "..", "tests", "fixtures", "tts", "kokoro")
F16, F32, I32, I64 = TP.FLOAT16, TP.FLOAT, TP.INT32, TP.INT64


def const(name, values, dtype=I64):
    return h.make_node("Constant", [], [name], value=h.make_tensor(name + "_v", dtype, [len(values)], values))


def save(name, nodes, inputs, outputs):
    graph = h.make_graph(nodes, name, inputs, outputs)
    model = h.make_model(graph, opset_imports=[h.make_opsetid("", 17)])
    model.ir_version = 8
    onnx.checker.check_model(model)
    onnx.save(model, os.path.join(OUT, name + ".onnx"))


def vi(name, dtype, shape):
    return h.make_tensor_value_info(name, dtype, shape)


def albert():
    save("KokoroAlbert",
         [h.make_node("Cast", ["input_ids"], ["ids_f"], to=F16),
          h.make_node("Cast", ["attention_mask"], ["mask_f"], to=F16),
          h.make_node("Mul", ["ids_f", "mask_f"], ["bert_dur"])],
         [vi("input_ids", I32, [1, "T"]), vi("attention_mask", I32, [1, "T"])],
         [vi("bert_dur", F16, [1, "T"])])


def post_albert():
    nodes = [
        const("four", [4], I32), const("one", [1], I32), const("ax2", [2]), const("ax1", [1]),
        const("s0", [0]), const("s1", [1]),
        h.make_node("Mod", ["input_ids", "four"], ["m"]),
        h.make_node("Add", ["m", "one"], ["m1"]),
        h.make_node("Cast", ["m1"], ["m1f"], to=F32),
        h.make_node("Cast", ["speed"], ["speedf"], to=F32),
        h.make_node("Div", ["m1f", "speedf"], ["duration"]),
        # d [1, T, 2] = (id, style_s[0])
        h.make_node("Unsqueeze", ["bert_dur", "ax2"], ["idcol"]),
        h.make_node("Slice", ["style_s", "s0", "s1", "ax1"], ["marker"]),   # [1, 1]
        h.make_node("Unsqueeze", ["marker", "ax2"], ["marker3"]),          # [1, 1, 1]
        h.make_node("Mul", ["idcol", const_zero_name()], ["zeros"]),
        h.make_node("Add", ["zeros", "marker3"], ["markercol"]),
        h.make_node("Concat", ["idcol", "markercol"], ["d"], axis=2),
        h.make_node("Unsqueeze", ["bert_dur", "ax1"], ["t_en"]),
    ]
    nodes.insert(0, h.make_node("Constant", [], [const_zero_name()],
                                value=h.make_tensor("z16", F16, [], [0.0])))
    save("KokoroPostAlbert", nodes,
         [vi("bert_dur", F16, [1, "T"]), vi("input_ids", I32, [1, "T"]), vi("style_s", F16, [1, 128]),
          vi("speed", F16, [1]), vi("attention_mask", I32, [1, "T"])],
         [vi("duration", F32, [1, "T"]), vi("d", F16, [1, "T", 2]), vi("t_en", F16, [1, 1, "T"])])


def const_zero_name():
    return "zero16"


def prosody():
    nodes = [
        const("i0", [0]), const("i1", [1]), const("i2", [2]), const("ax1", [1]),
        h.make_node("Slice", ["en", "i0", "i1", "ax1"], ["c0"]),
        h.make_node("Slice", ["en", "i1", "i2", "ax1"], ["c1"]),
        h.make_node("Squeeze", ["c0", "ax1"], ["c0s"]),
        h.make_node("Squeeze", ["c1", "ax1"], ["c1s"]),
        h.make_node("Cast", ["c0s"], ["F0"], to=F32),
        h.make_node("Cast", ["c1s"], ["N"], to=F32),
    ]
    save("KokoroProsody_v2", nodes, [vi("en", F16, [1, 2, "F"]), vi("style_s", F16, [1, 128])],
         [vi("F0", F32, [1, "F"]), vi("N", F32, [1, "F"])])


def noise():
    nodes = [
        const("i0", [0]), const("i1", [1]), const("ax1", [1]),
        h.make_node("Identity", ["F0_curve"], ["x_source_0"]),
        h.make_node("Slice", ["style_timbre", "i0", "i1", "ax1"], ["marker"]),  # [1, 1]
        h.make_node("Mul", ["F0_curve", "zero"], ["zeros"]),
        h.make_node("Add", ["zeros", "marker"], ["x_source_1"]),
    ]
    nodes.insert(0, h.make_node("Constant", [], ["zero"], value=h.make_tensor("z", F32, [], [0.0])))
    save("KokoroNoise_v2", nodes, [vi("F0_curve", F32, [1, "F"]), vi("style_timbre", F32, [1, 128])],
         [vi("x_source_0", F32, [1, "F"]), vi("x_source_1", F32, [1, "F"])])


def vocoder(name, tag):
    nodes = [
        h.make_node("Constant", [], ["tag"], value=h.make_tensor("t", F32, [], [float(tag)])),
        h.make_node("Constant", [], ["zero"], value=h.make_tensor("z", F32, [], [0.0])),
        const("ax1", [1]),
        h.make_node("Cast", ["F0_curve"], ["f0"], to=F32),
        h.make_node("Squeeze", ["asr", "ax1"], ["asr2"]),
        h.make_node("Cast", ["asr2"], ["asrf"], to=F32),
        h.make_node("Cast", ["x_source_1"], ["voice"], to=F32),
        h.make_node("Cast", ["N_pred"], ["n"], to=F32),
        h.make_node("Cast", ["x_source_0"], ["xs0"], to=F32),
        h.make_node("Cast", ["style_timbre"], ["st"], to=F32),
        # Every input takes part (multiplied by zero) so none is unused.
        h.make_node("ReduceSum", ["st"], ["stsum"], keepdims=0),
        h.make_node("Mul", ["n", "zero"], ["n0"]),
        h.make_node("Mul", ["xs0", "zero"], ["xs00"]),
        h.make_node("Mul", ["stsum", "zero"], ["st0"]),
        h.make_node("Add", ["n0", "xs00"], ["u1"]),
        h.make_node("Add", ["u1", "st0"], ["unused"]),
        h.make_node("Add", ["f0", "unused"], ["ch0"]),
        h.make_node("Add", ["unused", "tag"], ["ch3"]),
        h.make_node("Unsqueeze", ["ch0", "ax1"], ["u0"]),
        h.make_node("Unsqueeze", ["asrf", "ax1"], ["u1c"]),
        h.make_node("Unsqueeze", ["voice", "ax1"], ["u2"]),
        h.make_node("Unsqueeze", ["ch3", "ax1"], ["u3"]),
        h.make_node("Concat", ["u0", "u1c", "u2", "u3"], ["x_pre"], axis=1),
    ]
    save(name, nodes,
         [vi("asr", F16, [1, 1, "F"]), vi("F0_curve", F16, [1, "F"]), vi("N_pred", F16, [1, "F"]),
          vi("x_source_0", F16, [1, "F"]), vi("x_source_1", F16, [1, "F"]), vi("style_timbre", F16, [1, 128])],
         [vi("x_pre", F32, [1, 4, "F"])])


def tail():
    nodes = [
        h.make_node("Transpose", ["x_pre"], ["frames"], perm=[0, 2, 1]),       # [1, F, 4]
        const("pads", [0, 0, 0, 0, 0, 596]),
        h.make_node("Pad", ["frames", "pads"], ["padded"]),                     # [1, F, 600]
        const("shape", [1, -1]),
        h.make_node("Reshape", ["padded", "shape"], ["audio"]),
    ]
    save("KokoroTail_v2", nodes, [vi("x_pre", F32, [1, 4, "F"])], [vi("audio", F32, [1, "F600"])])


def alignment():
    # On disk and loaded like the others, never run: the chain aligns on the CPU.
    save("KokoroAlignment", [h.make_node("Identity", ["x"], ["y"])], [vi("x", F16, [1, "T"])],
         [vi("y", F16, [1, "T"])])


def vocab():
    # ids up to 177; the blank and the pause marks are symbols too.
    symbols = {"a": 43, "b": 44, "c": 45, "d": 46, "ə": 83, "ɪ": 102, " ": 16, ",": 3, ".": 4, "!": 5,
               "?": 6, "ʒ": 147, "ˈ": 156, "ʰ": 177}
    with open(os.path.join(OUT, "vocab.json"), "w", encoding="utf-8") as f:
        json.dump(symbols, f, ensure_ascii=False, sort_keys=True)


if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    albert()
    post_albert()
    alignment()
    prosody()
    noise()
    vocoder("KokoroVocoder", 1)
    vocoder("KokoroVocoder_v2", 2)
    tail()
    vocab()
