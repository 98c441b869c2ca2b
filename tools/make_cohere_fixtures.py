#!/usr/bin/python3
"""Writes the tiny Cohere checkpoints under tests/fixtures/cohere/.

Each set is one directory holding encoder, decoder, alignment head and the two
JSON files, with the tensor names, element types and shapes of the real exports
at a toy width (hidden 16, head size 2, 108 cache slots, 64 tokens). Encoder
and head give zeros; the decoder's answer is described at make_decoder.

  "2.0"       8 layers x 4 KV heads, v3 encoder, v4 decoder, alignment head
  "2.0-nano"  4 layers x 4 KV heads, same files
  "03-2026"   8 layers x 8 KV heads, v1 encoder, v3 decoder, no head
  "base"      a 2.0 "base" download: v1 encoder, v3 decoder, no head
  "v1"        a v1 decoder (no attention_mask) with 8 x 8 layout
"""
import json
import os

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper

OPSET = [helper.make_operatorsetid("", 17)]
ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "fixtures", "cohere")
HIDDEN, HEAD, SLOTS, VOCAB, MEL, FRAMES, ENC = 16, 2, 108, 64, 128, 3500, 438
WORD_START = "\u2581"


def save(graph, path, metadata=None):
    model = helper.make_model(graph, opset_imports=OPSET, producer_name="make_cohere_fixtures")
    model.ir_version = 8
    for key, value in (metadata or {}).items():
        entry = model.metadata_props.add()
        entry.key, entry.value = key, value
    onnx.checker.check_model(model)
    onnx.save(model, path)


def info(name, dtype, shape):
    return helper.make_tensor_value_info(name, dtype, shape)


def make_encoder(path, with_states):
    nodes = [helper.make_node("Constant", [], ["hidden_states"],
                              value=numpy_helper.from_array(np.zeros((1, ENC, HIDDEN), np.float32)))]
    outputs = [info("hidden_states", TensorProto.FLOAT, [1, ENC, HIDDEN])]
    if with_states:
        for name in ("word_timestamp_states", "word_boundary_states"):
            nodes.append(helper.make_node("Constant", [], [name],
                                          value=numpy_helper.from_array(np.zeros((1, ENC, HIDDEN), np.float32))))
            outputs.append(info(name, TensorProto.FLOAT, [1, ENC, HIDDEN]))
    inputs = [info("input_features", TensorProto.FLOAT, [1, MEL, FRAMES]),
              info("feature_length", TensorProto.INT32, [1])]
    save(helper.make_graph(nodes, "cohere_encoder", inputs, outputs), path)


def make_decoder(path, layers, heads, static_mask, logits_type=TensorProto.FLOAT, metadata=None):
    """Known answer: every cache gets a 1 at slot position_id. With c the filled
    slots of k_cache_0 after the step, g the open self-mask slots and x the open
    cross-mask frames, the decoder emits token c when c == g (4 otherwise, a
    dropped id), and end-of-text (3) once c > x. A cache not carried or a wrong
    mask changes the tokens."""
    cache = [1, heads, SLOTS, HEAD]
    inputs = [info("input_id", TensorProto.INT32, [1, 1]), info("position_id", TensorProto.INT32, [1, 1]),
              info("encoder_hidden_states", TensorProto.FLOAT, [1, ENC, HIDDEN]),
              info("cross_attention_mask", TensorProto.FLOAT16, [1, 1, 1, ENC])]
    mask_len = SLOTS if static_mask else "steps"
    inputs.append(info("attention_mask", TensorProto.FLOAT16, [1, 1, 1, mask_len]))
    np_logits = np.float32 if logits_type == TensorProto.FLOAT else np.float16
    inits = [const("slots", np.arange(SLOTS, dtype=np.int64)), const("slot_shape", np.array([1, 1, SLOTS, 1], np.int64)),
             const("zero16", np.array(0, np.float16)), const("cells", np.array(heads * HEAD, np.float32)),
             const("four", np.array(4, np.float32)), const("three", np.array(3, np.float32)),
             const("classes", np.arange(VOCAB, dtype=np.float32)), const("logit_shape", np.array([1, 1, VOCAB], np.int64))]
    nodes = [
        helper.make_node("Cast", ["position_id"], ["pos64"], to=TensorProto.INT64),
        helper.make_node("Reshape", ["pos64", "one_shape"], ["pos1"]),
        helper.make_node("Equal", ["slots", "pos1"], ["hit"]),
        helper.make_node("Cast", ["hit"], ["hit16"], to=TensorProto.FLOAT16),
        helper.make_node("Reshape", ["hit16", "slot_shape"], ["onehot"]),
    ]
    inits.append(const("one_shape", np.array([1], np.int64)))
    outputs = []
    for i in range(layers):
        for kind in ("k", "v"):
            nodes.append(helper.make_node("Add", [f"{kind}_cache_{i}", "onehot"], [f"{kind}_cache_{i}_out"]))
            outputs.append(info(f"{kind}_cache_{i}_out", TensorProto.FLOAT16, cache))
    nodes += [
        helper.make_node("Cast", ["k_cache_0_out"], ["k32"], to=TensorProto.FLOAT),
        helper.make_node("ReduceSum", ["k32"], ["ksum"], keepdims=0),
        helper.make_node("Div", ["ksum", "cells"], ["c"]),
        helper.make_node("Equal", ["attention_mask", "zero16"], ["open_self"]),
        helper.make_node("Cast", ["open_self"], ["open_self32"], to=TensorProto.FLOAT),
        helper.make_node("ReduceSum", ["open_self32"], ["g"], keepdims=0),
        helper.make_node("Equal", ["cross_attention_mask", "zero16"], ["open_cross"]),
        helper.make_node("Cast", ["open_cross"], ["open_cross32"], to=TensorProto.FLOAT),
        helper.make_node("ReduceSum", ["open_cross32"], ["x"], keepdims=0),
        helper.make_node("Equal", ["c", "g"], ["agree"]),
        helper.make_node("Where", ["agree", "c", "four"], ["token0"]),
        helper.make_node("Greater", ["c", "x"], ["done"]),
        helper.make_node("Where", ["done", "three", "token0"], ["token"]),
        helper.make_node("Equal", ["classes", "token"], ["pick"]),
        helper.make_node("Cast", ["pick"], ["pick_t"], to=logits_type),
        helper.make_node("Reshape", ["pick_t", "logit_shape"], ["logits"]),
    ]
    outputs.insert(0, info("logits", logits_type, [1, 1, VOCAB]))
    for i in range(layers):
        for kind in ("k", "v"):
            inputs.append(info(f"{kind}_cache_{i}", TensorProto.FLOAT16, cache))
    save(helper.make_graph(nodes, "cohere_decoder", inputs, outputs, initializer=inits), path, metadata)


