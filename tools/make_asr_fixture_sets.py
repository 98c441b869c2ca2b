#!/usr/bin/python3
"""Writes the tiny Parakeet model sets the speech recognition tests load.

Regenerate (Debian's python3 with python3-onnx and python3-numpy):

    /usr/bin/python3 tools/make_asr_fixture_sets.py

Each set lands in tests/fixtures/asr/<repository folder>/ with the file names
the loaders ask for, and is committed; tests never run this script.

The models follow the frame code, so a test can write a token sequence into
16 kHz audio and read it back through the real loading and prediction code:
  Preprocessor  "audio_signal" f32 [1,N], "audio_length" i32 [1]
                -> "mel" f32 [1,128,T] with T = N // 160 + 1: mel frame t holds
                samples 160t ... 160t + 127 (zero past the end);
                "mel_length" i32 [1] = audio_length // 160 + 1.
  Encoder       "mel", "mel_length" -> "encoder" f32 [1,H,ceil(T/8)]: frame f is
                mel frame 8f, zero-padded from 128 to H values, and all zero when
                8f >= mel_length (padding is masked as a real encoder does);
                "encoder_length" i32 [1] = ceil(mel_length / 8).
  So encoder frame f, value j (j < 128) is audio sample 1280f + j.
  Fused preprocessor (parakeet-tdt-ctc-110m): both in one model, audio in,
                "encoder"/"encoder_length" out.
  Decoder and joint network: tools/asr_fixture_nets.py.

Sets:
  parakeet-tdt-0.6b-v3   v3: top-K joint, blank 8192, vocabulary as a JSON array
  parakeet-ultra         ultra: v3 layout plus encoder functions enc_5000ms and
                         enc_15000ms (fixed 501 and 1501 mel frames); a short
                         vocabulary object (the asynchronous load does not check coverage)
  parakeet-tdt-0.6b-v2   v2: blank 1024, vocabulary array
  parakeet-tdt-ctc-110m  tdtCtc110m: fused preprocessor, hidden 512, one decoder
                         layer, blank 1024, vocabulary as a JSON object
  parakeet-ja            tdtJa: Decoderv2/Jointerv2, blank 3072, vocab.json array
  encoder-ladder         ladder discovery: Encoder.onnx fixed at 1501 mel frames,
                         functions enc_5000ms (501 frames), enc_15000ms (1501),
                         enc_10000ms (not a model), main and enc_fastms
  biased-encoder         only Encoder.onnx: the v3 encoder plus 3e-29 on every value
                         (the tests pair it with the v3 set's other models)
Vocabularies hold a token for every id below the blank id (ultra excepted);
the blank id itself has none.
"""

import json
import os
import sys

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import asr_fixture_nets  # noqa: E402

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "fixtures", "asr"))
OPSET = [helper.make_operatorsetid("", 17)]
HOP = 160
MEL_BINS = 128
SUBSAMPLING = 8


def save(graph, path):
    asr_fixture_nets.save(graph, path, producer="make_asr_fixture_sets")


const = asr_fixture_nets.const


def preprocessor_nodes(prefix=""):
    """audio_signal/audio_length -> <prefix>mel/<prefix>mel_length."""
    p = prefix
    nodes = [
        helper.make_node("Shape", ["audio_signal"], [p + "audio_shape"]),
        helper.make_node("Gather", [p + "audio_shape", p + "one_i64"], [p + "n"], axis=0),
        helper.make_node("Div", [p + "n", p + "hop_i64"], [p + "n_hops"]),
        helper.make_node("Add", [p + "n_hops", p + "one_i64"], [p + "t"]),
        helper.make_node("Mul", [p + "t", p + "hop_i64"], [p + "span"]),
        helper.make_node("Unsqueeze", [p + "span", p + "axes0"], [p + "span_1d"]),
        helper.make_node("Pad", ["audio_signal", p + "audio_pads"], [p + "padded"]),
        helper.make_node("Slice", [p + "padded", p + "zero_1d", p + "span_1d", p + "axes1"], [p + "framed"]),
        helper.make_node("Reshape", [p + "framed", p + "frame_shape"], [p + "frames"]),
        helper.make_node("Slice", [p + "frames", p + "zero_1d", p + "bins_1d", p + "axes1"], [p + "bins"]),
        helper.make_node("Transpose", [p + "bins"], [p + "bins_t"], perm=[1, 0]),
        helper.make_node("Unsqueeze", [p + "bins_t", p + "axes0"], [p + "mel"]),
        helper.make_node("Div", ["audio_length", p + "hop_i32"], [p + "length_hops"]),
        helper.make_node("Add", [p + "length_hops", p + "one_i32"], [p + "mel_length"]),
    ]
    initializer = [
        const(p + "one_i64", np.int64(1)),
        const(p + "hop_i64", np.int64(HOP)),
        const(p + "axes0", np.array([0], dtype=np.int64)),
        const(p + "axes1", np.array([1], dtype=np.int64)),
        const(p + "audio_pads", np.array([0, 0, 0, HOP], dtype=np.int64)),
        const(p + "zero_1d", np.array([0], dtype=np.int64)),
        const(p + "frame_shape", np.array([-1, HOP], dtype=np.int64)),
        const(p + "bins_1d", np.array([MEL_BINS], dtype=np.int64)),
        const(p + "hop_i32", np.array([HOP], dtype=np.int32)),
        const(p + "one_i32", np.array([1], dtype=np.int32)),
    ]
    return nodes, initializer


