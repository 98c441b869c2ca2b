#!/usr/bin/python3
"""Reference values and a tiny language pack for the PocketTTS tests.

Regenerate (Debian's python3 with python3-numpy and python3-onnx):

    /usr/bin/python3 tools/make_pockettts_fixtures.py

Writes tests/fixtures/tts/pockettts/ (committed; tests never run this):

  noise.json   for seeds 0 and 42, computed here from the published algorithms
               and not from the engine: the four SplitMix64 state words, the first
               eight xoshiro256** outputs, the first eight draws below 16,777,217
               (a fresh generator) and the first 32 noise values at temperature
               0.7 (another fresh generator), in float32 arithmetic.
  pocket-tts/v2.1/english_2026-10/   a 6-layer float32 pack whose answers are known:

  conditioning rows   element 0 = 1 marks a text row, element 1 = 1 any conditioning
                      row (voice or text), element 2 = the token id
  cond_step           conditioning [1, 1, 1024] + cache<i> [2, 1, 512, 16, 64] and
                      position<i> [1] -> the row written into slot position<i> of both
                      planes, position + 1 (outputs new_cache_<2i+1>_x and pos_out_<i>,
                      listed last layer first)
  cond_prefill        conditioning [1, 256, 1024], valid_len [1] -> rows 0..valid_len-1
                      written into slots position.., position + valid_len
  flowlm_step         sequence [1, 1, 32], bos_emb [32] + caches -> caches unchanged,
                      position + 1; transformer_out [1, 1, 1024] = (position, bos_emb,
                      sequence with NaN as 0, zeros); eos [1, 1, 1] = k + 1 - 2T - 4.5
                      where k = position - C, C the marked conditioning rows and T the
                      marked text rows of layer 0: the logit first passes -4.0 at step
                      index 2T after conditioning
  cond_prefill_ane,   the split-cache ("ane") pair: k_cache<i>/v_cache<i> [1, 512, 16, 64] and
  flowlm_step_ane     position<i> [1] in, new_k_cache<i>/new_v_cache<i>/new_position<i> out;
                      the prefill writes the rows into the key caches and, negated, into
                      the value caches; the step takes no bos_emb, keeps the caches and gives
                      transformer_out = (position, sequence with NaN as 0, zeros) and is_eos
                      by the flowlm_step rule on k_cache0
  flow_decoder_fused  transformer_out [1, 1024], latent_init [1, 32] -> latent_final
                      = latent_init + transformer_out[0:32]
  mimi_decoder        latent [1, 32], attn0_offset [1], conv0_prev and res0_conv0_prev
                      [1, 4, 2] -> audio [1, 1, 1920] = (latent[0], attn0_offset,
                      conv0_prev[0], zeros); var_21 = attn0_offset + 1, var_5 =
                      conv0_prev + 1, var_9 = res0_conv0_prev + 2
  mimi_encoderv2      (beside v2.1) audio [1, 1, 240000] -> conditioning [1, 125, 1024]:
                      row t holds the mean of audio frame t (1,920 samples)
  pocket-tts/v2.1/german_24l/   the same pack (cond_prefill, flowlm_step, flow_decoder_fused,
                      mimi_decoder, constants_bin) with 24 layers and float16 caches
  constants_bin       bos_emb 1..32, a 64-row text table (row r marked as a text row
                      with id r), the front end's fixture tokenizer, voice "alba" (10
                      marked voice positions, offset 10), mimi_init_state/attn0_offset.bin
                      = 100, a marked bos_before_voice row (element 2 = -1) and zero
                      speaker projections (with encoder_recover_pinv.bin beside v2.1)
  state/  pocket_state.prefill.onnx and pocket_state.generate.onnx for 6 layers, states
                      k_cache<i>/v_cache<i> float16 [1, 512, 16, 64]:
                      prefill   conditioning [1, 256, 1024], valid_len [1], position [1] ->
                                rows 0..valid_len-1 into slots position.. of k_cache<i> and,
                                negated, of v_cache<i>; new_position = position + valid_len
                      generate  sequence [1, 1, 32], latent_init [1, 32], position [1] ->
                                the sequence into elements 32..63 of slot position of every
                                state; latent_final = latent_init + sequence + position;
                                is_eos [1] = position + 1 - C - 2T - 4.5 (C, T the marked rows
                                of k_cache0, as flowlm_step)
  state_plain/        the same with 2 layers and a prefill without new_position
  state_f32/          the same with 2 layers and float32 states
"""
import json
import os
import shutil
import struct

