#!/usr/bin/python3
"""Writes the tiny Cohere checkpoints under tests/fixtures/cohere/.

Each set is one directory holding encoder, decoder, alignment head and the two
JSON files, with the tensor names, element types and shapes of the real exports
at a toy width (hidden 16, head size 2, 108 cache slots, 64 tokens). Test audio
is tones (tests/support/ToneCode.h): the encoder lists the window's tones, the
decoder reads them back one per step, and the head times them; the answers are
described at make_encoder, make_decoder and make_head.

Regenerate (Debian's python3 with python3-onnx and python3-numpy):

    /usr/bin/python3 tools/make_cohere_fixtures.py

  "2.0"       8 layers x 4 KV heads, v3 encoder, v4 decoder, alignment head
  "2.0-nano"  4 layers x 4 KV heads, same files
  "03-2026"   8 layers x 8 KV heads, v1 encoder, v3 decoder, no head
  "base"      a 2.0 "base" download: v1 encoder, v3 decoder, no head
  "v1"        a v1 decoder (no attention_mask) with 8 x 8 layout
  "faulty-heads"  alignment heads with one fault each (make_faulty_head)
"""
import json
import os

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper

from asr_fixture_nets import tone_code_nodes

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


# The tone code (asr_fixture_nets.tone_code_nodes, tests/support/ToneCode.h): code
# band c is decoder token 5 + c (the piece of one letter) and alignment label c + 1.
# The features are normalised per band, so a band is loud above TONE_LEVEL; the
# tests give their tones raised-cosine edges and a faint noise floor so that no
# band is lit by clicks or rounding noise alone.
TONE_LEVEL = 4.5
EOS, DROPPED, FIRST_TEXT_TOKEN = 3, 4, 5
# Mel frames from a slot's start to the first frame that hears its tone, and from
# the first quiet frame after the tone (whose analysis window reaches 200 samples
# past it) to the slot's end.
START_EDGE, END_EDGE = 14, 13
PAD = ENC * 8 - FRAMES  # mel frames added so that 8 of them make each encoder frame


def tone_codes(out, frames, group, table, blank):
    """`out` [1, frames]: per group of mel frames the table entry of the loudest code band."""
    nodes, inits = tone_code_nodes("mel_padded", frames, group, table, blank, out=out, level=TONE_LEVEL)
    return nodes, inits


def mel_padding():
    return ([helper.make_node("Pad", ["input_features", "mel_pads", "zero_f"], ["mel_padded"])],
            [const("mel_pads", np.array([0, 0, 0, 0, 0, PAD], np.int64)), const("zero_f", np.array(0, np.float32))])


def make_encoder(path, with_states):
    """Row r of hidden_states[:, :, 0] is the token of the r-th tone of the window (a
    tone counts once however many encoder frames it lights), end-of-text after the
    last; the other columns are zero."""
    nodes, inits = mel_padding()
    code_nodes, code_inits = tone_codes("codes", ENC, 8, [FIRST_TEXT_TOKEN + c for c in range(16)], -1)
    nodes += code_nodes
    inits += code_inits + [
        const("minus_one", np.array([[-1]], np.float32)), const("enc_starts", np.array([0], np.int64)),
        const("enc_ends", np.array([ENC - 1], np.int64)), const("axis1", np.array([1], np.int64)),
        const("eos_rows", np.full((1, ENC), EOS, np.float32)), const("enc_len", np.array([ENC], np.int64)),
        const("row_shape", np.array([1, ENC, 1], np.int64)), const("zero_cols", np.zeros((1, ENC, HIDDEN - 1), np.float32)),
        const("row_axis", np.array([1], np.int64)), const("silent", np.array(-1, np.float32)),
    ]
    nodes += [
        # A tone starts where the code is not silence and differs from the frame before.
        helper.make_node("Slice", ["codes", "enc_starts", "enc_ends", "axis1"], ["codes_head"]),
        helper.make_node("Concat", ["minus_one", "codes_head"], ["previous"], axis=1),
        helper.make_node("Equal", ["codes", "previous"], ["same"]),
        helper.make_node("Not", ["same"], ["changed"]),
        helper.make_node("Equal", ["codes", "silent"], ["quiet"]),
        helper.make_node("Not", ["quiet"], ["sounding"]),
        helper.make_node("And", ["changed", "sounding"], ["starts"]),
        helper.make_node("Reshape", ["starts", "enc_len"], ["starts_flat"]),
        helper.make_node("NonZero", ["starts_flat"], ["start_idx"]),
        helper.make_node("Reshape", ["start_idx", "minus_one_i"], ["start_frames"]),
        helper.make_node("Gather", ["codes", "start_frames"], ["tone_tokens"], axis=1),
        helper.make_node("Concat", ["tone_tokens", "eos_rows"], ["padded_tokens"], axis=1),
        helper.make_node("Slice", ["padded_tokens", "enc_starts", "enc_len", "row_axis"], ["row_tokens"]),
        helper.make_node("Reshape", ["row_tokens", "row_shape"], ["token_column"]),
        helper.make_node("Concat", ["token_column", "zero_cols"], ["hidden_states"], axis=2),
    ]
    inits.append(const("minus_one_i", np.array([-1], np.int64)))
    outputs = [info("hidden_states", TensorProto.FLOAT, [1, ENC, HIDDEN])]
    if with_states:
        for name in ("word_timestamp_states", "word_boundary_states"):
            nodes.append(helper.make_node("Constant", [], [name],
                                          value=numpy_helper.from_array(np.zeros((1, ENC, HIDDEN), np.float32))))
            outputs.append(info(name, TensorProto.FLOAT, [1, ENC, HIDDEN]))
    inputs = [info("input_features", TensorProto.FLOAT, [1, MEL, FRAMES]),
              info("feature_length", TensorProto.INT32, [1])]
    save(helper.make_graph(nodes, "cohere_encoder", inputs, outputs, initializer=inits), path)


