#!/usr/bin/python3
"""Fixture model set of the Paraformer engine.

Regenerate (Debian's python3 with python3-onnx and python3-numpy):

    /usr/bin/python3 tools/make_paraformer_fixture_set.py

Writes tests/fixtures/asr/paraformer/ (committed; tests never run this).

The preprocessor cuts the waveform (a multiple of 160 samples) into frames of
160 and fills feature frame t ([560] values) with the first sample of frame t
divided by 32768: the frame code. The encoder one-hot-codes channel
round(100 x code) of each frame ([1, B, 512] float32). The CIF-alphas model gives a frame weight by
its channel: 0 for channel 0, 1.0 for channels 1-15, 0.5 for channels 16-31.
The decoder's logits [1, 128, 16] are the acoustic embeddings' channels c and
c + 16 added, so a token is the argmax channel of its embedding modulo 16.
vocab.json is an array; vocab_object.json the same vocabulary as an object
with one key that is not a number.

tests/fixtures/asr/paraformer-half/ holds the fp16 set once more with an encoder
that gives float16 and a CIF-alphas model that takes it.
tests/fixtures/asr/paraformer-misnamed/ holds the four fp16 models with their
used output renamed to "other".
"""

import json
import os

import numpy as np
from onnx import TensorProto, helper

from asr_fixture_nets import const, save

OUT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "fixtures", "asr",
                                    "paraformer"))
DIM = 560
HIDDEN = 512
VOCAB = ["<blank>", "<s>", "</s>", "你", "好", "世", "界", "ab@@", "c", "\u2581d", "e@@", "f", "g", "h", "i", "j"]
V = len(VOCAB)


def make_preprocessor(path):
    nodes = [
        helper.make_node("Reshape", ["waveform", "frame_shape"], ["frames"]),
        helper.make_node("Slice", ["frames", "s0", "s1", "axis2"], ["first"]),
        helper.make_node("Div", ["first", "scale"], ["code"]),
        helper.make_node("Expand", ["code", "wide"], ["features"]),
    ]
    graph = helper.make_graph(
        nodes, "paraformer_preprocessor",
        [helper.make_tensor_value_info("waveform", TensorProto.FLOAT, [1, "n"])],
        [helper.make_tensor_value_info("features", TensorProto.FLOAT, [1, "T", DIM])],
        initializer=[const("frame_shape", np.array([1, -1, 160], dtype=np.int64)),
                     const("s0", np.array([0], dtype=np.int64)), const("s1", np.array([1], dtype=np.int64)),
                     const("axis2", np.array([2], dtype=np.int64)), const("scale", np.float32(32768.0)),
                     const("wide", np.array([1, 1, DIM], dtype=np.int64))])
    save(graph, path, producer="make_paraformer_fixture_set")


def make_encoder(path, half):
    nodes = [
        helper.make_node("Slice", ["speech", "s0", "s1", "axis2"], ["code"]),
        helper.make_node("Mul", ["code", "hundred"], ["scaled"]),
        helper.make_node("Round", ["scaled"], ["rounded"]),
        helper.make_node("Cast", ["rounded"], ["ids"], to=TensorProto.INT64),
        helper.make_node("Squeeze", ["ids", "axis2"], ["ids2"]),
        helper.make_node("OneHot", ["ids2", "depth", "values"], ["hot"], axis=-1),
    ]
    out_type = TensorProto.FLOAT16 if half else TensorProto.FLOAT
    nodes.append(helper.make_node("Cast", ["hot"], ["enc_out"], to=out_type))
    graph = helper.make_graph(
        nodes, "paraformer_encoder",
        [helper.make_tensor_value_info("speech", TensorProto.FLOAT, [1, "B", DIM]),
         helper.make_tensor_value_info("speech_lengths", TensorProto.INT32, [1])],
        [helper.make_tensor_value_info("enc_out", out_type, [1, "B", HIDDEN])],
        initializer=[const("s0", np.array([0], dtype=np.int64)), const("s1", np.array([1], dtype=np.int64)),
                     const("axis2", np.array([2], dtype=np.int64)), const("hundred", np.float32(100.0)),
                     const("depth", np.int64(HIDDEN)), const("values", np.array([0.0, 1.0], dtype=np.float32))])
    save(graph, path, producer="make_paraformer_fixture_set")


