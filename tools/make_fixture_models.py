#!/usr/bin/python3
"""Writes the tiny ONNX models the platform/ml tests and benchmark run.

Regenerate (Debian's python3 with python3-onnx and python3-numpy, not a
virtual-environment python):

    /usr/bin/python3 tools/make_fixture_models.py

The files land in tests/fixtures/models/ and are committed; tests never run
this script. Opset 17 and IR version 8 keep them loadable by the runtime.

Models:
  two_io.onnx          features float32 [2,3], tokens int32 [1,3]
                       -> scaled = 2 * features (float32), shifted = tokens + 1 (int32)
  half.onnx            x float16 [2,3] -> y = x (float16), y32 = float(x) (float32)
  dynamic.onnx         mel float32 [1,4,T] (T symbolic), bias float32 [B]
                       -> summed = sum of mel over T + bias, float32 [1,4];
                       metadata shape.mel range, shape.bias enumerated, plus
                       creator keys "sample_rate" and "purpose"
  stateful.onnx        x float32 [1,3]; states acc float32 [1,3], steps int32 [1]
                       acc += x, steps += 1; output total = new acc
  multi.first.onnx     function "first" of "multi": y = x + 1, x float32 [1,2]
  multi.second.onnx    function "second" of "multi": y = 3 * x
"""

import os

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper

OUT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "fixtures", "models"))
OPSET = [helper.make_operatorsetid("", 17)]


def save(graph, name, metadata=None):
    model = helper.make_model(graph, opset_imports=OPSET, producer_name="make_fixture_models")
    model.ir_version = 8
    for key, value in (metadata or {}).items():
        entry = model.metadata_props.add()
        entry.key = key
        entry.value = value
    onnx.checker.check_model(model)
    path = os.path.join(OUT, name)
    onnx.save(model, path)
    print(f"{path}: {os.path.getsize(path)} bytes")


def const(name, array):
    return numpy_helper.from_array(np.asarray(array), name=name)


def two_io():
    graph = helper.make_graph(
        [
            helper.make_node("Mul", ["features", "two"], ["scaled"]),
            helper.make_node("Add", ["tokens", "one"], ["shifted"]),
        ],
        "two_io",
        [
            helper.make_tensor_value_info("features", TensorProto.FLOAT, [2, 3]),
            helper.make_tensor_value_info("tokens", TensorProto.INT32, [1, 3]),
        ],
        [
            helper.make_tensor_value_info("scaled", TensorProto.FLOAT, [2, 3]),
            helper.make_tensor_value_info("shifted", TensorProto.INT32, [1, 3]),
        ],
        initializer=[const("two", np.float32(2.0)), const("one", np.int32(1))],
    )
    save(graph, "two_io.onnx")


def half():
    graph = helper.make_graph(
        [
            helper.make_node("Identity", ["x"], ["y"]),
            helper.make_node("Cast", ["x"], ["y32"], to=TensorProto.FLOAT),
        ],
        "half",
        [helper.make_tensor_value_info("x", TensorProto.FLOAT16, [2, 3])],
        [
            helper.make_tensor_value_info("y", TensorProto.FLOAT16, [2, 3]),
            helper.make_tensor_value_info("y32", TensorProto.FLOAT, [2, 3]),
        ],
    )
    save(graph, "half.onnx")


def dynamic():
    graph = helper.make_graph(
        [
            helper.make_node("ReduceSum", ["mel", "axis"], ["sums"], keepdims=0),
            helper.make_node("Add", ["sums", "bias"], ["summed"]),
        ],
        "dynamic",
        [
            helper.make_tensor_value_info("mel", TensorProto.FLOAT, [1, 4, "T"]),
            helper.make_tensor_value_info("bias", TensorProto.FLOAT, ["B"]),
        ],
        [helper.make_tensor_value_info("summed", TensorProto.FLOAT, [1, 4])],
        initializer=[const("axis", np.array([2], dtype=np.int64))],
    )
    save(
        graph,
        "dynamic.onnx",
        {
            "shape.mel": '{"range": [[1, 1], [4, 4], [1, 16]]}',
            "shape.bias": '{"enumerated": [[1], [4]]}',
            "sample_rate": "16000",
            "purpose": "fixture",
        },
    )


def stateful():
    graph = helper.make_graph(
        [
            helper.make_node("Add", ["state_in.acc", "x"], ["state_out.acc"]),
            helper.make_node("Identity", ["state_out.acc"], ["total"]),
            helper.make_node("Add", ["state_in.steps", "one"], ["state_out.steps"]),
        ],
        "stateful",
        [
            helper.make_tensor_value_info("x", TensorProto.FLOAT, [1, 3]),
            helper.make_tensor_value_info("state_in.acc", TensorProto.FLOAT, [1, 3]),
            helper.make_tensor_value_info("state_in.steps", TensorProto.INT32, [1]),
        ],
        [
            helper.make_tensor_value_info("total", TensorProto.FLOAT, [1, 3]),
            helper.make_tensor_value_info("state_out.acc", TensorProto.FLOAT, [1, 3]),
            helper.make_tensor_value_info("state_out.steps", TensorProto.INT32, [1]),
        ],
        initializer=[const("one", np.array([1], dtype=np.int32))],
    )
    save(graph, "stateful.onnx")


def multi(function, op, operand):
    graph = helper.make_graph(
        [helper.make_node(op, ["x", "k"], ["y"])],
        f"multi_{function}",
        [helper.make_tensor_value_info("x", TensorProto.FLOAT, [1, 2])],
        [helper.make_tensor_value_info("y", TensorProto.FLOAT, [1, 2])],
        initializer=[const("k", np.float32(operand))],
    )
    save(graph, f"multi.{function}.onnx")


if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    two_io()
    half()
    dynamic()
    stateful()
    multi("first", "Add", 1.0)
    multi("second", "Mul", 3.0)