import numpy as np
import onnx
from onnx import TensorProto as TP
from onnx import helper as h

OUT = os.path.join(os.path.dirname(__file__), "..", "tests", "fixtures", "tts", "pockettts")
MASK = (1 << 64) - 1


def splitmix_state(seed):
    words = []
    for k in range(1, 5):
        z = (seed + k * 0x9E3779B97F4A7C15) & MASK
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & MASK
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & MASK
        words.append(z ^ (z >> 31))
    return words


def rotl(x, k):
    return ((x << k) | (x >> (64 - k))) & MASK


class Xoshiro:
    def __init__(self, seed):
        self.s = splitmix_state(seed)

    def next(self):
        s = self.s
        result = (rotl((s[1] * 5) & MASK, 7) * 9) & MASK
        t = (s[1] << 17) & MASK
        s[2] ^= s[0]
        s[3] ^= s[1]
        s[1] ^= s[2]
        s[0] ^= s[3]
        s[2] ^= t
        s[3] = rotl(s[3], 45)
        return result

    def below(self, bound):
        m = (self.next() & 0xFFFFFFFF) * bound
        if (m & 0xFFFFFFFF) < bound:
            t = ((1 << 32) - bound) % bound
            while (m & 0xFFFFFFFF) < t:
                m = (self.next() & 0xFFFFFFFF) * bound
        return m >> 32

    def unit(self):
        return np.float32(self.below(16777217)) * np.float32(2.0 ** -24)

    def gaussian(self, temperature):
        u1 = self.unit() + np.float32(np.finfo(np.float32).smallest_subnormal)
        u2 = self.unit()
        c = np.frombuffer(np.uint32(0x40C90FDA).tobytes(), dtype=np.float32)[0]
        return (np.cos(c * u2) * np.sqrt(np.float32(-2.0) * np.log(u1))) * np.sqrt(np.float32(temperature))


def noise_reference():
    seeds = {}
    for seed in (0, 42):
        g = Xoshiro(seed)
        state = [str(w) for w in g.s]
        outputs = [str(g.next()) for _ in range(8)]
        g = Xoshiro(seed)
        below = [g.below(16777217) for _ in range(8)]
        g = Xoshiro(seed)
        noise = [float(g.gaussian(0.7)) for _ in range(32)]
        seeds[str(seed)] = {"state": state, "next": outputs, "below": below, "noise": noise}
    return seeds


F16, F32, I64 = TP.FLOAT16, TP.FLOAT, TP.INT64
CACHE = [2, 1, 512, 16, 64]
PACKS = os.path.join(OUT, "pocket-tts", "v2.1")
# The pack being written: its folder, layer count and cache element type.
PACK = os.path.join(PACKS, "english_2026-10")
LAYERS = 6
CACHE_TYPE = F32


def vi(name, dtype, shape):
    return h.make_tensor_value_info(name, dtype, shape)


def const(name, values, dtype=I64, dims=None):
    values = list(values)
    return h.make_node("Constant", [], [name],
                       value=h.make_tensor(name + "_v", dtype, dims if dims is not None else [len(values)], values))


def save(name, nodes, inputs, outputs):
    graph = h.make_graph(nodes, name, inputs, outputs)
    model = h.make_model(graph, opset_imports=[h.make_opsetid("", 17)])
    model.ir_version = 8
    onnx.checker.check_model(model)
    onnx.save(model, os.path.join(PACK, name + ".onnx"))


def cache_io():
    inputs, outputs = [], []
    for i in range(LAYERS):
        inputs += [vi(f"cache{i}", CACHE_TYPE, CACHE), vi(f"position{i}", F32, [1])]
    for i in reversed(range(LAYERS)):
        outputs += [vi(f"new_cache_{2 * i + 1}_x", CACHE_TYPE, CACHE), vi(f"pos_out_{i}", F32, [1])]
    return inputs, outputs


def slots():
    return [const("slots", [float(s) for s in range(512)], F32), const("mask_shape", [1, 1, 512, 1, 1])]


