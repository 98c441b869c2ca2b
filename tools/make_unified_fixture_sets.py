#!/usr/bin/python3
"""Fixture model set of the streaming unified engine (Parakeet English file names).

Regenerate (Debian's python3 with python3-onnx and python3-numpy):

    /usr/bin/python3 tools/make_unified_fixture_sets.py

Writes tests/fixtures/asr/unified/parakeet/ (committed; tests never run this): the
int8 streaming encoders of the 320 ms and 2080 ms geometries, the prediction and
joint networks and vocab.json, with the real feature names, shapes and types.

The encoder ignores the mel values: frame t of a window is token t + 1 and
"encoder_length" is mel_length / 8, so a test reads which window-local frames
were decoded. The prediction network outputs "decoder" [1, 640, 1] filled with
the last token fed (h_out = h_in + 1, c_out = c_in); the joint answers the
frame's token unless it equals that last token, then the blank 1024.
The fp16 320 ms encoder is faulty on purpose: its "encoder_length" is -1.

The offline encoders (mel [1, 128, 1501], 187 frames) read the tone code
(asr_fixture_nets.tone_code_nodes): code band c is token c + 1, so a window's
tokens follow the audio and overlapping windows agree. The features are
normalised per bin, so a frame is silent when its loudest code band stays
below 0.5. The fp16 offline encoder is faulty on purpose ("encoder_length" -1).

tests/fixtures/asr/unified/nemotron/ holds the multilingual family's 320 ms set:
its encoder also takes "prompt_id" and answers that id for every frame, so the
stream's only token is the prompt it was given (blank 4095).
"""

import json
import os

import numpy as np
from onnx import TensorProto, helper

from asr_fixture_nets import const, save, tone_code_nodes

OUT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "fixtures", "asr",
                                    "unified", "parakeet"))
HIDDEN = 640
BLANK = 1024.0
STATE = [2, 1, HIDDEN]
# context suffix: (mel frames, encoder frames)
GEOMETRIES = {"70_2_2": (593, 74), "70_13_13": (769, 96)}


def make_prompt_encoder(path, mel_frames, frames):
    nodes = [
        helper.make_node("Cast", ["prompt_id"], ["prompt_f"], to=TensorProto.FLOAT),
        helper.make_node("Expand", ["prompt_f", "out_shape"], ["encoder"]),
        helper.make_node("Div", ["mel_length", "eight"], ["encoder_length"]),
    ]
    graph = helper.make_graph(
        nodes, "unified_prompt_encoder",
        [helper.make_tensor_value_info("mel", TensorProto.FLOAT, [1, 128, mel_frames]),
         helper.make_tensor_value_info("mel_length", TensorProto.INT32, [1]),
         helper.make_tensor_value_info("prompt_id", TensorProto.INT32, [1])],
        [helper.make_tensor_value_info("encoder", TensorProto.FLOAT, [1, 1, frames]),
         helper.make_tensor_value_info("encoder_length", TensorProto.INT32, [1])],
        initializer=[const("out_shape", np.array([1, 1, frames], dtype=np.int64)),
                     const("eight", np.array([8], dtype=np.int32))])
    save(graph, path, producer="make_unified_fixture_sets")


def make_encoder(path, mel_frames, frames, negative_length=False):
    nodes = [
        helper.make_node("Reshape", ["positions", "out_shape"], ["encoder"]),
        helper.make_node("Div", ["mel_length", "eight"], ["quotient"]),
    ]
    if negative_length:
        nodes += [
            helper.make_node("Add", ["quotient", "one_i"], ["quotient_plus_one"]),
            helper.make_node("Sub", ["quotient", "quotient_plus_one"], ["encoder_length"]),
        ]
    else:
        nodes.append(helper.make_node("Identity", ["quotient"], ["encoder_length"]))
    graph = helper.make_graph(
        nodes, "unified_encoder",
        [helper.make_tensor_value_info("mel", TensorProto.FLOAT, [1, 128, mel_frames]),
         helper.make_tensor_value_info("mel_length", TensorProto.INT32, [1])],
        [helper.make_tensor_value_info("encoder", TensorProto.FLOAT, [1, 1, frames]),
         helper.make_tensor_value_info("encoder_length", TensorProto.INT32, [1])],
        initializer=[const("positions", np.arange(1, frames + 1, dtype=np.float32)),
                     const("out_shape", np.array([1, 1, frames], dtype=np.int64)),
                     const("eight", np.array([8], dtype=np.int32)),
                     const("one_i", np.array([1], dtype=np.int32))])
    save(graph, path, producer="make_unified_fixture_sets")


