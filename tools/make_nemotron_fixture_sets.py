#!/usr/bin/python3
"""Fixture models of the Nemotron streaming blocks.

Regenerate (Debian's python3 with python3-onnx and python3-numpy):

    /usr/bin/python3 tools/make_nemotron_fixture_sets.py

Writes tests/fixtures/asr/nemotron/ (committed; tests never run this).

encoder-split/: the three models of a split encoder with the real feature
names, caches [1, 4, 3, 2] (channel) and [1, 4, 2, 3] (time), so each half
takes two layers:
  front end: pre_encoded = mel + 1, pre_encoded_length = mel_length;
  layers 0-1: hidden = pre_encoded * 2 + cache_len, caches + 100;
  layers 2-3: encoded = hidden + prompt_id, encoded_length = pre_encoded_length,
  caches + 200, cache_len_out = cache_len + 1.
So a test reads which half saw which layers and that each feature reached its model.

stateful_encoder.onnx: a single encoder declaring one state pair (state_in.step,
state_out.step). nemotron-streaming/560ms/ and english-faults/: the English
engine's set and its one-output-missing variants (see make_english_encoder);
bench-2240ms/: the same code at the real 2240 ms shapes, for bench/.

multilingual/latin/1120ms/: a multilingual variant folder for model-set loading:
metadata.json (chunk_mel_frames 16, encoder_dim 64, prompts auto/en/de, tags 14
and 15), tokenizer.json ("<en>" 14, "<de>" 15, "<blank>" at blank_idx 16) and
tokenizer.json.corrupt (a second "<blank>" at 3); encoder.onnx is stateless,
encoder_v2.onnx declares a state pair, so a loaded set shows which file won;
decoder, joint and decoder_joint as the English set's;
joint_noencproj_batched.onnx takes encoder_proj [1, 4, 640].
multilingual/step-paths/: decoder_joint_argmax (the same choice as token_id) and
decoder_joint_noencproj (the same code read from element 0 of encoder_proj
[1, 1, 640]), so every step path gives one answer.
multilingual/engine/: the engine's variant folder (chunks of 2,560 samples, two
encoder frames each, blank 1024, tags 14 "<en>" and 15 "<de>", prompts auto 0, en 1,
de 2). encoder.onnx takes "prompt_id" and gives "encoder_proj" [1, T, 640] (row t
starts with the frame's token) beside "encoded"; it answers the English set's tone
code, writes the prompt's tag (en 14, de 15, auto none) into frame 0 of a stream's
first chunk (cache_len 1) and falls silent (every frame blank) once cache_len
passes 10, so late speech decodes blank live and a fresh-state re-decode finds it.
The step models are the English set's and step-paths'; joint_noencproj_batched
(K = 4) applies the same joint rule to element 0 of every encoder_proj row.
multilingual/engine-parts/: the same encoder stateful (caches as state_in/state_out
pairs), the same encoder split in three, a slow copy (extra matrix work whose
result is multiplied by zero) for the overlap benchmark, and batched joints of
width 8 and with float16 logits.
"""

import os

import numpy as np
from onnx import TensorProto, helper

from asr_fixture_nets import const, save, tone_code_nodes

OUT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "fixtures", "asr",
                                    "nemotron"))
MEL = [1, 4, 3]
CHANNEL_HALF = [1, 2, 3, 2]
TIME_HALF = [1, 2, 2, 3]
F = TensorProto.FLOAT
I = TensorProto.INT32


def tensor(name, kind, shape):
    return helper.make_tensor_value_info(name, kind, shape)


