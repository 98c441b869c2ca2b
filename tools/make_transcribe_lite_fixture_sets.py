#!/usr/bin/python3
"""Tiny transcribe-lite models for the model-set tests.

Regenerate (Debian's python3 with python3-onnx and python3-numpy):

    /usr/bin/python3 tools/make_transcribe_lite_fixture_sets.py

Writes tests/fixtures/asr/transcribe-lite/coreml/ and faults/ (committed;
tests never run this). The tests write the vocabulary and the two mel tables themselves.
The encoder passes the first 600 mel frames through, repeated over its 1280
channels, as float16 "states"; the CTC head reads channels 0 and 1 of every
frame as token codes (value * 16384) into "token_ids".
"""

import os
import sys

import numpy as np
from onnx import TensorProto, helper

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import asr_fixture_nets  # noqa: E402

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "fixtures", "asr",
                                     "transcribe-lite", "coreml"))
MELS = 128
MEL_FRAMES = 4800
FRAMES = 600
CHANNELS = 1280

const = asr_fixture_nets.const


def save(graph, path):
    asr_fixture_nets.save(graph, path, producer="make_transcribe_lite_fixture_sets")


def make_encoder(path, states_type=TensorProto.FLOAT16):
    nodes = [
        helper.make_node("Slice", ["mel", "zero_1d", "frames_1d", "axes2"], ["used"]),
        helper.make_node("Tile", ["used", "repeats"], ["tiled"]),
        helper.make_node("Cast", ["tiled"], ["states"], to=states_type),
        helper.make_node("Identity", ["enc_len"], ["unused_length"]),
    ]
    initializer = [
        const("zero_1d", np.array([0], dtype=np.int64)),
        const("frames_1d", np.array([FRAMES], dtype=np.int64)),
        const("axes2", np.array([2], dtype=np.int64)),
        const("repeats", np.array([1, CHANNELS // MELS, 1], dtype=np.int64)),
    ]
    inputs = [helper.make_tensor_value_info("mel", TensorProto.FLOAT, [1, MELS, MEL_FRAMES]),
              helper.make_tensor_value_info("enc_len", TensorProto.INT32, [1])]
    outputs = [helper.make_tensor_value_info("states", states_type, [1, CHANNELS, FRAMES])]
    save(helper.make_graph(nodes, "transcribe_lite_encoder", inputs, outputs, initializer=initializer), path)


def make_ctc_head(path, ids_type=TensorProto.INT32):
    nodes = [
        helper.make_node("Slice", ["states", "zero_1d", "two_1d", "axes1"], ["codes"]),  # [1, 2, 600]
        helper.make_node("Transpose", ["codes"], ["frame_major"], perm=[0, 2, 1]),  # [1, 600, 2]
        helper.make_node("Reshape", ["frame_major", "ids_shape"], ["flat"]),
        helper.make_node("Mul", ["flat", "scale"], ["scaled"]),
        helper.make_node("Round", ["scaled"], ["rounded"]),
        helper.make_node("Cast", ["rounded"], ["token_ids"], to=ids_type),
        helper.make_node("Identity", ["enc_len"], ["unused_length"]),
    ]
    initializer = [
        const("zero_1d", np.array([0], dtype=np.int64)),
        const("two_1d", np.array([2], dtype=np.int64)),
        const("axes1", np.array([1], dtype=np.int64)),
        const("ids_shape", np.array([1, 2 * FRAMES], dtype=np.int64)),
        const("scale", np.array(16384.0, dtype=np.float32)),
    ]
    inputs = [helper.make_tensor_value_info("states", TensorProto.FLOAT, [1, CHANNELS, FRAMES]),
              helper.make_tensor_value_info("enc_len", TensorProto.INT32, [1])]
    outputs = [helper.make_tensor_value_info("token_ids", ids_type, [1, 2 * FRAMES])]
    save(helper.make_graph(nodes, "transcribe_lite_ctc_head", inputs, outputs, initializer=initializer), path)


def main():
    os.makedirs(ROOT, exist_ok=True)
    make_encoder(os.path.join(ROOT, "lite_encoder_w48.onnx"))
    make_ctc_head(os.path.join(ROOT, "lite_ctc_head_w48.onnx"))
    # Outputs of unexpected types for the error tests.
    faults = os.path.join(os.path.dirname(ROOT), "faults")
    os.makedirs(faults, exist_ok=True)
    make_encoder(os.path.join(faults, "encoder_int32_states.onnx"), TensorProto.INT32)
    make_ctc_head(os.path.join(faults, "ctc_head_int64_ids.onnx"), TensorProto.INT64)


if __name__ == "__main__":
    main()
