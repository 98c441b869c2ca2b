#!/usr/bin/python3
"""Tiny small-model PocketTTS packs for the tests, or a bench-only pack.

Regenerate (Debian's python3 with python3-numpy and python3-onnx):

    /usr/bin/python3 tools/make_pockettts_small_fixtures.py

Writes tests/fixtures/tts/pockettts-small/pocket-tts/ (committed; tests never run this):

  v4/english_18m_2026-10/   and   tresko/tresko-31m-en/   two packs whose answers are known:
    arch.json            d_model 16, 2 layers, 2 KV heads x 4, ldim 4, frame_size 8, a 1 ms
                         cosine fade (capped at 8 gains), eos_threshold -4, min 2 frames before
                         end of speech (tresko: eos_tail_extra 0)
    pocket_state.json    kv_cache_len 64, cond_prefill_t_max 8, capacity 12, 4 tokens per frame,
                         6 phases; mimi_conv_io conv_a [1, 2]; mimi_state mimi_b [1, 1, 3] and
                         mimi_offset [] (the fused decoder's own state)
    constants_bin        bos_emb 1..4; a 20-row text table (row r: element 0 = 1 marks a text row,
                         element 1 = 1 any conditioning row, element 2 = r); the front end's
                         fixture tokenizer; the default voice ("alba", tresko "default") as a
                         snapshot of 10 (tresko 6) marked conditioning positions; english also
                         bos_before_voice (16 values) and speaker_proj_weight (2 rows)
    voices/other.safetensors   "emb" [1, 5, 16]: five marked conditioning rows (element 3 = 7)
    pocket_state.prefill.onnx   conditioning [1, 8, 16], valid_len [1], position [1]: rows
                         0..valid_len-1 into slots position.. of k_cache<i> (row values 0..7) and
                         v_cache<i> (row values 8..15); new_position = position + valid_len
                         (tresko: no new_position output)
    pocket_state.generate.onnx  sequence [1, 1, 4], latent_init [1, 4], position [1]:
                         latent_final = latent_init + (position, sequence[0..2]);
                         is_eos [1] = position + 1 - C - 2T - 4.5 with C the marked conditioning
                         and T the marked text slots of k_cache0, so the score first passes -4 at
                         step 2T after conditioning; slot position gets (0, 0, sequence, 0, 0)
    mimi_decoder.onnx    latent [1, 4], phase [1, 6], conv_a [1, 2], conv_b [1, 1, 3] ->
                         audio [1, 8] = (phase index, latent, conv_a[0], conv_b[0], conv_a[1]);
                         conv_a_out = conv_a + 1, conv_b_out = conv_b + 2
    pocket_state.generate_decode.onnx   generate and the decoder in one: audio = (phase
                         index, latent, conv_a[0], mimi_b[0], mimi_offset) with the states
                         mimi_b + 2 and mimi_offset + 1, so both variants give the same audio
  States k_cache<i>, v_cache<i> are float16 [1, 64, 2, 4].
  f32-state/   the english prefill, generate and decoder with float32 caches.

With --bench FOLDER it writes one pack of bench dimensions into FOLDER instead (d_model 256,
6 layers, 4 KV heads x 64, ldim 32, 1,920 samples per frame, kv_cache_len 512) whose models
do real work with random weights; it is never committed.
"""
import json
import os
import shutil
import struct
import sys

import numpy as np
import onnx
from onnx import TensorProto as TP
from onnx import helper as h

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "tests", "fixtures", "tts", "pockettts-small", "pocket-tts")
TOKENIZER = os.path.join(HERE, "..", "tests", "fixtures", "tts", "sentencepiece", "plain.model")
F16, F32, I64 = TP.FLOAT16, TP.FLOAT, TP.INT64

FIXTURE = dict(d=16, layers=2, kv_heads=2, head_dim=4, ldim=4, frame=8, kv=64, tmax=8, capacity=12,
               tokens_per_frame=4, vocab=20, bench=False, state_type=F16)
BENCH = dict(d=256, layers=6, kv_heads=4, head_dim=64, ldim=32, frame=1920, kv=512, tmax=32, capacity=250,
             tokens_per_frame=5, vocab=4001, bench=True, state_type=F16)


