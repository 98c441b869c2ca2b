#!/usr/bin/python3
"""Fixture model set of the SenseVoice engine.

Regenerate (Debian's python3 with python3-onnx and python3-numpy):

    /usr/bin/python3 tools/make_sensevoice_fixture_set.py

Writes tests/fixtures/asr/sensevoice/ (committed; tests never run this).

The preprocessor cuts the waveform (a multiple of 160 samples) into frames of
160 and fills feature frame t ([560] values) with the first sample of frame t
divided by 32768, i.e. the caller's sample: the frame code.
The encoder ("speech" enumerated to 32, 64 and 1024 frames in the "shape.speech"
metadata) answers, for each audio frame, token round(100 x code) with logit 10
(0 is the blank), after four query frames: frame 0 favours "<|zh|>" (logit 5)
when the "language" input is 0, else "<|en|>"; frame 1 "<|HAPPY|>" (2) over
"<|SAD|>" (1); frame 2 "<|Speech|>" (3); frame 3 "<|withitn|>" (4).
"SenseVoiceSmall_int8" gives float16 logits. vocab.json is an array;
vocab_object.json holds the same vocabulary as an object.
"""

import json
import os

import numpy as np
from onnx import TensorProto, helper

from asr_fixture_nets import const, save

OUT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "fixtures", "asr",
                                    "sensevoice"))
DIM = 560
VOCAB = ["<blank>", "<|zh|>", "<|en|>", "<|HAPPY|>", "<|SAD|>", "<|Speech|>", "<|BGM|>", "<|withitn|>",
         "\u2581hello", "\u2581world", "!", "<|nospeech|>", "\u2581good", "bye", "<unk>", "<||>"]
V = len(VOCAB)


def make_preprocessor(path):
    nodes = [
        helper.make_node("Reshape", ["waveform", "frame_shape"], ["frames"]),
        helper.make_node("Slice", ["frames", "s0", "s1", "axis2"], ["first"]),
        helper.make_node("Div", ["first", "scale"], ["code"]),
        helper.make_node("Expand", ["code", "wide"], ["features"]),
    ]
    graph = helper.make_graph(
        nodes, "sensevoice_preprocessor",
        [helper.make_tensor_value_info("waveform", TensorProto.FLOAT, [1, "n"])],
        [helper.make_tensor_value_info("features", TensorProto.FLOAT, [1, "T", DIM])],
        initializer=[const("frame_shape", np.array([1, -1, 160], dtype=np.int64)),
                     const("s0", np.array([0], dtype=np.int64)), const("s1", np.array([1], dtype=np.int64)),
                     const("axis2", np.array([2], dtype=np.int64)), const("scale", np.float32(32768.0)),
                     const("wide", np.array([1, 1, DIM], dtype=np.int64))])
    save(graph, path, producer="make_sensevoice_fixture_set")


def onehot(index, value):
    row = np.zeros(V, dtype=np.float32)
    row[index] = value
    return row


def make_encoder(path, half):
    zh = np.stack([onehot(1, 5.0), onehot(3, 2.0) + onehot(4, 1.0), onehot(5, 3.0), onehot(7, 4.0)])[None]
    en = zh.copy()
    en[0, 0] = onehot(2, 5.0)
    nodes = [
        helper.make_node("Slice", ["speech", "s0", "s1", "axis2"], ["code"]),
        helper.make_node("Mul", ["code", "hundred"], ["scaled"]),
        helper.make_node("Round", ["scaled"], ["rounded"]),
        helper.make_node("Cast", ["rounded"], ["ids"], to=TensorProto.INT64),
        helper.make_node("Squeeze", ["ids", "axis2"], ["ids2"]),
        helper.make_node("OneHot", ["ids2", "depth", "values"], ["audio"], axis=-1),
        helper.make_node("Reshape", ["language", "scalar"], ["lang"]),
        helper.make_node("Equal", ["lang", "zero_i"], ["is_zh"]),
        helper.make_node("Where", ["is_zh", "query_zh", "query_en"], ["query"]),
        helper.make_node("Concat", ["query", "audio"], ["logits32"], axis=1),
    ]
    out_type = TensorProto.FLOAT
    if half:
        nodes.append(helper.make_node("Cast", ["logits32"], ["ctc_logits"], to=TensorProto.FLOAT16))
        out_type = TensorProto.FLOAT16
    else:
        nodes.append(helper.make_node("Identity", ["logits32"], ["ctc_logits"]))
    graph = helper.make_graph(
        nodes, "sensevoice_encoder",
        [helper.make_tensor_value_info("speech", TensorProto.FLOAT, [1, "B", DIM]),
         helper.make_tensor_value_info("speech_lengths", TensorProto.INT32, [1]),
         helper.make_tensor_value_info("language", TensorProto.INT32, [1]),
         helper.make_tensor_value_info("textnorm", TensorProto.INT32, [1])],
        [helper.make_tensor_value_info("ctc_logits", out_type, [1, "Q", V])],
        initializer=[const("s0", np.array([0], dtype=np.int64)), const("s1", np.array([1], dtype=np.int64)),
                     const("axis2", np.array([2], dtype=np.int64)), const("hundred", np.float32(100.0)),
                     const("depth", np.int64(V)), const("values", np.array([0.0, 10.0], dtype=np.float32)),
                     const("scalar", np.array([], dtype=np.int64)), const("zero_i", np.int32(0)),
                     const("query_zh", zh), const("query_en", en)])
    save(graph, path, producer="make_sensevoice_fixture_set")
    import onnx
    model = onnx.load(path)
    entry = model.metadata_props.add()
    entry.key = "shape.speech"
    entry.value = json.dumps({"enumerated": [[1, 64, DIM], [1, 1024, DIM], [1, 32, DIM]]})
    onnx.save(model, path)


def main():
    os.makedirs(OUT, exist_ok=True)
    make_preprocessor(os.path.join(OUT, "SenseVoicePreprocessor.onnx"))
    make_encoder(os.path.join(OUT, "SenseVoiceSmall.onnx"), half=False)
    make_encoder(os.path.join(OUT, "SenseVoiceSmall_int8.onnx"), half=True)
    with open(os.path.join(OUT, "vocab.json"), "w", encoding="utf-8") as out:
        json.dump(VOCAB, out, ensure_ascii=False, indent=1)
        out.write("\n")
    with open(os.path.join(OUT, "vocab_object.json"), "w", encoding="utf-8") as out:
        json.dump({**{str(i): t for i, t in enumerate(VOCAB)}, "x": "skipped"}, out, ensure_ascii=False, indent=1)
        out.write("\n")


if __name__ == "__main__":
    main()
