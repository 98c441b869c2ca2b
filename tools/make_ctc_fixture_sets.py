#!/usr/bin/python3
"""Writes the tiny CTC keyword-spotting model sets the vocabulary tests load.

Regenerate (Debian's python3 with python3-onnx and python3-numpy):

    /usr/bin/python3 tools/make_ctc_fixture_sets.py

Each set lands in tests/fixtures/vocabulary/ctc/<name>/ with the file names the
loaders ask for ("MelSpectrogram.onnx", "AudioEncoder.onnx", "vocab.json") and
is committed; tests never run this script.

The models follow a frame code, so a test writes CTC scores into 16 kHz audio
and reads them back through the real loading and prediction code. CTC frame f
is samples 1280f ... 1280f + 1279 and only its first three values count:
  e[0] = (token id + 1) / 16384, 0 meaning no token (the blank is certain);
  e[1] = the token's logit;  e[2] = added to the blank's logit.
  MelSpectrogram  "audio" f32 [1,240000], "audio_length" i32 [1]
                  -> "melspectrogram_features" f32 [1,3,187]: column f holds
                  e[0..2] of frame f (187 = 240000 // 1280);
                  "mel_length" i32 [1] = audio_length // 1280 + 1.
  AudioEncoder    "melspectrogram_features", "mel_length" i32 [1],
                  "input_1" f16 [1,1,1,1] (multiplies every logit)
                  -> "ctc_head_raw_output" f32 [1,187,V]: every class -30; a
                  coded frame gives its token e[1] and the blank -30 + e[2];
                  an uncoded frame gives the blank e[2]. Frames at or past
                  mel_length count as uncoded (padding is masked).
With e[1] = e[2] = 0 the coded token's log-softmax is exactly 0 and every
other class exactly -30 (the rest of the mass rounds away in float); with
e[1] = -19.5 and e[2] = 30 the token's log-probability is exactly -19.5.
V = 33: the blank is id 32, the vocabulary's entry count. vocab.json and the
copied tokenizer.json (tests/fixtures/vocabulary) share ids 0 ... 31.

Sets:
  base             the above; the encoder also gives "ctc_head_output" holding
                   a certain blank in every frame (a spotter that prefers it
                   over the raw scores finds nothing)
  f16-audio        MelSpectrogram declares "audio" f16 [240000]
  no-mel-length    MelSpectrogram gives no "mel_length"
  rank4-features   features [1,3,187,1] and a "mel_length" of 1 that the
                   spotter must ignore (the encoder would mask every frame)
  head-output      the encoder gives only "ctc_head_output" (log-softmax)
  head-rank4       "ctc_head_raw_output" laid out [1,V,1,187]
  head-float16     "ctc_head_raw_output" as f16
  head-rank2       "ctc_head_raw_output" [187,V], which the spotter rejects
"""

import json
import os
import shutil
import sys

import numpy as np
import onnx
from onnx import TensorProto, helper

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import asr_fixture_nets  # noqa: E402

FIXTURES = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "fixtures",
                                         "vocabulary"))
ROOT = os.path.join(FIXTURES, "ctc")
WINDOW = 240000
SAMPLES_PER_FRAME = 1280
FRAMES = WINDOW // SAMPLES_PER_FRAME
VALUES = 3
CODE_SCALE = 16384.0
FLOOR = -30.0

const = asr_fixture_nets.const


def save(graph, path):
    asr_fixture_nets.save(graph, path, producer="make_ctc_fixture_sets")