def vi(name, dtype, shape):
    return h.make_tensor_value_info(name, dtype, shape)


def const(name, values, dtype=I64, dims=None):
    values = np.asarray(values).ravel().tolist()
    return h.make_node("Constant", [], [name],
                       value=h.make_tensor(name + "_v", dtype, dims if dims is not None else [len(values)], values))


def weight(name, rows, cols, rng):
    values = (rng.standard_normal((rows, cols)) / np.sqrt(rows)).astype(np.float32)
    return h.make_tensor(name, F32, [rows, cols], values.ravel().tolist())


def save(folder, name, nodes, inputs, outputs, initializers=()):
    graph = h.make_graph(nodes, name, inputs, outputs, initializer=list(initializers))
    model = h.make_model(graph, opset_imports=[h.make_opsetid("", 17)])
    model.ir_version = 8
    onnx.checker.check_model(model)
    onnx.save(model, os.path.join(folder, name + ".onnx"))


def state_shape(p):
    return [1, p["kv"], p["kv_heads"], p["head_dim"]]


def cache_states(p, names=("k", "v")):
    inputs, outputs = [], []
    for i in range(p["layers"]):
        for kind in names:
            inputs.append(vi(f"state_in.{kind}_cache{i}", p["state_type"], state_shape(p)))
            outputs.append(vi(f"state_out.{kind}_cache{i}", p["state_type"], state_shape(p)))
    return inputs, outputs


def slot_mask(p):
    return [const("slots", np.arange(p["kv"], dtype=np.float32), F32),
            const("mask_shape", [1, p["kv"], 1, 1])]


def prefill(folder, p, new_position):
    d, half = p["d"], p["kv_heads"] * p["head_dim"]
    nodes = slot_mask(p) + [
        const("rows_shape", [p["tmax"], d]), const("zero", [0.0], F32), const("last", [p["tmax"] - 1.0], F32),
        const("cache_rows", [1, p["kv"], p["kv_heads"], p["head_dim"]]),
        const("k_start", [0, 0]), const("k_end", [p["kv"], half]),
        const("v_start", [0, half]), const("v_end", [p["kv"], 2 * half]),
        h.make_node("Reshape", ["conditioning", "rows_shape"], ["block"]),
        h.make_node("Sub", ["slots", "position"], ["idx"]),
        h.make_node("GreaterOrEqual", ["idx", "zero"], ["ge"]),
        h.make_node("Less", ["idx", "valid_len"], ["lt"]),
        h.make_node("And", ["ge", "lt"], ["m"]),
        h.make_node("Reshape", ["m", "mask_shape"], ["mask"]),
        h.make_node("Clip", ["idx", "zero", "last"], ["ci"]),
        h.make_node("Cast", ["ci"], ["ii"], to=I64),
        h.make_node("Gather", ["block", "ii"], ["g"], axis=0),
    ]
    if 2 * half <= d:
        nodes += [h.make_node("Slice", ["g", "k_start", "k_end"], ["gk"]),
                  h.make_node("Slice", ["g", "v_start", "v_end"], ["gv"])]
    else:  # bench dims: the row spread over a slot by a fixed projection
        nodes += [h.make_node("MatMul", ["g", "wk"], ["gk"]), h.make_node("MatMul", ["g", "wv"], ["gv"])]
    nodes += [h.make_node("Reshape", ["gk", "cache_rows"], ["rk32"]),
              h.make_node("Cast", ["rk32"], ["rk"], to=p["state_type"]),
              h.make_node("Reshape", ["gv", "cache_rows"], ["rv32"]),
              h.make_node("Cast", ["rv32"], ["rv"], to=p["state_type"])]
    for i in range(p["layers"]):
        nodes += [h.make_node("Where", ["mask", "rk", f"state_in.k_cache{i}"], [f"state_out.k_cache{i}"]),
                  h.make_node("Where", ["mask", "rv", f"state_in.v_cache{i}"], [f"state_out.v_cache{i}"])]
    inputs, outputs = cache_states(p)
    extra = []
    if new_position:
        nodes.append(h.make_node("Add", ["position", "valid_len"], ["new_position"]))
        extra = [vi("new_position", F32, [1])]
    inits = []
    if 2 * half > d:
        rng = np.random.default_rng(1)
        inits = [weight("wk", d, half, rng), weight("wv", d, half, rng)]
    save(folder, "pocket_state.prefill", nodes,
         [vi("conditioning", F32, [1, p["tmax"], d]), vi("valid_len", F32, [1]), vi("position", F32, [1])] + inputs,
         outputs + extra, inits)


