#!/usr/bin/python3
"""Tiny prediction-network and joint-network ONNX models for the speech tests.

Regenerate (Debian's python3 with python3-onnx and python3-numpy):

    /usr/bin/python3 tools/asr_fixture_nets.py

Writes the decoder tests' own models to tests/fixtures/asr/nets/ (committed;
tests never run this). tools/make_asr_fixture_sets.py imports make_decoder and
make_joint for the full model sets.

The joint network reads its decision from the encoder frame (the frame code):
  e[0] = (token id + 1) / 16384, 0 meaning the blank id;
  e[1] = duration bin index / 16384;  e[2] = token_prob;
  top-K variant (K = 3): top_k_ids decode e[0], e[3], e[4] with the same code,
  top_k_logits = e[5], e[6], e[7].
It ignores "decoder_step" except for its shape. The prediction network gives
"decoder"[0, k, 0] = targets * (k + 1) / 1024, h_out = h_in + 1, c_out = c_in.

Besides decoder_l1/l2 and the four joints, nets/ holds variants for error
tests: decoder_l2_time_major ("decoder" [1, 1, 640]), decoder_l2_no_output
(no "decoder"), and joints with one fault each: no_duration, wide_token
(token_id of two elements), ids_only (top_k_ids without logits),
short_logits (two logits for three ids), float_ids (Float32 top_k_ids).
"""

import os

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper

OUT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "fixtures", "asr", "nets"))
OPSET = [helper.make_operatorsetid("", 17)]
PREDICTION_HIDDEN = 640
CODE_SCALE = 16384.0
TOP_K = 3


def save(graph, path, producer="asr_fixture_nets"):
    model = helper.make_model(graph, opset_imports=OPSET, producer_name=producer)
    model.ir_version = 8
    onnx.checker.check_model(model)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    onnx.save(model, path)
    print(f"{path}: {os.path.getsize(path)} bytes")


def const(name, array):
    return numpy_helper.from_array(np.asarray(array), name=name)


def make_decoder(path, layers, output_shape=(1, PREDICTION_HIDDEN, 1), with_decoder_output=True):
    """Prediction network with `layers` LSTM layers' worth of state."""
    ramp = (np.arange(1, PREDICTION_HIDDEN + 1, dtype=np.float32) / 1024.0).reshape(output_shape)
    nodes = [
        helper.make_node("Cast", ["targets"], ["targets_f"], to=TensorProto.FLOAT),
        helper.make_node("Reshape", ["targets_f", "one_shape"], ["targets_1"]),
        helper.make_node("Mul", ["targets_1", "ramp"], ["decoder"]),
        helper.make_node("Add", ["h_in", "one"], ["h_out"]),
        helper.make_node("Identity", ["c_in"], ["c_out"]),
    ]
    state = [layers, 1, PREDICTION_HIDDEN]
    outputs = [
        helper.make_tensor_value_info("h_out", TensorProto.FLOAT, state),
        helper.make_tensor_value_info("c_out", TensorProto.FLOAT, state),
    ]
    if with_decoder_output:
        outputs.insert(0, helper.make_tensor_value_info("decoder", TensorProto.FLOAT, list(output_shape)))
    else:
        nodes[2] = helper.make_node("Mul", ["targets_1", "ramp"], ["unused"])
        outputs.insert(0, helper.make_tensor_value_info("projection", TensorProto.FLOAT, list(output_shape)))
        nodes.append(helper.make_node("Identity", ["unused"], ["projection"]))
    graph = helper.make_graph(
        nodes,
        "decoder",
        [
            helper.make_tensor_value_info("targets", TensorProto.INT32, [1, 1]),
            helper.make_tensor_value_info("target_length", TensorProto.INT32, [1]),
            helper.make_tensor_value_info("h_in", TensorProto.FLOAT, state),
            helper.make_tensor_value_info("c_in", TensorProto.FLOAT, state),
        ],
        outputs,
        initializer=[
            const("one_shape", np.array([1, 1, 1], dtype=np.int64)),
            const("ramp", ramp),
            const("one", np.float32(1.0)),
        ],
    )
    save(graph, path)