def make_cif_alphas(path, half=False):
    weights = np.zeros((HIDDEN, 1), dtype=np.float32)
    weights[1:V, 0] = 1.0
    weights[V:2 * V, 0] = 0.5
    nodes = [
        helper.make_node("Cast", ["enc_out"], ["frames"], to=TensorProto.FLOAT),
        helper.make_node("MatMul", ["frames", "weights"], ["column"]),
        helper.make_node("Squeeze", ["column", "axis2"], ["alphas"]),
    ]
    graph = helper.make_graph(
        nodes, "paraformer_cif_alphas",
        [helper.make_tensor_value_info("enc_out", TensorProto.FLOAT16 if half else TensorProto.FLOAT,
                                       [1, "B", HIDDEN])],
        [helper.make_tensor_value_info("alphas", TensorProto.FLOAT, [1, "B"])],
        initializer=[const("weights", weights), const("axis2", np.array([2], dtype=np.int64))])
    save(graph, path, producer="make_paraformer_fixture_set")


def make_decoder(path):
    fold = np.zeros((HIDDEN, V), dtype=np.float32)
    for c in range(2 * V):
        fold[c, c % V] = 1.0
    nodes = [helper.make_node("MatMul", ["ac", "fold"], ["logits"])]
    graph = helper.make_graph(
        nodes, "paraformer_decoder",
        [helper.make_tensor_value_info("enc", TensorProto.FLOAT, [1, HIDDEN, HIDDEN]),
         helper.make_tensor_value_info("elen", TensorProto.INT32, [1]),
         helper.make_tensor_value_info("ac", TensorProto.FLOAT, [1, 128, HIDDEN]),
         helper.make_tensor_value_info("tn", TensorProto.INT32, [1])],
        [helper.make_tensor_value_info("logits", TensorProto.FLOAT, [1, 128, V])],
        initializer=[const("fold", fold)])
    save(graph, path, producer="make_paraformer_fixture_set")


def write_vocab(folder):
    with open(os.path.join(folder, "vocab.json"), "w", encoding="utf-8") as out:
        json.dump(VOCAB, out, ensure_ascii=False, indent=1)
        out.write("\n")


def rename_output(source, path):
    import onnx
    model = onnx.load(source)
    old = model.graph.output[0].name
    for node in model.graph.node:
        node.output[:] = ["other" if name == old else name for name in node.output]
    model.graph.output[0].name = "other"
    onnx.checker.check_model(model)
    onnx.save(model, path)


def main():
    half = OUT + "-half"
    os.makedirs(half, exist_ok=True)
    make_preprocessor(os.path.join(half, "ParaformerPreprocessor.onnx"))
    make_encoder(os.path.join(half, "ParaformerEncoder.onnx"), half=True)
    make_cif_alphas(os.path.join(half, "ParaformerCifAlphas.onnx"), half=True)
    make_decoder(os.path.join(half, "ParaformerDecoder.onnx"))
    write_vocab(half)

    os.makedirs(OUT, exist_ok=True)
    make_preprocessor(os.path.join(OUT, "ParaformerPreprocessor.onnx"))
    make_encoder(os.path.join(OUT, "ParaformerEncoder.onnx"), half=False)
    make_encoder(os.path.join(OUT, "ParaformerEncoder_int8.onnx"), half=False)
    make_cif_alphas(os.path.join(OUT, "ParaformerCifAlphas.onnx"))
    make_decoder(os.path.join(OUT, "ParaformerDecoder.onnx"))
    make_decoder(os.path.join(OUT, "ParaformerDecoder_int8.onnx"))
    write_vocab(OUT)
    misnamed = OUT + "-misnamed"
    os.makedirs(misnamed, exist_ok=True)
    for name in ["ParaformerPreprocessor", "ParaformerEncoder", "ParaformerCifAlphas", "ParaformerDecoder"]:
        rename_output(os.path.join(OUT, name + ".onnx"), os.path.join(misnamed, name + ".onnx"))
    with open(os.path.join(OUT, "vocab_object.json"), "w", encoding="utf-8") as out:
        json.dump({**{str(i): t for i, t in enumerate(VOCAB)}, "x": "skipped"}, out, ensure_ascii=False, indent=1)
        out.write("\n")


if __name__ == "__main__":
    main()