def cond_step():
    nodes = slots() + [const("row_shape", [1, 1, 1, 16, 64]), const("one", [1.0], F32)]
    nodes.append(h.make_node("Reshape", ["conditioning", "row_shape"], ["row32"]))
    nodes.append(h.make_node("Cast", ["row32"], ["row"], to=CACHE_TYPE))
    for i in range(LAYERS):
        nodes += [
            h.make_node("Equal", ["slots", f"position{i}"], [f"m{i}"]),
            h.make_node("Reshape", [f"m{i}", "mask_shape"], [f"mask{i}"]),
            h.make_node("Where", [f"mask{i}", "row", f"cache{i}"], [f"new_cache_{2 * i + 1}_x"]),
            h.make_node("Add", [f"position{i}", "one"], [f"pos_out_{i}"]),
        ]
    inputs, outputs = cache_io()
    save("cond_step", nodes, [vi("conditioning", F32, [1, 1, 1024])] + inputs, outputs)


def cond_prefill():
    nodes = slots() + [
        const("rows_shape", [256, 1024]), const("zero", [0.0], F32), const("last", [255.0], F32),
        const("cache_rows", [1, 1, 512, 16, 64]),
        h.make_node("Reshape", ["conditioning", "rows_shape"], ["block32"]),
        h.make_node("Cast", ["block32"], ["block"], to=CACHE_TYPE),
    ]
    for i in range(LAYERS):
        nodes += [
            h.make_node("Sub", ["slots", f"position{i}"], [f"idx{i}"]),
            h.make_node("GreaterOrEqual", [f"idx{i}", "zero"], [f"ge{i}"]),
            h.make_node("Less", [f"idx{i}", "valid_len"], [f"lt{i}"]),
            h.make_node("And", [f"ge{i}", f"lt{i}"], [f"m{i}"]),
            h.make_node("Reshape", [f"m{i}", "mask_shape"], [f"mask{i}"]),
            h.make_node("Clip", [f"idx{i}", "zero", "last"], [f"ci{i}"]),
            h.make_node("Cast", [f"ci{i}"], [f"ii{i}"], to=I64),
            h.make_node("Gather", ["block", f"ii{i}"], [f"g{i}"], axis=0),
            h.make_node("Reshape", [f"g{i}", "cache_rows"], [f"r{i}"]),
            h.make_node("Where", [f"mask{i}", f"r{i}", f"cache{i}"], [f"new_cache_{2 * i + 1}_x"]),
            h.make_node("Add", [f"position{i}", "valid_len"], [f"pos_out_{i}"]),
        ]
    inputs, outputs = cache_io()
    save("cond_prefill", nodes,
         [vi("conditioning", F32, [1, 256, 1024]), vi("valid_len", F32, [1])] + inputs, outputs)


def flowlm_step():
    nodes = [
        const("one", [1.0], F32), const("two", [2.0], F32), const("bias", [-4.5], F32),
        const("zeros", [0.0] * 959, F32, [1, 1, 959]), const("s3", [1, 1, 1]), const("s32", [1, 1, 32]),
        const("t_start", [0, 0, 0, 0, 0]), const("t_end", [1, 1, 512, 1, 1]),
        const("c_start", [0, 0, 0, 0, 1]), const("c_end", [1, 1, 512, 1, 2]),
        const("zero32", [0.0] * 32, F32, [1, 1, 32]),
        h.make_node("Cast", ["cache0"], ["cache0_32"], to=F32),
        h.make_node("Slice", ["cache0_32", "t_start", "t_end"], ["text_marks"]),
        h.make_node("Slice", ["cache0_32", "c_start", "c_end"], ["cond_marks"]),
        h.make_node("ReduceSum", ["text_marks"], ["T"], keepdims=0),
        h.make_node("ReduceSum", ["cond_marks"], ["C"], keepdims=0),
        h.make_node("Sub", ["position0", "C"], ["k"]),
        h.make_node("Mul", ["T", "two"], ["twoT"]),
        h.make_node("Add", ["k", "one"], ["k1"]),
        h.make_node("Sub", ["k1", "twoT"], ["d"]),
        h.make_node("Add", ["d", "bias"], ["e"]),
        h.make_node("Reshape", ["e", "s3"], ["eos"]),
        h.make_node("Reshape", ["position0", "s3"], ["p3"]),
        h.make_node("Reshape", ["bos_emb", "s32"], ["b3"]),
        h.make_node("IsNaN", ["sequence"], ["nan"]),
        h.make_node("Where", ["nan", "zero32", "sequence"], ["seq"]),
        h.make_node("Concat", ["p3", "b3", "seq", "zeros"], ["transformer_out"], axis=2),
    ]
    for i in range(LAYERS):
        nodes += [h.make_node("Identity", [f"cache{i}"], [f"new_cache_{2 * i + 1}_x"]),
                  h.make_node("Add", [f"position{i}", "one"], [f"pos_out_{i}"])]
    inputs, outputs = cache_io()
    save("flowlm_step", nodes, [vi("sequence", F32, [1, 1, 32]), vi("bos_emb", F32, [32])] + inputs,
         [vi("transformer_out", F32, [1, 1, 1024])] + outputs + [vi("eos", F32, [1, 1, 1])])