def _joint_graph(hidden, blank, top_k, variant):
    """variant: None, or one fault: "no_duration", "wide_token", "ids_only",
    "short_logits", "float_ids"."""
    nodes = [
        # e = the first eight values of the frame, flat.
        helper.make_node("Slice", ["encoder_step", "start0", "end8", "axis1"], ["head"]),
        helper.make_node("Reshape", ["head", "flat8"], ["e"]),
        helper.make_node("Mul", ["e", "scale"], ["scaled"]),
        helper.make_node("Round", ["scaled"], ["rounded"]),
        helper.make_node("Cast", ["rounded"], ["codes"], to=TensorProto.INT32),
        # Token codes of e[0], e[3], e[4]: 0 is the blank, k + 1 is token k.
        helper.make_node("Gather", ["codes", "token_slots"], ["token_codes"], axis=0),
        helper.make_node("Equal", ["token_codes", "zero_i"], ["is_blank"]),
        helper.make_node("Sub", ["token_codes", "one_i"], ["minus_one"]),
        helper.make_node("Where", ["is_blank", "blank", "minus_one"], ["candidates"]),
        helper.make_node("Gather", ["candidates", "slot0"], ["token_flat"], axis=0),
        helper.make_node("Gather", ["codes", "slot1"], ["duration_flat"], axis=0),
        helper.make_node("Gather", ["e", "slot2"], ["prob_flat"], axis=0),
        helper.make_node("Reshape", ["prob_flat", "shape111"], ["token_prob"]),
    ]
    token_shape = [1, 1, 2] if variant == "wide_token" else [1, 1, 1]
    if variant == "wide_token":
        nodes.append(helper.make_node("Concat", ["token_flat", "token_flat"], ["token_pair"], axis=0))
        nodes.append(helper.make_node("Reshape", ["token_pair", "shape112"], ["token_id"]))
    else:
        nodes.append(helper.make_node("Reshape", ["token_flat", "shape111"], ["token_id"]))
    outputs = [
        helper.make_tensor_value_info("token_id", TensorProto.INT32, token_shape),
        helper.make_tensor_value_info("token_prob", TensorProto.FLOAT, [1, 1, 1]),
    ]
    if variant != "no_duration":
        nodes.append(helper.make_node("Reshape", ["duration_flat", "shape111"], ["duration"]))
        outputs.append(helper.make_tensor_value_info("duration", TensorProto.INT32, [1, 1, 1]))
    if top_k:
        logit_slots = "logit_slots2" if variant == "short_logits" else "logit_slots"
        logit_count = TOP_K - 1 if variant == "short_logits" else TOP_K
        nodes += [
            helper.make_node("Gather", ["e", logit_slots], ["logits_flat"], axis=0),
            helper.make_node("Reshape", ["logits_flat", f"shape11{logit_count}"], ["top_k_logits"]),
        ]
        if variant == "float_ids":
            nodes += [
                helper.make_node("Cast", ["candidates"], ["candidates_f"], to=TensorProto.FLOAT),
                helper.make_node("Reshape", ["candidates_f", "shape113"], ["top_k_ids"]),
            ]
        else:
            nodes.append(helper.make_node("Reshape", ["candidates", "shape113"], ["top_k_ids"]))
        ids_type = TensorProto.FLOAT if variant == "float_ids" else TensorProto.INT32
        outputs.append(helper.make_tensor_value_info("top_k_ids", ids_type, [1, 1, TOP_K]))
        if variant != "ids_only":
            outputs.append(helper.make_tensor_value_info("top_k_logits", TensorProto.FLOAT, [1, 1, logit_count]))
    initializer = [
        const("start0", np.array([0], dtype=np.int64)),
        const("end8", np.array([8], dtype=np.int64)),
        const("axis1", np.array([1], dtype=np.int64)),
        const("flat8", np.array([8], dtype=np.int64)),
        const("scale", np.float32(CODE_SCALE)),
        const("token_slots", np.array([0, 3, 4], dtype=np.int64)),
        const("logit_slots", np.array([5, 6, 7], dtype=np.int64)),
        const("logit_slots2", np.array([5, 6], dtype=np.int64)),
        const("zero_i", np.int32(0)),
        const("one_i", np.int32(1)),
        const("blank", np.int32(blank)),
        const("slot0", np.array([0], dtype=np.int64)),
        const("slot1", np.array([1], dtype=np.int64)),
        const("slot2", np.array([2], dtype=np.int64)),
        const("shape111", np.array([1, 1, 1], dtype=np.int64)),
        const("shape112", np.array([1, 1, 2], dtype=np.int64)),
        const("shape113", np.array([1, 1, 3], dtype=np.int64)),
    ]
    used = {name for node in nodes for name in node.input}
    initializer = [tensor for tensor in initializer if tensor.name in used]
    return helper.make_graph(
        nodes,
        "joint",
        [
            helper.make_tensor_value_info("encoder_step", TensorProto.FLOAT, [1, hidden, 1]),
            helper.make_tensor_value_info("decoder_step", TensorProto.FLOAT, [1, PREDICTION_HIDDEN, 1]),
        ],
        outputs,
        initializer=initializer,
    )