def make_split_encoder(folder):
    front = helper.make_graph(
        [helper.make_node("Add", ["mel", "one"], ["pre_encoded"]),
         helper.make_node("Add", ["mel_length", "zero_i"], ["pre_encoded_length"])],
        "encoder_frontend",
        [tensor("mel", F, MEL), tensor("mel_length", I, [1])],
        [tensor("pre_encoded", F, MEL), tensor("pre_encoded_length", I, [1])],
        [const("one", np.float32([1.0])),
         const("zero_i", np.int32([0]))])
    save(front, os.path.join(folder, "encoder_frontend.onnx"), "make_nemotron_fixture_sets")

    lower = helper.make_graph(
        [helper.make_node("Mul", ["pre_encoded", "two"], ["doubled"]),
         helper.make_node("Cast", ["cache_len"], ["cache_len_f"], to=F),
         helper.make_node("Add", ["doubled", "cache_len_f"], ["hidden"]),
         helper.make_node("Add", ["pre_encoded_length", "cache_len"], ["lower_length"]),
         helper.make_node("Add", ["cache_channel", "hundred"], ["cache_channel_out"]),
         helper.make_node("Add", ["cache_time", "hundred"], ["cache_time_out"])],
        "encoder_body_0_11",
        [tensor("pre_encoded", F, MEL), tensor("pre_encoded_length", I, [1]), tensor("cache_channel", F, CHANNEL_HALF),
         tensor("cache_time", F, TIME_HALF), tensor("cache_len", I, [1])],
        [tensor("hidden", F, MEL), tensor("lower_length", I, [1]), tensor("cache_channel_out", F, CHANNEL_HALF),
         tensor("cache_time_out", F, TIME_HALF)],
        [const("two", np.float32([2.0])), const("hundred", np.float32([100.0]))])
    save(lower, os.path.join(folder, "encoder_body_0_11.onnx"), "make_nemotron_fixture_sets")

    upper = helper.make_graph(
        [helper.make_node("Cast", ["prompt_id"], ["prompt_f"], to=F),
         helper.make_node("Add", ["hidden", "prompt_f"], ["encoded"]),
         helper.make_node("Add", ["pre_encoded_length", "zero_i"], ["encoded_length"]),
         helper.make_node("Add", ["cache_channel", "two_hundred"], ["cache_channel_out"]),
         helper.make_node("Add", ["cache_time", "two_hundred"], ["cache_time_out"]),
         helper.make_node("Add", ["cache_len", "one_i"], ["cache_len_out"])],
        "encoder_body_12_23",
        [tensor("hidden", F, MEL), tensor("pre_encoded_length", I, [1]), tensor("cache_channel", F, CHANNEL_HALF),
         tensor("cache_time", F, TIME_HALF), tensor("cache_len", I, [1]), tensor("prompt_id", I, [1])],
        [tensor("encoded", F, MEL), tensor("encoded_length", I, [1]), tensor("cache_channel_out", F, CHANNEL_HALF),
         tensor("cache_time_out", F, TIME_HALF), tensor("cache_len_out", I, [1])],
        [const("two_hundred", np.float32([200.0])), const("zero_i", np.int32([0])), const("one_i", np.int32([1]))])
    save(upper, os.path.join(folder, "encoder_body_12_23.onnx"), "make_nemotron_fixture_sets")




# The English streaming set (nemotron-streaming/560ms): chunks of 16 mel frames
# behind a pre-encode cache of 9, two encoder frames of 8 mel frames per chunk.
# The encoder reads the tone code from mel columns 9 onward, so a misplaced mel
# cache shifts the tokens; code bands 0-13 are tokens 0-13, band 14 the probe
# 200 + the incoming cache_len (the chunk count the caches carried), band 15 the
# token REPEAT, on which the step models never give the blank. encoded[0, 0, t]
# holds the frame's token (blank when silent), every other row 0. The older
# "encoder_int8" answers token + 100, so a test tells which encoder was bound.
# Step models: the running token comes back as "decoder_out" (every element);
# the joint answers the frame's token unless it equals that running token
# (then the blank), and on REPEAT (running token + 1) mod 1024 at every step.
# h_out = h_in + 1, c_out = c_in + 2.
ENGLISH_META = {"chunk_mel_frames": 16, "chunk_ms": 560, "total_mel_frames": 25, "pre_encode_cache": 9,
                "encoder_dim": 64, "cache_channel_shape": [1, 2, 4, 64], "cache_time_shape": [1, 2, 64, 4],
                "vocab_size": 1024, "blank_idx": 1024, "decoder_hidden": 640, "decoder_layers": 2}
ENGLISH_VOCAB = {0: "\u2581the", 1: "\u2581quick", 2: "\u2581brown", 3: "\u2581fox", 4: "\u2581jump", 5: "s",
                 6: "\u2581over", 7: "\u2581lazy", 8: "\u2581dog", 9: "\u2581hello", 10: "\u2581world",
                 11: "\u2581good", 12: "bye", 13: "!"}
BLANK = 1024.0
REPEAT = 500.0
DIM = 64
FRAMES = 2
GROUP = 8
STATE = [2, 1, 640]


