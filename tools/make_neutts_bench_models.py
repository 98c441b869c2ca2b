#!/usr/bin/python3
"""Writes a NeuTTS decode model of real geometry with random weights for
bench/tts_neutts_bench.cpp (into the scratch folder given; never committed).

    /usr/bin/python3 tools/make_neutts_bench_models.py OUT_DIR

28 layers, 4 key-value heads of 128, 2048 cache positions, hidden 896, the
real vocabulary (400 + 65536 ids). OUT_DIR holds:

  decode.onnx        input_ids i32 [1, 1], cur_len i32 [1], states kv_k_<l>,
                     kv_v_<l> f16 [4, 2048, 128] -> logits f32 [1, 65936]: per
                     layer a pre-norm, the step's key and value written at
                     cur_len into "state_out.kv_k_<l>" / "state_out.kv_v_<l>",
                     attention over the cache, a 4-times-wide feed-forward block
                     (one weight set shared by every layer), an output head
  decode-state.onnx  the same inputs and states, only the state writes: its
                     time is a step's share spent writing "state_out"
"""
import os
import sys

import numpy as np
import onnx
from onnx import TensorProto as TP
from onnx import helper as h
from onnx import numpy_helper as nh

HIDDEN, LAYERS, HEADS, WIDTH, CONTEXT, VOCAB = 896, 28, 4, 128, 2048, 400 + 65536


class Graph:
    def __init__(self, rng):
        self.rng, self.nodes, self.inits, self.count = rng, [], [], 0

    def name(self, hint):
        self.count += 1
        return f"{hint}_{self.count}"

    def const(self, values, dtype=np.int64):
        n = self.name("c")
        self.inits.append(nh.from_array(np.asarray(values, dtype=dtype), n))
        return n

    def weight(self, *shape, scale=0.02):
        return self.const(self.rng.standard_normal(shape, dtype=np.float32) * scale, np.float32)

    def op(self, kind, inputs, out=None, **attrs):
        out = out or self.name(kind.lower())
        self.nodes.append(h.make_node(kind, inputs, [out], **attrs))
        return out

    def save(self, path, inputs, outputs):
        graph = h.make_graph(self.nodes, os.path.basename(path), inputs, outputs, self.inits)
        model = h.make_model(graph, opset_imports=[h.make_opsetid("", 17)], producer_name="make_neutts_bench_models")
        model.ir_version = 8
        onnx.save(model, path, save_as_external_data=True, location=os.path.basename(path) + ".data")


def vi(name, dtype, shape):
    return h.make_tensor_value_info(name, dtype, shape)


def decode(path, compute=True):
    g = Graph(np.random.default_rng(2))
    state, step = [HEADS, CONTEXT, WIDTH], [HEADS, 1, WIDTH]
    position = g.op("Cast", ["cur_len"], to=TP.INT64)
    index = g.op("Expand", [g.op("Reshape", [position, g.const([1, 1, 1])]), g.const(step)])
    # A small embedding table (id modulo 1024) keeps the file small; the head is full size.
    row = g.op("Mod", [g.op("Cast", ["input_ids"], to=TP.INT64), g.const([1024])])
    x = g.op("Reshape", [g.op("Gather", [g.weight(1024, HIDDEN, scale=1.0), row]), g.const([1, HIDDEN])])
    kv = HEADS * WIDTH
    wk, wv = g.weight(HIDDEN, kv), g.weight(HIDDEN, kv)
    if compute:
        wq, wo = g.weight(HIDDEN, kv), g.weight(kv, HIDDEN)
        w1, w2 = g.weight(HIDDEN, 4 * HIDDEN), g.weight(4 * HIDDEN, HIDDEN)
    to_heads = g.const(step)
    state_inputs, state_outputs = [], []
    for layer in range(LAYERS):
        names = [f"kv_k_{layer}", f"kv_v_{layer}"]
        state_inputs += [vi("state_in." + n, TP.FLOAT16, state) for n in names]
        state_outputs += [vi("state_out." + n, TP.FLOAT16, state) for n in names]
        normed = g.op("Mul", [g.op("LpNormalization", [x], axis=-1), g.const([HIDDEN ** 0.5], np.float32)])
        k = g.op("Cast", [g.op("Reshape", [g.op("MatMul", [normed, wk]), to_heads])], to=TP.FLOAT16)
        v = g.op("Cast", [g.op("Reshape", [g.op("MatMul", [normed, wv]), to_heads])], to=TP.FLOAT16)
        keys = g.op("ScatterElements", ["state_in." + names[0], index, k], out="state_out." + names[0], axis=1)
        values = g.op("ScatterElements", ["state_in." + names[1], index, v], out="state_out." + names[1], axis=1)
        if not compute:
            continue
        q = g.op("Reshape", [g.op("MatMul", [normed, wq]), to_heads])
        scores = g.op("MatMul", [q, g.op("Transpose", [g.op("Cast", [keys], to=TP.FLOAT)], perm=[0, 2, 1])])
        probs = g.op("Softmax", [g.op("Mul", [scores, g.const([WIDTH ** -0.5], np.float32)])], axis=-1)
        attended = g.op("Reshape", [g.op("MatMul", [probs, g.op("Cast", [values], to=TP.FLOAT)]), g.const([1, kv])])
        x = g.op("Add", [x, g.op("MatMul", [attended, wo])])
        x = g.op("Add", [x, g.op("MatMul", [g.op("Relu", [g.op("MatMul", [normed, w1])]), w2])])
    if compute:
        g.op("MatMul", [g.op("LpNormalization", [x], axis=-1), g.weight(HIDDEN, VOCAB, scale=0.1)], out="logits")
    else:
        g.op("Identity", [g.const(np.zeros((1, VOCAB)), np.float32)], out="logits")
    g.save(path, [vi("input_ids", TP.INT32, [1, 1]), vi("cur_len", TP.INT32, [1])] + state_inputs,
           [vi("logits", TP.FLOAT, [1, VOCAB])] + state_outputs)


def main(out):
    os.makedirs(out, exist_ok=True)
    decode(os.path.join(out, "decode.onnx"))
    decode(os.path.join(out, "decode-state.onnx"), compute=False)


if __name__ == "__main__":
    main(sys.argv[1])
