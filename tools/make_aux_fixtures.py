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

FSMN pair (fsmn/FsmnVadPreprocessor.onnx, fsmn/FsmnVad.onnx): the preprocessor
turns "waveform" [1, N] into "features" [1, N / 160, 400], every value of frame
t the largest magnitude of its 160 samples; the scorer gives "scores"
[1, B, 2] = 0.1 where that value passes 1,000 (a tone sounds), else 0.9. The
scorer declares its four frame buckets in the metadata key "shape.feats".

Option classifiers (vorna/): "context_ids" i32 [1, 224], "option_ids" i32
[1, 32, 96], "option_mask" i32 [1, 32] -> "logits", "probabilities" f32
[1, 32]. Logit i = the number of positions among the first 96 where option i
holds the context's byte; probabilities = softmax over the masked rows.
Variants: vorna_extra_input (a fourth input), vorna_f16 (float16
probabilities), vorna_padded_mass (softmax over all 32 rows).

Enhancers (localvqe/): "mic", "ref" f32 [1, n] (n = 4,096 or 256), states
"in_delay"/"out_delay" [1, 256] and "in_count"/"out_count" [1] ->
"enhanced" [1, n] = mic - ref delayed by 256 samples through the state.
Named as the engine's files ("localvqe-v1.3-4.8M-256ms.onnx", "-16ms"), plus
faulty ones: vqe_no_state (no states), vqe_unpaired (in_delay without
out_delay), vqe_wrong_size (n = 512).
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


def fsmn_pair(folder):
    f32, i64 = TensorProto.FLOAT, TensorProto.INT64
    os.makedirs(folder, exist_ok=True)

    def const(name, values, kind=i64, dims=None):
        return helper.make_node("Constant", [], [name], value=helper.make_tensor(
            name + "_v", kind, [len(values)] if dims is None else dims, values))

    nodes = [
        const("one", [1]), const("two", [2]), const("zero", [0]), const("hop", [160]),
        const("frame_shape", [1, -1, 160]), const("wide", [1, 1, 400]),
        helper.make_node("Shape", ["waveform"], ["shape"]),
        helper.make_node("Slice", ["shape", "one", "two"], ["length"]),
        helper.make_node("Div", ["length", "hop"], ["frames"]),
        helper.make_node("Mul", ["frames", "hop"], ["usable"]),
        helper.make_node("Slice", ["waveform", "zero", "usable", "one"], ["trimmed"]),
        helper.make_node("Reshape", ["trimmed", "frame_shape"], ["framed"]),
        helper.make_node("Abs", ["framed"], ["magnitude"]),
        helper.make_node("ReduceMax", ["magnitude"], ["peak"], axes=[2], keepdims=1),
        helper.make_node("Shape", ["peak"], ["peak_shape"]),
        helper.make_node("Slice", ["peak_shape", "zero", "two"], ["lead"]),
        const("width", [400]),
        helper.make_node("Concat", ["lead", "width"], ["feature_shape"], axis=0),
        helper.make_node("Expand", ["peak", "feature_shape"], ["features"]),
    ]
    graph = helper.make_graph(nodes, "fsmn_preprocessor",
                              [helper.make_tensor_value_info("waveform", f32, [1, "N"])],
                              [helper.make_tensor_value_info("features", f32, [1, "T", 400])])
    model = helper.make_model(graph, opset_imports=[helper.make_operatorsetid("", 17)], producer_name="make_aux_fixtures")
    model.ir_version = 8
    onnx.checker.check_model(model)
    onnx.save(model, os.path.join(folder, "FsmnVadPreprocessor.onnx"))

    nodes = [
        const("zero", [0]), const("one", [1]), const("two", [2]),
        const("loud", [1000.0], f32, []), const("drop", [0.8], f32, []), const("base", [0.9], f32, []),
        helper.make_node("Slice", ["feats", "zero", "one", "two"], ["first"]),
        helper.make_node("Greater", ["first", "loud"], ["sounding"]),
        helper.make_node("Cast", ["sounding"], ["sounding_f"], to=f32),
        helper.make_node("Mul", ["sounding_f", "drop"], ["lowered"]),
        helper.make_node("Sub", ["base", "lowered"], ["score"]),
        helper.make_node("Concat", ["score", "score"], ["scores"], axis=2),
    ]
    graph = helper.make_graph(nodes, "fsmn_scorer",
                              [helper.make_tensor_value_info("feats", f32, [1, "B", 400])],
                              [helper.make_tensor_value_info("scores", f32, [1, "B", 2])])
    model = helper.make_model(graph, opset_imports=[helper.make_operatorsetid("", 17)], producer_name="make_aux_fixtures")
    model.ir_version = 8
    helper.set_model_props(model, {"shape.feats": '{"enumerated": [[1,512,400],[1,1024,400],[1,2048,400],[1,3072,400]]}'})
    onnx.checker.check_model(model)
    onnx.save(model, os.path.join(folder, "FsmnVad.onnx"))