def make_english_encoder(path, addend=0.0, with_encoded=True, dim=DIM, frames=FRAMES, channel=None, time=None):
    channel = channel or [1, 2, 4, dim]
    time = time or [1, 2, dim, 4]
    total = 9 + frames * GROUP
    table = [float(i) + addend for i in range(14)] + [200.0, REPEAT]
    mask = [0.0] * 14 + [1.0, 0.0]
    tone, tone_inits = tone_code_nodes("mel_chunk", frames, GROUP, table, BLANK, addend="cache_len_f", mask=mask)
    nodes = [
        helper.make_node("Slice", ["mel", "cut_start", "cut_end", "cut_axis"], ["mel_chunk"]),
        helper.make_node("Cast", ["cache_len"], ["cache_len_f"], to=F),
    ] + tone + [
        helper.make_node("Reshape", ["tone_tokens", "row_shape"], ["row"]),
        helper.make_node("ConstantOfShape", ["zero_rows_shape"], ["zero_rows"],
                         value=helper.make_tensor("z", F, [1], [0.0])),
        helper.make_node("Concat", ["row", "zero_rows"], ["encoded"], axis=1),
        helper.make_node("Add", ["cache_channel", "one"], ["cache_channel_out"]),
        helper.make_node("Add", ["cache_time", "one"], ["cache_time_out"]),
        helper.make_node("Add", ["cache_len", "one_i"], ["cache_len_out"]),
        helper.make_node("Add", ["mel_length", "zero_i"], ["length_seen"]),
    ]
    outputs = [tensor("cache_channel_out", F, channel), tensor("cache_time_out", F, time),
               tensor("cache_len_out", I, [1]), tensor("length_seen", I, [1])]
    if with_encoded:
        outputs.insert(0, tensor("encoded", F, [1, dim, frames]))
    else:
        nodes.append(helper.make_node("Add", ["encoded", "zero_f"], ["other"]))
        outputs.insert(0, tensor("other", F, [1, dim, frames]))
    graph = helper.make_graph(
        nodes, "encoder",
        [tensor("mel", F, [1, 128, total]), tensor("mel_length", I, [1]), tensor("cache_channel", F, channel),
         tensor("cache_time", F, time), tensor("cache_len", I, [1])],
        outputs,
        tone_inits + [const("cut_start", np.int64([9])), const("cut_end", np.int64([total])),
                      const("cut_axis", np.int64([2])), const("row_shape", np.int64([1, 1, frames])),
                      const("zero_rows_shape", np.int64([1, dim - 1, frames])),
                      const("one", np.float32([1.0])), const("one_i", np.int32([1])), const("zero_i", np.int32([0])),
                      const("zero_f", np.float32([0.0]))])
    save(graph, path, "make_nemotron_fixture_sets")


def joint_nodes(last_float):  # noqa: D401
    """Nodes turning encoder [1, DIM, 1] and the running token (float [1]) into logits."""
    return [
        helper.make_node("Reshape", ["encoder", "flat"], ["e"]),
        helper.make_node("Gather", ["e", "i0"], ["e0"]),
        helper.make_node("Add", [last_float, "one"], ["next"]),
        helper.make_node("Mod", ["next", "vocab"], ["repeat_token"], fmod=1),
        helper.make_node("Equal", ["e0", last_float], ["same"]),
        helper.make_node("Where", ["same", "blank", "e0"], ["plain"]),
        helper.make_node("Equal", ["e0", "repeat"], ["is_repeat"]),
        helper.make_node("Where", ["is_repeat", "repeat_token", "plain"], ["token_f"]),
        helper.make_node("Cast", ["token_f"], ["token_i"], to=TensorProto.INT64),
        helper.make_node("OneHot", ["token_i", "depth", "onoff"], ["hot"], axis=-1),
        helper.make_node("Reshape", ["hot", "logits_shape"], ["logits"]),
    ]


def joint_inits():
    return [const("flat", np.int64([-1])), const("i0", np.int64([0])), const("one", np.float32([1.0])),
            const("vocab", np.float32([1024.0])), const("blank", np.float32([BLANK])),
            const("repeat", np.float32([REPEAT])), const("depth", np.int64([1025])),
            const("onoff", np.float32([0.0, 1.0])), const("logits_shape", np.int64([1, 1, 1, 1025]))]


def state_nodes():
    return [helper.make_node("Add", ["h_in", "one"], ["h_out"]), helper.make_node("Add", ["c_in", "two"], ["c_out"])]


STEP_INPUTS = [tensor("token", I, [1, 1]), tensor("token_length", I, [1]), tensor("h_in", F, STATE),
               tensor("c_in", F, STATE)]


def make_english_decoder(path, with_decoder_out=True):
    nodes = [helper.make_node("Cast", ["token"], ["token_f"], to=F),
             helper.make_node("Reshape", ["token_f", "flat"], ["token_1"]),
             helper.make_node("Expand", ["token_1", "out_shape"], ["decoder_out"]),
             helper.make_node("Add", ["token_length", "zero_i"], ["length_seen"])] + state_nodes()
    outputs = [tensor("h_out", F, STATE), tensor("c_out", F, STATE), tensor("length_seen", I, [1])]
    if with_decoder_out:
        outputs.insert(0, tensor("decoder_out", F, [1, 640, 1]))
    graph = helper.make_graph(nodes, "decoder", STEP_INPUTS, outputs,
                              [const("flat", np.int64([-1])), const("out_shape", np.int64([1, 640, 1])),
                               const("one", np.float32([1.0])), const("two", np.float32([2.0])),
                               const("zero_i", np.int32([0]))])
    save(graph, path, "make_nemotron_fixture_sets")


