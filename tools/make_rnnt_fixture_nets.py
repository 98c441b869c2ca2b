#!/usr/bin/python3
"""Tiny prediction, joint and fused networks for the greedy RNNT decoder tests.

Regenerate (Debian's python3 with python3-onnx and python3-numpy):

    /usr/bin/python3 tools/make_rnnt_fixture_nets.py

Writes tests/fixtures/asr/rnnt/ (committed; tests never run this).

The state counts the tokens emitted so far: h_out = h_in + 1, and
c_out = c_in + targets (so the tests see which last token was fed).
The split prediction network outputs "decoder" [1, 640, 1] filled with h_in[0];
its "two steps" variant outputs [1, 640, 2] whose first step holds -1000.

An encoder frame (H = 4 features) says which tokens it carries:
  e[0] = its first token, e[1] = how many tokens it carries, e[2] = how many
  tokens the stream had emitted before it, e[3] = the step between its tokens.
The joint computes k = emitted so far - e[2] and answers e[0] + k * e[3] while
0 <= k < e[1], else the blank 1026. The end-of-utterance token 1024 is a frame with
e[0] = 1024. The fused network does the same with the emitted count read from h_in.
"""

import os

import numpy as np
from onnx import TensorProto, helper

from asr_fixture_nets import const, multi_symbol_joint_nodes, save

OUT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "fixtures", "asr", "rnnt"))
HIDDEN = 640
FEATURES = 4
BLANK = 1026.0
STATE = [1, 1, HIDDEN]


def state_nodes():
    return [
        helper.make_node("Add", ["h_in", "one"], ["h_out"]),
        helper.make_node("Cast", ["targets"], ["targets_f"], to=TensorProto.FLOAT),
        helper.make_node("Reshape", ["targets_f", "scalar_shape"], ["targets_s"]),
        helper.make_node("Add", ["c_in", "targets_s"], ["c_out"]),
    ]


def common_constants():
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
    ]


def state_inputs():
    return [
        helper.make_tensor_value_info("h_in", TensorProto.FLOAT, STATE),
        helper.make_tensor_value_info("c_in", TensorProto.FLOAT, STATE),
    ]


def state_outputs():
    return [
        helper.make_tensor_value_info("h_out", TensorProto.FLOAT, STATE),
        helper.make_tensor_value_info("c_out", TensorProto.FLOAT, STATE),
    ]


def make_decoder(path, steps):
    nodes = state_nodes() + [
        helper.make_node("Reshape", ["h_in", "flat_shape"], ["h_flat"]),
        helper.make_node("Gather", ["h_flat", "i0"], ["count"]),
        helper.make_node("Mul", ["count", "ones"], ["last_step"]),
    ]
    if steps == 1:
        nodes.append(helper.make_node("Identity", ["last_step"], ["decoder"]))
        initializers = [const("ones", np.ones((1, HIDDEN, 1), dtype=np.float32))]
    else:
        nodes.append(helper.make_node("Concat", ["early", "last_step"], ["decoder"], axis=2))
        initializers = [
            const("ones", np.ones((1, HIDDEN, 1), dtype=np.float32)),
            const("early", np.full((1, HIDDEN, steps - 1), -1000.0, dtype=np.float32)),
        ]
    graph = helper.make_graph(
        nodes,
        "rnnt_decoder",
        [helper.make_tensor_value_info("targets", TensorProto.INT32, [1, 1]),
         helper.make_tensor_value_info("target_length", TensorProto.INT32, [1])] + state_inputs(),
        [helper.make_tensor_value_info("decoder", TensorProto.FLOAT, [1, HIDDEN, steps])] + state_outputs(),
        initializer=initializers + common_constants(),
    )
    save(graph, path, producer="make_rnnt_fixture_nets")


def make_joint(path, token_name="token_id"):
    graph = helper.make_graph(
        multi_symbol_joint_nodes("decoder_step", token_name),
        "rnnt_joint",
        [helper.make_tensor_value_info("encoder_step", TensorProto.FLOAT, [1, FEATURES, 1]),
         helper.make_tensor_value_info("decoder_step", TensorProto.FLOAT, [1, HIDDEN, 1])],
        [helper.make_tensor_value_info(token_name, TensorProto.INT32, [1])],
        initializer=common_constants(),
    )
    save(graph, path, producer="make_rnnt_fixture_nets")


def make_fused(path):
    graph = helper.make_graph(
        state_nodes() + multi_symbol_joint_nodes("h_in", "token_id"),
        "rnnt_fused",
        [helper.make_tensor_value_info("targets", TensorProto.INT32, [1, 1])] + state_inputs() +
        [helper.make_tensor_value_info("encoder_step", TensorProto.FLOAT, [1, FEATURES, 1])],
        [helper.make_tensor_value_info("token_id", TensorProto.INT32, [1])] + state_outputs(),
        initializer=common_constants(),
    )
    save(graph, path, producer="make_rnnt_fixture_nets")


def main():
    make_decoder(os.path.join(OUT, "decoder.onnx"), steps=1)
    make_decoder(os.path.join(OUT, "decoder_two_steps.onnx"), steps=2)
    make_joint(os.path.join(OUT, "joint_decision.onnx"))
    make_joint(os.path.join(OUT, "joint_no_token.onnx"), token_name="token")
    make_fused(os.path.join(OUT, "decoder_joint_decision_fused.onnx"))


if __name__ == "__main__":
    main()