def encoder_nodes(hidden, mel, mel_length, prefix="enc_"):
    """mel/mel_length -> encoder/encoder_length per the frame code."""
    p = prefix
    nodes = [
        helper.make_node("Slice", [mel, p + "zero_1d", p + "end_1d", p + "axes2", p + "step_1d"], [p + "picked"]),
        helper.make_node("Shape", [p + "picked"], [p + "picked_shape"]),
        helper.make_node("Gather", [p + "picked_shape", p + "two_i64"], [p + "frames"], axis=0),
        helper.make_node("Range", [p + "zero_i64", p + "frames", p + "one_i64"], [p + "index"]),
        helper.make_node("Mul", [p + "index", p + "step_i64"], [p + "mel_index"]),
        helper.make_node("Cast", [mel_length], [p + "valid"], to=TensorProto.INT64),
        helper.make_node("Less", [p + "mel_index", p + "valid"], [p + "inside"]),
        helper.make_node("Cast", [p + "inside"], [p + "mask"], to=TensorProto.FLOAT),
        helper.make_node("Mul", [p + "picked", p + "mask"], [p + "masked"]),
        helper.make_node("Pad", [p + "masked", p + "hidden_pads"], ["encoder"]),
        helper.make_node("Add", [mel_length, p + "round_up"], [p + "rounded"]),
        helper.make_node("Div", [p + "rounded", p + "step_i32"], ["encoder_length"]),
    ]
    initializer = [
        const(p + "zero_1d", np.array([0], dtype=np.int64)),
        const(p + "end_1d", np.array([np.iinfo(np.int64).max], dtype=np.int64)),
        const(p + "axes2", np.array([2], dtype=np.int64)),
        const(p + "step_1d", np.array([SUBSAMPLING], dtype=np.int64)),
        const(p + "two_i64", np.int64(2)),
        const(p + "zero_i64", np.int64(0)),
        const(p + "one_i64", np.int64(1)),
        const(p + "step_i64", np.int64(SUBSAMPLING)),
        const(p + "hidden_pads", np.array([0, 0, 0, 0, hidden - MEL_BINS, 0], dtype=np.int64)),
        const(p + "round_up", np.array([SUBSAMPLING - 1], dtype=np.int32)),
        const(p + "step_i32", np.array([SUBSAMPLING], dtype=np.int32)),
    ]
    return nodes, initializer


def audio_inputs():
    return [
        helper.make_tensor_value_info("audio_signal", TensorProto.FLOAT, [1, "N"]),
        helper.make_tensor_value_info("audio_length", TensorProto.INT32, [1]),
    ]


def encoder_outputs(hidden):
    return [
        helper.make_tensor_value_info("encoder", TensorProto.FLOAT, [1, hidden, "frames"]),
        helper.make_tensor_value_info("encoder_length", TensorProto.INT32, [1]),
    ]


def make_preprocessor(path):
    nodes, initializer = preprocessor_nodes()
    outputs = [
        helper.make_tensor_value_info("mel", TensorProto.FLOAT, [1, MEL_BINS, "T"]),
        helper.make_tensor_value_info("mel_length", TensorProto.INT32, [1]),
    ]
    save(helper.make_graph(nodes, "preprocessor", audio_inputs(), outputs, initializer=initializer), path)


def make_fused_preprocessor(path, hidden):
    pre_nodes, pre_init = preprocessor_nodes("pre_")
    enc_nodes, enc_init = encoder_nodes(hidden, "pre_mel", "pre_mel_length")
    graph = helper.make_graph(pre_nodes + enc_nodes, "fused_preprocessor", audio_inputs(), encoder_outputs(hidden),
                              initializer=pre_init + enc_init)
    save(graph, path)


def make_encoder(path, hidden, mel_frames="T", bias=None):
    nodes, initializer = encoder_nodes(hidden, "mel", "mel_length")
    if bias is not None:
        # A real encoder never gives exact zeros: every value, padding frames included, gets `bias`.
        for node in nodes:
            node.output[:] = ["unbiased" if name == "encoder" else name for name in node.output]
        nodes.append(helper.make_node("Add", ["unbiased", "bias"], ["encoder"]))
        initializer.append(const("bias", np.float32(bias)))
    inputs = [
        helper.make_tensor_value_info("mel", TensorProto.FLOAT, [1, MEL_BINS, mel_frames]),
        helper.make_tensor_value_info("mel_length", TensorProto.INT32, [1]),
    ]
    save(helper.make_graph(nodes, "encoder", inputs, encoder_outputs(hidden), initializer=initializer), path)