def make_joint(path, hidden, blank, top_k=False):
    """Joint network over [1, hidden, 1] frames whose blank id is `blank`."""
    save(_joint_graph(hidden, blank, top_k, None), path)


def make_faulty_joint(path, hidden, blank, fault):
    """A joint network with one malformed output, for error tests."""
    top_k = fault in ("ids_only", "short_logits", "float_ids")
    save(_joint_graph(hidden, blank, top_k, fault), path)



def multi_symbol_joint_nodes(count_input, token_output):
    """A joint that gives a frame 0..k tokens, then the blank: with `count_input` holding
    the tokens emitted so far (its first element) and the frame e = encoder_step carrying
    e0 = its first token, e1 = how many it carries, e2 = tokens emitted before it,
    e3 = the step between them, token = e0 + k * e3 while 0 <= k = count - e2 < e1,
    else "blank". Needs the constants of make_rnnt_fixture_nets.common_constants."""
    return [
        helper.make_node("Reshape", ["encoder_step", "flat_shape"], ["e"]),
        helper.make_node("Gather", ["e", "i0"], ["e0"]),
        helper.make_node("Gather", ["e", "i1"], ["e1"]),
        helper.make_node("Gather", ["e", "i2"], ["e2"]),
        helper.make_node("Gather", ["e", "i3"], ["e3"]),
        helper.make_node("Reshape", [count_input, "flat_shape"], ["count_flat"]),
        helper.make_node("Gather", ["count_flat", "i0"], ["count"]),
        helper.make_node("Sub", ["count", "e2"], ["k"]),
        helper.make_node("Mul", ["k", "e3"], ["offset"]),
        helper.make_node("Add", ["e0", "offset"], ["token_f"]),
        helper.make_node("Less", ["k", "e1"], ["below"]),
        helper.make_node("GreaterOrEqual", ["k", "zero"], ["started"]),
        helper.make_node("And", ["below", "started"], ["carries"]),
        helper.make_node("Where", ["carries", "token_f", "blank"], ["chosen"]),
        helper.make_node("Cast", ["chosen"], ["chosen_i"], to=TensorProto.INT32),
        helper.make_node("Reshape", ["chosen_i", "one_shape"], [token_output]),
    ]

# The tone code: a token is a pure tone at the centre of one of these mel bands
# for one encoder frame, silence is the blank (tests/support/ToneCode.h writes it).
TONE_BANDS = [50 + 5 * i for i in range(16)]
TONE_LEVEL = -4.0  # loudest code band below this log-mel level: silence