def make_mel(path, audio_f16=False, with_length=True, rank4=False):
    nodes = []
    audio = "audio"
    if audio_f16:
        nodes.append(helper.make_node("Cast", ["audio"], ["audio_f32"], to=TensorProto.FLOAT))
        audio = "audio_f32"
    nodes += [
        helper.make_node("Reshape", [audio, "flat_shape"], ["flat"]),
        helper.make_node("Slice", ["flat", "zero_1d", "used_1d", "axes0"], ["used"]),
        helper.make_node("Reshape", ["used", "frame_shape"], ["frames"]),
        helper.make_node("Slice", ["frames", "zero_1d", "values_1d", "axes1"], ["codes"]),
        helper.make_node("Transpose", ["codes"], ["codes_t"], perm=[1, 0]),
        helper.make_node("Unsqueeze", ["codes_t", "axes0"], ["features3"]),
    ]
    if rank4:
        nodes.append(helper.make_node("Unsqueeze", ["features3", "axes3"], ["melspectrogram_features"]))
        nodes.append(helper.make_node("Mul", ["audio_length", "zero_i32"], ["zeroed"]))
        nodes.append(helper.make_node("Add", ["zeroed", "one_i32"], ["mel_length"]))
    else:
        nodes[-1].output[:] = ["melspectrogram_features"]
        nodes.append(helper.make_node("Div", ["audio_length", "frame_i32"], ["length_frames"]))
        nodes.append(helper.make_node("Add", ["length_frames", "one_i32"], ["mel_length"]))
    initializer = [
        const("flat_shape", np.array([-1], dtype=np.int64)),
        const("zero_1d", np.array([0], dtype=np.int64)),
        const("used_1d", np.array([FRAMES * SAMPLES_PER_FRAME], dtype=np.int64)),
        const("axes0", np.array([0], dtype=np.int64)),
        const("axes1", np.array([1], dtype=np.int64)),
        const("axes3", np.array([3], dtype=np.int64)),
        const("frame_shape", np.array([FRAMES, SAMPLES_PER_FRAME], dtype=np.int64)),
        const("values_1d", np.array([VALUES], dtype=np.int64)),
        const("frame_i32", np.array([SAMPLES_PER_FRAME], dtype=np.int32)),
        const("one_i32", np.array([1], dtype=np.int32)),
        const("zero_i32", np.array([0], dtype=np.int32)),
    ]
    audio_input = (helper.make_tensor_value_info("audio", TensorProto.FLOAT16, [WINDOW]) if audio_f16
                   else helper.make_tensor_value_info("audio", TensorProto.FLOAT, [1, WINDOW]))
    inputs = [audio_input, helper.make_tensor_value_info("audio_length", TensorProto.INT32, [1])]
    features_shape = [1, VALUES, FRAMES, 1] if rank4 else [1, VALUES, FRAMES]
    outputs = [helper.make_tensor_value_info("melspectrogram_features", TensorProto.FLOAT, features_shape)]
    if with_length:
        outputs.append(helper.make_tensor_value_info("mel_length", TensorProto.INT32, [1]))
    else:
        nodes = [n for n in nodes if "mel_length" not in n.output and "length_frames" not in n.output
                 and "zeroed" not in n.output]
    save(helper.make_graph(nodes, "ctc_mel_spectrogram", inputs, outputs, initializer=initializer), path)


