#!/usr/bin/python3
"""Tiny LuxTTS models whose answers are known, for the LuxTTS tests.

Regenerate (Debian's python3 with python3-onnx):

    /usr/bin/python3 tools/make_luxtts_fixtures.py

Writes tests/fixtures/tts/luxtts/luxtts/ (committed; tests never run this),
with the names, types and fixed shapes the engine feeds:

  gpu/TextEncoder, ane/TextEncoder
      tokens i32 [1, 256], padding_mask f32 [1, 256]
      -> token_embeds f32 [1, 256, 100]: the row of id k holds k / 256 in value 0, zeros after
  gpu/FmDecoder, ane/FmDecoder
      t f32 [1], x, text_condition, speech_condition f32 [1, 1024, 100],
      guidance_scale f32 [1], padding_mask f32 [1, 1024]
      -> v f32 [1, 1024, 100] = (text_condition - x) / (1 - t) in values 0 to 98, 0 in value 99
      So the four anchored steps land exactly on the text condition whatever the
      noise, and value 99 keeps the noise of the seed.
  vocoder/Vocoder282, vocoder/Vocoder555
      mel f32 [1, 100, B] -> audio f32 [1, B * 512]: sample i = band 0 of column i // 512
      (that is 10 x the decoder's value 0, so id k sounds as 10 k / 256), except
      that 100 ms from sample 5120 (column 10) are silent when band 99 of
      column 0 is positive: a pause the text does not hold, which the noise of
      the seed decides (the sign of noise value P * 100 + 99).

tokens.txt maps "_" to 0 and the symbols of the test words to small ids;
config.json is present and empty, as the engine never reads it.
"""
import os

import onnx
from onnx import TensorProto as TP
from onnx import helper as h

OUT = os.path.join(os.path.dirname(__file__), "..", "tests", "fixtures", "tts", "luxtts", "luxtts")
F32, I32, I64 = TP.FLOAT, TP.INT32, TP.INT64
FEAT = 100
TOKENS = 256
FRAMES = 1024
HOP = 512

# id -> symbol; "_" is the pad. The IPA of "hello world" and a few more.
SYMBOLS = ["_", " ", "h", "\u0259", "l", "o", "\u028a", "w", "\u025c", "\u0279", "d", "\u02c8", "\u02cc",
           ",", ".", "a", "\u026a", "t", "s", "n", "e", "i", "k", "\u00e6", "m"]


def const(name, dtype, dims, values):
    return h.make_node("Constant", [], [name], value=h.make_tensor(name + "_v", dtype, dims, values))


def vi(name, dtype, shape):
    return h.make_tensor_value_info(name, dtype, shape)


def save(path, nodes, inputs, outputs):
    graph = h.make_graph(nodes, os.path.basename(path), inputs, outputs)
    model = h.make_model(graph, opset_imports=[h.make_opsetid("", 17)])
    model.ir_version = 8
    onnx.checker.check_model(model)
    full = os.path.join(OUT, path + ".onnx")
    os.makedirs(os.path.dirname(full), exist_ok=True)
    onnx.save(model, full)


def text_encoder(variant):
    onehot = [1.0] + [0.0] * (FEAT - 1)
    save(variant + "/TextEncoder",
         [h.make_node("Cast", ["tokens"], ["ids_f"], to=F32),
          const("scale", F32, [], [1.0 / 256.0]),
          h.make_node("Mul", ["ids_f", "scale"], ["value"]),
          # The mask is read so that the input stays in the graph; it adds nothing.
          const("zero", F32, [], [0.0]),
          h.make_node("Mul", ["padding_mask", "zero"], ["mask_zero"]),
          h.make_node("Add", ["value", "mask_zero"], ["row"]),
          const("axes", I64, [1], [2]),
          h.make_node("Unsqueeze", ["row", "axes"], ["column"]),
          const("onehot", F32, [FEAT], onehot),
          h.make_node("Mul", ["column", "onehot"], ["token_embeds"])],
         [vi("tokens", I32, [1, TOKENS]), vi("padding_mask", F32, [1, TOKENS])],
         [vi("token_embeds", F32, [1, TOKENS, FEAT])])