SPLIT = [1, 512, 16, 64]


def split_io():
    inputs, outputs = [], []
    for i in range(LAYERS):
        inputs += [vi(f"k_cache{i}", CACHE_TYPE, SPLIT), vi(f"v_cache{i}", CACHE_TYPE, SPLIT),
                   vi(f"position{i}", F32, [1])]
    for i in reversed(range(LAYERS)):
        outputs += [vi(f"new_k_cache{i}", CACHE_TYPE, SPLIT), vi(f"new_v_cache{i}", CACHE_TYPE, SPLIT),
                    vi(f"new_position{i}", F32, [1])]
    return inputs, outputs


def cond_prefill_ane():
    nodes = [
        const("slots", [float(s) for s in range(512)], F32), const("mask_shape", [1, 512, 1, 1]),
        const("rows_shape", [256, 1024]), const("zero", [0.0], F32), const("last", [255.0], F32),
        const("cache_rows", [1, 512, 16, 64]),
        h.make_node("Reshape", ["conditioning", "rows_shape"], ["block32"]),
        h.make_node("Cast", ["block32"], ["block"], to=CACHE_TYPE),
        h.make_node("Neg", ["block"], ["nblock"]),
    ]
    for i in range(LAYERS):
        nodes += [
            h.make_node("Sub", ["slots", f"position{i}"], [f"idx{i}"]),
            h.make_node("GreaterOrEqual", [f"idx{i}", "zero"], [f"ge{i}"]),
            h.make_node("Less", [f"idx{i}", "valid_len"], [f"lt{i}"]),
            h.make_node("And", [f"ge{i}", f"lt{i}"], [f"m{i}"]),
            h.make_node("Reshape", [f"m{i}", "mask_shape"], [f"mask{i}"]),
            h.make_node("Clip", [f"idx{i}", "zero", "last"], [f"ci{i}"]),
            h.make_node("Cast", [f"ci{i}"], [f"ii{i}"], to=I64),
            h.make_node("Gather", ["block", f"ii{i}"], [f"gk{i}"], axis=0),
            h.make_node("Reshape", [f"gk{i}", "cache_rows"], [f"rk{i}"]),
            h.make_node("Gather", ["nblock", f"ii{i}"], [f"gv{i}"], axis=0),
            h.make_node("Reshape", [f"gv{i}", "cache_rows"], [f"rv{i}"]),
            h.make_node("Where", [f"mask{i}", f"rk{i}", f"k_cache{i}"], [f"new_k_cache{i}"]),
            h.make_node("Where", [f"mask{i}", f"rv{i}", f"v_cache{i}"], [f"new_v_cache{i}"]),
            h.make_node("Add", [f"position{i}", "valid_len"], [f"new_position{i}"]),
        ]
    inputs, outputs = split_io()
    save("cond_prefill_ane", nodes,
         [vi("conditioning", F32, [1, 256, 1024]), vi("valid_len", F32, [1])] + inputs, outputs)


