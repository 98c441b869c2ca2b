#!/usr/bin/python3
"""Tiny Chatterbox models whose answers are known, for the Chatterbox tests.

Regenerate (Debian's python3 with python3-onnx):

    /usr/bin/python3 tools/make_chatterbox_fixtures.py

Writes tests/fixtures/tts/chatterbox/ (committed; tests never run this). The
token models have hidden width 8, 2 layers, 1 key-value head of width 2; the
lengths, vocabularies and buckets are the real ones. The tests' tables put a
1 in column 0 of every text embedding row and 0 there everywhere else, so the
prefill can count the text tokens.

Multilingual (multilingual/, real file names):
  prefill   inputs_embeds f32 [2, 256, 8], input_len i32 [1] ->
            logits f16 [2, 8194]: 20 at 100 in row 0, 20 at 50 in row 1;
            align_attn f32 [3, 2, 1024]: 1 at key C = L - n - 2 (text column 0);
            kv_k, kv_v f16 [2, 2, 1, 1024, 2]: zero but kv_k[0] = L (layer 0) and
            kv_v layer 1, batch row 1, position 0 = n, the text-token count
            sum(row 0 column 0) - sum(row 1 column 0).
  decode    inputs_embeds f32 [2, 1, 8], cur_len i32 [1], states kv_k_<l>,
            kv_v_<l> f16 [2, 1, 1024, 2] (carried unchanged) -> with L and n read
            from the state and k = cur_len - L:
            logits f32 [2, 8194]: row 0 peaks (20) at 101 + k, or at the stop
            token 6562 when k = n; row 1 at 50;
            align_attn f32 [3, 1024]: 1 at key C + min(k + 1, n - 1).
  Variants (multilingual-variants/): decode-long-tail.onnx never gives the
  stop token (the analyzer's long tail ends the loop); decode-step-limit.onnx
  gives 6564 + k (fed back, never speech) and attends to text column 0 only;
  decode-short-logits.onnx declares logits [2, ?] and gives only 10 per row;
  prefill-stop.onnx peaks row 0 at the stop token.

Nano (nano/, real file names, both capacities):
  prefill   inputs_embeds f32 [1, 512, 8], input_len i32 [1] -> logits f32
            [1, 6563] peaking at 100; kv_k, kv_v f16 [2, 1, 1536, 2]: kv_k[0] = P,
            kv_v layer 1 position 0 = n (sum of column 0).
  decode    inputs_embeds f32 [1, 1, 8], cur_len i32 [1], states f16 [1, 1536, 2]
            -> logits f32 [1, 6563] peaking at 101 + k, or 6562 when k = n.
  nano-variants/decode-step-limit.onnx always gives 6561 (fed back, not speech);
  nano-variants/prefill-stop.onnx peaks at the stop token.

Flow (both engines; N tokens, M = 2N frames): tokens i32 [1, N], token_len,
prompt_len i32 [1], prompt_feat f32 [1, M, 80], embedding f32 [1, 192],
z f32 [1, 80, M] -> mel f16 [1, 80, M]: channel 0 frames 2j, 2j + 1 = token j,
channel 1 = z channel 0, the rest zero.
Vocoder: mel f32 [1, 80, M], phase_vec f32 [1, 9, 1], noise f32 [1, 9, 480 M]
-> audio f32 [1, 480 M]: sample i = mel channel 0 of frame i // 480, plus at
offset 1 inside each frame mel channel 1, at offset 2 noise channel 0 (same
sample), at offset 3 phase_vec[1].
"""
import os

import numpy as np
import onnx
from onnx import TensorProto as TP
from onnx import helper as h
from onnx import numpy_helper as nh

ROOT = os.path.join(os.path.dirname(__file__), "..", "tests", "fixtures", "tts", "chatterbox")
F16, F32, I32, I64 = TP.FLOAT16, TP.FLOAT, TP.INT32, TP.INT64
HIDDEN, LAYERS, HEADS, WIDTH = 8, 2, 1, 2


