#!/usr/bin/python3
"""Tiny Canary model sets for the engine and model-set tests.

Regenerate (Debian's python3 with python3-onnx and python3-numpy):

    /usr/bin/python3 tools/make_canary_fixture_sets.py

Writes tests/fixtures/asr/canary/<precision>/ and faults/ (committed; tests
never run this).

The token list of a window is coded in its first samples: sample k is
token_k / 16384. The preprocessor lays the samples out as features
([1, 128, 1501], band-major rows of the window's samples), the encoder keeps
the first 188 frames of band 0 in every channel (encoder[0, h, t] =
sample t), the decoder writes, at every filled position, the code of list
entry (filled positions - 10) in all 1024 channels (zero at empty positions),
and the projection scores token v by -|v - 16384 * hidden[0]|, so the
greedy choice is exactly the coded token. A list ends with EOS 3.
"""

import json
import os
import sys

import numpy as np
from onnx import TensorProto, helper

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import asr_fixture_nets  # noqa: E402

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "fixtures", "asr",
                                     "canary"))
WINDOW = 240000
MELS = 128
MEL_FRAMES = 1501
FRAMES = 188
HIDDEN = 1024
VOCAB = 16384
DECODER_LENGTH = 24
PROMPT_LENGTH = 10

const = asr_fixture_nets.const


def save(graph, path):
    asr_fixture_nets.save(graph, path, producer="make_canary_fixture_sets")


def make_preprocessor(path):
    nodes = [
        helper.make_node("Slice", ["audio_signal", "zero_1d", "used_1d", "axes1"], ["used"]),
        helper.make_node("Reshape", ["used", "feature_shape"], ["processed"]),
        helper.make_node("Div", ["audio_length", "hop_i32"], ["frames_i32"]),
        helper.make_node("Add", ["frames_i32", "one_i32"], ["processed_length"]),
    ]
    initializer = [
        const("zero_1d", np.array([0], dtype=np.int64)),
        const("used_1d", np.array([MELS * MEL_FRAMES], dtype=np.int64)),
        const("axes1", np.array([1], dtype=np.int64)),
        const("feature_shape", np.array([1, MELS, MEL_FRAMES], dtype=np.int64)),
        const("hop_i32", np.array([160], dtype=np.int32)),
        const("one_i32", np.array([1], dtype=np.int32)),
    ]
    inputs = [helper.make_tensor_value_info("audio_signal", TensorProto.FLOAT, [1, WINDOW]),
              helper.make_tensor_value_info("audio_length", TensorProto.INT32, [1])]
    outputs = [helper.make_tensor_value_info("processed", TensorProto.FLOAT, [1, MELS, MEL_FRAMES]),
               helper.make_tensor_value_info("processed_length", TensorProto.INT32, [1])]
    save(helper.make_graph(nodes, "canary_preprocessor", inputs, outputs, initializer=initializer), path)


def make_encoder(path, half, with_length):
    nodes = [
        helper.make_node("Slice", ["features", "zero_3", "band_end", "axes12"], ["band0"]),
        helper.make_node("Expand", ["band0", "encoder_shape"], ["encoder_f32"]),
    ]
    if half:
        nodes.append(helper.make_node("Cast", ["encoder_f32"], ["encoder"], to=TensorProto.FLOAT16))
    else:
        nodes[-1].output[:] = ["encoder"]
    initializer = [
        const("zero_3", np.array([0, 0], dtype=np.int64)),
        const("band_end", np.array([1, FRAMES], dtype=np.int64)),
        const("axes12", np.array([1, 2], dtype=np.int64)),
        const("encoder_shape", np.array([1, HIDDEN, FRAMES], dtype=np.int64)),
    ]
    outputs = [helper.make_tensor_value_info("encoder", TensorProto.FLOAT16 if half else TensorProto.FLOAT,
                                             [1, HIDDEN, FRAMES])]
    if with_length:
        # Valid frames: features_length / 8, as the real subsampling gives.
        nodes.append(helper.make_node("Div", ["features_length", "eight_i32"], ["encoder_length"]))
        initializer.append(const("eight_i32", np.array([8], dtype=np.int32)))
        outputs.append(helper.make_tensor_value_info("encoder_length", TensorProto.INT32, [1]))
    else:
        nodes.append(helper.make_node("Identity", ["features_length"], ["unused_length"]))
    inputs = [helper.make_tensor_value_info("features", TensorProto.FLOAT, [1, MELS, MEL_FRAMES]),
              helper.make_tensor_value_info("features_length", TensorProto.INT32, [1])]
    save(helper.make_graph(nodes, "canary_encoder", inputs, outputs, initializer=initializer), path)


