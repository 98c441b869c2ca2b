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

plda-parameters.json  tensors.psi.data_base64: 128 little-endian float32 ones.

Tone voices (voices/): the same files for recordings of the three tone voices
of tests/support/DiarizationVoices.h (DFT bins 5, 9 and 13 of a 270-sample
frame, amplitude 0.3; a frame holding a voice whole shows no power at the
other bins).

voices/Segmentation.onnx  audio f32 [B,1,160000] -> segments f32 [B,589,7]
    Frame f is the 270 samples from floor(f * 160000 / 589), so frames tile the
    window as the pipeline's frame duration does. Voice v is local speaker v,
    active when its power passes a sixteenth of a whole frame's. Class c scores
    SHARPNESS_VOICES * (2 a.m_c - |m_c|) for the activity a and the powerset
    pattern m_c, so the active set's class wins.

voices/FBank.onnx  audio f32 [1,1,160000] -> fbank_features f32 [1,1,80,998]
    Rows 0..2 of frame t are the voice powers of the 270 samples from 160 t,
    scaled to 1 for a whole voice; row 3 is JUNK on frames with a non-zero
    sample in [160 t, 160 t + 400), a constant that only the re-centering over
    those frames removes; the other rows are 0.

voices/Embedding.onnx  fbank_features, weights f32 [1,589] -> embedding f32 [1,256]
    The weights resized to 998 frames (nearest). Voice v's profile is the
    weighted sum of row v less its quietest frame (so the re-centering does not
    move it); row 3's weighted sum, when positive, goes onto a direction of its
    own. The sum of profiles times directions is scaled to length
    EMBEDDING_NORM. Directions: voice 0 the first axis, voice 1 at cosine
    VOICE01_COSINE to it (the closest pair: K-means asked for two speakers
    joins them, while the agglomerative cut still parts them), voice 2 the
    third axis, the constant the fourth.

voices/PldaRho.onnx, voices/plda-parameters.json: as above.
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
VOICES = os.path.join(OUT, "voices")
FRAME = 270
FRAMES = 589
FBANK_FRAMES = 998
FBANK_HOP = 160
FBANK_WINDOW = 400
BINS = [5, 9, 13]
WHOLE_POWER = (0.3 * FRAME / 2) ** 2
SHARPNESS_VOICES = 10.0
POWERSET = [[], [0], [1], [2], [0, 1], [0, 2], [1, 2]]
JUNK = 5.0
EMBEDDING_NORM = 34.0
VOICE01_COSINE = 0.6


def save(graph, name, metadata=None, folder=None):
    model = helper.make_model(graph, opset_imports=OPSET, producer_name="make_offline_diarization_fixtures")
    model.ir_version = 8
    for key, value in (metadata or {}).items():
        entry = model.metadata_props.add()
        entry.key = key
        entry.value = value
    onnx.checker.check_model(model)
    folder = folder or OUT
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, name)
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


def plda_rho(folder=None):
    graph = helper.make_graph(
        [helper.make_node("Slice", ["embeddings", "starts", "ends", "axes"], ["rho"])],
        "plda_rho",
        [helper.make_tensor_value_info("embeddings", TensorProto.FLOAT, ["B", 256])],
        [helper.make_tensor_value_info("rho", TensorProto.FLOAT, ["B", 128])],
        initializer=[const("starts", np.array([0], np.int64)), const("ends", np.array([128], np.int64)),
                     const("axes", np.array([1], np.int64))],
    )
    save(graph, "PldaRho.onnx", {"shape.embeddings": json.dumps({"range": [[1, 32], [256, 256]]})}, folder)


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


def plda_parameters(folder=OUT):
    psi = np.ones(128, dtype="<f4")
    document = {"tensors": {"psi": {"data_base64": base64.b64encode(psi.tobytes()).decode("ascii"),
                                    "shape": [128], "dtype": "float32"}}}
    path = os.path.join(folder, "plda-parameters.json")
    with open(path, "w") as out:
        json.dump(document, out)
        out.write("\n")
    print(f"{path}: {os.path.getsize(path)} bytes")


def dft_table():
    """[270, 6]: cosine and sine columns of the three voice bins."""
    n = np.arange(FRAME)
    columns = []
    for k in BINS:
        columns.append(np.cos(2 * np.pi * k * n / FRAME))
        columns.append(np.sin(2 * np.pi * k * n / FRAME))
    return np.stack(columns, axis=1).astype(np.float32)


def pair_sum():
    """[6, 3]: each voice's cosine and sine squares summed into its column."""
    table = np.zeros((6, 3), np.float32)
    for v in range(3):
        table[2 * v, v] = table[2 * v + 1, v] = 1.0
    return table