class Graph:
    def __init__(self):
        self.nodes = []
        self.inits = []
        self.count = 0

    def name(self, hint):
        self.count += 1
        return f"{hint}_{self.count}"

    def const(self, values, dtype=np.int64, hint="c"):
        n = self.name(hint)
        self.inits.append(nh.from_array(np.asarray(values, dtype=dtype), n))
        return n

    def op(self, kind, inputs, hint=None, out=None, **attrs):
        out = out or self.name(hint or kind.lower())
        self.nodes.append(h.make_node(kind, inputs, [out], **attrs))
        return out

    def slice(self, x, starts, ends, axes):
        return self.op("Slice", [x, self.const(starts), self.const(ends), self.const(axes)])

    def reshape(self, x, shape, out=None):
        return self.op("Reshape", [x, self.const(shape)], out=out)

    def onehot(self, size, index, scale=1.0):
        """float [size]: scale at the float index [1] (exact integers), 0 elsewhere."""
        iota = self.const(np.arange(size), np.float32, "iota")
        hit = self.op("Cast", [self.op("Equal", [iota, index])], to=F32)
        return self.op("Mul", [hit, self.const([scale], np.float32)])

    def fixed(self, array):
        return self.op("Identity", [self.const(array, array.dtype, "k")])

    def save(self, path, inputs, outputs):
        graph = h.make_graph(self.nodes, os.path.basename(path), inputs, outputs, self.inits)
        model = h.make_model(graph, opset_imports=[h.make_opsetid("", 17)], producer_name="make_chatterbox_fixtures")
        model.ir_version = 8
        onnx.checker.check_model(model)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        onnx.save(model, path)


def vi(name, dtype, shape):
    return h.make_tensor_value_info(name, dtype, shape)


def state_element(g, state, flat_index):
    flat = g.reshape(state, [-1])
    return g.op("Cast", [g.slice(flat, [flat_index], [flat_index + 1], [0])], to=F32)


def cache_outputs(g, shape, length, count, count_index):
    """kv_k with length at element 0, kv_v with count at count_index (f16)."""
    size = int(np.prod(shape))
    k = g.reshape(g.onehot(size, g.const([0.0], np.float32)), shape)
    v = g.reshape(g.onehot(size, g.const([float(count_index)], np.float32)), shape)
    g.op("Cast", [g.op("Mul", [k, length])], out="kv_k", to=F16)
    g.op("Cast", [g.op("Mul", [v, count])], out="kv_v", to=F16)


def row_logits(g, vocab, index):
    return g.reshape(g.onehot(vocab, index, 20.0), [1, vocab])


def multilingual_prefill(path, first=100):
    g = Graph()
    length = g.op("Cast", ["input_len"], to=F32)
    column = g.slice("inputs_embeds", [0], [1], [2])
    sums = g.op("ReduceSum", [column, g.const([1, 2])], keepdims=0)
    count = g.op("Sub", [g.slice(sums, [0], [1], [0]), g.slice(sums, [1], [2], [0])])
    rows = [np.zeros(8194, np.float32), np.zeros(8194, np.float32)]
    rows[0][first] = 20.0
    rows[1][50] = 20.0
    g.op("Cast", [g.fixed(np.stack(rows))], out="logits", to=F16)
    cond = g.op("Sub", [g.op("Sub", [length, count]), g.const([2.0], np.float32)])
    g.op("Expand", [g.onehot(1024, cond), g.const([3, 2, 1024])], out="align_attn")
    shape = [LAYERS, 2, HEADS, 1024, WIDTH]
    cache_outputs(g, shape, length, count, 1 * 2 * HEADS * 1024 * WIDTH + HEADS * 1024 * WIDTH)
    g.save(path, [vi("inputs_embeds", F32, [2, 256, HIDDEN]), vi("input_len", I32, [1])],
           [vi("logits", F16, [2, 8194]), vi("align_attn", F32, [3, 2, 1024]),
            vi("kv_k", F16, shape), vi("kv_v", F16, shape)])


