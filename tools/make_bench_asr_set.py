#!/usr/bin/python3
"""Writes a recognizer model set whose encoder does real arithmetic, for benchmarks.

    /usr/bin/python3 tools/make_bench_asr_set.py <folder> [layers]

The benchmark runs this at start into a temporary folder; the set is never
committed (its weights are random and large). It is the parakeet-tdt-0.6b-v3
fixture set (same preprocessor, decoder, joint and vocabulary, so the frame
code still decides the tokens) with an encoder that also runs a stack of
1024 x 1024 dense layers over every mel frame: `layers` of them (default 12),
about as much work per second of audio as a real encoder. The stack's result
is added to the output times zero, so it changes nothing but the time.
"""

import os
import shutil
import sys

import numpy as np
from onnx import TensorProto, helper

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import asr_fixture_nets  # noqa: E402
import make_asr_fixture_sets as sets  # noqa: E402

WIDTH = 1024


def make_heavy_encoder(path, layers):
    nodes, initializer = sets.encoder_nodes(1024, "mel", "mel_length")
    for node in nodes:
        node.output[:] = ["plain_encoder" if name == "encoder" else name for name in node.output]
    rng = np.random.default_rng(7)
    work = [
        helper.make_node("Transpose", ["mel"], ["work_in"], perm=[0, 2, 1]),
        helper.make_node("MatMul", ["work_in", "work_w0"], ["work_mm0"]),
        helper.make_node("Tanh", ["work_mm0"], ["work_0"]),
    ]
    initializer.append(sets.const("work_w0", (rng.standard_normal((sets.MEL_BINS, WIDTH)) / 16).astype(np.float32)))
    for k in range(1, layers + 1):
        weights = (rng.standard_normal((WIDTH, WIDTH)) / np.sqrt(WIDTH)).astype(np.float32)
        initializer.append(sets.const(f"work_w{k}", weights))
        work.append(helper.make_node("MatMul", [f"work_{k - 1}", f"work_w{k}"], [f"work_mm{k}"]))
        work.append(helper.make_node("Tanh", [f"work_mm{k}"], [f"work_{k}"]))
    work += [
        helper.make_node("ReduceSum", [f"work_{layers}"], ["work_sum"], keepdims=0),
        helper.make_node("Mul", ["work_sum", "work_zero"], ["work_nothing"]),
        helper.make_node("Add", ["plain_encoder", "work_nothing"], ["encoder"]),
    ]
    initializer.append(sets.const("work_zero", np.float32(0)))
    inputs = [
        helper.make_tensor_value_info("mel", TensorProto.FLOAT, [1, sets.MEL_BINS, "T"]),
        helper.make_tensor_value_info("mel_length", TensorProto.INT32, [1]),
    ]
    graph = helper.make_graph(nodes + work, "bench_encoder", inputs, sets.encoder_outputs(1024),
                              initializer=initializer)
    asr_fixture_nets.save(graph, path, producer="make_bench_asr_set")


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    folder = sys.argv[1]
    layers = int(sys.argv[2]) if len(sys.argv) == 3 else 12
    source = os.path.join(sets.ROOT, "parakeet-tdt-0.6b-v3")
    os.makedirs(folder, exist_ok=True)
    for name in ("Preprocessor.onnx", "Decoder.onnx", "JointDecisionv3.onnx", "parakeet_vocab.json"):
        shutil.copy(os.path.join(source, name), os.path.join(folder, name))
    make_heavy_encoder(os.path.join(folder, "Encoder.onnx"), layers)


if __name__ == "__main__":
    main()