def frame_indices(prefix, count, first, step, width):
    """Nodes making [count, width] int64 sample indices: floor(first + f * step) + n."""
    return [
        helper.make_node("Range", [prefix + "_f0", prefix + "_fn", prefix + "_f1"], [prefix + "_f"]),
        helper.make_node("Mul", [prefix + "_f", prefix + "_step"], [prefix + "_scaled"]),
        helper.make_node("Floor", [prefix + "_scaled"], [prefix + "_floor"]),
        helper.make_node("Cast", [prefix + "_floor"], [prefix + "_start"], to=TensorProto.INT64),
        helper.make_node("Unsqueeze", [prefix + "_start", prefix + "_axis1"], [prefix + "_column"]),
        helper.make_node("Range", [prefix + "_n0", prefix + "_nn", prefix + "_n1"], [prefix + "_n"]),
        helper.make_node("Unsqueeze", [prefix + "_n", prefix + "_axis0"], [prefix + "_row"]),
        helper.make_node("Add", [prefix + "_column", prefix + "_row"], [prefix + "_indices"]),
    ], [
        const(prefix + "_f0", np.float32(first)), const(prefix + "_fn", np.float32(count)),
        const(prefix + "_f1", np.float32(1.0)), const(prefix + "_step", np.float32(step)),
        const(prefix + "_axis1", np.array([1], np.int64)), const(prefix + "_axis0", np.array([0], np.int64)),
        const(prefix + "_n0", np.int64(0)), const(prefix + "_nn", np.int64(width)), const(prefix + "_n1", np.int64(1)),
    ]


def voice_powers(prefix, flat, indices):
    """Nodes giving prefix + "_powers" [B, frames, 3] from flat samples [B, N]."""
    return [
        helper.make_node("Gather", [flat, indices], [prefix + "_frames"], axis=1),
        helper.make_node("MatMul", [prefix + "_frames", prefix + "_dft"], [prefix + "_parts"]),
        helper.make_node("Mul", [prefix + "_parts", prefix + "_parts"], [prefix + "_squares"]),
        helper.make_node("MatMul", [prefix + "_squares", prefix + "_pairs"], [prefix + "_powers"]),
    ], [const(prefix + "_dft", dft_table()), const(prefix + "_pairs", pair_sum())]


def voice_segmentation():
    patterns = np.zeros((3, len(POWERSET)), np.float32)
    for c, members in enumerate(POWERSET):
        for v in members:
            patterns[v, c] = 1.0
    weights = (SHARPNESS_VOICES * 2 * patterns).astype(np.float32)
    bias = (-SHARPNESS_VOICES * patterns.sum(axis=0)).astype(np.float32)
    index_nodes, index_inits = frame_indices("seg", FRAMES, 0.0, WINDOW / FRAMES, FRAME)
    power_nodes, power_inits = voice_powers("seg", "flat", "seg_indices")
    graph = helper.make_graph(
        [helper.make_node("Reshape", ["audio", "flat_shape"], ["flat"])] + index_nodes + power_nodes + [
            helper.make_node("Greater", ["seg_powers", "threshold"], ["active_bool"]),
            helper.make_node("Cast", ["active_bool"], ["active"], to=TensorProto.FLOAT),
            helper.make_node("MatMul", ["active", "weights"], ["scores"]),
            helper.make_node("Add", ["scores", "bias"], ["segments"]),
        ],
        "voice_segmentation",
        [helper.make_tensor_value_info("audio", TensorProto.FLOAT, ["B", 1, WINDOW])],
        [helper.make_tensor_value_info("segments", TensorProto.FLOAT, ["B", FRAMES, CLASSES])],
        initializer=[const("flat_shape", np.array([0, WINDOW], np.int64)),
                     const("threshold", np.float32(WHOLE_POWER / 16)), const("weights", weights),
                     const("bias", bias)] + index_inits + power_inits,
    )
    save(graph, "Segmentation.onnx", {"shape.audio": json.dumps({"range": [[1, 32], [1, 1], [WINDOW, WINDOW]]})},
         VOICES)


def voice_fbank():
    index_nodes, index_inits = frame_indices("fb", FBANK_FRAMES, 0.0, float(FBANK_HOP), FRAME)
    span_nodes, span_inits = frame_indices("span", FBANK_FRAMES, 0.0, float(FBANK_HOP), FBANK_WINDOW)
    power_nodes, power_inits = voice_powers("fb", "flat", "fb_indices")
    graph = helper.make_graph(
        [helper.make_node("Reshape", ["audio", "flat_shape"], ["flat"])] + index_nodes + span_nodes + power_nodes + [
            helper.make_node("Mul", ["fb_powers", "power_scale"], ["voice_rows"]),
            helper.make_node("Gather", ["flat", "span_indices"], ["spans"], axis=1),
            helper.make_node("Abs", ["spans"], ["magnitudes"]),
            helper.make_node("ReduceMax", ["magnitudes"], ["loudest"], axes=[2], keepdims=1),
            helper.make_node("Greater", ["loudest", "zero"], ["voiced_bool"]),
            helper.make_node("Cast", ["voiced_bool"], ["voiced"], to=TensorProto.FLOAT),
            helper.make_node("Mul", ["voiced", "junk"], ["junk_row"]),
            helper.make_node("Concat", ["voice_rows", "junk_row"], ["rows4"], axis=2),
            helper.make_node("Pad", ["rows4", "pads"], ["rows80"]),
            helper.make_node("Transpose", ["rows80"], ["by_row"], perm=[0, 2, 1]),
            helper.make_node("Unsqueeze", ["by_row", "axis1"], ["fbank_features"]),
        ],
        "voice_fbank",
        [helper.make_tensor_value_info("audio", TensorProto.FLOAT, [1, 1, WINDOW])],
        [helper.make_tensor_value_info("fbank_features", TensorProto.FLOAT, [1, 1, 80, FBANK_FRAMES])],
        initializer=[const("flat_shape", np.array([1, WINDOW], np.int64)),
                     const("power_scale", np.float32(1.0 / WHOLE_POWER)), const("zero", np.float32(0.0)),
                     const("junk", np.float32(JUNK)), const("pads", np.array([0, 0, 0, 0, 0, 76], np.int64)),
                     const("axis1", np.array([1], np.int64))] + index_inits + span_inits + power_inits,
    )
    save(graph, "FBank.onnx", folder=VOICES)


