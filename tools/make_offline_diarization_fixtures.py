#!/usr/bin/python3
"""Writes the tiny ONNX models the whole-recording diarizer's tests run.

Regenerate (Debian's python3 with python3-onnx and python3-numpy):

    /usr/bin/python3 tools/make_offline_diarization_fixtures.py

The files land in tests/fixtures/diarization/offline/ and are committed.

Segmentation.onnx   audio f32 [B,1,160000] -> segments f32 [B,589,7]
    Frame f averages samples [270 f, 270 f + 1000); class c scores
    -10000 (a - 0.1 c)^2, so a stretch of constant level 0.1 c decodes to
    powerset class c (0 silence, 1..3 one speaker, 4..6 two speakers).

PldaRho.onnx        embeddings f32 [B,256] -> rho f32 [B,128], the first 128 values.

FBank.onnx          audio f32 [1,1,160000] -> fbank_features f32 [1,1,80,998]
    Row r of frame t is (r + 1) times the mean of samples [160 t, 160 t + 400).

Embedding.onnx      fbank_features f32 [1,1,80,998], weights f32 [1,589] -> embedding f32 [1,256]
    The weights resized to 998 frames (nearest), the weighted sum of row 0 over
    the frames, times the unit vector along the first axis.
"""

import base64
import json
import os

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper

OUT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "fixtures",
                                    "diarization", "offline"))
OPSET = [helper.make_operatorsetid("", 17)]
WINDOW = 160000
CLASSES = 7
LEVEL = 0.1
SHARPNESS = 10000.0


def save(graph, name, metadata=None):
    model = helper.make_model(graph, opset_imports=OPSET, producer_name="make_offline_diarization_fixtures")
    model.ir_version = 8
    for key, value in (metadata or {}).items():
        entry = model.metadata_props.add()
        entry.key = key
        entry.value = value
    onnx.checker.check_model(model)
    os.makedirs(OUT, exist_ok=True)
    path = os.path.join(OUT, name)
    onnx.save(model, path)
    print(f"{path}: {os.path.getsize(path)} bytes")


def const(name, array):
    return numpy_helper.from_array(np.asarray(array), name=name)


def segmentation():
    levels = LEVEL * np.arange(CLASSES, dtype=np.float64)
    # -(a - m)^2 = -a^2 + 2 m a - m^2, as [a^2, a, 1] times a 3 x C matrix.
    weights = SHARPNESS * np.stack([-np.ones(CLASSES), 2 * levels, -levels ** 2]).astype(np.float32)
    graph = helper.make_graph(
        [
            helper.make_node("AveragePool", ["audio"], ["level"], kernel_shape=[1000], strides=[270]),
            helper.make_node("Mul", ["level", "level"], ["square"]),
            helper.make_node("Mul", ["level", "zero"], ["nothing"]),
            helper.make_node("Add", ["nothing", "one"], ["ones"]),
            helper.make_node("Concat", ["square", "level", "ones"], ["features"], axis=1),
            helper.make_node("Transpose", ["features"], ["frames"], perm=[0, 2, 1]),
            helper.make_node("MatMul", ["frames", "weights"], ["segments"]),
        ],
        "segmentation",
        [helper.make_tensor_value_info("audio", TensorProto.FLOAT, ["B", 1, WINDOW])],
        [helper.make_tensor_value_info("segments", TensorProto.FLOAT, ["B", 589, CLASSES])],
        initializer=[const("zero", np.float32(0.0)), const("one", np.float32(1.0)), const("weights", weights)],
    )
    save(graph, "Segmentation.onnx",
         {"shape.audio": json.dumps({"range": [[1, 32], [1, 1], [WINDOW, WINDOW]]})})


def plda_rho():
    graph = helper.make_graph(
        [helper.make_node("Slice", ["embeddings", "starts", "ends", "axes"], ["rho"])],
        "plda_rho",
        [helper.make_tensor_value_info("embeddings", TensorProto.FLOAT, ["B", 256])],
        [helper.make_tensor_value_info("rho", TensorProto.FLOAT, ["B", 128])],
        initializer=[const("starts", np.array([0], np.int64)), const("ends", np.array([128], np.int64)),
                     const("axes", np.array([1], np.int64))],
    )
    save(graph, "PldaRho.onnx", {"shape.embeddings": json.dumps({"range": [[1, 32], [256, 256]]})})


def fbank():
    rows = np.arange(1, 81, dtype=np.float32).reshape(1, 1, 80, 1)
    graph = helper.make_graph(
        [
            helper.make_node("AveragePool", ["audio"], ["level"], kernel_shape=[400], strides=[160]),
            helper.make_node("Reshape", ["level", "frame_shape"], ["frames"]),
            helper.make_node("Mul", ["frames", "rows"], ["fbank_features"]),
        ],
        "fbank",
        [helper.make_tensor_value_info("audio", TensorProto.FLOAT, [1, 1, WINDOW])],
        [helper.make_tensor_value_info("fbank_features", TensorProto.FLOAT, [1, 1, 80, 998])],
        initializer=[const("frame_shape", np.array([1, 1, 1, 998], np.int64)), const("rows", rows)],
    )
    save(graph, "FBank.onnx")


def embedding():
    direction = np.zeros((1, 256), np.float32)
    direction[0, 0] = 1.0
    graph = helper.make_graph(
        [
            helper.make_node("Reshape", ["weights", "weight_shape"], ["weights3"]),
            helper.make_node("Resize", ["weights3", "", "", "sizes"], ["resized"], mode="nearest"),
            helper.make_node("Reshape", ["resized", "flat_shape"], ["frame_weights"]),
            helper.make_node("Slice", ["fbank_features", "starts", "ends", "axes"], ["row0"]),
            helper.make_node("Reshape", ["row0", "flat_shape"], ["row"]),
            helper.make_node("Mul", ["row", "frame_weights"], ["weighted"]),
            helper.make_node("ReduceSum", ["weighted", "sum_axes"], ["total"], keepdims=1),
            helper.make_node("MatMul", ["total", "direction"], ["embedding"]),
        ],
        "embedding",
        [
            helper.make_tensor_value_info("fbank_features", TensorProto.FLOAT, [1, 1, 80, 998]),
            helper.make_tensor_value_info("weights", TensorProto.FLOAT, [1, 589]),
        ],
        [helper.make_tensor_value_info("embedding", TensorProto.FLOAT, [1, 256])],
        initializer=[
            const("weight_shape", np.array([1, 1, 589], np.int64)),
            const("sizes", np.array([1, 1, 998], np.int64)),
            const("flat_shape", np.array([1, 998], np.int64)),
            const("starts", np.array([0], np.int64)),
            const("ends", np.array([1], np.int64)),
            const("axes", np.array([2], np.int64)),
            const("sum_axes", np.array([1], np.int64)),
            const("direction", direction),
        ],
    )
    save(graph, "Embedding.onnx")


def plda_parameters():
    psi = np.ones(128, dtype="<f4")
    document = {"tensors": {"psi": {"data_base64": base64.b64encode(psi.tobytes()).decode("ascii"),
                                    "shape": [128], "dtype": "float32"}}}
    path = os.path.join(OUT, "plda-parameters.json")
    with open(path, "w") as out:
        json.dump(document, out)
        out.write("\n")
    print(f"{path}: {os.path.getsize(path)} bytes")


if __name__ == "__main__":
    segmentation()
    plda_rho()
    fbank()
    embedding()
    plda_parameters()