def generate_nodes(p):
    """latent_final, is_eos and the cache writes of one step; bench dims add random layers."""
    ldim, half = p["ldim"], p["kv_heads"] * p["head_dim"]
    nodes = slot_mask(p) + [
        const("one", [1.0], F32), const("two", [2.0], F32), const("bias", [-4.5], F32),
        const("p2", [1, 1]), const("head_start", [0, 0, 0]), const("head_end", [1, 1, ldim - 1]),
        const("l2", [1, ldim - 1]), const("row_shape", [1, 1, p["kv_heads"], p["head_dim"]]),
        const("t_start", [0, 0, 0, 0]), const("t_end", [1, p["kv"], 1, 1]),
        const("c_start", [0, 0, 0, 1]), const("c_end", [1, p["kv"], 1, 2]),
        h.make_node("Reshape", ["position", "p2"], ["pos2"]),
        h.make_node("Slice", ["sequence", "head_start", "head_end"], ["seq_head"]),
        h.make_node("Reshape", ["seq_head", "l2"], ["seq2"]),
        h.make_node("Concat", ["pos2", "seq2"], ["shift"], axis=1),
        h.make_node("Add", ["latent_init", "shift"], ["latent_sum"]),
        h.make_node("Cast", ["state_in.k_cache0"], ["k0"], to=F32),
        h.make_node("Slice", ["k0", "t_start", "t_end"], ["text_marks"]),
        h.make_node("Slice", ["k0", "c_start", "c_end"], ["cond_marks"]),
        h.make_node("ReduceSum", ["text_marks"], ["T"], keepdims=0),
        h.make_node("ReduceSum", ["cond_marks"], ["C"], keepdims=0),
        h.make_node("Sub", ["position", "C"], ["k"]),
        h.make_node("Mul", ["T", "two"], ["twoT"]),
        h.make_node("Add", ["k", "one"], ["k1"]),
        h.make_node("Sub", ["k1", "twoT"], ["dd"]),
        h.make_node("Add", ["dd", "bias"], ["is_eos"]),
        h.make_node("Equal", ["slots", "position"], ["m"]),
        h.make_node("Reshape", ["m", "mask_shape"], ["mask"]),
    ]
    inits = []
    if p["bench"]:
        rng = np.random.default_rng(2)
        d = p["d"]
        nodes += [const("seq_flat", [1, ldim]), h.make_node("Reshape", ["sequence", "seq_flat"], ["s_in"]),
                  h.make_node("MatMul", ["s_in", "w_in"], ["h0"])]
        inits.append(weight("w_in", ldim, d, rng))
        for i in range(p["layers"]):
            # Reads the layer's cache so the cost follows the cache size, as attention would.
            nodes += [h.make_node("Cast", [f"state_in.k_cache{i}"], [f"kc{i}"], to=F32),
                      const(f"kr{i}", [p["kv"], half]),
                      h.make_node("Reshape", [f"kc{i}", f"kr{i}"], [f"kf{i}"]),
                      h.make_node("MatMul", [f"h{i}", f"wq{i}"], [f"q{i}"]),
                      h.make_node("Gemm", [f"q{i}", f"kf{i}"], [f"att{i}"], transB=1),
                      h.make_node("Softmax", [f"att{i}"], [f"sm{i}"], axis=1),
                      h.make_node("MatMul", [f"sm{i}", f"kf{i}"], [f"ctx{i}"]),
                      h.make_node("MatMul", [f"ctx{i}", f"wo{i}"], [f"o{i}"]),
                      h.make_node("MatMul", [f"o{i}", f"wf{i}"], [f"f{i}"]),
                      h.make_node("Tanh", [f"f{i}"], [f"t{i}"]),
                      h.make_node("MatMul", [f"t{i}", f"wg{i}"], [f"g{i}"]),
                      h.make_node("Add", [f"h{i}", f"g{i}"], [f"h{i + 1}"])]
            inits += [weight(f"wq{i}", d, half, rng), weight(f"wo{i}", half, d, rng),
                      weight(f"wf{i}", d, 4 * d, rng), weight(f"wg{i}", 4 * d, d, rng)]
        nodes += [h.make_node("MatMul", [f"h{p['layers']}", "w_out"], ["delta"]),
                  const("tiny", [1e-6], F32), h.make_node("Mul", ["delta", "tiny"], ["small"]),
                  h.make_node("Add", ["latent_sum", "small"], ["latent_final"])]
        inits.append(weight("w_out", d, ldim, rng))
    else:
        nodes.append(h.make_node("Identity", ["latent_sum"], ["latent_final"]))
    # The written slot: (0, 0, sequence, 0, ...) over the slot's values.
    width = p["kv_heads"] * p["head_dim"]
    nodes += [const("seq_shape", [1, 1, ldim]),
              const("z_head", [0.0, 0.0], F32, [1, 1, 2]),
              const("z_tail", [0.0] * (width - ldim - 2), F32, [1, 1, width - ldim - 2]),
              h.make_node("Concat", ["z_head", "sequence", "z_tail"], ["row32"], axis=2),
              h.make_node("Reshape", ["row32", "row_shape"], ["rowf"]),
              h.make_node("Cast", ["rowf"], ["row"], to=p["state_type"])]
    for i in range(p["layers"]):
        for kind in ("k", "v"):
            nodes.append(h.make_node("Where", ["mask", "row", f"state_in.{kind}_cache{i}"],
                                     [f"state_out.{kind}_cache{i}"]))
    return nodes, inits


