#!/usr/bin/python3
"""Re-exports the Silero v5 voice activity network as the engine's 256 ms model.

Usage (Debian's python3 with python3-onnx):

    /usr/bin/python3 tools/make_silero_unified.py SOURCE.onnx OUT.onnx

SOURCE is package/silero_vad_v5.onnx of the package scripts/setup fetches
(inputs "input" [B, 576], "state" [2, B, 128], "sr"; outputs "output",
"stateN"). The build runs this into the build tree; the result is never
committed.

OUT reads "audio_input" [1, 4160] (64 context samples, then 4,096 new ones),
"hidden_state" and "cell_state" [1, 128], and gives "vad_output" [1, 1] (the
largest of the eight 32 ms probabilities), "new_hidden_state" and
"new_cell_state" [1, 128]. The network is unrolled eight times: copy k reads
samples [512k, 512k + 576) and hands its state to copy k + 1.

The rate input is computed from the audio at run time (its size times zero
plus 16,000): a constant rate lets the runtime fold the rate branch, which
breaks loading. "audio_input" keeps a symbolic second dimension for the same
reason: static shapes upset the branches' shape inference.
"""

import sys

import onnx
from onnx import TensorProto, helper

COPIES = 8
STEP = 512
WINDOW = 576
STATE = 128


def prefixed_graph(graph, prefix, keep):
    """Renames every value and node of graph and its subgraphs, except keep."""

    def name(n):
        return n if (not n or n in keep) else prefix + n

    def walk(g):
        for t in g.initializer:
            t.name = name(t.name)
        for v in list(g.input) + list(g.output):
            v.name = name(v.name)
        del g.value_info[:]
        for node in g.node:
            node.name = name(node.name) if node.name else ""
            for i, v in enumerate(node.input):
                node.input[i] = name(v)
            for i, v in enumerate(node.output):
                node.output[i] = name(v)
            for attr in node.attribute:
                if attr.type == onnx.AttributeProto.GRAPH:
                    walk(attr.g)
                elif attr.type == onnx.AttributeProto.GRAPHS:
                    for sub in attr.graphs:
                        walk(sub)

    walk(graph)
    return graph


def const_i64(name, values):
    return helper.make_node("Constant", [], [name],
                            value=helper.make_tensor(name + "_v", TensorProto.INT64, [len(values)], values))


def main(source, out):
    base = onnx.load(source)
    nodes = [
        const_i64("u_axis0", [0]),
        const_i64("u_axis1", [1]),
        const_i64("u_shape_state", [1, STATE]),
        helper.make_node("Size", ["audio_input"], ["u_size"]),
        helper.make_node("Constant", [], ["u_zero"], value=helper.make_tensor("u_zero_v", TensorProto.INT64, [], [0])),
        helper.make_node("Constant", [], ["u_rate"], value=helper.make_tensor("u_rate_v", TensorProto.INT64, [], [16000])),
        helper.make_node("Mul", ["u_size", "u_zero"], ["u_size0"]),
        helper.make_node("Add", ["u_size0", "u_rate"], ["u_sr"]),
        helper.make_node("Unsqueeze", ["hidden_state", "u_axis0"], ["u_h0"]),
        helper.make_node("Unsqueeze", ["cell_state", "u_axis0"], ["u_c0"]),
        helper.make_node("Concat", ["u_h0", "u_c0"], ["u_state_0"], axis=0),
    ]
    initializers = []
    probabilities = []
    state = "u_state_0"
    for k in range(COPIES):
        p = f"c{k}_"
        nodes.append(const_i64(p + "start", [STEP * k]))
        nodes.append(const_i64(p + "end", [STEP * k + WINDOW]))
        nodes.append(helper.make_node("Slice", ["audio_input", p + "start", p + "end", "u_axis1"], [p + "input"]))
        g = onnx.GraphProto()
        g.CopyFrom(base.graph)
        prefixed_graph(g, p, keep=set())
        renames = {p + "input": p + "input", p + "state": state, p + "sr": "u_sr"}
        for node in g.node:
            for i, v in enumerate(node.input):
                node.input[i] = renames.get(v, v)
            for attr in node.attribute:
                if attr.type == onnx.AttributeProto.GRAPH:
                    rewire_outer(attr.g, renames)
        nodes.extend(g.node)
        initializers.extend(g.initializer)
        probabilities.append(p + "output")
        state = p + "stateN"

    nodes += [
        helper.make_node("Max", probabilities, ["vad_output"]),
        helper.make_node("Split", [state], ["u_hn", "u_cn"], axis=0),
        helper.make_node("Reshape", ["u_hn", "u_shape_state"], ["new_hidden_state"]),
        helper.make_node("Reshape", ["u_cn", "u_shape_state"], ["new_cell_state"]),
    ]
    f32 = TensorProto.FLOAT
    graph = helper.make_graph(
        nodes, "silero_unified",
        [helper.make_tensor_value_info("audio_input", f32, [1, "samples"]),
         helper.make_tensor_value_info("hidden_state", f32, [1, STATE]),
         helper.make_tensor_value_info("cell_state", f32, [1, STATE])],
        [helper.make_tensor_value_info("vad_output", f32, [1, 1]),
         helper.make_tensor_value_info("new_hidden_state", f32, [1, STATE]),
         helper.make_tensor_value_info("new_cell_state", f32, [1, STATE])],
        initializers)
    model = helper.make_model(graph, opset_imports=list(base.opset_import), producer_name="make_silero_unified")
    model.ir_version = base.ir_version
    onnx.save(model, out)


def rewire_outer(g, renames):
    """Points a subgraph's references to the copy's outer inputs at their sources."""
    for node in g.node:
        for i, v in enumerate(node.input):
            node.input[i] = renames.get(v, v)
        for attr in node.attribute:
            if attr.type == onnx.AttributeProto.GRAPH:
                rewire_outer(attr.g, renames)
            elif attr.type == onnx.AttributeProto.GRAPHS:
                for sub in attr.graphs:
                    rewire_outer(sub, renames)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit("usage: make_silero_unified.py SOURCE.onnx OUT.onnx")
    main(sys.argv[1], sys.argv[2])