def flowlm_step_ane():
    nodes = [
        const("one", [1.0], F32), const("two", [2.0], F32), const("bias", [-4.5], F32),
        const("zeros", [0.0] * 991, F32, [1, 1, 991]), const("s3", [1, 1, 1]),
        const("t_start", [0, 0, 0, 0]), const("t_end", [1, 512, 1, 1]),
        const("c_start", [0, 0, 0, 1]), const("c_end", [1, 512, 1, 2]),
        const("zero32", [0.0] * 32, F32, [1, 1, 32]),
        h.make_node("Cast", ["k_cache0"], ["k0_32"], to=F32),
        h.make_node("Slice", ["k0_32", "t_start", "t_end"], ["text_marks"]),
        h.make_node("Slice", ["k0_32", "c_start", "c_end"], ["cond_marks"]),
        h.make_node("ReduceSum", ["text_marks"], ["T"], keepdims=0),
        h.make_node("ReduceSum", ["cond_marks"], ["C"], keepdims=0),
        h.make_node("Sub", ["position0", "C"], ["k"]),
        h.make_node("Mul", ["T", "two"], ["twoT"]),
        h.make_node("Add", ["k", "one"], ["k1"]),
        h.make_node("Sub", ["k1", "twoT"], ["d"]),
        h.make_node("Add", ["d", "bias"], ["e"]),
        h.make_node("Reshape", ["e", "s3"], ["is_eos"]),
        h.make_node("Reshape", ["position0", "s3"], ["p3"]),
        h.make_node("IsNaN", ["sequence"], ["nan"]),
        h.make_node("Where", ["nan", "zero32", "sequence"], ["seq"]),
        h.make_node("Concat", ["p3", "seq", "zeros"], ["transformer_out"], axis=2),
    ]
    for i in range(LAYERS):
        nodes += [h.make_node("Identity", [f"k_cache{i}"], [f"new_k_cache{i}"]),
                  h.make_node("Identity", [f"v_cache{i}"], [f"new_v_cache{i}"]),
                  h.make_node("Add", [f"position{i}", "one"], [f"new_position{i}"])]
    inputs, outputs = split_io()
    save("flowlm_step_ane", nodes, [vi("sequence", F32, [1, 1, 32])] + inputs,
         [vi("transformer_out", F32, [1, 1, 1024])] + outputs + [vi("is_eos", F32, [1, 1, 1])])


def flow_decoder():
    nodes = [const("s0", [0, 0]), const("s1", [1, 32]),
             h.make_node("Slice", ["transformer_out", "s0", "s1"], ["head"]),
             h.make_node("Add", ["latent_init", "head"], ["latent_final"])]
    save("flow_decoder_fused", nodes, [vi("transformer_out", F32, [1, 1024]), vi("latent_init", F32, [1, 32])],
         [vi("latent_final", F32, [1, 32])])


def mimi_decoder():
    nodes = [
        const("one", [1.0], F32), const("two", [2.0], F32), const("s0", [0, 0]), const("s1", [1, 1]),
        const("flat", [1, 1, 1]), const("zeros", [0.0] * 1917, F32, [1, 1, 1917]),
        const("c_start", [0, 0, 0]), const("c_end", [1, 1, 1]),
        h.make_node("Slice", ["latent", "s0", "s1"], ["l0"]),
        h.make_node("Reshape", ["l0", "flat"], ["a0"]),
        h.make_node("Reshape", ["attn0_offset", "flat"], ["a1"]),
        h.make_node("Slice", ["conv0_prev", "c_start", "c_end"], ["a2"]),
        h.make_node("Concat", ["a0", "a1", "a2", "zeros"], ["audio"], axis=2),
        h.make_node("Add", ["attn0_offset", "one"], ["var_21"]),
        h.make_node("Add", ["conv0_prev", "one"], ["var_5"]),
        h.make_node("Add", ["res0_conv0_prev", "two"], ["var_9"]),
    ]
    save("mimi_decoder", nodes,
         [vi("latent", F32, [1, 32]), vi("attn0_offset", F32, [1]), vi("conv0_prev", F32, [1, 4, 2]),
          vi("res0_conv0_prev", F32, [1, 4, 2])],
         [vi("var_9", F32, [1, 4, 2]), vi("audio", F32, [1, 1, 1920]), vi("var_21", F32, [1]),
          vi("var_5", F32, [1, 4, 2])])


def mimi_encoder():
    nodes = [const("frames", [1, 125, 1920]), const("wide", [1, 125, 1024]),
             h.make_node("Reshape", ["audio", "frames"], ["framed"]),
             h.make_node("ReduceMean", ["framed"], ["mean"], axes=[2], keepdims=1),
             h.make_node("Expand", ["mean", "wide"], ["conditioning"])]
    graph = h.make_graph(nodes, "mimi_encoderv2", [vi("audio", F32, [1, 1, 240000])],
                         [vi("conditioning", F32, [1, 125, 1024])])
    model = h.make_model(graph, opset_imports=[h.make_opsetid("", 17)])
    model.ir_version = 8
    onnx.checker.check_model(model)
    onnx.save(model, os.path.join(OUT, "pocket-tts", "mimi_encoderv2.onnx"))