def phase_index_nodes(p, phases):
    return [const("phase_ids", np.arange(phases, dtype=np.float32), F32, [phases, 1]),
            h.make_node("MatMul", ["phase", "phase_ids"], ["phase_index"])]


def audio_nodes(p, counter_b, counter_c):
    """audio [1, frame] from the phase, the latent and three counters (bench: random projection)."""
    ldim, frame = p["ldim"], p["frame"]
    nodes = [const("a0s", [0, 0]), const("a0e", [1, 1]), const("a1s", [0, 1]), const("a1e", [1, 2]),
             h.make_node("Slice", ["conv_a", "a0s", "a0e"], ["ca0"]),
             h.make_node("Slice", ["conv_a", "a1s", "a1e"], ["ca1"])]
    inits = []
    if p["bench"]:
        rng = np.random.default_rng(3)
        nodes += [h.make_node("MatMul", ["latent", "w_audio"], ["wide"]), h.make_node("Tanh", ["wide"], ["audio"])]
        inits.append(weight("w_audio", ldim, frame, rng))
    else:
        nodes.append(h.make_node("Concat", ["phase_index", "latent", "ca0", counter_b, counter_c], ["audio"], axis=1))
    return nodes, inits


def mimi_decoder(folder, p, phases):
    nodes = phase_index_nodes(p, phases) + [
        const("one", [1.0], F32), const("two", [2.0], F32), const("b_flat", [1, 3]),
        const("b0s", [0, 0]), const("b0e", [1, 1]),
        h.make_node("Reshape", ["conv_b", "b_flat"], ["cb"]),
        h.make_node("Slice", ["cb", "b0s", "b0e"], ["cb0"]),
        h.make_node("Add", ["conv_a", "one"], ["conv_a_out"]),
        h.make_node("Add", ["conv_b", "two"], ["conv_b_out"]),
    ]
    more, inits = audio_nodes(p, "cb0", "ca1")
    save(folder, "mimi_decoder", nodes + more,
         [vi("latent", F32, [1, p["ldim"]]), vi("phase", F32, [1, phases]), vi("conv_a", F32, [1, 2]),
          vi("conv_b", F32, [1, 1, 3])],
         [vi("audio", F32, [1, p["frame"]]), vi("conv_a_out", F32, [1, 2]), vi("conv_b_out", F32, [1, 1, 3])], inits)


