#!/usr/bin/python3
"""Fixture model sets of the end-of-utterance streaming engine, one per chunk size.

Regenerate (python3 with onnx and numpy):

    python3 tools/make_eou_fixture_sets.py

Writes tests/fixtures/asr/eou/<size>/ (committed; tests never run this): the
streaming encoder, the split prediction and joint networks, the fused network
and vocab.json, with the real feature names, shapes and element types.

The encoder reads the tone code (asr_fixture_nets.tone_code_nodes) from its
log-mel input: encoder frame t covers mel frames [t * group, (t + 1) * group)
and its only feature is the token of the loudest code band. Code bands 0-13
are tokens 0-13, band 14 is the end-of-utterance token 1024, band 15 is the
probe: token 200 + the incoming cache_last_channel_len, so a test reads the
chunk count the caches carried (a lost swap or reset shows). The caches come
back as channel + 1, time + 1, len + 1 and the last pre-cache frames of the
input. "160ms-no-cache-out" has an encoder without the new_* outputs.

The prediction network outputs "decoder" [1, 640, 1] filled with the last
token it was fed (h_out = h_in + 1, c_out = c_in); the joint answers the frame's
token unless it equals that last token, then the blank 1026, so each frame
gives at most one token and a token repeats only after another or a blank frame.
"""

import json
import os

import numpy as np
from onnx import TensorProto, helper

from asr_fixture_nets import TONE_BANDS, const, save, tone_code_nodes

OUT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "fixtures", "asr", "eou"))
HIDDEN = 640
BLANK = 1026.0
EOU = 1024.0
PROBE = 200.0
STATE = [1, 1, HIDDEN]
CHANNEL = [17, 1, 70, 512]
TIME = [17, 1, 512, 8]

# size: (pre-cache frames, mel frames, valid output frames, mel frames per output frame)
SIZES = {
    "160ms": (16, 17, 2, 4),
    "320ms": (9, 64, 4, 8),
    "1280ms": (16, 129, 16, 8),
}

VOCAB = {
    0: "\u2581the", 1: "\u2581quick", 2: "\u2581brown", 3: "\u2581fox", 4: "\u2581jump", 5: "s",
    6: "\u2581over", 7: "\u2581lazy", 8: "\u2581dog", 9: "\u2581hello", 10: "\u2581world",
    11: "\u2581good", 12: "bye", 13: "!", 1024: "<EOU>", 1026: "<blank>",
}


def make_encoder(path, pre, mel_frames, frames, group, with_caches=True):
    table = [float(i) for i in range(14)] + [EOU, PROBE]
    mask = [0.0] * 15 + [1.0]
    tone, tone_inits = tone_code_nodes("audio_signal", frames, group, table, BLANK,
                                       addend="len_f", mask=mask, out="tokens")
    nodes = [
        helper.make_node("Cast", ["cache_last_channel_len"], ["len_f"], to=TensorProto.FLOAT),
    ] + tone + [
        helper.make_node("Reshape", ["tokens", "out_shape"], ["encoded_output"]),
    ]
    inits = tone_inits + [
        const("out_shape", np.array([1, 1, frames], dtype=np.int64)),
        const("one_f", np.float32(1.0)),
        const("one_i", np.int32(1)),
        const("pre_starts", np.array([mel_frames - pre], dtype=np.int64)),
        const("pre_ends", np.array([mel_frames], dtype=np.int64)),
        const("pre_axes", np.array([2], dtype=np.int64)),
    ]
    outputs = [helper.make_tensor_value_info("encoded_output", TensorProto.FLOAT, [1, 1, frames])]
    if with_caches:
        nodes += [
            helper.make_node("Slice", ["audio_signal", "pre_starts", "pre_ends", "pre_axes"], ["new_pre_cache"]),
            helper.make_node("Add", ["cache_last_channel", "one_f"], ["new_cache_last_channel"]),
            helper.make_node("Add", ["cache_last_time", "one_f"], ["new_cache_last_time"]),
            helper.make_node("Add", ["cache_last_channel_len", "one_i"], ["new_cache_last_channel_len"]),
        ]
        outputs += [
            helper.make_tensor_value_info("new_pre_cache", TensorProto.FLOAT, [1, 128, pre]),
            helper.make_tensor_value_info("new_cache_last_channel", TensorProto.FLOAT, CHANNEL),
            helper.make_tensor_value_info("new_cache_last_time", TensorProto.FLOAT, TIME),
            helper.make_tensor_value_info("new_cache_last_channel_len", TensorProto.INT32, [1]),
        ]
    inputs = [
        helper.make_tensor_value_info("audio_signal", TensorProto.FLOAT, [1, 128, mel_frames]),
        helper.make_tensor_value_info("audio_length", TensorProto.INT32, [1]),
        helper.make_tensor_value_info("pre_cache", TensorProto.FLOAT, [1, 128, pre]),
        helper.make_tensor_value_info("cache_last_channel", TensorProto.FLOAT, CHANNEL),
        helper.make_tensor_value_info("cache_last_time", TensorProto.FLOAT, TIME),
        helper.make_tensor_value_info("cache_last_channel_len", TensorProto.INT32, [1]),
    ]
    save(helper.make_graph(nodes, "eou_encoder", inputs, outputs, initializer=inits), path,
         producer="make_eou_fixture_sets")