def fm_decoder(variant):
    keep = [1.0] * (FEAT - 1) + [0.0]
    save(variant + "/FmDecoder",
         [h.make_node("Sub", ["text_condition", "x"], ["toward"]),
          const("one", F32, [], [1.0]),
          h.make_node("Sub", ["one", "t"], ["left"]),
          h.make_node("Div", ["toward", "left"], ["speed"]),
          const("keep", F32, [FEAT], keep),
          h.make_node("Mul", ["speed", "keep"], ["moved"]),
          # The other inputs are read and add nothing.
          const("zero", F32, [], [0.0]),
          h.make_node("Mul", ["speech_condition", "zero"], ["speech_zero"]),
          h.make_node("Mul", ["guidance_scale", "zero"], ["guidance_zero"]),
          h.make_node("ReduceSum", ["padding_mask"], ["mask_sum"], keepdims=0),
          h.make_node("Mul", ["mask_sum", "zero"], ["mask_zero"]),
          h.make_node("Add", ["moved", "speech_zero"], ["with_speech"]),
          h.make_node("Add", ["with_speech", "guidance_zero"], ["with_guidance"]),
          h.make_node("Add", ["with_guidance", "mask_zero"], ["v"])],
         [vi("t", F32, [1]), vi("x", F32, [1, FRAMES, FEAT]), vi("text_condition", F32, [1, FRAMES, FEAT]),
          vi("speech_condition", F32, [1, FRAMES, FEAT]), vi("guidance_scale", F32, [1]),
          vi("padding_mask", F32, [1, FRAMES])],
         [vi("v", F32, [1, FRAMES, FEAT])])


PAUSE_START = 10 * HOP
PAUSE_LENGTH = 4800  # 100 ms at 48 kHz


def vocoder(bucket):
    total = bucket * HOP
    save("vocoder/Vocoder%d" % bucket,
         [const("starts", I64, [1], [0]), const("ends", I64, [1], [1]), const("axis", I64, [1], [1]),
          h.make_node("Slice", ["mel", "starts", "ends", "axis"], ["band0"]),
          const("column_shape", I64, [3], [1, bucket, 1]),
          h.make_node("Reshape", ["band0", "column_shape"], ["columns"]),
          const("repeats", I64, [3], [1, 1, HOP]),
          h.make_node("Tile", ["columns", "repeats"], ["held"]),
          const("audio_shape", I64, [2], [1, total]),
          h.make_node("Reshape", ["held", "audio_shape"], ["voiced"]),
          # gate = band 99 of column 0 > 0
          const("gate_starts", I64, [3], [0, 99, 0]), const("gate_ends", I64, [3], [1, 100, 1]),
          const("gate_axes", I64, [3], [0, 1, 2]),
          h.make_node("Slice", ["mel", "gate_starts", "gate_ends", "gate_axes"], ["band99"]),
          const("zero", F32, [], [0.0]),
          h.make_node("Greater", ["band99", "zero"], ["positive"]),
          h.make_node("Cast", ["positive"], ["gate_cube"], to=F32),
          const("gate_shape", I64, [1], [1]),
          h.make_node("Reshape", ["gate_cube", "gate_shape"], ["gate"]),
          # window = 1 on [PAUSE_START, PAUSE_START + PAUSE_LENGTH)
          const("r_start", F32, [], [0.0]), const("r_limit", F32, [], [float(total)]),
          const("r_delta", F32, [], [1.0]),
          h.make_node("Range", ["r_start", "r_limit", "r_delta"], ["index"]),
          const("from", F32, [], [PAUSE_START - 0.5]), const("to", F32, [], [PAUSE_START + PAUSE_LENGTH - 0.5]),
          h.make_node("Greater", ["index", "from"], ["after"]),
          h.make_node("Less", ["index", "to"], ["before"]),
          h.make_node("And", ["after", "before"], ["inside"]),
          h.make_node("Cast", ["inside"], ["window"], to=F32),
          h.make_node("Mul", ["window", "gate"], ["silenced"]),
          const("one", F32, [], [1.0]),
          h.make_node("Sub", ["one", "silenced"], ["keep"]),
          h.make_node("Mul", ["voiced", "keep"], ["audio"])],
         [vi("mel", F32, [1, FEAT, bucket])],
         [vi("audio", F32, [1, bucket * HOP])])


def main():
    os.makedirs(OUT, exist_ok=True)
    for variant in ("gpu", "ane"):
        text_encoder(variant)
        fm_decoder(variant)
    for bucket in (282, 555):
        vocoder(bucket)
    with open(os.path.join(OUT, "tokens.txt"), "w", encoding="utf-8", newline="\n") as out:
        for index, symbol in enumerate(SYMBOLS):
            out.write("%s\t%d\n" % (symbol, index))
    with open(os.path.join(OUT, "config.json"), "w", encoding="utf-8") as out:
        out.write("{}\n")


if __name__ == "__main__":
    main()
