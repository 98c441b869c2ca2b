#!/usr/bin/python3
"""Tiny model sets with the file layout and tensor contract of the public ONNX
exports of the dictation models (preprocessor, int8 encoder, fused
decoder-and-joint step, "piece id" vocabulary, config.json).

Regenerate (Debian's python3 with python3-onnx and python3-numpy):

    /usr/bin/python3 tools/make_public_export_sets.py

Writes tests/fixtures/asr/export-v3/, export-v2/ and export-bench/ (committed;
tests never run this). The weights follow the frame code of
tools/make_asr_fixture_sets.py, so a test writes a token sequence into 16 kHz
audio and reads it back through the real loading and decoding code:

  nemo128.onnx   "waveforms" f32 [batch_size, N], "waveforms_lens" i64 [batch_size]
                 -> "features" f32 [batch_size, 128, T] with T = N // 160 + 1: frame t
                 holds samples 160t ... 160t + 127; "features_lens" i64 = N // 160
                 (one less than T, as in the export).
  encoder-model.int8.onnx
                 "audio_signal" f32 [B, 128, T], "length" i64 [B]
                 -> "outputs" f32 [B, 1024, T'] (frame f = feature frame 8f padded
                 to 1024, zero when 8f >= length), "encoded_lengths" i64 = ceil(length / 8).
                 The bench set's encoder adds three large matrix products whose
                 result is multiplied by zero, so that model time dominates.
  decoder_joint-model.int8.onnx
                 "encoder_outputs" f32 [B, 1024, 1], "targets" i32 [B, 1],
                 "target_length" i32 [B], "input_states_1"/"input_states_2" f32 [2, B, 640]
                 -> "outputs" f32 [B, 1, 1, V + 1 + 5], "prednet_lengths" i32 [B],
                 "output_states_1"/"output_states_2" f32 [2, B, 640].
                 From the frame's first values e (see FrameCode.h): the token of
                 code e[0] (0 = blank, index V) scores a, chosen so that its softmax
                 share among the V + 1 token scores is e[2] (but at least 1 above
                 every other score, so a probability of 0 keeps the token); the alternatives of codes
                 e[3], e[4] score e[6], e[7]; every other token scores 0. The duration
                 scores are one-hot at bin e[1]. States: output_states_1 =
                 input_states_1 + 1 and output_states_2 = input_states_2 + targets,
                 so a test can count the states a decoder kept.
  vocab.txt      "piece id" lines, ids 0 ... V - 1, then "<blk> V".
  config.json    the export's 97 bytes.

Sets: export-v3 (V = 8192), export-v2 (V = 1024), export-bench (V = 8192, the
heavy encoder).
"""

import json
import os
import sys

import numpy as np
from onnx import TensorProto, helper

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import asr_fixture_nets  # noqa: E402
import make_asr_fixture_sets  # noqa: E402

ROOT = make_asr_fixture_sets.ROOT
HOP = 160
MEL_BINS = 128
SUBSAMPLING = 8
HIDDEN = 1024
PRED_HIDDEN = 640
LAYERS = 2
DURATIONS = 5
CODE_SCALE = 16384.0
# The export's config.json, byte for byte (97 bytes, no final newline).
CONFIG_JSON = json.dumps({"model_type": "nemo-conformer-tdt", "features_size": 128, "subsampling_factor": 8},
                         indent=4)

const = asr_fixture_nets.const


def save(graph, path):
    asr_fixture_nets.save(graph, path, producer="make_public_export_sets")


def make_preprocessor(path):
    nodes = [
        helper.make_node("Shape", ["waveforms"], ["shape"]),
        helper.make_node("Gather", ["shape", "one"], ["n"], axis=0),
        helper.make_node("Div", ["n", "hop"], ["hops"]),
        helper.make_node("Add", ["hops", "one"], ["t"]),
        helper.make_node("Mul", ["t", "hop"], ["span"]),
        helper.make_node("Unsqueeze", ["span", "axes0"], ["span_1d"]),
        helper.make_node("Pad", ["waveforms", "pads"], ["padded"]),
        helper.make_node("Slice", ["padded", "zero_1d", "span_1d", "axes1"], ["framed"]),
        helper.make_node("Reshape", ["framed", "frame_shape"], ["frames"]),
        helper.make_node("Slice", ["frames", "zero_1d", "bins_1d", "axes1"], ["bins"]),
        helper.make_node("Transpose", ["bins"], ["bins_t"], perm=[1, 0]),
        helper.make_node("Unsqueeze", ["bins_t", "axes0"], ["features"]),
        helper.make_node("Div", ["waveforms_lens", "hop"], ["features_lens"]),
    ]
    initializer = [
        const("one", np.int64(1)),
        const("hop", np.int64(HOP)),
        const("axes0", np.array([0], dtype=np.int64)),
        const("axes1", np.array([1], dtype=np.int64)),
        const("pads", np.array([0, 0, 0, HOP], dtype=np.int64)),
        const("zero_1d", np.array([0], dtype=np.int64)),
        const("frame_shape", np.array([-1, HOP], dtype=np.int64)),
        const("bins_1d", np.array([MEL_BINS], dtype=np.int64)),
    ]
    graph = helper.make_graph(
        nodes, "nemo128",
        [helper.make_tensor_value_info("waveforms", TensorProto.FLOAT, ["batch_size", "N"]),
         helper.make_tensor_value_info("waveforms_lens", TensorProto.INT64, ["batch_size"])],
        [helper.make_tensor_value_info("features", TensorProto.FLOAT, ["batch_size", MEL_BINS, "T"]),
         helper.make_tensor_value_info("features_lens", TensorProto.INT64, ["batch_size"])],
        initializer=initializer)
    save(graph, path)