def make_encoder(path, classes, outputs=("raw",), layout="rank3", head_type=TensorProto.FLOAT, rank4_features=False):
    blank_row = np.zeros(classes, dtype=np.float32)
    blank_row[classes - 1] = 1.0
    nodes = []
    features = "melspectrogram_features"
    if rank4_features:
        nodes.append(helper.make_node("Squeeze", [features, "axes3"], ["features3"]))
        features = "features3"
    nodes += [
        helper.make_node("Squeeze", [features, "axes0"], ["codes_t"]),
        helper.make_node("Transpose", ["codes_t"], ["codes"], perm=[1, 0]),
        # Frames at or past mel_length are padding: every value masked to 0.
        helper.make_node("Range", ["zero_i64", "frames_i64", "one_i64"], ["index"]),
        helper.make_node("Cast", ["mel_length"], ["valid"], to=TensorProto.INT64),
        helper.make_node("Less", ["index", "valid"], ["inside"]),
        helper.make_node("Cast", ["inside"], ["mask"], to=TensorProto.FLOAT),
        helper.make_node("Unsqueeze", ["mask", "axes1"], ["mask_col"]),
        helper.make_node("Mul", ["codes", "mask_col"], ["masked"]),
        helper.make_node("Split", ["masked", "split_sizes"], ["e0", "e1", "e2"], axis=1),
        helper.make_node("Mul", ["e0", "scale"], ["scaled"]),
        helper.make_node("Round", ["scaled"], ["rounded"]),
        helper.make_node("Cast", ["rounded"], ["code"], to=TensorProto.INT64),
        helper.make_node("Greater", ["code", "zero_i64"], ["has"]),
        helper.make_node("Cast", ["has"], ["has_f"], to=TensorProto.FLOAT),
        helper.make_node("Sub", ["code", "one_i64"], ["token_raw"]),
        helper.make_node("Max", ["token_raw", "zero_i64"], ["token"]),
        helper.make_node("Squeeze", ["token", "axes1"], ["token_1d"]),
        helper.make_node("OneHot", ["token_1d", "depth", "onehot_values"], ["token_onehot"], axis=-1),
        helper.make_node("Mul", ["token_onehot", "has_f"], ["token_hot"]),
        helper.make_node("Add", ["e1", "thirty"], ["token_lift"]),
        helper.make_node("Mul", ["token_hot", "token_lift"], ["token_part"]),
        helper.make_node("Mul", ["has_f", "thirty"], ["has_thirty"]),
        helper.make_node("Sub", ["thirty", "has_thirty"], ["blank_base"]),
        helper.make_node("Add", ["blank_base", "e2"], ["blank_lift"]),
        helper.make_node("Mul", ["blank_lift", "blank_row"], ["blank_part"]),
        helper.make_node("Add", ["token_part", "blank_part"], ["lifted"]),
        helper.make_node("Add", ["lifted", "floor"], ["logits_2d"]),
        helper.make_node("Cast", ["input_1"], ["input_1_f"], to=TensorProto.FLOAT),
        helper.make_node("Reshape", ["input_1_f", "one_shape"], ["gain"]),
        helper.make_node("Mul", ["logits_2d", "gain"], ["logits"]),
        helper.make_node("Unsqueeze", ["logits", "axes0"], ["raw3"]),
    ]
    initializer = [
        const("axes0", np.array([0], dtype=np.int64)),
        const("axes1", np.array([1], dtype=np.int64)),
        const("axes2", np.array([2], dtype=np.int64)),
        const("axes3", np.array([3], dtype=np.int64)),
        const("zero_i64", np.int64(0)),
        const("one_i64", np.int64(1)),
        const("frames_i64", np.int64(FRAMES)),
        const("split_sizes", np.array([1, 1, 1], dtype=np.int64)),
        const("scale", np.float32(CODE_SCALE)),
        const("depth", np.array([classes], dtype=np.int64)),
        const("onehot_values", np.array([0.0, 1.0], dtype=np.float32)),
        const("thirty", np.float32(-FLOOR)),
        const("floor", np.float32(FLOOR)),
        const("blank_row", blank_row),
        const("one_shape", np.array([1], dtype=np.int64)),
    ]

    def shaped(source, name):
        """raw3 [1,T,V] in the requested layout and element type as `name`."""
        current = source
        if layout == "rank4":
            nodes.append(helper.make_node("Transpose", [current], [name + "_vt"], perm=[0, 2, 1]))
            nodes.append(helper.make_node("Unsqueeze", [name + "_vt", "axes2"], [name + "_r4"]))
            current = name + "_r4"
        elif layout == "rank2":
            nodes.append(helper.make_node("Squeeze", [current, "axes0"], [name + "_r2"]))
            current = name + "_r2"
        if head_type != TensorProto.FLOAT:
            nodes.append(helper.make_node("Cast", [current], [name], to=head_type))
        else:
            nodes.append(helper.make_node("Identity", [current], [name]))
        shape = {"rank3": [1, FRAMES, classes], "rank4": [1, classes, 1, FRAMES], "rank2": [FRAMES, classes]}[layout]
        return helper.make_tensor_value_info(name, head_type, shape)

    graph_outputs = []
    if "raw" in outputs:
        graph_outputs.append(shaped("raw3", "ctc_head_raw_output"))
    if "normalised" in outputs:
        nodes.append(helper.make_node("LogSoftmax", ["raw3"], ["normalised3"], axis=-1))
        graph_outputs.append(shaped("normalised3", "ctc_head_output"))
    if "blank_decoy" in outputs:
        # A certain blank in every frame, shaped like the raw scores.
        nodes.append(helper.make_node("Mul", ["raw3", "zero_f"], ["zeros3"]))
        nodes.append(helper.make_node("Mul", ["blank_row", "thirty"], ["decoy_lift"]))
        nodes.append(helper.make_node("Add", ["zeros3", "decoy_lift"], ["decoy_lifted"]))
        nodes.append(helper.make_node("Add", ["decoy_lifted", "floor"], ["decoy3"]))
        initializer.append(const("zero_f", np.float32(0.0)))
        graph_outputs.append(shaped("decoy3", "ctc_head_output"))

    features_shape = [1, VALUES, FRAMES, 1] if rank4_features else [1, VALUES, FRAMES]
    inputs = [
        helper.make_tensor_value_info("melspectrogram_features", TensorProto.FLOAT, features_shape),
        helper.make_tensor_value_info("mel_length", TensorProto.INT32, [1]),
        helper.make_tensor_value_info("input_1", TensorProto.FLOAT16, [1, 1, 1, 1]),
    ]
    save(helper.make_graph(nodes, "ctc_audio_encoder", inputs, graph_outputs, initializer=initializer), path)