def const(name, array):
    return numpy_helper.from_array(np.asarray(array), name=name)


def make_head(path, classes):
    nodes = [helper.make_node("Constant", [], ["word_timestamp_logits"],
                              value=numpy_helper.from_array(np.zeros((1, ENC, classes), np.float32))),
             helper.make_node("Constant", [], ["word_boundary_logits"],
                              value=numpy_helper.from_array(np.zeros((1, FRAMES, 2), np.float32)))]
    inputs = [info("word_timestamp_states", TensorProto.FLOAT, [1, ENC, HIDDEN]),
              info("word_boundary_states", TensorProto.FLOAT, [1, ENC, HIDDEN]),
              info("input_features", TensorProto.FLOAT, [1, MEL, FRAMES]),
              info("feature_length", TensorProto.INT32, [1])]
    outputs = [info("word_timestamp_logits", TensorProto.FLOAT, [1, ENC, classes]),
               info("word_boundary_logits", TensorProto.FLOAT, [1, FRAMES, 2])]
    save(helper.make_graph(nodes, "cohere_alignment_head", inputs, outputs), path)


def write_json(path, value):
    with open(path, "w", encoding="utf-8") as f:
        json.dump(value, f, ensure_ascii=False, sort_keys=False)


def vocabulary():
    pieces = {str(i): f"<|special{i}|>" for i in range(5)}
    letters = "abcdefghijklmnopqrstuvwxyz"
    for i in range(5, VOCAB):
        pieces[str(i)] = WORD_START + letters[(i - 5) % 26] * (1 + (i - 5) // 26)
    return pieces


def alignment_tokenizer():
    vocab = {WORD_START: 0}
    for i, c in enumerate("abcdefghijklmnopqrstuvwxyz"):
        vocab[c] = i + 1
    return {"model": {"vocab": vocab, "merges": [], "unk_token": "<unk>"}}


def make_set(name, layers, heads, encoder_file, decoder_file, with_head, logits_type=TensorProto.FLOAT):
    folder = os.path.join(ROOT, name)
    os.makedirs(folder, exist_ok=True)
    make_encoder(os.path.join(folder, encoder_file), with_states=with_head)
    make_decoder(os.path.join(folder, decoder_file), layers, heads, static_mask=True, logits_type=logits_type)
    write_json(os.path.join(folder, "vocab.json"), vocabulary())
    if with_head:
        make_head(os.path.join(folder, "cohere_alignment_head.onnx"), 27)
        write_json(os.path.join(folder, "alignment_tokenizer.json"), alignment_tokenizer())


def main():
    make_set("2.0", 8, 4, "cohere_encoder_v3.onnx", "cohere_decoder_cache_external_v4.onnx", True)
    make_set("2.0-nano", 4, 4, "cohere_encoder_v3.onnx", "cohere_decoder_cache_external_v4.onnx", True,
             TensorProto.FLOAT16)
    make_set("03-2026", 8, 8, "cohere_encoder.onnx", "cohere_decoder_cache_external_v3.onnx", False)
    make_set("base", 8, 4, "cohere_encoder.onnx", "cohere_decoder_cache_external_v3.onnx", False)
    folder = os.path.join(ROOT, "v1")
    os.makedirs(folder, exist_ok=True)
    make_decoder(os.path.join(folder, "cohere_decoder_cache_external.onnx"), 8, 8, static_mask=False)
    # A decoder whose cache length comes from enumerated shapes rather than the declared one.
    make_decoder(os.path.join(folder, "cohere_decoder_cache_external_v3.onnx"), 8, 8, static_mask=True,
                 metadata={"shape.k_cache_0": json.dumps({"enumerated": [[1, 8, 54, HEAD], [1, 8, SLOTS, HEAD]]})})
    write_json(os.path.join(folder, "vocab.json"), vocabulary())


if __name__ == "__main__":
    main()