def make_english_joint(path, with_logits=True, dim=DIM):
    nodes = [helper.make_node("Reshape", ["decoder", "flat"], ["d"]),
             helper.make_node("Gather", ["d", "i0"], ["last"])] + joint_nodes("last")
    output = "logits"
    if not with_logits:
        nodes.append(helper.make_node("Add", ["logits", "zero_f"], ["scores"]))
        output = "scores"
    graph = helper.make_graph(nodes, "joint", [tensor("encoder", F, [1, dim, 1]), tensor("decoder", F, [1, 640, 1])],
                              [tensor(output, F, [1, 1, 1, 1025])], joint_inits() + [const("zero_f", np.float32([0.0]))])
    save(graph, path, "make_nemotron_fixture_sets")


def make_english_decoder_joint(path, with_h_out=True, dim=DIM):
    nodes = [helper.make_node("Cast", ["token"], ["running_f"], to=F),
             helper.make_node("Reshape", ["running_f", "flat"], ["last"]),
             helper.make_node("Add", ["token_length", "zero_i"], ["length_seen"])] + joint_nodes("last") + state_nodes()
    outputs = [tensor("logits", F, [1, 1, 1, 1025]), tensor("c_out", F, STATE), tensor("length_seen", I, [1])]
    if with_h_out:
        outputs.insert(1, tensor("h_out", F, STATE))
    graph = helper.make_graph(nodes, "decoder_joint", STEP_INPUTS + [tensor("encoder", F, [1, dim, 1])], outputs,
                              joint_inits() + [const("two", np.float32([2.0])), const("zero_i", np.int32([0]))])
    save(graph, path, "make_nemotron_fixture_sets")


def make_english_set(folder):
    import json
    os.makedirs(os.path.join(folder, "encoder"), exist_ok=True)
    make_english_encoder(os.path.join(folder, "encoder", "encoder_int8_v2.onnx"))
    make_english_encoder(os.path.join(folder, "encoder", "encoder_int8.onnx"), addend=100.0)
    make_english_decoder(os.path.join(folder, "decoder.onnx"))
    make_english_joint(os.path.join(folder, "joint.onnx"))
    make_english_decoder_joint(os.path.join(folder, "decoder_joint.onnx"))
    # Required by the repository, unused by the engine.
    make_english_decoder(os.path.join(folder, "preprocessor.onnx"))
    with open(os.path.join(folder, "tokenizer.json"), "w", encoding="utf-8") as f:
        json.dump({str(k): v for k, v in ENGLISH_VOCAB.items()}, f, ensure_ascii=False, indent=1)
    with open(os.path.join(folder, "metadata.json"), "w", encoding="utf-8") as f:
        json.dump(ENGLISH_META, f, indent=1)


def make_english_faults(folder):
    make_english_encoder(os.path.join(folder, "encoder_no_encoded.onnx"), with_encoded=False)
    make_english_decoder(os.path.join(folder, "decoder_no_decoder_out.onnx"), with_decoder_out=False)
    make_english_joint(os.path.join(folder, "joint_no_logits.onnx"), with_logits=False)
    make_english_decoder_joint(os.path.join(folder, "decoder_joint_no_h_out.onnx"), with_h_out=False)


def make_stateful_encoder(path):
    """A single encoder that declares one state pair: encoded = mel + state, state + 1."""
    graph = helper.make_graph(
        [helper.make_node("Add", ["mel", "state_in.step"], ["encoded"]),
         helper.make_node("Add", ["state_in.step", "one"], ["state_out.step"])],
        "stateful_encoder",
        [tensor("mel", F, MEL), tensor("state_in.step", F, [1])],
        [tensor("encoded", F, MEL), tensor("state_out.step", F, [1])],
        [const("one", np.float32([1.0]))])
    save(graph, path, "make_nemotron_fixture_sets")


def make_english_bench_set(folder):
    """The real 2240 ms shapes (224 mel frames, 28 encoder frames of 1024, caches
    [1, 24, 70, 1024] and [1, 24, 1024, 8]) with the same tone code, for bench/."""
    import json
    os.makedirs(os.path.join(folder, "encoder"), exist_ok=True)
    make_english_encoder(os.path.join(folder, "encoder", "encoder_int8_v2.onnx"), dim=1024, frames=28,
                         channel=[1, 24, 70, 1024], time=[1, 24, 1024, 8])
    make_english_decoder(os.path.join(folder, "decoder.onnx"))
    make_english_joint(os.path.join(folder, "joint.onnx"), dim=1024)
    make_english_decoder_joint(os.path.join(folder, "decoder_joint.onnx"), dim=1024)
    with open(os.path.join(folder, "tokenizer.json"), "w", encoding="utf-8") as f:
        json.dump({str(k): v for k, v in ENGLISH_VOCAB.items()}, f, ensure_ascii=False, indent=1)