def make_decoder(path, layers, heads, static_mask, prompt, logits_type=TensorProto.FLOAT, metadata=None):
    """Known answer: every cache gets a 1 at slot position_id. With c the filled
    slots of k_cache_0 after the step, g the open self-mask slots, x the open
    cross-mask frames and r = g - prompt, the decoder emits encoder_hidden_states
    [0, r, 0] (the encoder's r-th tone) when c == g (4, a dropped id, otherwise),
    and end-of-text (3) once r >= x. A cache not carried, a wrong mask or a wrong
    prompt length changes the tokens."""
    cache = [1, heads, SLOTS, HEAD]
    inputs = [info("input_id", TensorProto.INT32, [1, 1]), info("position_id", TensorProto.INT32, [1, 1]),
              info("encoder_hidden_states", TensorProto.FLOAT, [1, ENC, HIDDEN]),
              info("cross_attention_mask", TensorProto.FLOAT16, [1, 1, 1, ENC])]
    mask_len = SLOTS if static_mask else "steps"
    inputs.append(info("attention_mask", TensorProto.FLOAT16, [1, 1, 1, mask_len]))
    inits = [const("slots", np.arange(SLOTS, dtype=np.int64)), const("slot_shape", np.array([1, 1, SLOTS, 1], np.int64)),
             const("zero16", np.array(0, np.float16)), const("cells", np.array(heads * HEAD, np.float32)),
             const("dropped", np.array(DROPPED, np.float32)), const("eos", np.array(EOS, np.float32)),
             const("classes", np.arange(VOCAB, dtype=np.float32)), const("logit_shape", np.array([1, 1, VOCAB], np.int64)),
             const("prompt_len", np.array(prompt, np.float32)), const("row_min", np.array(0, np.float32)),
             const("row_max", np.array(ENC - 1, np.float32)), const("col_starts", np.array([0], np.int64)),
             const("col_ends", np.array([1], np.int64)), const("col_axis", np.array([2], np.int64)),
             const("enc_len", np.array([ENC], np.int64)), const("one_shape", np.array([1], np.int64))]
    nodes = [
        helper.make_node("Cast", ["position_id"], ["pos64"], to=TensorProto.INT64),
        helper.make_node("Reshape", ["pos64", "one_shape"], ["pos1"]),
        helper.make_node("Equal", ["slots", "pos1"], ["hit"]),
        helper.make_node("Cast", ["hit"], ["hit16"], to=TensorProto.FLOAT16),
        helper.make_node("Reshape", ["hit16", "slot_shape"], ["onehot"]),
    ]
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
        helper.make_node("Sub", ["g", "prompt_len"], ["r"]),
        helper.make_node("Clip", ["r", "row_min", "row_max"], ["row_f"]),
        helper.make_node("Cast", ["row_f"], ["row"], to=TensorProto.INT64),
        helper.make_node("Slice", ["encoder_hidden_states", "col_starts", "col_ends", "col_axis"], ["column"]),
        helper.make_node("Reshape", ["column", "enc_len"], ["column_flat"]),
        helper.make_node("Gather", ["column_flat", "row"], ["row_token"], axis=0),
        helper.make_node("Equal", ["c", "g"], ["agree"]),
        helper.make_node("Where", ["agree", "row_token", "dropped"], ["token0"]),
        helper.make_node("GreaterOrEqual", ["r", "x"], ["done"]),
        helper.make_node("Where", ["done", "eos", "token0"], ["token"]),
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
    """CTC scores: 10 for the label of the tone each encoder frame hears (code c is
    label c + 1), 10 for the blank (0) in silence, 0 elsewhere. Boundary scores per
    mel frame: 10 at the edges of each tone's 320 ms slot (the test tones sound 140 ms
    into their slot for 40 ms: start START_EDGE frames before a tone begins, end
    END_EDGE frames after its first quiet frame), -10 elsewhere."""
    nodes, inits = mel_padding()
    ctc_nodes, ctc_inits = tone_codes("labels", ENC, 8, [c + 1 for c in range(16)], 0)
    mel_nodes, mel_inits = tone_codes("frame_codes", FRAMES, 1, list(range(16)), -1)
    nodes += ctc_nodes + mel_nodes
    inits += ctc_inits + mel_inits + [
        const("label_classes", np.arange(classes, dtype=np.float32)), const("label_shape", np.array([1, ENC, 1], np.int64)),
        const("ten", np.array(10, np.float32)), const("minus_ten", np.array(-10, np.float32)),
        const("silent", np.array(-1, np.float32)), const("false_1", np.zeros((1, 1), bool)),
        const("mel_starts", np.array([0], np.int64)), const("mel_ends", np.array([FRAMES - 1], np.int64)),
        const("axis1", np.array([1], np.int64)), const("boundary_shape", np.array([1, FRAMES, 1], np.int64)),
        const("edge", np.array([START_EDGE], np.int64)), const("mel_len", np.array([FRAMES], np.int64)),
        const("edge_end", np.array([FRAMES - END_EDGE], np.int64)),
        const("no_starts", np.zeros((1, START_EDGE), bool)), const("no_ends", np.zeros((1, END_EDGE), bool)),
    ]
    nodes += [
        helper.make_node("Reshape", ["labels", "label_shape"], ["label_column"]),
        helper.make_node("Equal", ["label_column", "label_classes"], ["label_hit"]),
        helper.make_node("Cast", ["label_hit"], ["label_hit_f"], to=TensorProto.FLOAT),
        helper.make_node("Mul", ["label_hit_f", "ten"], ["word_timestamp_logits"]),
        helper.make_node("Equal", ["frame_codes", "silent"], ["frame_quiet"]),
        helper.make_node("Not", ["frame_quiet"], ["active"]),
        helper.make_node("Slice", ["active", "mel_starts", "mel_ends", "axis1"], ["active_head"]),
        helper.make_node("Concat", ["false_1", "active_head"], ["was_active"], axis=1),
        helper.make_node("Not", ["was_active"], ["was_quiet"]),
        helper.make_node("And", ["active", "was_quiet"], ["begins"]),
        helper.make_node("And", ["frame_quiet", "was_active"], ["ends"]),
        helper.make_node("Slice", ["begins", "edge", "mel_len", "axis1"], ["begins_late"]),
        helper.make_node("Concat", ["begins_late", "no_starts"], ["slot_starts"], axis=1),
        helper.make_node("Slice", ["ends", "mel_starts", "edge_end", "axis1"], ["ends_early"]),
        helper.make_node("Concat", ["no_ends", "ends_early"], ["slot_ends"], axis=1),
        helper.make_node("Where", ["slot_starts", "ten", "minus_ten"], ["start_scores"]),
        helper.make_node("Where", ["slot_ends", "ten", "minus_ten"], ["end_scores"]),
        helper.make_node("Reshape", ["start_scores", "boundary_shape"], ["start_column"]),
        helper.make_node("Reshape", ["end_scores", "boundary_shape"], ["end_column"]),
        helper.make_node("Concat", ["start_column", "end_column"], ["word_boundary_logits"], axis=2),
    ]
    inputs = [info("word_timestamp_states", TensorProto.FLOAT, [1, ENC, HIDDEN]),
              info("word_boundary_states", TensorProto.FLOAT, [1, ENC, HIDDEN]),
              info("input_features", TensorProto.FLOAT, [1, MEL, FRAMES]),
              info("feature_length", TensorProto.INT32, [1])]
    outputs = [info("word_timestamp_logits", TensorProto.FLOAT, [1, ENC, classes]),
               info("word_boundary_logits", TensorProto.FLOAT, [1, FRAMES, 2])]
    save(helper.make_graph(nodes, "cohere_alignment_head", inputs, outputs, initializer=inits), path)


