#!/usr/bin/python3
"""Tiny Morvane model sets whose answers the tests know.

Regenerate (Debian's python3 with python3-onnx):

    /usr/bin/python3 tools/make_morvane_fixtures.py

Writes tests/fixtures/tts/morvane/ (committed; tests never run this):

  morvane-8m-coreml/int8      release 1.0 (no voice input)
  morvane-8m-coreml/v1.2/fp32 with a voice input
  morvane-8m-coreml/v1.3/int8 with a voice input
  morvane-8m-coreml/v1.3/g2p  MorvaneG2P.onnx (int32 "best") and morvane_g2p.json
  g2p-outputs/                the same G2P with "best" as float32, float64, or short rows

Text model: input_ids i32 [1, N] (voice i32 [1]) ->
  duration [1, N] = id - 1000 for ids of 1000 and up, else (id mod 3) + 1
  d [1, 224, N] = id + row, asr_tok [1, 512, N] = id + row
Acoustic model: en [1, 224, F], asr [1, 512, F], noise [1, 1, 600F] (voice i32 [1]) ->
  audio [1, 600F]: every sample of frame f = (en[223, f] - 223 + asr[511, f] - 511) / 2
  + voice / 100 + noise[600 f] (the frame's first noise value)
G2P model: chars, pad i32 [B, L] -> best [B, 3L]: for input position j, (c, 0, 0)
  where c is chars[j] on the word's letters (3 <= j < length - 2) and 0 elsewhere;
  "out" lists per input id its class symbol (letters upper-cased), so collapsing
  gives one known symbol per letter.
"""
import json
import os

import onnx
from onnx import TensorProto as TP
from onnx import helper as h

ROOT = os.path.join(os.path.dirname(__file__), "..", "tests", "fixtures", "tts", "morvane")
REPO = os.path.join(ROOT, "morvane-8m-coreml")
F32, I32, I64, F64 = TP.FLOAT, TP.INT32, TP.INT64, TP.DOUBLE
BIG = 2 ** 62


def vi(name, dtype, shape):
    return h.make_tensor_value_info(name, dtype, shape)


def const(name, values, dtype=I64, dims=None):
    dims = [len(values)] if dims is None else dims
    return h.make_node("Constant", [], [name], value=h.make_tensor(name + "_v", dtype, dims, values))


def save(folder, name, nodes, inputs, outputs):
    nodes = [n for n in nodes if n.op_type == "Constant"] + [n for n in nodes if n.op_type != "Constant"]
    graph = h.make_graph(nodes, name, inputs, outputs)
    model = h.make_model(graph, opset_imports=[h.make_opsetid("", 17)])
    model.ir_version = 8
    onnx.checker.check_model(model, full_check=True)
    os.makedirs(folder, exist_ok=True)
    onnx.save(model, os.path.join(folder, name + ".onnx"))


def slice_node(src, out, start, end, axis):
    tag = out + "_"
    return [const(tag + "s", [start]), const(tag + "e", [end]), const(tag + "a", [axis]),
            h.make_node("Slice", [src, tag + "s", tag + "e", tag + "a"], [out])]


def text_model(folder, voice):
    rows224 = [float(r) for r in range(224)]
    rows512 = [float(r) for r in range(512)]
    nodes = [h.make_node("Cast", ["input_ids"], ["ids"], to=F32),              # [1, N]
             h.make_node("Mod", ["input_ids", "three"], ["m"]),
             h.make_node("Cast", ["m"], ["mf"], to=F32),
             h.make_node("Add", ["mf", "one"], ["small"]),
             h.make_node("Sub", ["ids", "thousand"], ["large"]),
             h.make_node("GreaterOrEqual", ["ids", "thousand"], ["isLarge"]),
             h.make_node("Where", ["isLarge", "large", "small"], ["duration"]),
             h.make_node("Unsqueeze", ["ids", "ax1"], ["ids3"]),                 # [1, 1, N]
             h.make_node("Add", ["ids3", "r224"], ["d"]),
             h.make_node("Add", ["ids3", "r512"], ["asr_tok"]),
             const("three", [3], I32, []), const("one", [1.0], F32, []), const("thousand", [1000.0], F32, []),
             const("ax1", [1]), const("r224", rows224, F32, [1, 224, 1]), const("r512", rows512, F32, [1, 512, 1])]
    inputs = [vi("input_ids", I32, [1, "N"])]
    if voice:
        inputs.append(vi("voice", I32, [1]))
    save(folder, "MorvaneText", nodes, inputs,
         [vi("duration", F32, [1, "N"]), vi("d", F32, [1, 224, "N"]), vi("asr_tok", F32, [1, 512, "N"])])