def step_inputs(p):
    return [vi("sequence", F32, [1, 1, p["ldim"]]), vi("latent_init", F32, [1, p["ldim"]]), vi("position", F32, [1])]


def generate(folder, p):
    nodes, inits = generate_nodes(p)
    inputs, outputs = cache_states(p)
    save(folder, "pocket_state.generate", nodes, step_inputs(p) + inputs,
         outputs + [vi("latent_final", F32, [1, p["ldim"]]), vi("is_eos", F32, [1])], inits)


def generate_decode(folder, p, phases):
    nodes, inits = generate_nodes(p)
    nodes += phase_index_nodes(p, phases) + [
        h.make_node("Identity", ["latent_final"], ["latent"]),
        const("one_f", [1.0], F32), const("two_f", [2.0], F32), const("b_flat", [1, 3]), const("o_flat", [1, 1]),
        const("b0s", [0, 0]), const("b0e", [1, 1]),
        h.make_node("Cast", ["state_in.mimi_b"], ["mb"], to=F32),
        h.make_node("Reshape", ["mb", "b_flat"], ["mb2"]),
        h.make_node("Slice", ["mb2", "b0s", "b0e"], ["mb0"]),
        h.make_node("Cast", ["state_in.mimi_offset"], ["mo"], to=F32),
        h.make_node("Reshape", ["mo", "o_flat"], ["mo2"]),
        h.make_node("Add", ["conv_a", "one_f"], ["conv_a_out"]),
        h.make_node("Add", ["mb", "two_f"], ["mb_next"]),
        h.make_node("Cast", ["mb_next"], ["state_out.mimi_b"], to=F16),
        const("one_s", [1.0], F32, []),
        h.make_node("Add", ["mo", "one_s"], ["mo_next"]),
        h.make_node("Cast", ["mo_next"], ["state_out.mimi_offset"], to=F16),
    ]
    more, more_inits = audio_nodes(p, "mb0", "mo2")
    inputs, outputs = cache_states(p)
    inputs += [vi("state_in.mimi_b", F16, [1, 1, 3]), vi("state_in.mimi_offset", F16, [])]
    outputs += [vi("state_out.mimi_b", F16, [1, 1, 3]), vi("state_out.mimi_offset", F16, [])]
    save(folder, "pocket_state.generate_decode", nodes + more,
         step_inputs(p) + [vi("phase", F32, [1, phases]), vi("conv_a", F32, [1, 2])] + inputs,
         outputs + [vi("latent_final", F32, [1, p["ldim"]]), vi("is_eos", F32, [1]),
                    vi("audio", F32, [1, p["frame"]]), vi("conv_a_out", F32, [1, 2])], inits + more_inits)


def safetensors(path, tensors):
    header, data = {}, b""
    for name, (dtype, shape, raw) in tensors.items():
        header[name] = {"dtype": dtype, "shape": shape, "data_offsets": [len(data), len(data) + len(raw)]}
        data += raw
    text = json.dumps(header).encode()
    with open(path, "wb") as f:
        f.write(struct.pack("<Q", len(text)) + text + data)


def write_json(path, value):
    with open(path, "w") as f:
        json.dump(value, f, indent=1)
        f.write("\n")


