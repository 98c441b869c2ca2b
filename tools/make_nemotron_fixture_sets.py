#!/usr/bin/python3
"""Fixture models of the Nemotron streaming blocks.

Regenerate (Debian's python3 with python3-onnx and python3-numpy):

    /usr/bin/python3 tools/make_nemotron_fixture_sets.py

Writes tests/fixtures/asr/nemotron/ (committed; tests never run this).

encoder-split/: the three models of a split encoder with the real feature
names, caches [1, 4, 3, 2] (channel) and [1, 4, 2, 3] (time), so each half
takes two layers:
  front end: pre_encoded = mel + 1, pre_encoded_length = mel_length;
  layers 0-1: hidden = pre_encoded * 2 + cache_len, caches + 100;
  layers 2-3: encoded = hidden + prompt_id, encoded_length = pre_encoded_length,
  caches + 200, cache_len_out = cache_len + 1.
So a test reads which half saw which layers and that each feature reached its model.
"""

import os

import numpy as np
from onnx import TensorProto, helper

from asr_fixture_nets import const, save

OUT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "fixtures", "asr",
                                    "nemotron"))
MEL = [1, 4, 3]
CHANNEL_HALF = [1, 2, 3, 2]
TIME_HALF = [1, 2, 2, 3]
F = TensorProto.FLOAT
I = TensorProto.INT32


def tensor(name, kind, shape):
    return helper.make_tensor_value_info(name, kind, shape)


def make_split_encoder(folder):
    front = helper.make_graph(
        [helper.make_node("Add", ["mel", "one"], ["pre_encoded"]),
         helper.make_node("Add", ["mel_length", "zero_i"], ["pre_encoded_length"])],
        "encoder_frontend",
        [tensor("mel", F, MEL), tensor("mel_length", I, [1])],
        [tensor("pre_encoded", F, MEL), tensor("pre_encoded_length", I, [1])],
        [const("one", np.float32([1.0])),
         const("zero_i", np.int32([0]))])
    save(front, os.path.join(folder, "encoder_frontend.onnx"), "make_nemotron_fixture_sets")

    lower = helper.make_graph(
        [helper.make_node("Mul", ["pre_encoded", "two"], ["doubled"]),
         helper.make_node("Cast", ["cache_len"], ["cache_len_f"], to=F),
         helper.make_node("Add", ["doubled", "cache_len_f"], ["hidden"]),
         helper.make_node("Add", ["pre_encoded_length", "cache_len"], ["lower_length"]),
         helper.make_node("Add", ["cache_channel", "hundred"], ["cache_channel_out"]),
         helper.make_node("Add", ["cache_time", "hundred"], ["cache_time_out"])],
        "encoder_body_0_11",
        [tensor("pre_encoded", F, MEL), tensor("pre_encoded_length", I, [1]), tensor("cache_channel", F, CHANNEL_HALF),
         tensor("cache_time", F, TIME_HALF), tensor("cache_len", I, [1])],
        [tensor("hidden", F, MEL), tensor("lower_length", I, [1]), tensor("cache_channel_out", F, CHANNEL_HALF),
         tensor("cache_time_out", F, TIME_HALF)],
        [const("two", np.float32([2.0])), const("hundred", np.float32([100.0]))])
    save(lower, os.path.join(folder, "encoder_body_0_11.onnx"), "make_nemotron_fixture_sets")

    upper = helper.make_graph(
        [helper.make_node("Cast", ["prompt_id"], ["prompt_f"], to=F),
         helper.make_node("Add", ["hidden", "prompt_f"], ["encoded"]),
         helper.make_node("Add", ["pre_encoded_length", "zero_i"], ["encoded_length"]),
         helper.make_node("Add", ["cache_channel", "two_hundred"], ["cache_channel_out"]),
         helper.make_node("Add", ["cache_time", "two_hundred"], ["cache_time_out"]),
         helper.make_node("Add", ["cache_len", "one_i"], ["cache_len_out"])],
        "encoder_body_12_23",
        [tensor("hidden", F, MEL), tensor("pre_encoded_length", I, [1]), tensor("cache_channel", F, CHANNEL_HALF),
         tensor("cache_time", F, TIME_HALF), tensor("cache_len", I, [1]), tensor("prompt_id", I, [1])],
        [tensor("encoded", F, MEL), tensor("encoded_length", I, [1]), tensor("cache_channel_out", F, CHANNEL_HALF),
         tensor("cache_time_out", F, TIME_HALF), tensor("cache_len_out", I, [1])],
        [const("two_hundred", np.float32([200.0])), const("zero_i", np.int32([0])), const("one_i", np.int32([1]))])
    save(upper, os.path.join(folder, "encoder_body_12_23.onnx"), "make_nemotron_fixture_sets")


if __name__ == "__main__":
    make_split_encoder(os.path.join(OUT, "encoder-split"))