def make_faulty_head(path, fault):
    """A head with one fault for the error tests: "missing" has no word_boundary_logits,
    "classes" gives 5 CTC classes, "short" gives 10 CTC frames."""
    frames, classes = (10, 27) if fault == "short" else (ENC, 5 if fault == "classes" else 27)
    nodes = [helper.make_node("Constant", [], ["word_timestamp_logits"],
                              value=numpy_helper.from_array(np.zeros((1, frames, classes), np.float32)))]
    outputs = [info("word_timestamp_logits", TensorProto.FLOAT, [1, frames, classes])]
    if fault != "missing":
        nodes.append(helper.make_node("Constant", [], ["word_boundary_logits"],
                                      value=numpy_helper.from_array(np.zeros((1, FRAMES, 2), np.float32))))
        outputs.append(info("word_boundary_logits", TensorProto.FLOAT, [1, FRAMES, 2]))
    inputs = [info("word_timestamp_states", TensorProto.FLOAT, [1, ENC, HIDDEN]),
              info("word_boundary_states", TensorProto.FLOAT, [1, ENC, HIDDEN]),
              info("input_features", TensorProto.FLOAT, [1, MEL, FRAMES]),
              info("feature_length", TensorProto.INT32, [1])]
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


def make_set(name, layers, heads, encoder_file, decoder_file, with_head, prompt, logits_type=TensorProto.FLOAT):
    folder = os.path.join(ROOT, name)
    os.makedirs(folder, exist_ok=True)
    make_encoder(os.path.join(folder, encoder_file), with_states=with_head)
    make_decoder(os.path.join(folder, decoder_file), layers, heads, static_mask=True, prompt=prompt,
                 logits_type=logits_type)
    write_json(os.path.join(folder, "vocab.json"), vocabulary())
    if with_head:
        make_head(os.path.join(folder, "cohere_alignment_head.onnx"), 27)
        write_json(os.path.join(folder, "alignment_tokenizer.json"), alignment_tokenizer())


