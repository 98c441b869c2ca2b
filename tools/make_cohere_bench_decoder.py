#!/usr/bin/python3
"""Writes a Cohere cache-external decoder of real width with random weights for
bench/asr_cohere_bench.cpp (into the scratch path given; never committed).

    /usr/bin/python3 tools/make_cohere_bench_decoder.py OUT.onnx [LAYERS]

Hidden 1024, 4 key-value heads of 128, 108 cache slots, 438 encoder frames,
16384 tokens, the tensor names and types of the real v4 export (float16 caches
and masks, float32 logits). Each layer: self-attention over the cache with the
step's key and value written at position_id, cross-attention over the encoder
states, a 4096-wide feed-forward block. End-of-text (3) is biased away so that
a benchmark decodes its whole budget.
"""
import sys

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper

HIDDEN, HEADS, HEAD, SLOTS, ENC, VOCAB, FFN = 1024, 4, 128, 108, 438, 16384, 4096


def main(path, layers):
    rng = np.random.default_rng(0)
    inits, nodes = [], []

    def weight(name, *shape):
        inits.append(numpy_helper.from_array((rng.standard_normal(shape) * 0.02).astype(np.float32), name))
        return name

    def const(name, value):
        inits.append(numpy_helper.from_array(np.asarray(value), name))
        return name

    def node(op, inputs, output, **attrs):
        nodes.append(helper.make_node(op, inputs, [output], **attrs))
        return output

    const("heads_shape", np.array([1, 1, HEADS, HEAD], np.int64))
    const("enc_heads_shape", np.array([1, ENC, HEADS, HEAD], np.int64))
    const("merged_shape", np.array([1, 1, HEADS * HEAD], np.int64))
    const("slot_shape", np.array([1, 1, SLOTS, 1], np.int64))
    const("slots", np.arange(SLOTS, dtype=np.int64))
    const("one_shape", np.array([1], np.int64))
    const("scale", np.array(1 / np.sqrt(HEAD), np.float32))
    const("one16", np.array(1, np.float16))
    bias = np.zeros(VOCAB, np.float32)
    bias[3] = -1e4
    const("logit_bias", bias)

    pos = node("Reshape", [node("Cast", ["position_id"], "pos64", to=TensorProto.INT64), "one_shape"], "pos1")
    onehot = node("Reshape", [node("Cast", [node("Equal", ["slots", pos], "hit")], "hit16", to=TensorProto.FLOAT16),
                              "slot_shape"], "onehot")
    keep = node("Sub", ["one16", onehot], "keep")
    x = node("Gather", [weight("embed", VOCAB, HIDDEN), "input_id"], "x0")
    x = node("Add", [x, node("Gather", [weight("pos_embed", SLOTS, HIDDEN), "position_id"], "p0")], "h0")
    self_mask = node("Cast", ["attention_mask"], "self_mask", to=TensorProto.FLOAT)
    cross_mask = node("Cast", ["cross_attention_mask"], "cross_mask", to=TensorProto.FLOAT)
    outputs = []
    for i in range(layers):
        def heads(t, name):
            return node("Transpose", [node("Reshape", [t, "heads_shape"], name + "_r")], name, perm=[0, 2, 1, 3])

        def attend(q, k_t, v, mask, name):
            scores = node("Add", [node("Mul", [node("MatMul", [q, k_t], name + "_qk"), "scale"], name + "_s"), mask],
                          name + "_m")
            probs = node("Softmax", [scores], name + "_p", axis=-1)
            ctx = node("Transpose", [node("MatMul", [probs, v], name + "_c")], name + "_t", perm=[0, 2, 1, 3])
            return node("Reshape", [ctx, "merged_shape"], name + "_o")

        q = heads(node("MatMul", [x, weight(f"wq{i}", HIDDEN, HEADS * HEAD)], f"q{i}_f"), f"q{i}")
        k_new = node("Cast", [heads(node("MatMul", [x, weight(f"wk{i}", HIDDEN, HEADS * HEAD)], f"k{i}_f"), f"k{i}")],
                     f"k{i}_16", to=TensorProto.FLOAT16)
        v_new = node("Cast", [heads(node("MatMul", [x, weight(f"wv{i}", HIDDEN, HEADS * HEAD)], f"v{i}_f"), f"v{i}")],
                     f"v{i}_16", to=TensorProto.FLOAT16)
        for kind, new in (("k", k_new), ("v", v_new)):
            kept = node("Mul", [f"{kind}_cache_{i}", keep], f"{kind}{i}_kept")
            node("Add", [kept, node("Mul", [onehot, new], f"{kind}{i}_put")], f"{kind}_cache_{i}_out")
            outputs.append(helper.make_tensor_value_info(f"{kind}_cache_{i}_out", TensorProto.FLOAT16, [1, HEADS, SLOTS, HEAD]))
        k_all = node("Cast", [f"k_cache_{i}_out"], f"kall{i}", to=TensorProto.FLOAT)
        v_all = node("Cast", [f"v_cache_{i}_out"], f"vall{i}", to=TensorProto.FLOAT)
        k_t = node("Transpose", [k_all], f"kt{i}", perm=[0, 1, 3, 2])
        attn = attend(q, k_t, v_all, self_mask, f"self{i}")
        x = node("Add", [x, node("MatMul", [attn, weight(f"wo{i}", HEADS * HEAD, HIDDEN)], f"so{i}")], f"hs{i}")

        q2 = heads(node("MatMul", [x, weight(f"cq{i}", HIDDEN, HEADS * HEAD)], f"cq{i}_f"), f"cq{i}_h")
        ck = node("Reshape", [node("MatMul", ["encoder_hidden_states", weight(f"ck{i}", HIDDEN, HEADS * HEAD)], f"ck{i}_f"),
                              "enc_heads_shape"], f"ck{i}_r")
        cv = node("Reshape", [node("MatMul", ["encoder_hidden_states", weight(f"cv{i}", HIDDEN, HEADS * HEAD)], f"cv{i}_f"),
                              "enc_heads_shape"], f"cv{i}_r")
        ck_t = node("Transpose", [ck], f"ckt{i}", perm=[0, 2, 3, 1])
        cv_h = node("Transpose", [cv], f"cvh{i}", perm=[0, 2, 1, 3])
        cross = attend(q2, ck_t, cv_h, cross_mask, f"cross{i}")
        x = node("Add", [x, node("MatMul", [cross, weight(f"co{i}", HEADS * HEAD, HIDDEN)], f"co{i}_o")], f"hc{i}")
        up = node("Relu", [node("MatMul", [x, weight(f"f1{i}", HIDDEN, FFN)], f"f1{i}_o")], f"f1{i}_r")
        x = node("Add", [x, node("MatMul", [up, weight(f"f2{i}", FFN, HIDDEN)], f"f2{i}_o")], f"hf{i}")
    node("Add", [node("MatMul", [x, weight("out", HIDDEN, VOCAB)], "raw_logits"), "logit_bias"], "logits")
    outputs.insert(0, helper.make_tensor_value_info("logits", TensorProto.FLOAT, [1, 1, VOCAB]))

    inputs = [helper.make_tensor_value_info("input_id", TensorProto.INT32, [1, 1]),
              helper.make_tensor_value_info("position_id", TensorProto.INT32, [1, 1]),
              helper.make_tensor_value_info("encoder_hidden_states", TensorProto.FLOAT, [1, ENC, HIDDEN]),
              helper.make_tensor_value_info("cross_attention_mask", TensorProto.FLOAT16, [1, 1, 1, ENC]),
              helper.make_tensor_value_info("attention_mask", TensorProto.FLOAT16, [1, 1, 1, SLOTS])]
    for i in range(layers):
        for kind in ("k", "v"):
            inputs.append(helper.make_tensor_value_info(f"{kind}_cache_{i}", TensorProto.FLOAT16, [1, HEADS, SLOTS, HEAD]))
    model = helper.make_model(helper.make_graph(nodes, "cohere_bench_decoder", inputs, outputs, initializer=inits),
                              opset_imports=[helper.make_operatorsetid("", 17)], producer_name="make_cohere_bench_decoder")
    model.ir_version = 8
    onnx.checker.check_model(model)
    onnx.save(model, path)


if __name__ == "__main__":
    main(sys.argv[1], int(sys.argv[2]) if len(sys.argv) > 2 else 2)
