#!/usr/bin/python3
"""Tiny models with the diarization core's tensors, for its tests.

Regenerate (Debian's python3 with python3-onnx and python3-numpy):

    /usr/bin/python3 tools/make_diarization_fixtures.py

Writes tests/fixtures/diarization/ (committed; tests never run this).

Test voices are tones at DFT bins 5, 9, 13 and 17 of a 270-sample frame
(16 kHz / 270 * k: about 296, 533, 770 and 1007 Hz), so a frame that holds one
voice whole shows no power at the other bins (tests/support/DiarizationVoices.h
writes them). A voice's power in a frame is |sum x[n] e^(-2 pi i k n / 270)|^2,
a MatMul with a fixed cosine and sine table.

pyannote_segmentation.onnx: "audio" [1, 1, 160000] -> "segments" [1, 589, 7].
Frame f is samples 270 f ... 270 f + 269. Local speaker 0 is voice 0 or voice 3,
1 is voice 1, 2 is voice 2; a local speaker is active when its power passes
POWER_THRESHOLD. Class scores are 2 a.m_c - |m_c| for the activity a and the
powerset class patterns m_c: the active set's class scores highest (three at
once, which no class holds, picks the lowest of the nearest classes).

wespeaker_v2.onnx: "waveform" [3, 160000], "mask" [3, 589] -> "embedding"
[3, 256]: row b = sum over frames of mask[b, f] * power of voice v in frame f,
placed on dimension 64 v. Voices are orthogonal: cosine distance 0 between
embeddings of one voice, 1 between two voices.

CamPlusPreprocessor_v2.onnx: "waveform" [1, N] (samples * 32768) -> "features"
[1, N / 270, 80]: values 0...3 the four voice powers of the frame (of the
samples / 32768), every value plus FEATURE_OFFSET. CamPlusPlus_v2.onnx: "feats"
[1, T, 80] -> "embedding" [192]: the mean over frames of feats^2, value i onto
dimension 40 i for the voices, the other 76 onto dimension 191. Without mean
normalisation the offset swamps every voice, so all recordings embed alike.

Faulty variants: segmentation_five_classes.onnx ("segments" [1, 589, 5]),
wespeaker_batch1.onnx ("waveform" [1, 160000], "mask" [1, 589]).
"""

import os

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper

OUT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "fixtures",
                                    "diarization"))
FRAME = 270
FRAMES = 589
WINDOW = 160000
BINS = [5, 9, 13, 17]
POWER_THRESHOLD = 100.0
FEATURE_OFFSET = 10000.0
POWERSET = [[], [0], [1], [2], [0, 1], [0, 2], [1, 2]]
F32 = TensorProto.FLOAT


def dft_table(scale=1.0):
    """[270, 8]: cosine and sine columns of the four voice bins."""
    n = np.arange(FRAME)
    columns = []
    for k in BINS:
        columns.append(np.cos(2 * np.pi * k * n / FRAME) * scale)
        columns.append(np.sin(2 * np.pi * k * n / FRAME) * scale)
    return np.stack(columns, axis=1).astype(np.float32)


def pair_sum(width=4):
    """[8, width]: each voice's cosine and sine squares summed into its column."""
    table = np.zeros((8, width), dtype=np.float32)
    for v in range(4):
        table[2 * v, v] = table[2 * v + 1, v] = 1.0
    return table


def init(name, array):
    return numpy_helper.from_array(np.asarray(array), name)


def save(graph, name, folder=OUT):
    model = helper.make_model(graph, opset_imports=[helper.make_operatorsetid("", 17)],
                              producer_name="make_diarization_fixtures")
    model.ir_version = 8
    onnx.checker.check_model(model)
    os.makedirs(folder, exist_ok=True)
    onnx.save(model, os.path.join(folder, name))


def voice_powers(source, batch, prefix):
    """Nodes turning source [batch, >= 159030] into prefix + "powers" [batch, 589, 4]."""
    nodes = [
        helper.make_node("Slice", [source, prefix + "zero", prefix + "used", prefix + "one"], [prefix + "cut"]),
        helper.make_node("Reshape", [prefix + "cut", prefix + "framed_shape"], [prefix + "framed"]),
        helper.make_node("MatMul", [prefix + "framed", prefix + "dft"], [prefix + "parts"]),
        helper.make_node("Mul", [prefix + "parts", prefix + "parts"], [prefix + "squares"]),
        helper.make_node("MatMul", [prefix + "squares", prefix + "pairs"], [prefix + "powers"]),
    ]
    inits = [init(prefix + "zero", np.array([0], dtype=np.int64)),
             init(prefix + "used", np.array([FRAMES * FRAME], dtype=np.int64)),
             init(prefix + "one", np.array([1], dtype=np.int64)),
             init(prefix + "framed_shape", np.array([batch, FRAMES, FRAME], dtype=np.int64)),
             init(prefix + "dft", dft_table()),
             init(prefix + "pairs", pair_sum())]
    return nodes, inits