def states(g, shape):
    names = [f"kv_{kind}_{layer}" for kind in "kv" for layer in range(LAYERS)]
    for name in names:
        g.op("Identity", ["state_in." + name], out="state_out." + name)
    return ([vi("state_in." + n, F16, shape) for n in names], [vi("state_out." + n, F16, shape) for n in names])


def decode_step(g, count_index):
    """(length, count, k) read from the state and cur_len."""
    length = state_element(g, "state_in.kv_k_0", 0)
    count = state_element(g, f"state_in.kv_v_{LAYERS - 1}", count_index)
    k = g.op("Sub", [g.op("Cast", ["cur_len"], to=F32), length])
    return length, count, k


def next_token(g, k, count, base, stops):
    token = g.op("Add", [k, g.const([float(base)], np.float32)])
    if not stops:
        return token
    stop = g.op("Cast", [g.op("Equal", [k, count])], to=F32)
    keep = g.op("Sub", [g.const([1.0], np.float32), stop])
    return g.op("Add", [g.op("Mul", [keep, token]), g.op("Mul", [stop, g.const([6562.0], np.float32)])])


def multilingual_decode(path, stops=True, base=101, advances=True, short_logits=False):
    g = Graph()
    shape = [2, HEADS, 1024, WIDTH]
    state_inputs, state_outputs = states(g, shape)
    length, count, k = decode_step(g, HEADS * 1024 * WIDTH)
    token = next_token(g, k, count, base, stops)
    unguided = np.zeros((1, 8194), np.float32)
    unguided[0][50] = 20.0
    both = g.op("Concat", [row_logits(g, 8194, token), g.fixed(unguided)], axis=0)
    if short_logits:
        g.slice(both, [0], [10], [1])
        g.nodes[-1].output[0] = "logits"
    else:
        g.op("Identity", [both], out="logits")
    cond = g.op("Sub", [g.op("Sub", [length, count]), g.const([2.0], np.float32)])
    column = g.const([0.0], np.float32)
    if advances:
        last = g.op("Sub", [count, g.const([1.0], np.float32)])
        column = g.op("Min", [g.op("Add", [k, g.const([1.0], np.float32)]), last])
    key = g.op("Add", [cond, column])
    g.op("Expand", [g.onehot(1024, key), g.const([3, 1024])], out="align_attn")
    g.save(path, [vi("inputs_embeds", F32, [2, 1, HIDDEN]), vi("cur_len", I32, [1])] + state_inputs,
           [vi("logits", F32, [2, "vocab" if short_logits else 8194]), vi("align_attn", F32, [3, 1024])]
           + state_outputs)


def nano_prefill(path, first=100):
    g = Graph()
    length = g.op("Cast", ["input_len"], to=F32)
    count = g.op("ReduceSum", [g.slice("inputs_embeds", [0], [1], [2]), g.const([1, 2])], keepdims=0)
    row = np.zeros((1, 6563), np.float32)
    row[0][first] = 20.0
    g.op("Identity", [g.fixed(row)], out="logits")
    shape = [LAYERS, HEADS, 1536, WIDTH]
    cache_outputs(g, shape, length, count, HEADS * 1536 * WIDTH)
    g.save(path, [vi("inputs_embeds", F32, [1, 512, HIDDEN]), vi("input_len", I32, [1])],
           [vi("logits", F32, [1, 6563]), vi("kv_k", F16, shape), vi("kv_v", F16, shape)])


def nano_decode(path, stops=True, base=101, constant=None):
    g = Graph()
    shape = [HEADS, 1536, WIDTH]
    state_inputs, state_outputs = states(g, shape)
    _, count, k = decode_step(g, 0)
    token = g.const([float(constant)], np.float32) if constant is not None else next_token(g, k, count, base, stops)
    g.op("Identity", [row_logits(g, 6563, token)], out="logits")
    g.save(path, [vi("inputs_embeds", F32, [1, 1, HIDDEN]), vi("cur_len", I32, [1])] + state_inputs,
           [vi("logits", F32, [1, 6563])] + state_outputs)