def voice_embedding():
    directions = np.zeros((4, 256), np.float32)
    directions[0, 0] = 1.0
    directions[1, 0] = VOICE01_COSINE
    directions[1, 1] = np.sqrt(1.0 - VOICE01_COSINE ** 2)
    directions[2, 2] = 1.0
    directions[3, 3] = 1.0
    graph = helper.make_graph(
        [
            helper.make_node("Reshape", ["weights", "weight_shape"], ["weights3"]),
            helper.make_node("Resize", ["weights3", "", "", "sizes"], ["resized"], mode="nearest"),
            helper.make_node("Reshape", ["resized", "column_shape"], ["frame_weights"]),
            helper.make_node("Slice", ["fbank_features", "starts", "ends", "axes"], ["rows4d"]),
            helper.make_node("Reshape", ["rows4d", "rows_shape"], ["rows"]),
            helper.make_node("Slice", ["rows", "voice_start", "voice_end", "axis0"], ["voice_rows"]),
            helper.make_node("ReduceMin", ["voice_rows"], ["quietest"], axes=[1], keepdims=1),
            helper.make_node("Sub", ["voice_rows", "quietest"], ["relative"]),
            helper.make_node("MatMul", ["relative", "frame_weights"], ["profiles"]),
            helper.make_node("Slice", ["rows", "voice_end", "junk_end", "axis0"], ["junk_row"]),
            helper.make_node("MatMul", ["junk_row", "frame_weights"], ["junk_sum"]),
            helper.make_node("Relu", ["junk_sum"], ["junk_part"]),
            helper.make_node("Concat", ["profiles", "junk_part"], ["parts"], axis=0),
            helper.make_node("Transpose", ["parts"], ["part_row"], perm=[1, 0]),
            helper.make_node("MatMul", ["part_row", "directions"], ["raw"]),
            helper.make_node("Mul", ["raw", "raw"], ["raw_squares"]),
            helper.make_node("ReduceSum", ["raw_squares", "sum_axes"], ["length_squared"], keepdims=1),
            helper.make_node("Add", ["length_squared", "tiny"], ["guarded"]),
            helper.make_node("Sqrt", ["guarded"], ["length"]),
            helper.make_node("Div", ["raw", "length"], ["unit"]),
            helper.make_node("Mul", ["unit", "norm"], ["embedding"]),
        ],
        "voice_embedding",
        [
            helper.make_tensor_value_info("fbank_features", TensorProto.FLOAT, [1, 1, 80, FBANK_FRAMES]),
            helper.make_tensor_value_info("weights", TensorProto.FLOAT, [1, FRAMES]),
        ],
        [helper.make_tensor_value_info("embedding", TensorProto.FLOAT, [1, 256])],
        initializer=[
            const("weight_shape", np.array([1, 1, FRAMES], np.int64)),
            const("sizes", np.array([1, 1, FBANK_FRAMES], np.int64)),
            const("column_shape", np.array([FBANK_FRAMES, 1], np.int64)),
            const("starts", np.array([0], np.int64)),
            const("ends", np.array([4], np.int64)),
            const("axes", np.array([2], np.int64)),
            const("rows_shape", np.array([4, FBANK_FRAMES], np.int64)),
            const("voice_start", np.array([0], np.int64)),
            const("voice_end", np.array([3], np.int64)),
            const("junk_end", np.array([4], np.int64)),
            const("axis0", np.array([0], np.int64)),
            const("sum_axes", np.array([1], np.int64)),
            const("tiny", np.float32(1e-12)),
            const("norm", np.float32(EMBEDDING_NORM)),
            const("directions", directions),
        ],
    )
    save(graph, "Embedding.onnx", folder=VOICES)


if __name__ == "__main__":
    segmentation()
    plda_rho()
    fbank()
    embedding()
    plda_parameters()
    voice_segmentation()
    voice_fbank()
    voice_embedding()
    plda_rho(VOICES)
    plda_parameters(VOICES)