def safetensors(path, tensors):
    header, data = {}, b""
    for name, (dtype, shape, raw) in tensors.items():
        header[name] = {"dtype": dtype, "shape": shape, "data_offsets": [len(data), len(data) + len(raw)]}
        data += raw
    text = json.dumps(header).encode()
    with open(path, "wb") as f:
        f.write(struct.pack("<Q", len(text)) + text + data)


def constants():
    folder = os.path.join(PACK, "constants_bin")
    os.makedirs(os.path.join(folder, "mimi_init_state"), exist_ok=True)
    np.arange(1, 33, dtype="<f4").tofile(os.path.join(folder, "bos_emb.bin"))
    table = np.zeros((64, 1024), dtype="<f4")
    table[:, 0] = 1.0
    table[:, 1] = 1.0
    table[:, 2] = np.arange(64)
    table.tofile(os.path.join(folder, "text_embed_table.bin"))
    shutil.copyfile(os.path.join(OUT, "..", "sentencepiece", "plain.model"), os.path.join(folder, "tokenizer.model"))
    voice = {}
    for i in range(LAYERS):
        cache = np.zeros((2, 1, 10, 16, 64), dtype="<f4")
        cache[:, 0, :, 0, 1] = 1.0
        voice[f"transformer.layers.{i}.self_attn/cache"] = ("F32", [2, 1, 10, 16, 64], cache.tobytes())
        voice[f"transformer.layers.{i}.self_attn/offset"] = ("I64", [1], struct.pack("<q", 10))
    safetensors(os.path.join(folder, "alba.safetensors"), voice)
    np.array([100.0], dtype="<f4").tofile(os.path.join(folder, "mimi_init_state", "attn0_offset.bin"))
    bos_before_voice = np.zeros(1024, dtype="<f4")
    bos_before_voice[1] = 1.0
    bos_before_voice[2] = -1.0
    bos_before_voice.tofile(os.path.join(folder, "bos_before_voice.bin"))
    # The projections are present so a cached pack needs no repair; their values are unused.
    np.zeros(32768, dtype="<f4").tofile(os.path.join(folder, "speaker_proj_weight.bin"))
    np.zeros(32768, dtype="<f4").tofile(os.path.join(OUT, "pocket-tts", "encoder_recover_pinv.bin"))


STATE = [1, 512, 16, 64]


def state_io(layers, dtype):
    inputs, outputs = [], []
    for i in range(layers):
        for kind in ("k", "v"):
            inputs.append(vi(f"state_in.{kind}_cache{i}", dtype, STATE))
            outputs.append(vi(f"state_out.{kind}_cache{i}", dtype, STATE))
    return inputs, outputs


