#!/usr/bin/python3
"""Tiny prediction and joint networks for the unified greedy decoder tests.

Regenerate (Debian's python3 with python3-onnx and python3-numpy):

    /usr/bin/python3 tools/make_unified_fixture_nets.py

Writes tests/fixtures/asr/unified/nets/ (committed; tests never run this).

The prediction network has two layers of state [2, 1, 640] that count the tokens
fed: h_out = h_in + 1, c_out = c_in + targets (so a test sees the last token fed).
"decoder" [1, 640, 1] is filled with h_in[0], the number of tokens emitted so far.

An encoder frame (5 features) says which tokens it carries (asr_fixture_nets.
multi_symbol_joint_nodes): e[0] its first token, e[1] how many, e[2] the tokens
the stream had emitted before it, e[3] the step between them; e[4] is the
"token_prob" of every token it gives. The blank is 1024.
"""

import os

import numpy as np
from onnx import TensorProto, helper

from asr_fixture_nets import const, multi_symbol_joint_nodes, save

OUT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "fixtures", "asr",
                                    "unified", "nets"))
HIDDEN = 640
FEATURES = 5
BLANK = 1024.0
STATE = [2, 1, HIDDEN]


def constants():
    return [
        const("one", np.float32(1.0)),
        const("zero", np.float32(0.0)),
        const("blank", np.float32(BLANK)),
        const("scalar_shape", np.array([], dtype=np.int64)),
        const("flat_shape", np.array([-1], dtype=np.int64)),
        const("one_shape", np.array([1], dtype=np.int64)),
        const("i0", np.int64(0)),
        const("i1", np.int64(1)),
        const("i2", np.int64(2)),
        const("i3", np.int64(3)),
        const("i4", np.int64(4)),
    ]


def make_decoder(path):
    nodes = [
        helper.make_node("Add", ["h_in", "one"], ["h_out"]),
        helper.make_node("Cast", ["targets"], ["targets_f"], to=TensorProto.FLOAT),
        helper.make_node("Reshape", ["targets_f", "scalar_shape"], ["targets_s"]),
        helper.make_node("Add", ["c_in", "targets_s"], ["c_out"]),
        helper.make_node("Reshape", ["h_in", "flat_shape"], ["h_flat"]),
        helper.make_node("Gather", ["h_flat", "i0"], ["count"]),
        helper.make_node("Mul", ["count", "ones"], ["decoder"]),
    ]
    graph = helper.make_graph(
        nodes, "unified_decoder",
        [helper.make_tensor_value_info("targets", TensorProto.INT32, [1, 1]),
         helper.make_tensor_value_info("target_length", TensorProto.INT32, [1]),
         helper.make_tensor_value_info("h_in", TensorProto.FLOAT, STATE),
         helper.make_tensor_value_info("c_in", TensorProto.FLOAT, STATE)],
        [helper.make_tensor_value_info("decoder", TensorProto.FLOAT, [1, HIDDEN, 1]),
         helper.make_tensor_value_info("h_out", TensorProto.FLOAT, STATE),
         helper.make_tensor_value_info("c_out", TensorProto.FLOAT, STATE)],
        initializer=constants() + [const("ones", np.ones((1, HIDDEN, 1), dtype=np.float32))])
    save(graph, path, producer="make_unified_fixture_nets")


def make_joint(path, with_prob=True, token_name="token_id"):
    nodes = multi_symbol_joint_nodes("decoder_step", token_name)
    outputs = [helper.make_tensor_value_info(token_name, TensorProto.INT32, [1])]
    if with_prob:
        nodes += [
            helper.make_node("Gather", ["e", "i4"], ["e4"]),
            helper.make_node("Reshape", ["e4", "one_shape"], ["token_prob"]),
        ]
        outputs.append(helper.make_tensor_value_info("token_prob", TensorProto.FLOAT, [1]))
    graph = helper.make_graph(
        nodes, "unified_joint",
        [helper.make_tensor_value_info("encoder_step", TensorProto.FLOAT, [1, FEATURES, 1]),
         helper.make_tensor_value_info("decoder_step", TensorProto.FLOAT, [1, HIDDEN, 1])],
        outputs, initializer=constants())
    save(graph, path, producer="make_unified_fixture_nets")


def main():
    make_decoder(os.path.join(OUT, "decoder.onnx"))
    make_joint(os.path.join(OUT, "joint_decision.onnx"))
    make_joint(os.path.join(OUT, "joint_decision_no_prob.onnx"), with_prob=False)
    make_joint(os.path.join(OUT, "joint_no_token.onnx"), with_prob=False, token_name="token")


if __name__ == "__main__":
    main()