def acoustic_model(folder, voice):
    nodes = slice_node("en", "e_last", 223, 224, 1)                              # [1, 1, F]
    nodes += slice_node("asr", "a_last", 511, 512, 1)
    nodes += [h.make_node("Reshape", ["noise", "perframe"], ["nf"]),            # [1, F, 600]
              h.make_node("Sum", ["e_last", "a_last"], ["ea"])]
    nodes += slice_node("nf", "n0", 0, 1, 2)                                     # [1, F, 1]
    nodes += [h.make_node("Sub", ["ea", "offset"], ["ea0"]),
              h.make_node("Mul", ["ea0", "half"], ["code"]),                     # [1, 1, F]
              h.make_node("Reshape", ["n0", "row"], ["n0r"]),                    # [1, 1, F]
              h.make_node("Add", ["code", "n0r"], ["framed"])]
    if voice:
        nodes += [h.make_node("Cast", ["voice"], ["vf"], to=F32),
                  h.make_node("Mul", ["vf", "centi"], ["vc"]),
                  h.make_node("Add", ["framed", "vc"], ["value"]),
                  const("centi", [0.01], F32, [])]
    else:
        nodes += [h.make_node("Identity", ["framed"], ["value"])]
    nodes += [h.make_node("Unsqueeze", ["value", "ax3"], ["v4"]),                # [1, 1, F, 1]
              h.make_node("Expand", ["v4", "reps"], ["wide"]),                   # [1, 1, F, 600]
              h.make_node("Reshape", ["wide", "flat"], ["audio"]),
              const("perframe", [1, -1, 600]), const("row", [1, 1, -1]), const("offset", [734.0], F32, []),
              const("half", [0.5], F32, []), const("ax3", [3]), const("reps", [1, 1, 1, 600]),
              const("flat", [1, -1])]
    inputs = [vi("en", F32, [1, 224, "F"]), vi("asr", F32, [1, 512, "F"]), vi("noise", F32, [1, 1, "S"])]
    if voice:
        inputs.append(vi("voice", I32, [1]))
    save(folder, "MorvaneAcoustic", nodes, inputs, [vi("audio", F32, [1, "S"])])


# Symbols of the synthesis vocabulary, ids from 1 (0 is the boundary id).
SYMBOLS = list("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ") + \
    list(" .,!?;:'\"()") + ["ˈ", "ˌ", "ə", "ɾ", "ʔ", "ɔ̃"[0], "ʒ", "ʁ", "ɑ", "ː", "T", "⟨", "⟩", "œ", "\u0303"]


def write_vocab(folder):
    vocab = {}
    for symbol in SYMBOLS:
        if symbol not in vocab:
            vocab[symbol] = len(vocab) + 1
    with open(os.path.join(folder, "vocab.json"), "w", encoding="utf-8") as f:
        json.dump(vocab, f, ensure_ascii=False, indent=1, sort_keys=True)


def synthesis_set(sub, voice):
    folder = os.path.join(REPO, *sub.split("/"))
    text_model(folder, voice)
    acoustic_model(folder, voice)
    write_vocab(folder)


SPECIALS = ["<pad>", "<en-us>", "<en-gb>", "<hi>", "<fr>", "<es>", "<s1>", "<s2>", "<unk>"]
LETTERS = list("abcdefghijklmnopqrstuvwxyz") + list("àâçéèêëîïôûùüÿñáíóú")