def segmentation(classes=7, name="pyannote_segmentation.onnx"):
    nodes, inits = voice_powers("flat", 1, "s_")
    nodes.insert(0, helper.make_node("Reshape", ["audio", "flat_shape"], ["flat"]))
    inits.append(init("flat_shape", np.array([1, WINDOW], dtype=np.int64)))
    slots = np.zeros((4, 3), dtype=np.float32)
    slots[0, 0] = slots[3, 0] = slots[1, 1] = slots[2, 2] = 1.0
    pattern = np.zeros((3, classes), dtype=np.float32)
    bias = np.zeros(classes, dtype=np.float32)
    for c, members in enumerate(POWERSET[:classes]):
        for j in members:
            pattern[j, c] = 2.0
        bias[c] = -float(len(members))
    nodes += [
        helper.make_node("MatMul", ["s_powers", "slots"], ["slot_powers"]),
        helper.make_node("Greater", ["slot_powers", "threshold"], ["active"]),
        helper.make_node("Cast", ["active"], ["active_f"], to=F32),
        helper.make_node("MatMul", ["active_f", "pattern"], ["matched"]),
        helper.make_node("Add", ["matched", "bias"], ["segments"]),
    ]
    inits += [init("slots", slots), init("threshold", np.array(POWER_THRESHOLD, dtype=np.float32)),
              init("pattern", pattern), init("bias", bias)]
    graph = helper.make_graph(nodes, "segmentation",
                              [helper.make_tensor_value_info("audio", F32, [1, 1, WINDOW])],
                              [helper.make_tensor_value_info("segments", F32, [1, FRAMES, classes])], inits)
    save(graph, name)


def embedding(batch=3, name="wespeaker_v2.onnx"):
    nodes, inits = voice_powers("waveform", batch, "e_")
    directions = np.zeros((4, 256), dtype=np.float32)
    for v in range(4):
        directions[v, 64 * v] = 1.0
    nodes += [
        helper.make_node("Unsqueeze", ["mask", "axis1"], ["mask3"]),
        helper.make_node("MatMul", ["mask3", "e_powers"], ["weighted3"]),
        helper.make_node("Reshape", ["weighted3", "rows"], ["weighted"]),
        helper.make_node("MatMul", ["weighted", "directions"], ["embedding"]),
    ]
    inits += [init("axis1", np.array([1], dtype=np.int64)), init("rows", np.array([batch, 4], dtype=np.int64)),
              init("directions", directions)]
    graph = helper.make_graph(nodes, "embedding",
                              [helper.make_tensor_value_info("waveform", F32, [batch, WINDOW]),
                               helper.make_tensor_value_info("mask", F32, [batch, FRAMES])],
                              [helper.make_tensor_value_info("embedding", F32, [batch, 256])], inits)
    save(graph, name)


def campplus():
    voices = np.zeros((8, 80), dtype=np.float32)
    voices[:, :4] = pair_sum()
    nodes = [
        helper.make_node("Shape", ["waveform"], ["shape"]),
        helper.make_node("Slice", ["shape", "one", "two"], ["length"]),
        helper.make_node("Div", ["length", "hop"], ["frames"]),
        helper.make_node("Mul", ["frames", "hop"], ["usable"]),
        helper.make_node("Slice", ["waveform", "zero", "usable", "one"], ["trimmed"]),
        helper.make_node("Concat", ["one", "frames", "hop"], ["frame_shape"], axis=0),
        helper.make_node("Reshape", ["trimmed", "frame_shape"], ["framed"]),
        helper.make_node("MatMul", ["framed", "dft"], ["parts"]),
        helper.make_node("Mul", ["parts", "parts"], ["squares"]),
        helper.make_node("MatMul", ["squares", "voices"], ["powers"]),
        helper.make_node("Add", ["powers", "offset"], ["features"]),
    ]
    inits = [init("zero", np.array([0], dtype=np.int64)), init("one", np.array([1], dtype=np.int64)),
             init("two", np.array([2], dtype=np.int64)), init("hop", np.array([FRAME], dtype=np.int64)),
             init("dft", dft_table(1.0 / 32768.0)), init("voices", voices),
             init("offset", np.array(FEATURE_OFFSET, dtype=np.float32))]
    graph = helper.make_graph(nodes, "campplus_preprocessor",
                              [helper.make_tensor_value_info("waveform", F32, [1, "N"])],
                              [helper.make_tensor_value_info("features", F32, [1, "T", 80])], inits)
    save(graph, "CamPlusPreprocessor_v2.onnx")

    spread = np.zeros((80, 192), dtype=np.float32)
    for v in range(4):
        spread[v, 40 * v] = 1.0
    spread[4:, 191] = 1.0
    nodes = [
        helper.make_node("Mul", ["feats", "feats"], ["energy"]),
        helper.make_node("ReduceMean", ["energy"], ["mean"], axes=[1], keepdims=0),
        helper.make_node("MatMul", ["mean", "spread"], ["row"]),
        helper.make_node("Reshape", ["row", "flat"], ["embedding"]),
    ]
    inits = [init("spread", spread), init("flat", np.array([192], dtype=np.int64))]
    graph = helper.make_graph(nodes, "campplus",
                              [helper.make_tensor_value_info("feats", F32, [1, "T", 80])],
                              [helper.make_tensor_value_info("embedding", F32, [192])], inits)
    save(graph, "CamPlusPlus_v2.onnx")


if __name__ == "__main__":
    segmentation()
    segmentation(classes=5, name="segmentation_five_classes.onnx")
    embedding()
    embedding(batch=1, name="wespeaker_batch1.onnx")
    campplus()