MULTI_META = {"chunk_mel_frames": 16, "chunk_ms": 1120, "total_mel_frames": 25, "pre_encode_cache": 9,
              "encoder_dim": 64, "cache_channel_shape": [1, 4, 4, 64], "cache_time_shape": [1, 4, 64, 4],
              "vocab_size": 16, "blank_idx": 16, "decoder_hidden": 640, "decoder_layers": 2,
              "num_prompts": 4, "default_prompt_id": 0, "prompt_dictionary": {"auto": 0, "en": 1, "de": 2},
              "lang_tag_token_ids": [14, 15]}
MULTI_VOCAB = dict(list(ENGLISH_VOCAB.items()) + [(14, "<en>"), (15, "<de>"), (16, "<blank>")])


def make_batched_joint(path, width=4):
    graph = helper.make_graph(
        [helper.make_node("ReduceSum", ["encoder_proj"], ["total"], keepdims=0),
         helper.make_node("Expand", ["total", "logits_shape"], ["logits"])],
        "joint_noencproj_batched",
        [tensor("encoder_proj", F, [1, width, 640]), tensor("decoder", F, [1, 640, 1])],
        [tensor("logits", F, [1, width, 1, 17])],
        [const("logits_shape", np.int64([1, width, 1, 17]))])
    save(graph, path, "make_nemotron_fixture_sets")


def make_decoder_joint_argmax(path):
    nodes = [helper.make_node("Cast", ["token"], ["running_f"], to=F),
             helper.make_node("Reshape", ["running_f", "flat"], ["last"])] + joint_nodes("last") + [
        helper.make_node("ArgMax", ["logits"], ["best"], axis=3, keepdims=0),
        helper.make_node("Cast", ["best"], ["best_i"], to=I),
        helper.make_node("Reshape", ["best_i", "id_shape"], ["token_id"])] + state_nodes()
    graph = helper.make_graph(nodes, "decoder_joint_argmax", STEP_INPUTS + [tensor("encoder", F, [1, DIM, 1])],
                              [tensor("token_id", I, [1, 1]), tensor("h_out", F, STATE), tensor("c_out", F, STATE)],
                              joint_inits() + [const("two", np.float32([2.0])), const("id_shape", np.int64([1, 1]))])
    save(graph, path, "make_nemotron_fixture_sets")


def make_decoder_joint_noencproj(path):
    nodes = [helper.make_node("Identity", ["encoder_proj"], ["encoder"]),
             helper.make_node("Cast", ["token"], ["running_f"], to=F),
             helper.make_node("Reshape", ["running_f", "flat"], ["last"])] + joint_nodes("last") + state_nodes()
    graph = helper.make_graph(nodes, "decoder_joint_noencproj", STEP_INPUTS + [tensor("encoder_proj", F, [1, 1, 640])],
                              [tensor("logits", F, [1, 1, 1, 1025]), tensor("h_out", F, STATE),
                               tensor("c_out", F, STATE)],
                              joint_inits() + [const("two", np.float32([2.0]))])
    save(graph, path, "make_nemotron_fixture_sets")


def make_multilingual_load_set(folder):
    import json
    os.makedirs(folder, exist_ok=True)
    make_english_encoder(os.path.join(folder, "encoder.onnx"))
    make_stateful_encoder(os.path.join(folder, "encoder_v2.onnx"))
    make_english_decoder(os.path.join(folder, "decoder.onnx"))
    make_english_joint(os.path.join(folder, "joint.onnx"))
    make_english_decoder_joint(os.path.join(folder, "decoder_joint.onnx"))
    make_batched_joint(os.path.join(folder, "joint_noencproj_batched.onnx"))
    steps = os.path.join(os.path.dirname(os.path.dirname(folder)), "step-paths")
    os.makedirs(steps, exist_ok=True)
    make_decoder_joint_argmax(os.path.join(steps, "decoder_joint_argmax.onnx"))
    make_decoder_joint_noencproj(os.path.join(steps, "decoder_joint_noencproj.onnx"))
    with open(os.path.join(folder, "tokenizer.json"), "w", encoding="utf-8") as f:
        json.dump({str(k): v for k, v in MULTI_VOCAB.items()}, f, ensure_ascii=False, indent=1)
    corrupt = dict(MULTI_VOCAB)
    corrupt[3] = "<blank>"
    with open(os.path.join(folder, "tokenizer.json.corrupt"), "w", encoding="utf-8") as f:
        json.dump({str(k): v for k, v in corrupt.items()}, f, ensure_ascii=False, indent=1)
    with open(os.path.join(folder, "metadata.json"), "w", encoding="utf-8") as f:
        json.dump(MULTI_META, f, indent=1)


# The multilingual engine's set (see the module docstring).
ENGINE_META = {"chunk_mel_frames": 16, "chunk_ms": 1120, "total_mel_frames": 25, "pre_encode_cache": 9,
               "encoder_dim": 64, "cache_channel_shape": [1, 4, 4, 64], "cache_time_shape": [1, 4, 64, 4],
               "vocab_size": 1024, "blank_idx": 1024, "decoder_hidden": 640, "decoder_layers": 2,
               "num_prompts": 4, "default_prompt_id": 0, "prompt_dictionary": {"auto": 0, "en": 1, "de": 2},
               "lang_tag_token_ids": [14, 15]}