def make_offline_encoder(path, negative_length=False):
    mel_frames, frames, group = 1501, 187, 8
    tone, inits = tone_code_nodes("mel", frames, group, [c + 1 for c in range(16)], BLANK, level=0.5)
    nodes = tone + [
        helper.make_node("Reshape", ["tone_tokens", "out_shape"], ["encoder"]),
        helper.make_node("Div", ["mel_length", "eight"], ["quotient"]),
    ]
    if negative_length:
        nodes += [
            helper.make_node("Add", ["quotient", "one_i"], ["quotient_plus_one"]),
            helper.make_node("Sub", ["quotient", "quotient_plus_one"], ["encoder_length"]),
        ]
    else:
        nodes.append(helper.make_node("Identity", ["quotient"], ["encoder_length"]))
    graph = helper.make_graph(
        nodes, "unified_offline_encoder",
        [helper.make_tensor_value_info("mel", TensorProto.FLOAT, [1, 128, mel_frames]),
         helper.make_tensor_value_info("mel_length", TensorProto.INT32, [1])],
        [helper.make_tensor_value_info("encoder", TensorProto.FLOAT, [1, 1, frames]),
         helper.make_tensor_value_info("encoder_length", TensorProto.INT32, [1])],
        initializer=inits + [const("out_shape", np.array([1, 1, frames], dtype=np.int64)),
                             const("eight", np.array([8], dtype=np.int32)),
                             const("one_i", np.array([1], dtype=np.int32))])
    save(graph, path, producer="make_unified_fixture_sets")


def constants(blank=BLANK):
    return [
        const("one", np.float32(1.0)),
        const("blank", np.float32(blank)),
        const("flat", np.array([-1], dtype=np.int64)),
        const("one_shape", np.array([1], dtype=np.int64)),
        const("i0", np.int64(0)),
    ]


def make_decoder(path):
    nodes = [
        helper.make_node("Add", ["h_in", "one"], ["h_out"]),
        helper.make_node("Identity", ["c_in"], ["c_out"]),
        helper.make_node("Cast", ["targets"], ["targets_f"], to=TensorProto.FLOAT),
        helper.make_node("Mul", ["targets_f", "ones"], ["decoder"]),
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
    save(graph, path, producer="make_unified_fixture_sets")


def make_joint(path, blank=BLANK):
    nodes = [
        helper.make_node("Reshape", ["encoder_step", "flat"], ["e_flat"]),
        helper.make_node("Gather", ["e_flat", "i0"], ["e0"]),
        helper.make_node("Reshape", ["decoder_step", "flat"], ["last_flat"]),
        helper.make_node("Gather", ["last_flat", "i0"], ["last"]),
        helper.make_node("Equal", ["e0", "last"], ["same"]),
        helper.make_node("Where", ["same", "blank", "e0"], ["chosen"]),
        helper.make_node("Cast", ["chosen"], ["chosen_i"], to=TensorProto.INT32),
        helper.make_node("Reshape", ["chosen_i", "one_shape"], ["token_id"]),
        helper.make_node("Div", ["e0", "hundred"], ["prob_s"]),
        helper.make_node("Reshape", ["prob_s", "one_shape"], ["token_prob"]),
    ]
    graph = helper.make_graph(
        nodes, "unified_joint",
        [helper.make_tensor_value_info("encoder_step", TensorProto.FLOAT, [1, 1, 1]),
         helper.make_tensor_value_info("decoder_step", TensorProto.FLOAT, [1, HIDDEN, 1])],
        [helper.make_tensor_value_info("token_id", TensorProto.INT32, [1]),
         helper.make_tensor_value_info("token_prob", TensorProto.FLOAT, [1])],
        initializer=constants(blank) + [const("hundred", np.float32(100.0))])
    save(graph, path, producer="make_unified_fixture_sets")


def main():
    os.makedirs(OUT, exist_ok=True)
    for suffix, (mel_frames, frames) in GEOMETRIES.items():
        make_encoder(os.path.join(OUT, f"parakeet_unified_encoder_streaming_{suffix}_int8.onnx"), mel_frames, frames)
    make_encoder(os.path.join(OUT, "parakeet_unified_encoder_streaming_70_2_2.onnx"), 593, 74, negative_length=True)
    make_offline_encoder(os.path.join(OUT, "parakeet_unified_encoder_int8.onnx"))
    make_offline_encoder(os.path.join(OUT, "parakeet_unified_encoder.onnx"), negative_length=True)
    make_decoder(os.path.join(OUT, "parakeet_unified_decoder.onnx"))
    make_joint(os.path.join(OUT, "parakeet_unified_joint_decision_single_step.onnx"))
    # Token 96 is left out: it decodes but adds no text.
    vocab = {str(i): f"\u2581w{i}" for i in range(96)}
    vocab["1024"] = "<blank>"
    with open(os.path.join(OUT, "vocab.json"), "w", encoding="utf-8") as out:
        json.dump(vocab, out, ensure_ascii=False, indent=1)
        out.write("\n")

    nemotron = os.path.join(os.path.dirname(OUT), "nemotron")
    os.makedirs(nemotron, exist_ok=True)
    make_prompt_encoder(os.path.join(nemotron, "nemotron_unified_encoder_streaming_70_2_2_int8.onnx"), 593, 74)
    make_decoder(os.path.join(nemotron, "nemotron_unified_decoder.onnx"))
    make_joint(os.path.join(nemotron, "nemotron_unified_joint_decision_single_step.onnx"), blank=4095.0)
    with open(os.path.join(nemotron, "vocab.json"), "w", encoding="utf-8") as out:
        json.dump({str(i): f"\u2581p{i}" for i in range(128)}, out, ensure_ascii=False, indent=1)
        out.write("\n")


if __name__ == "__main__":
    main()