def choice_nodes(last_input):
    """token = the frame's token unless it equals the last token fed, else the blank."""
    return [
        helper.make_node("Reshape", ["encoder_step", "flat"], ["e_flat"]),
        helper.make_node("Gather", ["e_flat", "i0"], ["e0"]),
        helper.make_node("Reshape", [last_input, "flat"], ["last_flat"]),
        helper.make_node("Gather", ["last_flat", "i0"], ["last"]),
        helper.make_node("Equal", ["e0", "last"], ["same"]),
        helper.make_node("Where", ["same", "blank", "e0"], ["chosen"]),
        helper.make_node("Cast", ["chosen"], ["chosen_i"], to=TensorProto.INT32),
        helper.make_node("Reshape", ["chosen_i", "one_shape"], ["token_id"]),
    ]


def constants():
    return [
        const("one", np.float32(1.0)),
        const("blank", np.float32(BLANK)),
        const("flat", np.array([-1], dtype=np.int64)),
        const("one_shape", np.array([1], dtype=np.int64)),
        const("i0", np.int64(0)),
    ]


def state_io():
    inputs = [helper.make_tensor_value_info("h_in", TensorProto.FLOAT, STATE),
              helper.make_tensor_value_info("c_in", TensorProto.FLOAT, STATE)]
    outputs = [helper.make_tensor_value_info("h_out", TensorProto.FLOAT, STATE),
               helper.make_tensor_value_info("c_out", TensorProto.FLOAT, STATE)]
    return inputs, outputs


def state_nodes():
    return [
        helper.make_node("Add", ["h_in", "one"], ["h_out"]),
        helper.make_node("Identity", ["c_in"], ["c_out"]),
        helper.make_node("Cast", ["targets"], ["targets_f"], to=TensorProto.FLOAT),
    ]


def make_decoder(path):
    state_in, state_out = state_io()
    nodes = state_nodes() + [helper.make_node("Mul", ["targets_f", "ones"], ["decoder"])]
    graph = helper.make_graph(
        nodes, "eou_decoder",
        [helper.make_tensor_value_info("targets", TensorProto.INT32, [1, 1]),
         helper.make_tensor_value_info("target_length", TensorProto.INT32, [1])] + state_in,
        [helper.make_tensor_value_info("decoder", TensorProto.FLOAT, [1, HIDDEN, 1])] + state_out,
        initializer=constants() + [const("ones", np.ones((1, HIDDEN, 1), dtype=np.float32))])
    save(graph, path, producer="make_eou_fixture_sets")


def make_joint(path):
    graph = helper.make_graph(
        choice_nodes("decoder_step"), "eou_joint",
        [helper.make_tensor_value_info("encoder_step", TensorProto.FLOAT, [1, 1, 1]),
         helper.make_tensor_value_info("decoder_step", TensorProto.FLOAT, [1, HIDDEN, 1])],
        [helper.make_tensor_value_info("token_id", TensorProto.INT32, [1])],
        initializer=constants())
    save(graph, path, producer="make_eou_fixture_sets")


def make_fused(path):
    state_in, state_out = state_io()
    graph = helper.make_graph(
        state_nodes() + choice_nodes("targets_f"), "eou_fused",
        [helper.make_tensor_value_info("targets", TensorProto.INT32, [1, 1])] + state_in +
        [helper.make_tensor_value_info("encoder_step", TensorProto.FLOAT, [1, 1, 1])],
        [helper.make_tensor_value_info("token_id", TensorProto.INT32, [1])] + state_out,
        initializer=constants())
    save(graph, path, producer="make_eou_fixture_sets")


def make_set(folder, size, with_caches=True):
    pre, mel_frames, frames, group = SIZES[size]
    os.makedirs(folder, exist_ok=True)
    make_encoder(os.path.join(folder, "streaming_encoder.onnx"), pre, mel_frames, frames, group, with_caches)
    make_decoder(os.path.join(folder, "decoder.onnx"))
    make_joint(os.path.join(folder, "joint_decision.onnx"))
    make_fused(os.path.join(folder, "decoder_joint_decision_fused.onnx"))
    with open(os.path.join(folder, "vocab.json"), "w", encoding="utf-8") as out:
        json.dump({str(k): v for k, v in VOCAB.items()}, out, ensure_ascii=False, indent=1)
        out.write("\n")


def main():
    assert len(TONE_BANDS) == 16
    for size in SIZES:
        make_set(os.path.join(OUT, size), size)
    make_set(os.path.join(OUT, "160ms-no-cache-out"), "160ms", with_caches=False)


if __name__ == "__main__":
    main()
