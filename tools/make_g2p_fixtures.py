#!/usr/bin/python3
"""Tiny neural G2P models whose answers are known, for the g2p tests.

Regenerate (Debian's python3 with python3-onnx):

    /usr/bin/python3 tools/make_g2p_fixtures.py

Writes tests/fixtures/g2p/<root>/kokoro/ (committed; tests never run this).
Each <root> is a models root; the Japanese fixture dictionary beside them
comes from tools/make_japanese_fixture_dict.sh.

English pair: the encoder copies "input_ids" i32 [1, N] into
"encoder_hidden_states" f32 [1, N]. The decoder takes "decoder_input_ids",
"position_ids" i32 [1, T], "causal_mask" f32 [1, T, T] and the hidden states
and gives "logits" [1, T, 48]: row t is the one-hot code of the encoder id at
position position_ids[t] - 1. Positions run 2, 3, ..., so the word's graphemes
come back in order and then the end id 2 that closes the input. With the
vocabulary below ("a" 10 -> "æ", "b" 11 -> "b", ...) a word reads back as
known symbols.
  english            the echo decoder
  english_never_ends always id 10 (no end: the step cap)
  english_ends_first always id 2 (end at once)
  english_tie_nan    the echo plus 1 at id 12 and NaN at ids 0 and 4: ties go
                     to the lower id, NaN never wins

Multilingual pair: the encoder gives "last_hidden_state" f32 [1, N] = the
input ids (it also takes "attention_mask"). The decoder takes
"decoder_input_ids" [1, T], the hidden states and "encoder_attention_mask" and
gives "logits" [1, T, 320]: row t is the one-hot code of the encoder id at
position 7 + t (the word after a 7-byte tag such as "<fra>: "), and the end id 1
past the input.
  multilingual                  the echo decoder
  multilingual_invalid_utf8     0xC3 alone, then the end
  multilingual_spaces           two spaces, then the end
  multilingual_letter_space     "a", " ", "b", then the end
  multilingual_dropped_ids      ids 0, 2, 300, then "x", then the end
  multilingual_no_end           "a" forever (the step cap)
"""

import json
import os
import shutil

import onnx
from onnx import TensorProto, helper

OUT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "fixtures", "g2p"))
F32, I32, I64 = TensorProto.FLOAT, TensorProto.INT32, TensorProto.INT64
ENGLISH_V = 48
MULTI_V = 320
NAN = float("nan")


def const(name, values, kind=I64, dims=None):
    return helper.make_node("Constant", [], [name], value=helper.make_tensor(
        name + "_v", kind, [len(values)] if dims is None else dims, values))


def save(nodes, name, inputs, outputs, path):
    graph = helper.make_graph(nodes, name, inputs, outputs)
    model = helper.make_model(graph, opset_imports=[helper.make_operatorsetid("", 17)], producer_name="make_g2p_fixtures")
    model.ir_version = 8
    onnx.checker.check_model(model)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    onnx.save(model, path)


def copy_encoder(path, inputs, output):
    nodes = [helper.make_node("Cast", ["input_ids"], [output], to=F32)]
    save(nodes, "copy_encoder", [helper.make_tensor_value_info(n, I32, [1, "N"]) for n in inputs],
         [helper.make_tensor_value_info(output, F32, [1, "N"])], path)


def one_hot_rows(index, hidden, pad_value, logits, depth, extra):
    """logits[0, t] = one-hot of hidden[0, clamp(index[0, t])], hidden extended by pad_value."""
    return [
        const("pad", [pad_value], F32, [1, 1]),
        helper.make_node("Concat", [hidden, "pad"], ["extended"], axis=1),
        helper.make_node("Shape", [hidden], ["hidden_shape"]),
        const("one", [1]), const("two", [2]),
        helper.make_node("Slice", ["hidden_shape", "one", "two"], ["last"]),
        helper.make_node("Cast", [index], ["index64"], to=I64),
        helper.make_node("Min", ["index64", "last"], ["clamped"]),
        helper.make_node("Gather", ["extended", "clamped"], ["picked"], axis=1),
        helper.make_node("Squeeze", ["picked", "zero_axis"], ["picked_rows"]),
        const("zero_axis", [0]),
        helper.make_node("Cast", ["picked_rows"], ["ids"], to=I64),
        const("depth", [depth], I64, []),
        const("hot", [0.0, 1.0], F32),
        helper.make_node("OneHot", ["ids", "depth", "hot"], [logits if not extra else "echo"], axis=-1),
    ]


def english_echo_decoder(path, extra=None):
    nodes = [const("offset", [1], I32, []),
             helper.make_node("Sub", ["position_ids", "offset"], ["index"])]
    nodes += one_hot_rows("index", "encoder_hidden_states", 2.0, "logits", ENGLISH_V, extra)
    if extra:
        nodes += [const("bias", extra, F32, [ENGLISH_V]), helper.make_node("Add", ["echo", "bias"], ["logits"])]
    save(reorder(nodes), "english_echo", english_decoder_inputs(), [helper.make_tensor_value_info("logits", F32, [1, "T", ENGLISH_V])], path)


def english_decoder_inputs():
    return [helper.make_tensor_value_info("decoder_input_ids", I32, [1, "T"]),
            helper.make_tensor_value_info("position_ids", I32, [1, "T"]),
            helper.make_tensor_value_info("causal_mask", F32, [1, "T", "T"]),
            helper.make_tensor_value_info("encoder_hidden_states", F32, [1, "N"])]