# Word pieces the tests spell with; every other id below the blank gets "▁w<id>".
ENGLISH_PIECES = [
    "<unk>", "▁the", "▁quick", "▁brown", "▁fox", "▁jump", "s", "▁over", "▁lazy", "▁dog",
    "▁hello", "▁world", "ing", "▁a", "▁is", "▁it", "▁привет", "▁мир", "▁one", "▁two",
    "▁three", ".", ",", "?", "'", "▁don", "t", "▁good", "▁morning", "ed",
]
# Punctuation where the large vocabulary keeps it.
V3_PUNCTUATION = {7883: ".", 7956: ",", 8020: "?"}
JAPANESE_PIECES = ["<unk>", "▁こんにちは", "世界", "は", "。", "、", "▁東京", "です", "ね", "か"]


def tokens(blank, pieces, extra=None):
    table = {i: f"▁w{i}" for i in range(blank)}
    table.update(dict(enumerate(pieces)))
    table.update(extra or {})
    return table


def write_json(path, value):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as out:
        json.dump(value, out, ensure_ascii=False, separators=(",", ":"))
    print(f"{path}: {os.path.getsize(path)} bytes")


def vocabulary_array(path, table):
    write_json(path, [table[i] for i in range(len(table))])


def vocabulary_object(path, table):
    write_json(path, {str(i): token for i, token in sorted(table.items())})


def split_set(folder, hidden, layers, blank, encoder, decoder, joint, top_k):
    base = os.path.join(ROOT, folder)
    make_preprocessor(os.path.join(base, "Preprocessor.onnx"))
    make_encoder(os.path.join(base, encoder), hidden)
    asr_fixture_nets.make_decoder(os.path.join(base, decoder), layers)
    asr_fixture_nets.make_joint(os.path.join(base, joint), hidden, blank, top_k=top_k)
    return base


def main():
    base = split_set("parakeet-tdt-0.6b-v3", 1024, 2, 8192, "Encoder.onnx", "Decoder.onnx",
                     "JointDecisionv3.onnx", True)
    vocabulary_array(os.path.join(base, "parakeet_vocab.json"), tokens(8192, ENGLISH_PIECES, V3_PUNCTUATION))

    base = split_set("parakeet-ultra", 1024, 2, 8192, "Encoder.onnx", "Decoder.onnx", "JointDecisionv3.onnx", True)
    make_encoder(os.path.join(base, "Encoder.enc_5000ms.onnx"), 1024, 501)
    make_encoder(os.path.join(base, "Encoder.enc_15000ms.onnx"), 1024, 1501)
    short = dict(enumerate(ENGLISH_PIECES))
    short.update(V3_PUNCTUATION)
    vocabulary_object(os.path.join(base, "parakeet_vocab.json"), short)

    base = split_set("parakeet-tdt-0.6b-v2", 1024, 2, 1024, "Encoder.onnx", "Decoder.onnx", "JointDecision.onnx",
                     False)
    vocabulary_array(os.path.join(base, "parakeet_vocab.json"), tokens(1024, ENGLISH_PIECES))

    base = os.path.join(ROOT, "parakeet-tdt-ctc-110m")
    make_fused_preprocessor(os.path.join(base, "Preprocessor.onnx"), 512)
    asr_fixture_nets.make_decoder(os.path.join(base, "Decoder.onnx"), 1)
    asr_fixture_nets.make_joint(os.path.join(base, "JointDecision.onnx"), 512, 1024)
    vocabulary_object(os.path.join(base, "parakeet_vocab.json"), tokens(1024, ENGLISH_PIECES))

    base = split_set("parakeet-ja", 1024, 2, 3072, "Encoder.onnx", "Decoderv2.onnx", "Jointerv2.onnx", False)
    vocabulary_array(os.path.join(base, "vocab.json"), tokens(3072, JAPANESE_PIECES))

    base = os.path.join(ROOT, "encoder-ladder")
    make_encoder(os.path.join(base, "Encoder.onnx"), 1024, 1501)
    make_encoder(os.path.join(base, "Encoder.enc_5000ms.onnx"), 1024, 501)
    make_encoder(os.path.join(base, "Encoder.enc_15000ms.onnx"), 1024, 1501)
    make_encoder(os.path.join(base, "Encoder.main.onnx"), 1024, 1501)
    make_encoder(os.path.join(base, "Encoder.enc_fastms.onnx"), 1024, 1501)
    with open(os.path.join(base, "Encoder.enc_10000ms.onnx"), "w") as out:
        out.write("not a model\n")

    make_encoder(os.path.join(ROOT, "biased-encoder", "Encoder.onnx"), 1024, bias=3e-29)


if __name__ == "__main__":
    main()
