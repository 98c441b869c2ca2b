#!/usr/bin/python3
"""Tiny models with the voice activity engine's tensors, for its tests.

Regenerate (Debian's python3 with python3-onnx):

    /usr/bin/python3 tools/make_aux_fixtures.py

Writes tests/fixtures/aux/ (committed; tests never run this). Each reads
"audio_input" [1, 4160], "hidden_state" and "cell_state" [1, 128] and answers:
probability = the largest input sample, next hidden = hidden + 1, next cell =
cell + 2. They differ only in their output names:
  silero_renamed: "VAD_Output_0", "model/New_Hidden_State", "new_cell_state_out"
  silero_no_cell: "vad_output", "new_hidden_state" and no cell state output
  silero_exact: the engine's own names (served by the fake hub in the tests)
"""

import os

import onnx
from onnx import TensorProto, helper

OUT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "fixtures", "aux"))


def silero_like(path, names):
    f32 = TensorProto.FLOAT
    probability, hidden, cell = names
    nodes = [
        helper.make_node("ReduceMax", ["audio_input"], [probability], keepdims=1),
        helper.make_node("Constant", [], ["one"], value=helper.make_tensor("one_v", f32, [], [1.0])),
        helper.make_node("Constant", [], ["two"], value=helper.make_tensor("two_v", f32, [], [2.0])),
        helper.make_node("Add", ["hidden_state", "one"], [hidden]),
    ]
    outputs = [helper.make_tensor_value_info(probability, f32, [1, 1]),
               helper.make_tensor_value_info(hidden, f32, [1, 128])]
    if cell:
        nodes.append(helper.make_node("Add", ["cell_state", "two"], [cell]))
        outputs.append(helper.make_tensor_value_info(cell, f32, [1, 128]))
    graph = helper.make_graph(
        nodes, "silero_like",
        [helper.make_tensor_value_info("audio_input", f32, [1, 4160]),
         helper.make_tensor_value_info("hidden_state", f32, [1, 128]),
         helper.make_tensor_value_info("cell_state", f32, [1, 128])],
        outputs)
    model = helper.make_model(graph, opset_imports=[helper.make_operatorsetid("", 17)], producer_name="make_aux_fixtures")
    model.ir_version = 8
    onnx.checker.check_model(model)
    onnx.save(model, path)


def main():
    os.makedirs(OUT, exist_ok=True)
    silero_like(os.path.join(OUT, "silero_renamed.onnx"), ("VAD_Output_0", "model/New_Hidden_State", "new_cell_state_out"))
    silero_like(os.path.join(OUT, "silero_no_cell.onnx"), ("vad_output", "new_hidden_state", None))
    silero_like(os.path.join(OUT, "silero_exact.onnx"), ("vad_output", "new_hidden_state", "new_cell_state"))


if __name__ == "__main__":
    main()