def main():
    # Prompts: six tokens for the 2.0 generation, ten for 03-2026.
    make_set("2.0", 8, 4, "cohere_encoder_v3.onnx", "cohere_decoder_cache_external_v4.onnx", True, 6)
    make_set("2.0-nano", 4, 4, "cohere_encoder_v3.onnx", "cohere_decoder_cache_external_v4.onnx", True, 6,
             TensorProto.FLOAT16)
    make_set("03-2026", 8, 8, "cohere_encoder.onnx", "cohere_decoder_cache_external_v3.onnx", False, 10)
    make_set("base", 8, 4, "cohere_encoder.onnx", "cohere_decoder_cache_external_v3.onnx", False, 6)
    folder = os.path.join(ROOT, "v1")
    os.makedirs(folder, exist_ok=True)
    make_decoder(os.path.join(folder, "cohere_decoder_cache_external.onnx"), 8, 8, static_mask=False, prompt=10)
    # A decoder whose cache length comes from enumerated shapes rather than the declared one.
    make_decoder(os.path.join(folder, "cohere_decoder_cache_external_v3.onnx"), 8, 8, static_mask=True, prompt=10,
                 metadata={"shape.k_cache_0": json.dumps({"enumerated": [[1, 8, 54, HEAD], [1, 8, SLOTS, HEAD]]})})
    write_json(os.path.join(folder, "vocab.json"), vocabulary())
    folder = os.path.join(ROOT, "faulty-heads")
    os.makedirs(folder, exist_ok=True)
    for fault in ("missing", "classes", "short"):
        make_faulty_head(os.path.join(folder, f"head_{fault}.onnx"), fault)


if __name__ == "__main__":
    main()