def state_models(folder, layers, dtype, new_position):
    global PACK
    PACK = folder
    os.makedirs(folder, exist_ok=True)
    mask_shape = [const("slots", [float(s) for s in range(512)], F32), const("mask_shape", [1, 512, 1, 1])]
    # prefill
    nodes = mask_shape + [
        const("rows_shape", [256, 1024]), const("zero", [0.0], F32), const("last", [255.0], F32),
        const("cache_rows", [1, 512, 16, 64]),
        h.make_node("Reshape", ["conditioning", "rows_shape"], ["block32"]),
        h.make_node("Cast", ["block32"], ["block"], to=dtype),
        h.make_node("Neg", ["block"], ["nblock"]),
        h.make_node("Sub", ["slots", "position"], ["idx"]),
        h.make_node("GreaterOrEqual", ["idx", "zero"], ["ge"]),
        h.make_node("Less", ["idx", "valid_len"], ["lt"]),
        h.make_node("And", ["ge", "lt"], ["m"]),
        h.make_node("Reshape", ["m", "mask_shape"], ["mask"]),
        h.make_node("Clip", ["idx", "zero", "last"], ["ci"]),
        h.make_node("Cast", ["ci"], ["ii"], to=I64),
        h.make_node("Gather", ["block", "ii"], ["gk"], axis=0),
        h.make_node("Reshape", ["gk", "cache_rows"], ["rk"]),
        h.make_node("Gather", ["nblock", "ii"], ["gv"], axis=0),
        h.make_node("Reshape", ["gv", "cache_rows"], ["rv"]),
    ]
    for i in range(layers):
        nodes += [h.make_node("Where", ["mask", "rk", f"state_in.k_cache{i}"], [f"state_out.k_cache{i}"]),
                  h.make_node("Where", ["mask", "rv", f"state_in.v_cache{i}"], [f"state_out.v_cache{i}"])]
    inputs, outputs = state_io(layers, dtype)
    extra = []
    if new_position:
        nodes.append(h.make_node("Add", ["position", "valid_len"], ["new_position"]))
        extra = [vi("new_position", F32, [1])]
    save("pocket_state.prefill", nodes,
         [vi("conditioning", F32, [1, 256, 1024]), vi("valid_len", F32, [1]), vi("position", F32, [1])] + inputs,
         outputs + extra)
    # generate
    nodes = mask_shape + [
        const("one", [1.0], F32), const("two", [2.0], F32), const("bias", [-4.5], F32),
        const("z32", [0.0] * 32, F32, [1, 1, 32]), const("z960", [0.0] * 960, F32, [1, 1, 960]),
        const("row_shape", [1, 1, 16, 64]), const("s2", [1, 32]),
        const("t_start", [0, 0, 0, 0]), const("t_end", [1, 512, 1, 1]),
        const("c_start", [0, 0, 0, 1]), const("c_end", [1, 512, 1, 2]),
        h.make_node("Concat", ["z32", "sequence", "z960"], ["row32"], axis=2),
        h.make_node("Reshape", ["row32", "row_shape"], ["rowf"]),
        h.make_node("Cast", ["rowf"], ["row"], to=dtype),
        h.make_node("Equal", ["slots", "position"], ["m"]),
        h.make_node("Reshape", ["m", "mask_shape"], ["mask"]),
        h.make_node("Cast", ["state_in.k_cache0"], ["k0"], to=F32),
        h.make_node("Slice", ["k0", "t_start", "t_end"], ["text_marks"]),
        h.make_node("Slice", ["k0", "c_start", "c_end"], ["cond_marks"]),
        h.make_node("ReduceSum", ["text_marks"], ["T"], keepdims=0),
        h.make_node("ReduceSum", ["cond_marks"], ["C"], keepdims=0),
        h.make_node("Sub", ["position", "C"], ["k"]),
        h.make_node("Mul", ["T", "two"], ["twoT"]),
        h.make_node("Add", ["k", "one"], ["k1"]),
        h.make_node("Sub", ["k1", "twoT"], ["d"]),
        h.make_node("Add", ["d", "bias"], ["is_eos"]),
        h.make_node("Reshape", ["sequence", "s2"], ["seq2"]),
        h.make_node("Add", ["latent_init", "seq2"], ["lat"]),
        h.make_node("Add", ["lat", "position"], ["latent_final"]),
    ]
    for i in range(layers):
        for kind in ("k", "v"):
            nodes.append(h.make_node("Where", ["mask", "row", f"state_in.{kind}_cache{i}"],
                                     [f"state_out.{kind}_cache{i}"]))
    inputs, outputs = state_io(layers, dtype)
    save("pocket_state.generate", nodes,
         [vi("sequence", F32, [1, 1, 32]), vi("latent_init", F32, [1, 32]), vi("position", F32, [1])] + inputs,
         outputs + [vi("latent_final", F32, [1, 32]), vi("is_eos", F32, [1])])


def main():
    global PACK, LAYERS, CACHE_TYPE
    os.makedirs(OUT, exist_ok=True)
    with open(os.path.join(OUT, "noise.json"), "w") as f:
        json.dump(noise_reference(), f, indent=1)
        f.write("\n")
    os.makedirs(PACK, exist_ok=True)
    cond_step()
    cond_prefill()
    flowlm_step()
    cond_prefill_ane()
    flowlm_step_ane()
    flow_decoder()
    mimi_decoder()
    mimi_encoder()
    constants()
    # The same models with 24 layers and float16 caches.
    PACK, LAYERS, CACHE_TYPE = os.path.join(PACKS, "german_24l"), 24, F16
    os.makedirs(PACK, exist_ok=True)
    cond_prefill()
    flowlm_step()
    flow_decoder()
    mimi_decoder()
    constants()
    state_models(os.path.join(OUT, "state"), 6, F16, True)
    state_models(os.path.join(OUT, "state_plain"), 2, F16, False)
    state_models(os.path.join(OUT, "state_f32"), 2, F32, True)


if __name__ == "__main__":
    main()