def make_decoder(path, output="decoder", positions=DECODER_LENGTH):
    nodes = [
        # Index of the next list entry: filled positions - prompt length, kept in range.
        helper.make_node("ReduceSum", ["decoder_mask", "axes1"], ["filled"], keepdims=0),
        helper.make_node("Sub", ["filled", "prompt_length"], ["entry_f"]),
        helper.make_node("Clip", ["entry_f", "zero_f", "last_frame_f"], ["entry_clipped"]),
        helper.make_node("Cast", ["entry_clipped"], ["entry"], to=TensorProto.INT64),
        helper.make_node("Gather", ["encoder_embeddings", "entry"], ["frame"], axis=1),  # [1, 1, 1024]
        helper.make_node("Slice", ["frame", "zero_1d", "one_1d", "axes2"], ["code3"]),  # [1, 1, 1]
        helper.make_node("Unsqueeze", ["decoder_mask", "axes2"], ["mask3"]),  # [1, L, 1]
        helper.make_node("Mul", ["mask3", "code3"], ["coded"]),
        helper.make_node("Expand", ["coded", "decoder_shape"], ["expanded"]),
        helper.make_node("Slice", ["expanded", "zero_1d", "positions_1d", "axes1"], [output]),
        # Ties the unused inputs into the graph.
        helper.make_node("Identity", ["input_ids"], ["unused_ids"]),
        helper.make_node("Identity", ["encoder_mask"], ["unused_mask"]),
    ]
    initializer = [
        const("axes1", np.array([1], dtype=np.int64)),
        const("axes2", np.array([2], dtype=np.int64)),
        const("prompt_length", np.array([PROMPT_LENGTH], dtype=np.float32)),
        const("zero_f", np.array(0.0, dtype=np.float32)),
        const("last_frame_f", np.array(FRAMES - 1, dtype=np.float32)),
        const("zero_1d", np.array([0], dtype=np.int64)),
        const("one_1d", np.array([1], dtype=np.int64)),
        const("decoder_shape", np.array([1, DECODER_LENGTH, HIDDEN], dtype=np.int64)),
        const("positions_1d", np.array([positions], dtype=np.int64)),
    ]
    inputs = [helper.make_tensor_value_info("input_ids", TensorProto.INT32, [1, DECODER_LENGTH]),
              helper.make_tensor_value_info("decoder_mask", TensorProto.FLOAT, [1, DECODER_LENGTH]),
              helper.make_tensor_value_info("encoder_embeddings", TensorProto.FLOAT, [1, FRAMES, HIDDEN]),
              helper.make_tensor_value_info("encoder_mask", TensorProto.FLOAT, [1, FRAMES])]
    outputs = [helper.make_tensor_value_info(output, TensorProto.FLOAT, [1, positions, HIDDEN])]
    save(helper.make_graph(nodes, "canary_decoder", inputs, outputs, initializer=initializer), path)


def make_projection(path):
    nodes = [
        helper.make_node("Slice", ["hidden", "zero_1d", "one_1d", "axes1"], ["code"]),
        helper.make_node("Mul", ["code", "scale"], ["target"]),
        helper.make_node("Range", ["zero_f", "vocab_f", "one_f"], ["ids"]),
        helper.make_node("Unsqueeze", ["ids", "axes0"], ["ids2"]),
        helper.make_node("Sub", ["ids2", "target"], ["distance"]),
        helper.make_node("Abs", ["distance"], ["absolute"]),
        helper.make_node("Neg", ["absolute"], ["logits"]),
    ]
    initializer = [
        const("zero_1d", np.array([0], dtype=np.int64)),
        const("one_1d", np.array([1], dtype=np.int64)),
        const("axes0", np.array([0], dtype=np.int64)),
        const("axes1", np.array([1], dtype=np.int64)),
        const("scale", np.array(float(VOCAB), dtype=np.float32)),
        const("zero_f", np.array(0.0, dtype=np.float32)),
        const("one_f", np.array(1.0, dtype=np.float32)),
        const("vocab_f", np.array(float(VOCAB), dtype=np.float32)),
    ]
    inputs = [helper.make_tensor_value_info("hidden", TensorProto.FLOAT, [1, HIDDEN])]
    outputs = [helper.make_tensor_value_info("logits", TensorProto.FLOAT, [1, VOCAB])]
    save(helper.make_graph(nodes, "canary_projection", inputs, outputs, initializer=initializer), path)


def write_vocabulary(folder):
    pieces = {0: "<unk>", 3: "<|endoftext|>", 64: "<|en|>", 100: "\u2581hello", 101: "\u2581world", 102: ",",
              103: "\u2581again", 104: "\u2581one", 105: "\u2581two", 106: "\u2581three", 107: "\u2581four",
              108: "\u2581five", 109: "\u2581six", 110: "\u2581seven", 111: "\u2581eight", 112: "\u2581nine"}
    with open(os.path.join(folder, "vocab.json"), "w", encoding="utf-8") as out:
        json.dump({str(k): v for k, v in sorted(pieces.items())}, out, ensure_ascii=False, indent=0)


def main():
    sets = {"fp16": ("Encoder", "Decoder", True, True), "int8": ("EncoderInt8", "DecoderInt8", False, False)}
    for name, (encoder, decoder, half, with_length) in sets.items():
        folder = os.path.join(ROOT, name)
        os.makedirs(folder, exist_ok=True)
        make_preprocessor(os.path.join(folder, "Preprocessor.onnx"))
        make_encoder(os.path.join(folder, encoder + ".onnx"), half, with_length)
        make_decoder(os.path.join(folder, decoder + ".onnx"))
        make_projection(os.path.join(folder, "Projection.onnx"))
        write_vocabulary(folder)
    # Faulty decoders of the int8 set for the error tests: an output of
    # another name, and one with fewer positions than the sequence.
    faults = os.path.join(ROOT, "faults")
    os.makedirs(faults, exist_ok=True)
    make_decoder(os.path.join(faults, "DecoderUnnamed.onnx"), output="hidden_states")
    make_decoder(os.path.join(faults, "DecoderShort.onnx"), positions=11)


if __name__ == "__main__":
    main()