def tone_code_nodes(mel, frames, group, table, blank, addend=None, mask=None, out="tone_tokens", level=TONE_LEVEL):
    """Nodes and initialisers turning log-mel `mel` [1, 128, F] into `out` [1, frames] (float):
    encoder frame t is the loudest code band over mel frames [t * group, (t + 1) * group),
    mapped through `table` (one token per band), or `blank` below TONE_LEVEL.
    With `addend` (a float [1] value name) and `mask` (one 0/1 per band), a band whose
    mask is 1 answers its table entry plus the addend. `level` replaces TONE_LEVEL for
    features normalised per bin."""
    p = out + "_"
    inits = [
        const(p + "bands", np.array(TONE_BANDS, dtype=np.int64)),
        const(p + "starts", np.array([0], dtype=np.int64)),
        const(p + "ends", np.array([frames * group], dtype=np.int64)),
        const(p + "axes", np.array([2], dtype=np.int64)),
        const(p + "grouped", np.array([1, len(TONE_BANDS), frames, group], dtype=np.int64)),
        const(p + "table", np.array(table, dtype=np.float32)),
        const(p + "level", np.float32(level)),
        const(p + "blank", np.float32(blank)),
    ]
    nodes = [
        helper.make_node("Gather", [mel, p + "bands"], [p + "sel"], axis=1),
        helper.make_node("Slice", [p + "sel", p + "starts", p + "ends", p + "axes"], [p + "cut"]),
        helper.make_node("Reshape", [p + "cut", p + "grouped"], [p + "g"]),
        helper.make_node("ReduceMax", [p + "g"], [p + "peak"], axes=[3], keepdims=0),
        helper.make_node("ArgMax", [p + "peak"], [p + "idx"], axis=1, keepdims=0),
        helper.make_node("ReduceMax", [p + "peak"], [p + "loud"], axes=[1], keepdims=0),
        helper.make_node("Gather", [p + "table", p + "idx"], [p + "tok"], axis=0),
    ]
    token = p + "tok"
    if addend is not None:
        inits.append(const(p + "mask", np.array(mask, dtype=np.float32)))
        nodes += [
            helper.make_node("Gather", [p + "mask", p + "idx"], [p + "m"], axis=0),
            helper.make_node("Mul", [p + "m", addend], [p + "add"]),
            helper.make_node("Add", [p + "tok", p + "add"], [p + "tok2"]),
        ]
        token = p + "tok2"
    nodes += [
        helper.make_node("Less", [p + "loud", p + "level"], [p + "quiet"]),
        helper.make_node("Where", [p + "quiet", p + "blank", token], [out]),
    ]
    return nodes, inits

if __name__ == "__main__":
    make_decoder(os.path.join(OUT, "decoder_l1.onnx"), 1)
    make_decoder(os.path.join(OUT, "decoder_l2.onnx"), 2)
    make_decoder(os.path.join(OUT, "decoder_l2_time_major.onnx"), 2, output_shape=(1, 1, PREDICTION_HIDDEN))
    make_decoder(os.path.join(OUT, "decoder_l2_no_output.onnx"), 2, with_decoder_output=False)
    make_joint(os.path.join(OUT, "joint_h1024_b8192.onnx"), 1024, 8192)
    make_joint(os.path.join(OUT, "joint_h1024_b8192_topk.onnx"), 1024, 8192, top_k=True)
    make_joint(os.path.join(OUT, "joint_h512_b1024.onnx"), 512, 1024)
    make_joint(os.path.join(OUT, "joint_h1024_b3072.onnx"), 1024, 3072)
    for fault in ("no_duration", "wide_token", "ids_only", "short_logits", "float_ids"):
        make_faulty_joint(os.path.join(OUT, f"joint_h1024_b8192_{fault}.onnx"), 1024, 8192, fault)