ENGINE_VOCAB = dict(list(ENGLISH_VOCAB.items()) + [(14, "<en>"), (15, "<de>"), (1024, "<blank>")])
ENGINE_CHANNEL = [1, 4, 4, 64]
ENGINE_TIME = [1, 4, 64, 4]
ENGINE_SILENT_AFTER = 10


def engine_encoder_nodes(mel_input, slow=False):
    """Nodes from `mel_input` [1, 128, 25], cache_len and prompt_id to encoded and encoder_proj."""
    table = [float(i) for i in range(14)] + [200.0, REPEAT]
    mask = [0.0] * 14 + [1.0, 0.0]
    tone, inits = tone_code_nodes("mel_chunk", FRAMES, GROUP, table, BLANK, addend="cache_len_f", mask=mask)
    nodes = [
        helper.make_node("Slice", [mel_input, "cut_start", "cut_end", "cut_axis"], ["mel_chunk"]),
        helper.make_node("Cast", ["cache_len"], ["cache_len_f"], to=F),
    ] + tone + [
        # Silent once the carried counter passes the limit.
        helper.make_node("Greater", ["cache_len_f", "silent_after"], ["worn"]),
        helper.make_node("Where", ["worn", "blank_f", "tone_tokens"], ["live_tokens"]),
        # The prompt's tag in frame 0 of the first chunk.
        helper.make_node("Gather", ["tag_table", "prompt_id"], ["tag"], axis=0),
        helper.make_node("Equal", ["cache_len", "one_i"], ["first_chunk"]),
        helper.make_node("Equal", ["tag", "blank_f"], ["tag_is_blank"]),
        helper.make_node("Not", ["tag_is_blank"], ["has_tag"]),
        helper.make_node("And", ["first_chunk", "has_tag"], ["tag_now"]),
        helper.make_node("And", ["tag_now", "frame0"], ["tag_here"]),
        helper.make_node("Where", ["tag_here", "tag", "live_tokens"], ["tokens"]),
        helper.make_node("Reshape", ["tokens", "row_shape"], ["row"]),
        helper.make_node("ConstantOfShape", ["zero_rows_shape"], ["zero_rows"],
                         value=helper.make_tensor("z", F, [1], [0.0])),
        helper.make_node("Concat", ["row", "zero_rows"], ["encoded_raw"], axis=1),
        helper.make_node("Reshape", ["tokens", "column_shape"], ["column"]),
        helper.make_node("ConstantOfShape", ["zero_columns_shape"], ["zero_columns"],
                         value=helper.make_tensor("zc", F, [1], [0.0])),
        helper.make_node("Concat", ["column", "zero_columns"], ["encoder_proj"], axis=2),
    ]
    inits += [const("cut_start", np.int64([9])), const("cut_end", np.int64([25])), const("cut_axis", np.int64([2])),
              const("silent_after", np.float32([ENGINE_SILENT_AFTER])), const("blank_f", np.float32([BLANK])),
              const("tag_table", np.float32([BLANK, 14.0, 15.0, BLANK])), const("one_i", np.int32([1])),
              const("frame0", np.array([True, False])), const("row_shape", np.int64([1, 1, FRAMES])),
              const("zero_rows_shape", np.int64([1, DIM - 1, FRAMES])),
              const("column_shape", np.int64([1, FRAMES, 1])), const("zero_columns_shape", np.int64([1, FRAMES, 639]))]
    if slow:
        # Matrix work that changes nothing: its sum times zero is added to encoded.
        inits += [const("work_start_shape", np.int64([1, 512])), const("zero_f", np.float32([0.0]))]
        nodes += [helper.make_node("RandomUniform", [], ["work"], shape=[512, 512], low=-0.01, high=0.01, seed=7.0),
                  helper.make_node("ReduceSum", ["mel_chunk"], ["mel_total"], keepdims=1),
                  helper.make_node("Reshape", ["mel_total", "one_shape"], ["mel_scalar"]),
                  helper.make_node("Expand", ["mel_scalar", "work_start_shape"], ["w0"])]
        inits.append(const("one_shape", np.int64([1, 1])))
        last = "w0"
        for i in range(12):
            nodes.append(helper.make_node("MatMul", [last, "work"], [f"w{i + 1}"]))
            last = f"w{i + 1}"
        nodes += [helper.make_node("ReduceSum", [last], ["work_total"], keepdims=0),
                  helper.make_node("Mul", ["work_total", "zero_f"], ["nothing"]),
                  helper.make_node("Add", ["encoded_raw", "nothing"], ["encoded"])]
    else:
        nodes.append(helper.make_node("Identity", ["encoded_raw"], ["encoded"]))
    return nodes, inits


