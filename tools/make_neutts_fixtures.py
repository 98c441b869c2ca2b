#!/usr/bin/python3
"""Tiny NeuTTS models whose answers are known, for the NeuTTS tests.

Regenerate (Debian's python3 with python3-onnx):

    /usr/bin/python3 tools/make_neutts_fixtures.py

Writes tests/fixtures/tts/neutts/ (committed; tests never run this). The
decoder has 2 layers, 1 key-value head of width 2; the prompt window (768),
context (2048) and codebook (65536) are the real ones.

neutts-2e/ (the repository folder, real file names):
  tokenizer.json  byte characters 0..255, five merges (strings and pairs),
                  special and emotion tokens 300..309, "<|speech_0|>" = 400;
                  no pre-tokenizer (the default pattern).
  samples/<name>.json  four speakers.
  prefill  input_ids i32 [1, 768], input_len i32 [1] -> logits_last f32
           [1, 65936] (150 at s0 + P), kv_k, kv_v f32 [2, 1, 2048, 2]: zero but
           kv_k layer 0 element 0 = P and kv_v layer 1 element 0 = P.
  decode   input_ids i32 [1, 1], cur_len i32 [1], states kv_k_<l>, kv_v_<l>
           f16 [1, 2048, 2] (carried unchanged) -> logits f32 [1, 65936]: with
           P read from kv_k_0[0], Q from kv_v_1[0] and draw j = cur_len - Q + 1:
           150 at s0 + P + 3j, and 300 at the end token 303 from j = K = 60.
  codec    codes i32 [1, n] -> audio f32 [1, n]: the codes as floats.
variants/: decode-k10.onnx (end token highest from j = 10), decode-endless.onnx
(never), decode-f16.onnx (K = 60, float16 logits).
"""
import json
import os

import numpy as np
import onnx
from onnx import TensorProto as TP
from onnx import helper as h
from onnx import numpy_helper as nh

ROOT = os.path.join(os.path.dirname(__file__), "..", "tests", "fixtures", "tts", "neutts")
F16, F32, I32 = TP.FLOAT16, TP.FLOAT, TP.INT32
LAYERS, HEADS, WIDTH, CONTEXT, WINDOW = 2, 1, 2, 2048, 768
S0, END, VOCAB = 400, 303, 400 + 65536


class Graph:
    def __init__(self):
        self.nodes, self.inits, self.count = [], [], 0

    def name(self, hint):
        self.count += 1
        return f"{hint}_{self.count}"

    def const(self, values, dtype=np.int64, hint="c"):
        n = self.name(hint)
        self.inits.append(nh.from_array(np.asarray(values, dtype=dtype), n))
        return n

    def op(self, kind, inputs, out=None, **attrs):
        out = out or self.name(kind.lower())
        self.nodes.append(h.make_node(kind, inputs, [out], **attrs))
        return out

    def f(self, value):
        return self.const(float(value), np.float32)

    def onehot(self, size, index, scale):
        iota = self.op("Range", [self.f(0), self.f(size), self.f(1)])
        hit = self.op("Cast", [self.op("Equal", [iota, index])], to=F32)
        return self.op("Mul", [hit, self.f(scale)])

    def save(self, path, inputs, outputs):
        graph = h.make_graph(self.nodes, os.path.basename(path), inputs, outputs, self.inits)
        model = h.make_model(graph, opset_imports=[h.make_opsetid("", 17)], producer_name="make_neutts_fixtures")
        model.ir_version = 8
        onnx.checker.check_model(model)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        onnx.save(model, path)


def vi(name, dtype, shape):
    return h.make_tensor_value_info(name, dtype, shape)


def prefill(path):
    g = Graph()
    p = g.op("Cast", ["input_len"], to=F32)
    g.op("Reshape", [g.onehot(VOCAB, g.op("Add", [p, g.f(S0)]), 150.0), g.const([1, VOCAB])], out="logits_last")
    shape = [LAYERS, HEADS, CONTEXT, WIDTH]
    size = int(np.prod(shape))
    block = HEADS * CONTEXT * WIDTH
    for name, index in (("kv_k", 0), ("kv_v", block)):
        one = g.onehot(size, g.f(index), 1.0)
        g.op("Reshape", [g.op("Mul", [one, p]), g.const(shape)], out=name)
    g.save(path, [vi("input_ids", I32, [1, WINDOW]), vi("input_len", I32, [1])],
           [vi("logits_last", F32, [1, VOCAB]), vi("kv_k", F32, shape), vi("kv_v", F32, shape)])