def g2p_vocab():
    inputs = SPECIALS + ["#"] + LETTERS
    outputs = [""] * len(SPECIALS) + [""] + [c.upper() for c in LETTERS]
    outputs[SPECIALS.index("<unk>")] = "?"
    return inputs, outputs


def g2p_model(folder, name, out_type, short=False):
    nodes = [h.make_node("Sub", ["one", "pad"], ["notpad"])]
    nodes += slice_node("notpad", "tail", 5, BIG, 1)
    nodes += [h.make_node("Pad", ["tail", "pads"], ["mask"]),                    # [B, L]
              h.make_node("Mul", ["chars", "mask"], ["cls"]),
              h.make_node("Mul", ["cls", "zero"], ["blank"]),
              h.make_node("Unsqueeze", ["cls", "ax2"], ["c3"]),
              h.make_node("Unsqueeze", ["blank", "ax2"], ["b3"]),
              h.make_node("Concat", ["c3", "b3", "b3"], ["trip"], axis=2),       # [B, L, 3]
              h.make_node("Reshape", ["trip", "flat"], ["ids"]),                 # [B, 3L]
              const("one", [1], I32, []), const("zero", [0], I32, []), const("pads", [0, 3, 0, 2]),
              const("ax2", [2]), const("flat", [0, -1])]
    if short:
        nodes += slice_node("ids", "cut", 0, 2, 1)
        nodes += [h.make_node("Cast", ["cut"], ["best"], to=out_type)]
    else:
        nodes += [h.make_node("Cast", ["ids"], ["best"], to=out_type)]
    save(folder, name, nodes, [vi("chars", I32, ["B", "L"]), vi("pad", I32, ["B", "L"])],
         [vi("best", out_type, ["B", "W"])])


def numbers(code, stress):
    mark = "ˈ" if stress else ""
    keys = [str(n) for n in range(100)] + [str(n) for n in range(100, 1000, 100)]
    keys += {"hi": ["thousand", "lakh", "crore"],
             "fr": ["thousand", "million", "millions", "milliard", "milliards"],
             "es": ["thousand", "100+", "millón", "millones"]}[code]
    return {k: mark + "⟨" + k + "⟩" for k in keys}


def g2p_data(folder):
    inputs, outputs = g2p_vocab()
    document = {
        "vocab": {"in": inputs, "out": outputs},
        "numbers": {"hi": numbers("hi", False), "fr": numbers("fr", True), "es": numbers("es", False)},
        "lexicon": {
            "en-us": {"w": {"hello": "həlˈO", "Paris": "A", "PARIS": "B"}, "c": {}},
            "en-gb": {"w": {"hello": "həlˈəʊ"}, "c": {}},
            "hi": {"w": {"नमस्ते": "nəmaste", "दुनिया": "duniya", "प्रतिशत": "prətɪʃət"}, "c": {}},
            "fr": {"w": {"bonjour": "bɔ̃ʒuʁ", "pour": "puʁ", "cent": "sɑ̃"}, "c": {}},
            "es": {"w": {"la": "la", "casa": "ˈkasa", "perro": "ˈpero", "y": ""},
                   "c": {"casa\ta\t#": "ˈkaza", "perro\t#\t#": ""}},
        },
    }
    with open(os.path.join(folder, "morvane_g2p.json"), "w", encoding="utf-8") as f:
        json.dump(document, f, ensure_ascii=False, indent=1, sort_keys=True)


if __name__ == "__main__":
    synthesis_set("int8", False)
    synthesis_set("v1.2/fp32", True)
    synthesis_set("v1.3/int8", True)
    g2p = os.path.join(REPO, "v1.3", "g2p")
    g2p_model(g2p, "MorvaneG2P", I32)
    g2p_data(g2p)
    variants = os.path.join(ROOT, "g2p-outputs")
    g2p_model(variants, "float32", F32)
    g2p_model(variants, "float64", F64)
    g2p_model(variants, "short", I32, short=True)