def pack(folder, p, model_id, voice, prompt, tresko):
    os.makedirs(os.path.join(folder, "constants_bin"), exist_ok=True)
    os.makedirs(os.path.join(folder, "voices"), exist_ok=True)
    phases = 2 * (p["capacity"] // p["tokens_per_frame"])
    d, kvh, hd = p["d"], p["kv_heads"], p["head_dim"]
    arch = {
        "model_id": model_id, "d_model": d, "num_layers": p["layers"], "num_heads": kvh, "num_kv_heads": kvh,
        "head_dim": hd, "attn_dim": kvh * hd, "kv_dim": kvh * hd, "ff_dim": 2 * d, "z_dim": p["ldim"],
        "ldim": p["ldim"], "flow_type": "lsd", "rope_max_period": 10000.0, "eos_threshold": -4.0,
        "temperature": 0.7, "min_frames_before_eos": 2, "text_vocab": p["vocab"], "text_rank": None,
        "insert_bos_before_voice": False, "sample_rate": 24000, "frame_size": p["frame"],
        "upsample_stride": p["frame"], "mimi_decoder_dim": 8, "mimi_decoder_layers": 1, "mimi_decoder_heads": 1,
        "mimi_decoder_head_dim": 8, "mimi_decoder_context": p["capacity"],
        "fade_in": True, "fade_in_ms": 1.0, "fade_in_shape": "cosine",
    }
    if tresko:
        arch["eos_tail_extra"] = 0
    write_json(os.path.join(folder, "arch.json"), arch)
    write_json(os.path.join(folder, "pocket_state.json"), {
        "functions": ["prefill", "generate", "generate_decode"], "kv_cache_len": p["kv"],
        "cond_prefill_t_max": p["tmax"], "mimi_phases": phases, "mimi_capacity": p["capacity"],
        "mimi_tokens_per_frame": p["tokens_per_frame"], "mimi_conv_io": {"conv_a": [1, 2]},
        "mimi_state": {"mimi_b": [1, 1, 3], "mimi_offset": []},
    })
    constants = os.path.join(folder, "constants_bin")
    np.arange(1, p["ldim"] + 1, dtype="<f4").tofile(os.path.join(constants, "bos_emb.bin"))
    table = np.zeros((p["vocab"], d), dtype="<f4")
    table[:, 0] = 1.0
    table[:, 1] = 1.0
    table[:, 2] = np.arange(p["vocab"])
    if p["bench"]:
        table[:, 3:] = np.random.default_rng(4).standard_normal((p["vocab"], d - 3)) * 0.1
    table.tofile(os.path.join(constants, "text_embed_table.bin"))
    shutil.copyfile(TOKENIZER, os.path.join(constants, "tokenizer.model"))
    snapshot = {}
    for i in range(p["layers"]):
        cache = np.zeros((2, 1, prompt, kvh, hd), dtype="<f4")
        cache[0, 0, :, 0, 1] = 1.0
        cache[1, 0, :, 0, 1] = -1.0
        snapshot[f"transformer.layers.{i}.self_attn/cache"] = ("F32", [2, 1, prompt, kvh, hd], cache.tobytes())
        snapshot[f"transformer.layers.{i}.self_attn/offset"] = ("I64", [1], struct.pack("<q", prompt))
    safetensors(os.path.join(constants, voice + ".safetensors"), snapshot)
    rows = np.zeros((1, 5, d), dtype="<f4")
    rows[0, :, 1] = 1.0
    rows[0, :, 3] = 7.0
    safetensors(os.path.join(folder, "voices", "other.safetensors"), {"emb": ("F32", [1, 5, d], rows.tobytes())})
    if not tresko:
        bos = np.zeros(d, dtype="<f4")
        bos[1] = 1.0
        bos.tofile(os.path.join(constants, "bos_before_voice.bin"))
        np.zeros(2 * d, dtype="<f4").tofile(os.path.join(constants, "speaker_proj_weight.bin"))
    prefill(folder, p, new_position=not tresko)
    generate(folder, p)
    mimi_decoder(folder, p, phases)
    generate_decode(folder, p, phases)


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--bench":
        pack(sys.argv[2], BENCH, "english_18m_bench", "alba", 125, False)
        return
    if os.path.isdir(OUT):
        shutil.rmtree(OUT)
    pack(os.path.join(OUT, "v4", "english_18m_2026-10"), FIXTURE, "english_18m_fixture", "alba", 10, False)
    pack(os.path.join(OUT, "tresko", "tresko-31m-en"), FIXTURE, "tresko_31m_fixture", "default", 6, True)
    # The state model with float32 caches, which the engine refuses to copy as float16.
    f32 = os.path.join(OUT, "..", "f32-state")
    if os.path.isdir(f32):
        shutil.rmtree(f32)
    os.makedirs(f32)
    p = dict(FIXTURE, state_type=F32)
    prefill(f32, p, True)
    generate(f32, p)
    mimi_decoder(f32, p, 2 * (p["capacity"] // p["tokens_per_frame"]))


if __name__ == "__main__":
    main()