def write_vocabulary(folder):
    """vocab.json from the tokenizer fixture's ids, and the tokenizer itself."""
    source = os.path.join(FIXTURES, "tokenizer.json")
    with open(source, encoding="utf-8") as handle:
        tokenizer = json.load(handle)
    table = {int(i): token for token, i in tokenizer["model"]["vocab"].items()}
    for added in tokenizer.get("added_tokens", []):
        if "id" in added:
            table[int(added["id"])] = added["content"]
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, "vocab.json")
    with open(path, "w", encoding="utf-8") as out:
        json.dump({str(i): table[i] for i in sorted(table)}, out, ensure_ascii=False, separators=(",", ":"))
    print(f"{path}: {os.path.getsize(path)} bytes")
    return len(table)


def make_set(name, mel=None, encoder=None, tokenizer=False):
    folder = os.path.join(ROOT, name)
    count = write_vocabulary(folder)
    if tokenizer:
        shutil.copyfile(os.path.join(FIXTURES, "tokenizer.json"), os.path.join(folder, "tokenizer.json"))
    make_mel(os.path.join(folder, "MelSpectrogram.onnx"), **(mel or {}))
    make_encoder(os.path.join(folder, "AudioEncoder.onnx"), count + 1, **(encoder or {}))


def main():
    make_set("base", encoder={"outputs": ("raw", "blank_decoy")}, tokenizer=True)
    make_set("f16-audio", mel={"audio_f16": True})
    make_set("no-mel-length", mel={"with_length": False})
    make_set("rank4-features", mel={"rank4": True}, encoder={"rank4_features": True})
    make_set("head-output", encoder={"outputs": ("normalised",)})
    make_set("head-rank4", encoder={"layout": "rank4"})
    make_set("head-float16", encoder={"head_type": TensorProto.FLOAT16})
    make_set("head-rank2", encoder={"layout": "rank2"})


if __name__ == "__main__":
    main()