def vorna(path, variant=None):
    f32, i32 = TensorProto.FLOAT, TensorProto.INT32

    def const(name, values, kind=TensorProto.INT64, dims=None):
        return helper.make_node("Constant", [], [name], value=helper.make_tensor(
            name + "_v", kind, [len(values)] if dims is None else dims, values))

    nodes = [
        const("zero", [0]), const("width", [96]), const("one", [1]), const("axis2", [2]),
        const("izero", [0], i32, []), const("big", [10000.0], f32, []), const("fone", [1.0], f32, []),
        helper.make_node("Slice", ["context_ids", "zero", "width", "one"], ["head"]),
        helper.make_node("Unsqueeze", ["head", "one"], ["head3"]),
        helper.make_node("Equal", ["option_ids", "head3"], ["same"]),
        helper.make_node("Greater", ["option_ids", "izero"], ["present"]),
        helper.make_node("And", ["same", "present"], ["shared"]),
        helper.make_node("Cast", ["shared"], ["shared_f"], to=f32),
        helper.make_node("ReduceSum", ["shared_f", "axis2"], ["logits"], keepdims=0),
        helper.make_node("Cast", ["option_mask"], ["mask_f"], to=f32),
        helper.make_node("Sub", ["mask_f", "fone"], ["unmask"]),
        helper.make_node("Mul", ["unmask", "big"], ["penalty"]),
        helper.make_node("Add", ["logits", "penalty"], ["masked"]),
    ]
    prob_type = f32
    if variant == "padded_mass":
        nodes.append(helper.make_node("Softmax", ["logits"], ["probabilities"], axis=1))
    elif variant == "f16":
        nodes.append(helper.make_node("Softmax", ["masked"], ["p32"], axis=1))
        nodes.append(helper.make_node("Cast", ["p32"], ["probabilities"], to=TensorProto.FLOAT16))
        prob_type = TensorProto.FLOAT16
    else:
        nodes.append(helper.make_node("Softmax", ["masked"], ["probabilities"], axis=1))
    inputs = [helper.make_tensor_value_info("context_ids", i32, [1, 224]),
              helper.make_tensor_value_info("option_ids", i32, [1, 32, 96]),
              helper.make_tensor_value_info("option_mask", i32, [1, 32])]
    if variant == "extra_input":
        inputs.append(helper.make_tensor_value_info("extra", i32, [1]))
        nodes.append(helper.make_node("Identity", ["extra"], ["extra_out"]))
    outputs = [helper.make_tensor_value_info("logits", f32, [1, 32]),
               helper.make_tensor_value_info("probabilities", prob_type, [1, 32])]
    if variant == "extra_input":
        outputs.append(helper.make_tensor_value_info("extra_out", i32, [1]))
    graph = helper.make_graph(nodes, "vorna", inputs, outputs)
    model = helper.make_model(graph, opset_imports=[helper.make_operatorsetid("", 17)], producer_name="make_aux_fixtures")
    model.ir_version = 8
    onnx.checker.check_model(model)
    onnx.save(model, path)