ENGINE_INPUTS = [tensor("mel", F, [1, 128, 25]), tensor("mel_length", I, [1]), tensor("cache_len", I, [1]),
                 tensor("prompt_id", I, [1])]
ENGINE_OUTPUTS = [tensor("encoded", F, [1, DIM, FRAMES]), tensor("encoder_proj", F, [1, FRAMES, 640]),
                  tensor("cache_len_out", I, [1])]


def make_engine_encoder(path, slow=False):
    nodes, inits = engine_encoder_nodes("mel", slow)
    nodes += [helper.make_node("Add", ["cache_channel", "one"], ["cache_channel_out"]),
              helper.make_node("Add", ["cache_time", "one"], ["cache_time_out"]),
              helper.make_node("Add", ["cache_len", "one_i"], ["cache_len_out"])]
    inits.append(const("one", np.float32([1.0])))
    graph = helper.make_graph(
        nodes, "encoder",
        ENGINE_INPUTS[:2] + [tensor("cache_channel", F, ENGINE_CHANNEL), tensor("cache_time", F, ENGINE_TIME)] +
        ENGINE_INPUTS[2:],
        ENGINE_OUTPUTS + [tensor("cache_channel_out", F, ENGINE_CHANNEL), tensor("cache_time_out", F, ENGINE_TIME)],
        inits)
    save(graph, path, "make_nemotron_fixture_sets")


def make_engine_stateful_encoder(path):
    nodes, inits = engine_encoder_nodes("mel")
    nodes += [helper.make_node("Add", ["state_in.cache_channel", "one"], ["state_out.cache_channel"]),
              helper.make_node("Add", ["state_in.cache_time", "one"], ["state_out.cache_time"]),
              helper.make_node("Add", ["cache_len", "one_i"], ["cache_len_out"])]
    inits.append(const("one", np.float32([1.0])))
    graph = helper.make_graph(
        nodes, "encoder_stateful",
        ENGINE_INPUTS + [tensor("state_in.cache_channel", F, ENGINE_CHANNEL),
                         tensor("state_in.cache_time", F, ENGINE_TIME)],
        ENGINE_OUTPUTS + [tensor("state_out.cache_channel", F, ENGINE_CHANNEL),
                          tensor("state_out.cache_time", F, ENGINE_TIME)],
        inits)
    save(graph, path, "make_nemotron_fixture_sets")


def make_engine_split_encoder(folder):
    half_channel = [1, 2, 4, 64]
    half_time = [1, 2, 64, 4]
    front = helper.make_graph(
        [helper.make_node("Identity", ["mel"], ["pre_encoded"]),
         helper.make_node("Identity", ["mel_length"], ["pre_encoded_length"])],
        "encoder_frontend", ENGINE_INPUTS[:2],
        [tensor("pre_encoded", F, [1, 128, 25]), tensor("pre_encoded_length", I, [1])])
    save(front, os.path.join(folder, "encoder_frontend.onnx"), "make_nemotron_fixture_sets")
    lower = helper.make_graph(
        [helper.make_node("Identity", ["pre_encoded"], ["hidden"]),
         helper.make_node("Add", ["cache_channel", "one"], ["cache_channel_out"]),
         helper.make_node("Add", ["cache_time", "one"], ["cache_time_out"]),
         helper.make_node("Add", ["pre_encoded_length", "cache_len"], ["lower_length"])],
        "encoder_body_0_11",
        [tensor("pre_encoded", F, [1, 128, 25]), tensor("pre_encoded_length", I, [1]),
         tensor("cache_channel", F, half_channel), tensor("cache_time", F, half_time), tensor("cache_len", I, [1])],
        [tensor("hidden", F, [1, 128, 25]), tensor("cache_channel_out", F, half_channel),
         tensor("cache_time_out", F, half_time), tensor("lower_length", I, [1])],
        [const("one", np.float32([1.0]))])
    save(lower, os.path.join(folder, "encoder_body_0_11.onnx"), "make_nemotron_fixture_sets")
    nodes, inits = engine_encoder_nodes("hidden")
    nodes += [helper.make_node("Add", ["cache_channel", "one"], ["cache_channel_out"]),
              helper.make_node("Add", ["cache_time", "one"], ["cache_time_out"]),
              helper.make_node("Add", ["cache_len", "one_i"], ["cache_len_out"]),
              helper.make_node("Identity", ["pre_encoded_length"], ["encoded_length"])]
    inits.append(const("one", np.float32([1.0])))
    upper = helper.make_graph(
        nodes, "encoder_body_12_23",
        [tensor("hidden", F, [1, 128, 25]), tensor("pre_encoded_length", I, [1]),
         tensor("cache_channel", F, half_channel), tensor("cache_time", F, half_time), tensor("cache_len", I, [1]),
         tensor("prompt_id", I, [1])],
        ENGINE_OUTPUTS + [tensor("cache_channel_out", F, half_channel), tensor("cache_time_out", F, half_time),
                          tensor("encoded_length", I, [1])],
        inits)
    save(upper, os.path.join(folder, "encoder_body_12_23.onnx"), "make_nemotron_fixture_sets")