def heavy_nodes():
    """Three [frames x 1024] products on the features, scaled to nothing and
    added to the output, so that the runtime does real work."""
    tile = np.linspace(-1.0, 1.0, 32 * 32, dtype=np.float32).reshape(32, 32) / 32.0
    nodes = [
        helper.make_node("Squeeze", ["audio_signal", "axes0"], ["h_in"]),
        helper.make_node("Transpose", ["h_in"], ["h_rows"], perm=[1, 0]),
        helper.make_node("Tile", ["w_tile", "w_in_reps"], ["w_in"]),
        helper.make_node("Tile", ["w_tile", "w_reps"], ["w_square"]),
        helper.make_node("MatMul", ["h_rows", "w_in"], ["h1"]),
        helper.make_node("Tanh", ["h1"], ["a1"]),
        helper.make_node("MatMul", ["a1", "w_square"], ["h2"]),
        helper.make_node("Tanh", ["h2"], ["a2"]),
        helper.make_node("MatMul", ["a2", "w_square"], ["h3"]),
        helper.make_node("ReduceMean", ["h3"], ["heavy_mean"], keepdims=0),
        helper.make_node("Mul", ["heavy_mean", "nothing"], ["heavy"]),
    ]
    initializer = [
        const("w_tile", tile),
        const("w_in_reps", np.array([MEL_BINS // 32, HIDDEN // 32], dtype=np.int64)),
        const("w_reps", np.array([HIDDEN // 32, HIDDEN // 32], dtype=np.int64)),
        const("nothing", np.float32(0.0)),
    ]
    return nodes, initializer


def make_encoder(path, heavy=False):
    nodes = [
        helper.make_node("Slice", ["audio_signal", "zero_1d", "end_1d", "axes2", "step_1d"], ["picked"]),
        helper.make_node("Shape", ["picked"], ["picked_shape"]),
        helper.make_node("Gather", ["picked_shape", "two"], ["frames"], axis=0),
        helper.make_node("Range", ["zero", "frames", "one"], ["index"]),
        helper.make_node("Mul", ["index", "step"], ["mel_index"]),
        helper.make_node("Less", ["mel_index", "length"], ["inside"]),
        helper.make_node("Cast", ["inside"], ["mask"], to=TensorProto.FLOAT),
        helper.make_node("Mul", ["picked", "mask"], ["masked"]),
        helper.make_node("Pad", ["masked", "hidden_pads"], ["coded"]),
        helper.make_node("Add", ["length", "round_up"], ["rounded"]),
        helper.make_node("Div", ["rounded", "step"], ["encoded_lengths"]),
    ]
    initializer = [
        const("zero_1d", np.array([0], dtype=np.int64)),
        const("end_1d", np.array([np.iinfo(np.int64).max], dtype=np.int64)),
        const("axes0", np.array([0], dtype=np.int64)),
        const("axes2", np.array([2], dtype=np.int64)),
        const("step_1d", np.array([SUBSAMPLING], dtype=np.int64)),
        const("two", np.int64(2)),
        const("zero", np.int64(0)),
        const("one", np.int64(1)),
        const("step", np.int64(SUBSAMPLING)),
        const("hidden_pads", np.array([0, 0, 0, 0, HIDDEN - MEL_BINS, 0], dtype=np.int64)),
        const("round_up", np.int64(SUBSAMPLING - 1)),
    ]
    if heavy:
        extra_nodes, extra_init = heavy_nodes()
        nodes += extra_nodes + [helper.make_node("Add", ["coded", "heavy"], ["outputs"])]
        initializer += extra_init
    else:
        nodes.append(helper.make_node("Identity", ["coded"], ["outputs"]))
    graph = helper.make_graph(
        nodes, "encoder",
        [helper.make_tensor_value_info("audio_signal", TensorProto.FLOAT, ["audio_signal_dynamic_axes_1", MEL_BINS,
                                                                            "audio_signal_dynamic_axes_2"]),
         helper.make_tensor_value_info("length", TensorProto.INT64, ["length_dynamic_axes_1"])],
        [helper.make_tensor_value_info("outputs", TensorProto.FLOAT, ["outputs_dynamic_axes_1", HIDDEN,
                                                                      "outputs_dynamic_axes_2"]),
         helper.make_tensor_value_info("encoded_lengths", TensorProto.INT64, ["encoded_lengths_dynamic_axes_1"])],
        initializer=initializer)
    save(graph, path)


def make_step(path, vocabulary):
    """The fused decoder-and-joint step over V = `vocabulary` tokens."""
    tokens = vocabulary + 1
    nodes = [
        helper.make_node("Range", ["zero", "token_count", "one"], ["range_tokens"]),
        helper.make_node("ConstantOfShape", ["token_count_1d"], ["zeros"],
                         value=helper.make_tensor("zero_value", TensorProto.FLOAT, [1], [0.0])),
        # e = the first eight values of the frame.
        helper.make_node("Slice", ["encoder_outputs", "zero_1d", "eight_1d", "axes1"], ["head"]),
        helper.make_node("Reshape", ["head", "flat8"], ["e"]),
        helper.make_node("Mul", ["e", "scale"], ["scaled"]),
        helper.make_node("Round", ["scaled"], ["rounded"]),
        helper.make_node("Cast", ["rounded"], ["codes"], to=TensorProto.INT64),
        # Codes of e[0], e[3], e[4] as ids: 0 is the blank (index V), k + 1 is token k.
        helper.make_node("Gather", ["codes", "id_slots"], ["id_codes"], axis=0),
        helper.make_node("Equal", ["id_codes", "zero"], ["is_blank"]),
        helper.make_node("Sub", ["id_codes", "one"], ["minus_one"]),
        helper.make_node("Where", ["is_blank", "blank", "minus_one"], ["ids"]),
        helper.make_node("Gather", ["ids", "slot0"], ["token"], axis=0),
        helper.make_node("Gather", ["ids", "alt_slots"], ["alternatives"], axis=0),
        helper.make_node("Gather", ["e", "alt_logit_slots"], ["alt_logits"], axis=0),
        # Scores of everything but the token: zeros with the alternatives' logits.
        helper.make_node("ScatterElements", ["zeros", "alternatives", "alt_logits"], ["others"], axis=0),
        helper.make_node("Equal", ["range_tokens", "token"], ["is_token"]),
        helper.make_node("Cast", ["is_token"], ["token_hot"], to=TensorProto.FLOAT),
        helper.make_node("Sub", ["one_f", "token_hot"], ["not_token"]),
        helper.make_node("Mul", ["others", "not_token"], ["others_only"]),
        helper.make_node("Exp", ["others_only"], ["others_exp"]),
        helper.make_node("Mul", ["others_exp", "not_token"], ["others_exp_only"]),
        helper.make_node("ReduceSum", ["others_exp_only"], ["rest"], keepdims=1),
        # a = ln p - ln(1 - p) + ln(rest): softmax share p for the token.
        helper.make_node("Gather", ["e", "slot2"], ["p"], axis=0),
        helper.make_node("Sub", ["one_f", "p"], ["q_raw"]),
        helper.make_node("Max", ["q_raw", "tiny"], ["q"]),
        helper.make_node("Log", ["p"], ["log_p"]),
        helper.make_node("Log", ["q"], ["log_q"]),
        helper.make_node("Log", ["rest"], ["log_rest"]),
        helper.make_node("Sub", ["log_p", "log_q"], ["odds"]),
        helper.make_node("Add", ["odds", "log_rest"], ["a_exact"]),
        # Never below the other scores (a blank written with probability 0 stays the blank).
        helper.make_node("ReduceMax", ["others_only"], ["others_max"], keepdims=1),
        helper.make_node("Add", ["others_max", "one_f"], ["floor"]),
        helper.make_node("Max", ["a_exact", "floor"], ["a"]),
        helper.make_node("Mul", ["token_hot", "a"], ["token_score"]),
        helper.make_node("Add", ["others_only", "token_score"], ["token_scores"]),
        # Duration scores: one-hot at bin e[1].
        helper.make_node("Gather", ["codes", "slot1"], ["bin"], axis=0),
        helper.make_node("Equal", ["range_bins", "bin"], ["is_bin"]),
        helper.make_node("Cast", ["is_bin"], ["bin_scores"], to=TensorProto.FLOAT),
        helper.make_node("Concat", ["token_scores", "bin_scores"], ["all_scores"], axis=0),
        helper.make_node("Reshape", ["all_scores", "score_shape"], ["outputs"]),
        # States: count the steps in state 1, add the targets in state 2.
        helper.make_node("Add", ["input_states_1", "one_f"], ["output_states_1"]),
        helper.make_node("Cast", ["targets"], ["targets_f"], to=TensorProto.FLOAT),
        helper.make_node("Reshape", ["targets_f", "scalar_shape"], ["target_value"]),
        helper.make_node("Add", ["input_states_2", "target_value"], ["output_states_2"]),
        helper.make_node("Identity", ["target_length"], ["prednet_lengths"]),
    ]
    initializer = [
        const("zero_1d", np.array([0], dtype=np.int64)),
        const("eight_1d", np.array([8], dtype=np.int64)),
        const("axes1", np.array([1], dtype=np.int64)),
        const("flat8", np.array([8], dtype=np.int64)),
        const("scale", np.float32(CODE_SCALE)),
        const("id_slots", np.array([0, 3, 4], dtype=np.int64)),
        const("zero", np.int64(0)),
        const("one", np.int64(1)),
        const("blank", np.int64(vocabulary)),
        const("slot0", np.array([0], dtype=np.int64)),
        const("slot1", np.array([1], dtype=np.int64)),
        const("slot2", np.array([2], dtype=np.int64)),
        const("alt_slots", np.array([1, 2], dtype=np.int64)),
        const("alt_logit_slots", np.array([6, 7], dtype=np.int64)),
        const("token_count", np.int64(tokens)),
        const("token_count_1d", np.array([tokens], dtype=np.int64)),
        const("range_bins", np.arange(DURATIONS, dtype=np.int64)),
        const("one_f", np.float32(1.0)),
        const("tiny", np.float32(1e-12)),
        const("score_shape", np.array([1, 1, 1, tokens + DURATIONS], dtype=np.int64)),
        const("scalar_shape", np.array([], dtype=np.int64)),
    ]
    states = [LAYERS, "batch", PRED_HIDDEN]
    graph = helper.make_graph(
        nodes, "decoder_joint",
        [helper.make_tensor_value_info("encoder_outputs", TensorProto.FLOAT, ["batch", HIDDEN, "time"]),
         helper.make_tensor_value_info("targets", TensorProto.INT32, ["batch", "target_time"]),
         helper.make_tensor_value_info("target_length", TensorProto.INT32, ["batch"]),
         helper.make_tensor_value_info("input_states_1", TensorProto.FLOAT, states),
         helper.make_tensor_value_info("input_states_2", TensorProto.FLOAT, states)],
        [helper.make_tensor_value_info("outputs", TensorProto.FLOAT, ["batch", "time", "target_time",
                                                                      tokens + DURATIONS]),
         helper.make_tensor_value_info("prednet_lengths", TensorProto.INT32, ["batch"]),
         helper.make_tensor_value_info("output_states_1", TensorProto.FLOAT, states),
         helper.make_tensor_value_info("output_states_2", TensorProto.FLOAT, states)],
        initializer=initializer)
    save(graph, path)


def write_text(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8", newline="\n") as out:
        out.write(text)
    print(f"{path}: {os.path.getsize(path)} bytes")


def vocabulary_text(vocabulary, pieces, extra=None):
    table = make_asr_fixture_sets.tokens(vocabulary, pieces, extra)
    lines = [f"{table[i]} {i}" for i in range(vocabulary)] + [f"<blk> {vocabulary}"]
    return "\n".join(lines) + "\n"


def export_set(folder, vocabulary, extra=None, heavy=False):
    base = os.path.join(ROOT, folder)
    make_preprocessor(os.path.join(base, "nemo128.onnx"))
    make_encoder(os.path.join(base, "encoder-model.int8.onnx"), heavy)
    make_step(os.path.join(base, "decoder_joint-model.int8.onnx"), vocabulary)
    write_text(os.path.join(base, "vocab.txt"),
               vocabulary_text(vocabulary, make_asr_fixture_sets.ENGLISH_PIECES, extra))
    write_text(os.path.join(base, "config.json"), CONFIG_JSON)


def main():
    export_set("export-v3", 8192, make_asr_fixture_sets.V3_PUNCTUATION)
    export_set("export-v2", 1024)
    export_set("export-bench", 8192, make_asr_fixture_sets.V3_PUNCTUATION, heavy=True)


if __name__ == "__main__":
    main()