def state_element(g, state):
    flat = g.op("Reshape", [state, g.const([-1])])
    return g.op("Cast", [g.op("Slice", [flat, g.const([0]), g.const([1]), g.const([0])])], to=F32)


def decode(path, k, logits_type=F32):
    g = Graph()
    shape = [HEADS, CONTEXT, WIDTH]
    names = [f"kv_{kind}_{layer}" for kind in "kv" for layer in range(LAYERS)]
    for name in names:
        g.op("Identity", ["state_in." + name], out="state_out." + name)
    p = state_element(g, "state_in.kv_k_0")
    q = state_element(g, f"state_in.kv_v_{LAYERS - 1}")
    j = g.op("Add", [g.op("Sub", [g.op("Cast", ["cur_len"], to=F32), q]), g.f(1)])
    code = g.op("Add", [g.op("Add", [p, g.op("Mul", [j, g.f(3)])]), g.f(S0)])
    speech = g.onehot(VOCAB, code, 150.0)
    ends = g.op("Cast", [g.op("Not", [g.op("Less", [j, g.f(k)])])], to=F32)
    end = g.op("Mul", [g.onehot(VOCAB, g.f(END), 300.0), ends])
    logits = g.op("Reshape", [g.op("Add", [speech, end]), g.const([1, VOCAB])])
    g.op("Cast", [logits], out="logits", to=logits_type)
    g.save(path, [vi("input_ids", I32, [1, 1]), vi("cur_len", I32, [1])]
           + [vi("state_in." + n, F16, shape) for n in names],
           [vi("logits", logits_type, [1, VOCAB])] + [vi("state_out." + n, F16, shape) for n in names])


def codec(path):
    g = Graph()
    g.op("Cast", ["codes"], out="audio", to=F32)
    g.save(path, [vi("codes", I32, [1, "n"])], [vi("audio", F32, [1, "n"])])


def byte_chars():
    printable = list(range(33, 127)) + list(range(161, 173)) + list(range(174, 256))
    chars, extra = {}, 0
    for b in range(256):
        if b in printable:
            chars[b] = chr(b)
        else:
            chars[b] = chr(256 + extra)
            extra += 1
    return chars


def tokenizer():
    chars = byte_chars()
    vocab = {chars[b]: b for b in range(256)}
    merges = ["h e", ["l", "l"], "he ll", ["\u0120", "w"], "o r"]
    for i, merged in enumerate(["he", "ll", "hell", "\u0120w", "or"]):
        vocab[merged] = 256 + i
    specials = ["<|TEXT_PROMPT_START|>", "<|TEXT_PROMPT_END|>", "<|SPEECH_GENERATION_START|>",
                "<|SPEECH_GENERATION_END|>", "<|ANGRY|>", "<|DISGUSTED|>", "<|FEARFUL|>", "<|HAPPY|>", "<|SAD|>",
                "<|SURPRISED|>"]
    added = [{"id": 300 + i, "content": s, "special": True} for i, s in enumerate(specials)]
    added.append({"id": S0, "content": "<|speech_0|>", "special": True})
    return {"version": "1.0", "added_tokens": added, "model": {"type": "BPE", "vocab": vocab, "merges": merges}}


def main():
    repo = os.path.join(ROOT, "neutts-2e")
    os.makedirs(os.path.join(repo, "samples"), exist_ok=True)
    with open(os.path.join(repo, "tokenizer.json"), "w", encoding="utf-8") as f:
        json.dump(tokenizer(), f, ensure_ascii=False, indent=1)
    samples = {"emily": ([1, 2, 3], "hello world"), "paul": ([7, 65535], "hi"),
               "sophie": ([], "she said \u201cyes\u201d"), "steven": ([0], "")}
    for name, (codes, text) in samples.items():
        with open(os.path.join(repo, "samples", name + ".json"), "w", encoding="utf-8") as f:
            json.dump({"codes": codes, "text": text}, f, ensure_ascii=False)
    prefill(os.path.join(repo, "LM-Prefill-T768-M2048-fp16.onnx"))
    decode(os.path.join(repo, "LM-Decode-M2048-fp16-stateful.onnx"), 60)
    codec(os.path.join(repo, "NeuCodec-Decoder-fp16.onnx"))
    variants = os.path.join(ROOT, "variants")
    decode(os.path.join(variants, "decode-k10.onnx"), 10)
    decode(os.path.join(variants, "decode-endless.onnx"), 1.0e7)
    decode(os.path.join(variants, "decode-f16.onnx"), 60, F16)


if __name__ == "__main__":
    main()