def multi_decoder_inputs():
    return [helper.make_tensor_value_info("decoder_input_ids", I32, [1, "T"]),
            helper.make_tensor_value_info("encoder_hidden_states", F32, [1, "N"]),
            helper.make_tensor_value_info("encoder_attention_mask", I32, [1, "N"])]


def multi_echo_decoder(path):
    nodes = [helper.make_node("Shape", ["decoder_input_ids"], ["t_shape"]),
             const("t_one", [1]), const("t_two", [2]),
             helper.make_node("Slice", ["t_shape", "t_one", "t_two"], ["t_count"]),
             helper.make_node("Squeeze", ["t_count"], ["t_scalar"]),
             const("start", [7], I64, []), const("step", [1], I64, []),
             helper.make_node("Add", ["t_scalar", "start"], ["stop"]),
             helper.make_node("Range", ["start", "stop", "step"], ["row_index"]),
             helper.make_node("Unsqueeze", ["row_index", "zero_axis"], ["index"])]
    nodes += one_hot_rows("index", "encoder_hidden_states", 1.0, "logits", MULTI_V, None)
    save(reorder(nodes), "multi_echo", multi_decoder_inputs(), [helper.make_tensor_value_info("logits", F32, [1, "T", MULTI_V])], path)


def fixed_sequence_decoder(path, sequence, depth, inputs):
    """Row t predicts sequence[min(t, len - 1)]."""
    table = []
    for token in sequence:
        row = [0.0] * depth
        row[token] = 1.0
        table += row
    nodes = [helper.make_node("Shape", ["decoder_input_ids"], ["t_shape"]),
             const("one", [1]), const("two", [2]),
             helper.make_node("Slice", ["t_shape", "one", "two"], ["t_count"]),
             helper.make_node("Squeeze", ["t_count"], ["t_scalar"]),
             const("zero", [0], I64, []), const("step", [1], I64, []),
             helper.make_node("Range", ["zero", "t_scalar", "step"], ["rows"]),
             const("last", [len(sequence) - 1], I64, []),
             helper.make_node("Min", ["rows", "last"], ["clamped"]),
             const("table", table, F32, [len(sequence), depth]),
             helper.make_node("Gather", ["table", "clamped"], ["picked"], axis=0),
             const("lead", [0]),
             helper.make_node("Unsqueeze", ["picked", "lead"], ["logits"])]
    save(nodes, "fixed_sequence", inputs, [helper.make_tensor_value_info("logits", F32, [1, "T", depth])], path)


def reorder(nodes):
    """Constants first, so every node follows the ones it reads."""
    return [n for n in nodes if n.op_type == "Constant"] + [n for n in nodes if n.op_type != "Constant"]


ENGLISH_VOCAB = {
    "grapheme_to_id": {"a": 10, "b": 11, "c": 12, "d": 13, "t": 14, "é": 15, "ab": 16, "": 17},
    "id_to_phoneme": {"10": "æ", "11": "b", "12": "k", "+13": "d", "14": "t", "15": "e", "x": "ignored", "4": "NaN!"},
    "bos_token_id": 1, "eos_token_id": 2, "unk_token_id": 3,
}


def fresh_root(name):
    """The models root of one fixture, emptied first (other fixtures in OUT stay)."""
    shutil.rmtree(os.path.join(OUT, name), ignore_errors=True)
    return os.path.join(OUT, name, "kokoro")


def english_root(name, decoder):
    folder = fresh_root(name)
    copy_encoder(os.path.join(folder, "G2PEncoder.onnx"), ["input_ids"], "encoder_hidden_states")
    decoder(os.path.join(folder, "G2PDecoder.onnx"))
    with open(os.path.join(folder, "g2p_vocab.json"), "w", encoding="utf-8") as f:
        json.dump(ENGLISH_VOCAB, f, ensure_ascii=False, indent=1)


def multi_root(name, decoder):
    folder = fresh_root(name)
    copy_encoder(os.path.join(folder, "MultilingualG2PEncoder.onnx"), ["input_ids", "attention_mask"], "last_hidden_state")
    decoder(os.path.join(folder, "MultilingualG2PDecoder.onnx"))


def main():
    english_root("english", english_echo_decoder)
    english_root("english_never_ends", lambda p: fixed_sequence_decoder(p, [10], ENGLISH_V, english_decoder_inputs()))
    english_root("english_ends_first", lambda p: fixed_sequence_decoder(p, [2], ENGLISH_V, english_decoder_inputs()))
    bias = [0.0] * ENGLISH_V
    bias[12] = 1.0
    bias[0] = NAN
    bias[4] = NAN
    english_root("english_tie_nan", lambda p: english_echo_decoder(p, bias))

    def byte(c):
        return ord(c) + 3
    multi_root("multilingual", multi_echo_decoder)
    for name, sequence in [("multilingual_invalid_utf8", [0xC3 + 3, 1]),
                           ("multilingual_spaces", [byte(" "), byte(" "), 1]),
                           ("multilingual_letter_space", [byte("a"), byte(" "), byte("b"), 1]),
                           ("multilingual_dropped_ids", [0, 2, 300, byte("x"), 1]),
                           ("multilingual_no_end", [byte("a")])]:
        multi_root(name, lambda p, s=sequence: fixed_sequence_decoder(p, s, MULTI_V, multi_decoder_inputs()))


if __name__ == "__main__":
    main()