def localvqe(path, n, variant=None):
    f32 = TensorProto.FLOAT
    i64 = TensorProto.INT64

    def const(name, values):
        return helper.make_node("Constant", [], [name], value=helper.make_tensor(name + "_v", i64, [len(values)], values))

    nodes = [
        helper.make_node("Sub", ["mic", "ref"], ["x"]),
        const("zero", [0]), const("n", [n]), const("end", [n + 256]), const("one", [1]),
    ]
    inputs = [helper.make_tensor_value_info("mic", f32, [1, n]), helper.make_tensor_value_info("ref", f32, [1, n])]
    outputs = [helper.make_tensor_value_info("enhanced", f32, [1, n])]
    if variant == "no_state":
        nodes.append(helper.make_node("Identity", ["x"], ["enhanced"]))
    else:
        nodes += [
            helper.make_node("Concat", ["in_delay", "x"], ["full"], axis=1),
            helper.make_node("Slice", ["full", "zero", "n", "one"], ["enhanced"]),
        ]
        inputs.append(helper.make_tensor_value_info("in_delay", f32, [1, 256]))
        if variant != "unpaired":
            nodes.append(helper.make_node("Slice", ["full", "n", "end", "one"], ["out_delay"]))
            outputs.append(helper.make_tensor_value_info("out_delay", f32, [1, 256]))
        nodes += [
            helper.make_node("Constant", [], ["fone"], value=helper.make_tensor("fone_v", f32, [], [1.0])),
            helper.make_node("Add", ["in_count", "fone"], ["out_count"]),
        ]
        inputs.append(helper.make_tensor_value_info("in_count", f32, [1]))
        outputs.append(helper.make_tensor_value_info("out_count", f32, [1]))
    graph = helper.make_graph(nodes, "localvqe", inputs, outputs)
    model = helper.make_model(graph, opset_imports=[helper.make_operatorsetid("", 17)], producer_name="make_aux_fixtures")
    model.ir_version = 8
    onnx.checker.check_model(model)
    onnx.save(model, path)


def main():
    os.makedirs(OUT, exist_ok=True)
    silero_like(os.path.join(OUT, "silero_renamed.onnx"), ("VAD_Output_0", "model/New_Hidden_State", "new_cell_state_out"))
    silero_like(os.path.join(OUT, "silero_no_cell.onnx"), ("vad_output", "new_hidden_state", None))
    silero_like(os.path.join(OUT, "silero_exact.onnx"), ("vad_output", "new_hidden_state", "new_cell_state"))
    fsmn_pair(os.path.join(OUT, "fsmn"))
    os.makedirs(os.path.join(OUT, "vorna"), exist_ok=True)
    vorna(os.path.join(OUT, "vorna", "vorna_forms_fp16_options32.onnx"))
    for variant in ("extra_input", "f16", "padded_mass"):
        vorna(os.path.join(OUT, "vorna", "vorna_" + variant + ".onnx"), variant)
    vqe = os.path.join(OUT, "localvqe")
    os.makedirs(vqe, exist_ok=True)
    localvqe(os.path.join(vqe, "localvqe-v1.3-4.8M-256ms.onnx"), 4096)
    localvqe(os.path.join(vqe, "localvqe-v1.3-4.8M-16ms.onnx"), 256)
    localvqe(os.path.join(vqe, "vqe_no_state.onnx"), 256, "no_state")
    localvqe(os.path.join(vqe, "vqe_unpaired.onnx"), 256, "unpaired")
    localvqe(os.path.join(vqe, "vqe_wrong_size.onnx"), 512)


if __name__ == "__main__":
    main()
