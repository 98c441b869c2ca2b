#!/usr/bin/python3
"""Writes Chatterbox token models of real geometry with random weights for
bench/tts_chatterbox_bench.cpp (into the scratch folder given; never committed).

    /usr/bin/python3 tools/make_chatterbox_bench_models.py OUT_DIR TOKENS

OUT_DIR/multilingual: hidden 1024, 30 layers, 16 key-value heads of 64, both
guidance rows, 1024 cache positions; OUT_DIR/nano: hidden 768, 12 layers of 12
heads of 64, one row, 1536 positions. Each folder holds:

  prefill.onnx       the real inputs and outputs; a zero cache, flat logits
                     (and a flat attention for the multilingual model)
  decode.onnx        the real decode: per layer a pre-norm, the step's key and
                     value written at cur_len into "state_out.kv_k_<l>" /
                     "state_out.kv_v_<l>" (float16), attention over the cache, a
                     4-times-wide feed-forward block (one weight set shared by
                     every layer); near-flat logits, so sampling never repeats a
                     token, and the stop token forced from cur_len = L + TOKENS
                     on (the benchmark's texts give L = 40 and 38)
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

ENGINES = {
    # name: hidden, layers, heads, head width, rows, context, prefill, vocab, stop token, prefill L
    "multilingual": (1024, 30, 16, 64, 2, 1024, 256, 8194, 6562, 40),
    "nano": (768, 12, 12, 64, 1, 1536, 512, 6563, 6562, 38),
}


class Graph:
    def __init__(self, rng):
        self.rng = rng
        self.nodes, self.inits, self.count = [], [], 0

    def name(self, hint):
        self.count += 1
        return f"{hint}_{self.count}"

    def const(self, values, dtype=np.int64):
        n = self.name("c")
        self.inits.append(nh.from_array(np.asarray(values, dtype=dtype), n))
        return n

    def weight(self, *shape, scale=0.02):
        n = self.name("w")
        self.inits.append(nh.from_array((self.rng.standard_normal(shape) * scale).astype(np.float32), n))
        return n

    def op(self, kind, inputs, out=None, **attrs):
        out = out or self.name(kind.lower())
        self.nodes.append(h.make_node(kind, inputs, [out], **attrs))
        return out

    def save(self, path, inputs, outputs):
        graph = h.make_graph(self.nodes, os.path.basename(path), inputs, outputs, self.inits)
        model = h.make_model(graph, opset_imports=[h.make_opsetid("", 17)])
        model.ir_version = 8
        onnx.save(model, path)


def vi(name, dtype, shape):
    return h.make_tensor_value_info(name, dtype, shape)


def zeros(g, shape, dtype, out):
    return g.op("ConstantOfShape", [g.const(shape)], out=out, value=h.make_tensor("z", dtype, [1], [0]))


def prefill(path, engine):
    hidden, layers, heads, width, rows, context, window, vocab, _, _ = ENGINES[engine]
    g = Graph(np.random.default_rng(1))
    cache = [layers, rows, heads, context, width] if rows == 2 else [layers, heads, context, width]
    zeros(g, cache, TP.FLOAT16, "kv_k")
    zeros(g, cache, TP.FLOAT16, "kv_v")
    g.op("Identity", [g.const(np.zeros((rows, vocab)), np.float32)], out="logits")
    outputs = [vi("logits", TP.FLOAT, [rows, vocab]), vi("kv_k", TP.FLOAT16, cache), vi("kv_v", TP.FLOAT16, cache)]
    if rows == 2:
        g.op("Identity", [g.const(np.full((3, 2, context), 1.0 / context), np.float32)], out="align_attn")
        outputs.insert(1, vi("align_attn", TP.FLOAT, [3, 2, context]))
    g.save(path, [vi("inputs_embeds", TP.FLOAT, [rows, window, hidden]), vi("input_len", TP.INT32, [1])], outputs)


def decode(path, engine, tokens, compute=True):
    hidden, layers, heads, width, rows, context, _, vocab, stop, length = ENGINES[engine]
    g = Graph(np.random.default_rng(2))
    state = [rows, heads, context, width] if rows == 2 else [heads, context, width]
    step = [rows, heads, 1, width] if rows == 2 else [heads, 1, width]
    axis = len(state) - 2
    position = g.op("Cast", ["cur_len"], to=TP.INT64)
    index = g.op("Expand", [g.op("Reshape", [position, g.const([1] * len(state))]), g.const(step)])
    x = g.op("Reshape", ["inputs_embeds", g.const([rows, hidden])])
    wk, wv = g.weight(hidden, hidden), g.weight(hidden, hidden)
    if compute:
        wq, wo = g.weight(hidden, hidden), g.weight(hidden, hidden)
        w1, w2 = g.weight(hidden, 4 * hidden), g.weight(4 * hidden, hidden)
    to_heads = g.const([rows, heads, 1, width] if rows == 2 else [heads, 1, width])
    first_scores = None
    state_inputs, state_outputs = [], []
    for layer in range(layers):
        names = [f"kv_k_{layer}", f"kv_v_{layer}"]
        state_inputs += [vi("state_in." + n, TP.FLOAT16, state) for n in names]
        state_outputs += [vi("state_out." + n, TP.FLOAT16, state) for n in names]
        # Pre-norm to unit scale, so nothing overflows the half-float cache.
        normed = g.op("Mul", [g.op("LpNormalization", [x], axis=-1), g.const([hidden ** 0.5], np.float32)])
        k = g.op("Cast", [g.op("Reshape", [g.op("MatMul", [normed, wk]), to_heads])], to=TP.FLOAT16)
        v = g.op("Cast", [g.op("Reshape", [g.op("MatMul", [normed, wv]), to_heads])], to=TP.FLOAT16)
        keys = g.op("ScatterElements", ["state_in." + names[0], index, k], out="state_out." + names[0], axis=axis)
        values = g.op("ScatterElements", ["state_in." + names[1], index, v], out="state_out." + names[1], axis=axis)
        if not compute:
            continue
        # Attention in single precision over the widened cache: the runtime's
        # half-float products on this processor are slower still.
        q = g.op("Reshape", [g.op("MatMul", [normed, wq]), to_heads])
        perm = [0, 1, 3, 2] if rows == 2 else [0, 2, 1]
        keys32 = g.op("Cast", [keys], to=TP.FLOAT)
        scores = g.op("MatMul", [q, g.op("Transpose", [keys32], perm=perm)])
        probs = g.op("Softmax", [g.op("Mul", [scores, g.const([0.125], np.float32)])], axis=-1)
        first_scores = first_scores or probs
        attended = g.op("MatMul", [probs, g.op("Cast", [values], to=TP.FLOAT)])
        attended = g.op("Reshape", [attended, g.const([rows, hidden])])
        x = g.op("Add", [x, g.op("MatMul", [attended, wo])])
        x = g.op("Add", [x, g.op("MatMul", [g.op("Relu", [g.op("MatMul", [normed, w1])]), w2])])
    outputs = [vi("logits", TP.FLOAT, [rows, vocab])]
    if compute:
        norm = g.op("LpNormalization", [x], axis=-1)
        logits = g.op("MatMul", [norm, g.weight(hidden, vocab, scale=0.1)])
    else:
        logits = g.const(np.zeros((rows, vocab)), np.float32)
    stop_column = np.zeros(vocab, np.float32)
    stop_column[stop] = 1000.0
    late = g.op("Cast", [g.op("GreaterOrEqual", [position, g.const([length + tokens])])], to=TP.FLOAT)
    g.op("Add", [logits, g.op("Mul", [late, g.const(stop_column, np.float32)])], out="logits")
    if rows == 2:
        outputs.append(vi("align_attn", TP.FLOAT, [3, context]))
        if compute:
            head_rows = g.op("Slice", [first_scores, g.const([0, 0]), g.const([1, 3]), g.const([0, 1])])
            g.op("Reshape", [head_rows, g.const([3, context])], out="align_attn")
        else:
            g.op("Identity", [g.const(np.zeros((3, context)), np.float32)], out="align_attn")
    g.save(path, [vi("inputs_embeds", TP.FLOAT, [rows, 1, hidden]), vi("cur_len", TP.INT32, [1])] + state_inputs,
           outputs + state_outputs)


def main(out, tokens):
    for engine in ENGINES:
        folder = os.path.join(out, engine)
        os.makedirs(folder, exist_ok=True)
        prefill(os.path.join(folder, "prefill.onnx"), engine)
        decode(os.path.join(folder, "decode.onnx"), engine, tokens)
        decode(os.path.join(folder, "decode-state.onnx"), engine, tokens, compute=False)


if __name__ == "__main__":
    main(sys.argv[1], int(sys.argv[2]))