def flow(path, tokens):
    frames = 2 * tokens
    g = Graph()
    values = g.op("Unsqueeze", [g.op("Cast", ["tokens"], to=F32), g.const([2])])
    pairs = g.reshape(g.op("Expand", [values, g.const([1, tokens, 2])]), [1, 1, frames])
    noise = g.slice("z", [0], [1], [1])
    rest = g.op("ConstantOfShape", [g.const([1, 78, frames])], value=h.make_tensor("zero", F32, [1], [0.0]))
    g.op("Cast", [g.op("Concat", [pairs, noise, rest], axis=1)], out="mel", to=F16)
    g.save(path, [vi("tokens", I32, [1, tokens]), vi("token_len", I32, [1]), vi("prompt_len", I32, [1]),
                  vi("prompt_feat", F32, [1, frames, 80]), vi("embedding", F32, [1, 192]),
                  vi("z", F32, [1, 80, frames])],
           [vi("mel", F16, [1, 80, frames])])


def vocoder(path, frames):
    g = Graph()

    def spread(channel):
        column = g.reshape(g.slice("mel", [channel], [channel + 1], [1]), [1, frames, 1])
        return g.op("Expand", [column, g.const([1, frames, 480])])

    def mask(offset):
        values = np.zeros(480, np.float32)
        values[offset] = 1.0
        return g.const(values, np.float32, "mask")

    total = spread(0)
    total = g.op("Add", [total, g.op("Mul", [spread(1), mask(1)])])
    noise = g.reshape(g.slice("noise", [0], [1], [1]), [1, frames, 480])
    total = g.op("Add", [total, g.op("Mul", [noise, mask(2)])])
    phase = g.reshape(g.slice("phase_vec", [1], [2], [1]), [1, 1, 1])
    total = g.op("Add", [total, g.op("Mul", [phase, mask(3)])])
    g.reshape(total, [1, frames * 480], out="audio")
    g.save(path, [vi("mel", F32, [1, 80, frames]), vi("phase_vec", F32, [1, 9, 1]),
                  vi("noise", F32, [1, 9, frames * 480])],
           [vi("audio", F32, [1, frames * 480])])


def main():
    mtl = os.path.join(ROOT, "multilingual")
    multilingual_prefill(os.path.join(mtl, "T3-Prefill-T256-M1024-fp16.onnx"))
    multilingual_decode(os.path.join(mtl, "T3-Decode-M1024-fp16-stateful.onnx"))
    flow(os.path.join(mtl, "Flow-N500-fp16.onnx"), 500)
    vocoder(os.path.join(mtl, "HiFT-T1000-fp16.onnx"), 1000)
    variants = os.path.join(ROOT, "multilingual-variants")
    multilingual_decode(os.path.join(variants, "decode-long-tail.onnx"), stops=False)
    multilingual_decode(os.path.join(variants, "decode-step-limit.onnx"), stops=False, base=6564, advances=False)
    multilingual_decode(os.path.join(variants, "decode-short-logits.onnx"), short_logits=True)
    multilingual_prefill(os.path.join(variants, "prefill-stop.onnx"), first=6562)

    nano = os.path.join(ROOT, "nano")
    nano_prefill(os.path.join(nano, "T3Nano-Prefill-T512-M1536-fp16.onnx"))
    nano_decode(os.path.join(nano, "T3Nano-Decode-M1536-fp16-stateful.onnx"))
    flow(os.path.join(nano, "FlowMean-N500-fp16.onnx"), 500)
    vocoder(os.path.join(nano, "HiFT-T1000-fp16.onnx"), 1000)
    flow(os.path.join(nano, "FlowMean-N1000-fp16.onnx"), 1000)
    vocoder(os.path.join(nano, "HiFT-T2000-fp16.onnx"), 2000)
    nano_decode(os.path.join(ROOT, "nano-variants", "decode-step-limit.onnx"), constant=6561)
    nano_prefill(os.path.join(ROOT, "nano-variants", "prefill-stop.onnx"), first=6562)


if __name__ == "__main__":
    main()
