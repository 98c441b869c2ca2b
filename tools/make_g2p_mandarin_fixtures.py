#!/usr/bin/python3
"""Tiny polyphone classifiers whose answers are known, for the Mandarin g2p tests.

Regenerate (Debian's python3 with python3-onnx):

    /usr/bin/python3 tools/make_g2p_mandarin_fixtures.py

Writes tests/fixtures/g2p_mandarin/<variant>/ (committed; tests never run this),
each with "g2pw.onnx", "vocab.txt" and "POLYPHONIC_CHARS.txt".

The model takes "input_ids", "attention_mask", "token_type_ids" i32 [1, L],
"phoneme_mask" f32 [1, N], "char_ids" and "position_ids" i32 [1] and gives
"probs" [1, N] = phoneme_mask * one-hot(input_ids[position_ids + 1] mod N):
the token after the target steers the label. With the vocabulary below
甲 乙 丙 丁 戊 (ids 5..9) pick labels 0..4, and [SEP] (3) picks label 3.
  g2pw            L = 16, N = 5
  g2pw_symbolic   L and N symbolic
  g2pw_float16    probs as float16
  g2pw_no_position  without "position_ids"
  g2pw_four_probs N = 4 in the model (the catalogue has 5 labels)
  g2pw_short      L = 1
  g2pw_failing    reads input_ids[position_ids + 100]: every prediction fails
"""

import os
import shutil

import onnx
from onnx import TensorProto, helper

OUT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "fixtures",
                                    "g2p_mandarin"))
F32, F16, I32, I64 = TensorProto.FLOAT, TensorProto.FLOAT16, TensorProto.INT32, TensorProto.INT64

VOCAB = ["[PAD]", "[UNK]", "[CLS]", "[SEP]", "", "甲", "乙", "丙", "丁", "戊", "行", "得", "嘚", "长", "你", "好", "，"]

# Labels sort to: ㄉㄜ2 0, ㄉㄞ3 1, ㄉㄟ3 2, ㄏㄤ2 3, ㄒㄧㄥ2 4.
CATALOG = """# polyphones of the fixture
行\tㄏㄤ2
行\tㄒㄧㄥ2
得\tㄉㄜ2
得\tㄉㄞ3
嘚\tㄉㄟ3
"""


def const(name, values, kind=I64, dims=None):
    return helper.make_node("Constant", [], [name], value=helper.make_tensor(
        name + "_v", kind, [len(values)] if dims is None else dims, values))


def build(path, length, labels, probs_type=F32, with_position=True, step=1):
    nodes = []
    if with_position:
        nodes += [
            helper.make_node("Cast", ["position_ids"], ["pos64"], to=I64),
            const("one", [step]),
            helper.make_node("Add", ["pos64", "one"], ["next_pos"]),
        ]
    else:
        nodes += [const("next_pos", [1])]
    nodes += [
        helper.make_node("Gather", ["input_ids", "next_pos"], ["next_id"], axis=1),  # [1, 1]
        helper.make_node("Cast", ["next_id"], ["next64"], to=I64),
        const("depth", [labels]),
        helper.make_node("Mod", ["next64", "depth"], ["label"]),
        const("onoff", [0.0, 1.0], F32),
        helper.make_node("OneHot", ["label", "depth", "onoff"], ["hot"], axis=-1),  # [1, 1, labels]
        const("flat", [1, labels]),
        helper.make_node("Reshape", ["hot", "flat"], ["hot2"]),
        helper.make_node("Mul", ["hot2", "phoneme_mask"], ["scores"]),
    ]
    if probs_type == F32:
        nodes.append(helper.make_node("Identity", ["scores"], ["probs"]))
    else:
        nodes.append(helper.make_node("Cast", ["scores"], ["probs"], to=probs_type))
    seq = [1, length]
    inputs = [
        helper.make_tensor_value_info("input_ids", I32, seq),
        helper.make_tensor_value_info("attention_mask", I32, seq),
        helper.make_tensor_value_info("token_type_ids", I32, seq),
        helper.make_tensor_value_info("phoneme_mask", F32, [1, labels if isinstance(length, int) else "N"]),
        helper.make_tensor_value_info("char_ids", I32, [1]),
    ]
    if with_position:
        inputs.append(helper.make_tensor_value_info("position_ids", I32, [1]))
    outputs = [helper.make_tensor_value_info("probs", probs_type, [1, labels if isinstance(length, int) else "N"])]
    graph = helper.make_graph(nodes, "g2pw_fixture", inputs, outputs)
    model = helper.make_model(graph, opset_imports=[helper.make_operatorsetid("", 17)],
                              producer_name="make_g2p_mandarin_fixtures")
    model.ir_version = 8
    onnx.checker.check_model(model)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    onnx.save(model, path)


def variant(name, **kwargs):
    folder = os.path.join(OUT, name)
    os.makedirs(folder, exist_ok=True)
    build(os.path.join(folder, "g2pw.onnx"), **kwargs)
    with open(os.path.join(folder, "vocab.txt"), "w", encoding="utf-8") as f:
        f.write("\n".join(VOCAB) + "\n")
    with open(os.path.join(folder, "POLYPHONIC_CHARS.txt"), "w", encoding="utf-8") as f:
        f.write(CATALOG)


def main():
    if os.path.isdir(OUT):
        shutil.rmtree(OUT)
    variant("g2pw", length=16, labels=5)
    variant("g2pw_symbolic", length="L", labels=5)
    variant("g2pw_float16", length=16, labels=5, probs_type=F16)
    variant("g2pw_no_position", length=16, labels=5, with_position=False)
    variant("g2pw_four_probs", length=16, labels=4)
    variant("g2pw_short", length=1, labels=5)
    variant("g2pw_failing", length=16, labels=5, step=100)


if __name__ == "__main__":
    main()