def make_engine_batched_joint(path, width, half=False):
    nodes = [
        helper.make_node("Gather", ["encoder_proj", "i0"], ["rows"], axis=2),
        helper.make_node("Reshape", ["rows", "flat"], ["e0"]),
        helper.make_node("Reshape", ["decoder", "flat"], ["d"]),
        helper.make_node("Gather", ["d", "i0"], ["last"]),
        helper.make_node("Add", ["last", "one"], ["next"]),
        helper.make_node("Mod", ["next", "vocab"], ["repeat_token"], fmod=1),
        helper.make_node("Equal", ["e0", "last"], ["same"]),
        helper.make_node("Where", ["same", "blank", "e0"], ["plain"]),
        helper.make_node("Equal", ["e0", "repeat"], ["is_repeat"]),
        helper.make_node("Expand", ["repeat_token", "width_shape"], ["repeat_row"]),
        helper.make_node("Where", ["is_repeat", "repeat_row", "plain"], ["token_f"]),
        helper.make_node("Cast", ["token_f"], ["token_i"], to=TensorProto.INT64),
        helper.make_node("OneHot", ["token_i", "depth", "onoff"], ["hot"], axis=-1),
        helper.make_node("Reshape", ["hot", "logits_shape"], ["logits_f"]),
    ]
    kind = TensorProto.FLOAT16 if half else F
    nodes.append(helper.make_node("Cast", ["logits_f"], ["logits"], to=kind))
    inits = [const("i0", np.int64(0)), const("flat", np.int64([-1])), const("one", np.float32([1.0])),
             const("vocab", np.float32([1024.0])), const("blank", np.float32([BLANK])),
             const("repeat", np.float32([REPEAT])), const("width_shape", np.int64([width])),
             const("depth", np.int64([1025])), const("onoff", np.float32([0.0, 1.0])),
             const("logits_shape", np.int64([1, width, 1, 1025]))]
    graph = helper.make_graph(nodes, "joint_noencproj_batched",
                              [tensor("encoder_proj", F, [1, width, 640]), tensor("decoder", F, [1, 640, 1])],
                              [tensor("logits", kind, [1, width, 1, 1025])], inits)
    save(graph, path, "make_nemotron_fixture_sets")


def make_multilingual_engine_set(folder, parts):
    import json
    os.makedirs(folder, exist_ok=True)
    make_engine_encoder(os.path.join(folder, "encoder.onnx"))
    make_english_decoder(os.path.join(folder, "decoder.onnx"))
    make_english_joint(os.path.join(folder, "joint.onnx"))
    make_english_decoder_joint(os.path.join(folder, "decoder_joint.onnx"))
    make_decoder_joint_argmax(os.path.join(folder, "decoder_joint_argmax.onnx"))
    make_decoder_joint_noencproj(os.path.join(folder, "decoder_joint_noencproj.onnx"))
    make_engine_batched_joint(os.path.join(folder, "joint_noencproj_batched.onnx"), 4)
    with open(os.path.join(folder, "tokenizer.json"), "w", encoding="utf-8") as f:
        json.dump({str(k): v for k, v in ENGINE_VOCAB.items()}, f, ensure_ascii=False, indent=1)
    with open(os.path.join(folder, "metadata.json"), "w", encoding="utf-8") as f:
        json.dump(ENGINE_META, f, indent=1)
    os.makedirs(parts, exist_ok=True)
    make_engine_stateful_encoder(os.path.join(parts, "encoder_stateful.onnx"))
    make_engine_encoder(os.path.join(parts, "encoder_slow.onnx"), slow=True)
    make_engine_split_encoder(os.path.join(parts, "split"))
    make_engine_batched_joint(os.path.join(parts, "joint_noencproj_batched_k8.onnx"), 8)
    make_engine_batched_joint(os.path.join(parts, "joint_noencproj_batched_f16.onnx"), 4, half=True)


if __name__ == "__main__":
    make_split_encoder(os.path.join(OUT, "encoder-split"))
    make_stateful_encoder(os.path.join(OUT, "stateful_encoder.onnx"))
    make_english_bench_set(os.path.join(OUT, "bench-2240ms"))
    make_english_set(os.path.join(OUT, "nemotron-streaming", "560ms"))
    make_english_faults(os.path.join(OUT, "english-faults"))
    make_multilingual_load_set(os.path.join(OUT, "multilingual", "latin", "1120ms"))
    make_multilingual_engine_set(os.path.join(OUT, "multilingual", "engine"),
                                 os.path.join(OUT, "multilingual", "engine-parts"))
