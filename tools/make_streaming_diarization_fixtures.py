#!/usr/bin/python3
"""Tiny models with the streaming diarizers' tensors, for their tests.

Regenerate (Debian's python3 with python3-onnx and python3-numpy):

    /usr/bin/python3 tools/make_streaming_diarization_fixtures.py

Writes tests/fixtures/diarization/streaming/ (committed; tests never run this).

The models hear the tone voices of tests/support/DiarizationVoices.h (about 296,
533, 770 and 1007 Hz) in the log-mel bands whose centres lie nearest those
frequencies (128 Slaney bands, 16 kHz, 512-point FFT). A mel frame holds voice v
when its band passes VOICE_LEVEL (silence sits at ln 2^-24, about -16.6; a tone
at amplitude 0.3 near 0). An output frame (eight mel frames) has activity
mean(sigmoid(SHARPNESS (band - VOICE_LEVEL))) for its frames.

SortformerOffline_v2.1.onnx: "mel" [1, 128, 3072], "mel_length" [1] ->
"speaker_preds" [1, 384, 4]. Frames at or past mel_length count as silent. The
voices take columns in the order of their first activity in the window (a voice
heard first is column 0), as a window-by-window model numbers its speakers, so
windows of one recording disagree on the order.

Sortformer_v2.1.onnx (metadata chunk_len 6, chunk_left_context 1,
chunk_right_context 7, fifo_len 40, spkcache_len 188): "chunk" [1, 112, 128]
(frame-major mel), "chunk_lengths", "spkcache" [1, 188, 512], "spkcache_lengths",
"fifo" [1, 40, 512], "fifo_lengths" (int32 [1]) -> "chunk_pre_encoder_embs"
[1, 14, 512] (row r: the voice activities of mel frames 8r ... 8r + 7 on
dimensions 0 ... 3, frames at or past chunk_lengths silent),
"chunk_pre_encoder_lengths" (ceil(chunk_lengths / 8)) and "speaker_preds"
[1, 242, 4]: the valid cache rows, the valid FIFO rows, then the window rows,
each row's prediction its own dimensions 0 ... 3 (so what the state keeps shows
in the output). Sortformer_fifo188.onnx: the same with fifo_len 188 in its metadata.

nemotron3/Nemotron3Diarizer_low.onnx: the same for the low preset and eight slots:
"chunk" [1, 104, 128], cache and FIFO [1, 264, 512] -> "speaker_preds" float16
[1, 541, 8], "speaker_preds_10ms" float16 [1, 4328, 8] (each row eight times),
"chunk_pre_encode_embs" [1, 13, 512]. Nemotron3Diarizer_f32.onnx declares
float32 outputs; Nemotron3Diarizer_odd.onnx gives one row more than the buffers
hold. Nemotron3Diarizer_offline.onnx: the same for the offline preset ("chunk"
[1, 3040, 128], cache [1, 264, 512], FIFO [1, 40, 512]). learnable_sil_emb.bin: 512 little-endian floats, -1 in the last.
Nemotron3Diarizer_s32_split.onnx (fast32-split): "packed" [1, 340, 512],
"attn_bias", "output_mask" -> "speaker_preds" [1, 340, 8] (each packed row's
first eight values, masked) and "speaker_preds_10ms" (each row eight times).
Its projection file is written by the tests (2 MB).

lseend/state_step.onnx (metadata "config": LSEEND_CONFIG, snake case): the
LS-EEND tensors at small sizes; "probs" [1, 4, 2] is the first four mel frames'
first two bands times "valid_mask", every "_new" state its input plus 1.
state_step_no_config.onnx lacks the "config" entry.

lseend/voices.onnx (metadata "config": LSEEND_VOICES_CONFIG, 16 kHz, 128 mels,
eight mel frames per output frame): "probs" [1, 8, 4] are the four voices'
bands, averaged over each output frame's eight mel frames of the chunk, active
above LSEEND_LEVEL and within LSEEND_MARGIN of the loudest band, through a
sigmoid and "valid_mask", one frame late: the chunk's last averages wait in
"cnn_window" for the next chunk. "enc_scale_new" is "enc_scale" plus 1, the
other "_new" states likewise.
"""

import json
import math
import os

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper

OUT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "fixtures",
                                    "diarization", "streaming"))
SAMPLE_RATE = 16000
N_MELS = 128
VOICE_FREQUENCIES = [SAMPLE_RATE * k / 270.0 for k in (5, 9, 13, 17)]
VOICE_LEVEL = -8.0
SHARPNESS = 4.0
SUBSAMPLING = 8
F32 = TensorProto.FLOAT
I32 = TensorProto.INT32
I64 = TensorProto.INT64


def hz_to_mel(f):
    f_sp = 200.0 / 3
    if f < 1000.0:
        return f / f_sp
    return 1000.0 / f_sp + math.log(f / 1000.0) / (math.log(6.4) / 27.0)


def mel_to_hz(m):
    f_sp = 200.0 / 3
    if m < 1000.0 / f_sp:
        return m * f_sp
    return 1000.0 * math.exp((m - 1000.0 / f_sp) * (math.log(6.4) / 27.0))


def voice_bands():
    top = hz_to_mel(SAMPLE_RATE / 2)
    centres = [mel_to_hz(top * (m + 1) / (N_MELS + 1)) for m in range(N_MELS)]
    return [int(np.argmin([abs(c - f) for c in centres])) for f in VOICE_FREQUENCIES]


def const(name, array):
    return numpy_helper.from_array(np.asarray(array), name)


def save(graph, name):
    model = helper.make_model(graph, opset_imports=[helper.make_operatorsetid("", 17)],
                              producer_name="make_streaming_diarization_fixtures")
    model.ir_version = 8
    onnx.checker.check_model(model)
    os.makedirs(os.path.dirname(os.path.join(OUT, name)), exist_ok=True)
    onnx.save(model, os.path.join(OUT, name))


def voice_activity_nodes(mel_frames, prefix):
    """Nodes from "mel" [1, 128, mel_frames] and a float mask [mel_frames] to
    prefix + "act" [mel_frames / 8, voices]."""
    bands = voice_bands()
    voices = len(bands)
    nodes = [
        helper.make_node("Squeeze", ["mel", prefix + "axis0"], [prefix + "mel2"]),
        helper.make_node("Gather", [prefix + "mel2", prefix + "bands"], [prefix + "sel"], axis=0),
        helper.make_node("Sub", [prefix + "sel", prefix + "level"], [prefix + "centred"]),
        helper.make_node("Mul", [prefix + "centred", prefix + "sharp"], [prefix + "scaled"]),
        helper.make_node("Sigmoid", [prefix + "scaled"], [prefix + "on"]),
        helper.make_node("Mul", [prefix + "on", prefix + "mask"], [prefix + "masked"]),
        helper.make_node("Transpose", [prefix + "masked"], [prefix + "tm"], perm=[1, 0]),
        helper.make_node("Reshape", [prefix + "tm", prefix + "pool_shape"], [prefix + "pooled"]),
        helper.make_node("ReduceMean", [prefix + "pooled"], [prefix + "act"], axes=[1], keepdims=0),
    ]
    inits = [
        const(prefix + "axis0", np.array([0], np.int64)),
        const(prefix + "bands", np.array(bands, np.int64)),
        const(prefix + "level", np.float32(VOICE_LEVEL)),
        const(prefix + "sharp", np.float32(SHARPNESS)),
        const(prefix + "pool_shape", np.array([mel_frames // SUBSAMPLING, SUBSAMPLING, voices], np.int64)),
    ]
    return nodes, inits


def offline_sortformer():
    mel_frames, out_frames, columns = 3072, 384, 4
    nodes = [
        helper.make_node("Cast", ["mel_length"], ["len64"], to=I64),
        helper.make_node("Less", ["frame_index", "len64"], ["valid"]),
        helper.make_node("Cast", ["valid"], ["v_mask"], to=F32),
    ]
    inits = [const("frame_index", np.arange(mel_frames, dtype=np.int64))]
    act_nodes, act_inits = voice_activity_nodes(mel_frames, "v_")
    nodes += act_nodes
    inits += act_inits
    voices = len(VOICE_FREQUENCIES)
    # First active output frame per voice; never-active voices go last, ties by voice index.
    nodes += [
        helper.make_node("Greater", ["v_act", "half"], ["on_b"]),
        helper.make_node("Cast", ["on_b"], ["on_f"], to=F32),
        helper.make_node("ArgMax", ["on_f"], ["first_i"], axis=0, keepdims=0),
        helper.make_node("ReduceMax", ["on_f"], ["any"], axes=[0], keepdims=0),
        helper.make_node("Cast", ["first_i"], ["first_f"], to=F32),
        helper.make_node("Sub", ["one", "any"], ["never"]),
        helper.make_node("Mul", ["never", "late"], ["late_add"]),
        helper.make_node("Add", ["first_f", "late_add"], ["first_a"]),
        helper.make_node("Add", ["first_a", "tiebreak"], ["first"]),
        helper.make_node("Unsqueeze", ["first", "axis1"], ["first_col"]),
        helper.make_node("Unsqueeze", ["first", "axis0"], ["first_row"]),
        helper.make_node("Less", ["first_col", "first_row"], ["earlier_b"]),
        helper.make_node("Cast", ["earlier_b"], ["earlier"], to=F32),
        helper.make_node("ReduceSum", ["earlier", "axis0"], ["rank"], keepdims=0),
        helper.make_node("Unsqueeze", ["rank", "axis1"], ["rank_col"]),
        helper.make_node("Equal", ["rank_col", "columns"], ["onehot_b"]),
        helper.make_node("Cast", ["onehot_b"], ["onehot"], to=F32),
        helper.make_node("MatMul", ["v_act", "onehot"], ["preds2"]),
        helper.make_node("Unsqueeze", ["preds2", "axis0"], ["speaker_preds"]),
    ]
    inits += [
        const("half", np.float32(0.5)),
        const("one", np.float32(1.0)),
        const("late", np.float32(1e6)),
        const("tiebreak", np.arange(voices, dtype=np.float32) * 1e-3),
        const("axis0", np.array([0], np.int64)),
        const("axis1", np.array([1], np.int64)),
        const("columns", np.arange(columns, dtype=np.float32).reshape(1, columns)),
    ]
    graph = helper.make_graph(
        nodes, "offline_sortformer",
        [helper.make_tensor_value_info("mel", F32, [1, N_MELS, mel_frames]),
         helper.make_tensor_value_info("mel_length", I32, [1])],
        [helper.make_tensor_value_info("speaker_preds", F32, [1, out_frames, columns])], inits)
    save(graph, "v3/fp16/SortformerOffline_v2.1.onnx")


def offline_sortformer_without_preds():
    graph = helper.make_graph(
        [helper.make_node("Identity", ["mel_length"], ["other"])], "offline_sortformer_faulty",
        [helper.make_tensor_value_info("mel", F32, [1, N_MELS, 3072]),
         helper.make_tensor_value_info("mel_length", I32, [1])],
        [helper.make_tensor_value_info("other", I32, [1])])
    save(graph, "SortformerOffline_no_preds.onnx")


def streaming_sortformer(name, fifo_meta):
    packed_model(name, window=112, rows=14, cache=188, fifo=40, slots=4, out_type=F32, hires=False,
                 embs_name="chunk_pre_encoder_embs", lengths_name="chunk_pre_encoder_lengths",
                 metadata={"chunk_len": "6", "chunk_left_context": "1", "chunk_right_context": "7",
                           "fifo_len": str(fifo_meta), "spkcache_len": "188"})


def packed_model(name, window, rows, cache, fifo, slots, out_type, hires, embs_name, lengths_name, metadata,
                 extra_row=False):
    dims = 512
    voices = len(VOICE_FREQUENCIES)
    total = cache + fifo + rows
    nodes = [
        helper.make_node("Cast", ["chunk_lengths"], ["len64"], to=I64),
        helper.make_node("Less", ["frame_index", "len64"], ["valid"]),
        helper.make_node("Cast", ["valid"], ["valid_f"], to=F32),
        helper.make_node("Unsqueeze", ["valid_f", "axis1"], ["s_mask"]),
        helper.make_node("Squeeze", ["chunk", "axis0"], ["frames"]),
        helper.make_node("Gather", ["frames", "bands"], ["sel"], axis=1),
        helper.make_node("Sub", ["sel", "level"], ["centred"]),
        helper.make_node("Mul", ["centred", "sharp"], ["scaled"]),
        helper.make_node("Sigmoid", ["scaled"], ["on"]),
        helper.make_node("Mul", ["on", "s_mask"], ["masked"]),
        helper.make_node("Reshape", ["masked", "pool_shape"], ["pooled"]),
        helper.make_node("ReduceMean", ["pooled"], ["act"], axes=[1], keepdims=0),
        helper.make_node("MatMul", ["act", "place"], ["embs2"]),
        helper.make_node("Unsqueeze", ["embs2", "axis0"], [embs_name]),
        helper.make_node("Add", ["chunk_lengths", "seven"], ["len_up"]),
        helper.make_node("Div", ["len_up", "eight"], [lengths_name or "enc_lengths"]),
        # Packed rows: cache rows < C, then FIFO rows < F, then the window.
        helper.make_node("Squeeze", ["spkcache", "axis0"], ["cache2"]),
        helper.make_node("Squeeze", ["fifo", "axis0"], ["fifo2"]),
        helper.make_node("Concat", ["cache2", "fifo2", "embs2"], ["all_rows"], axis=0),
        helper.make_node("Cast", ["spkcache_lengths"], ["c64"], to=I64),
        helper.make_node("Cast", ["fifo_lengths"], ["f64"], to=I64),
        helper.make_node("Add", ["c64", "f64"], ["cf"]),
        helper.make_node("Less", ["row_index", "c64"], ["in_cache"]),
        helper.make_node("Less", ["row_index", "cf"], ["in_cf"]),
        helper.make_node("Sub", ["row_index", "c64"], ["p_minus_c"]),
        helper.make_node("Add", ["p_minus_c", "cache_rows"], ["fifo_src"]),
        helper.make_node("Sub", ["row_index", "cf"], ["p_minus_cf"]),
        helper.make_node("Add", ["p_minus_cf", "window_base"], ["window_src"]),
        helper.make_node("Where", ["in_cf", "fifo_src", "window_src"], ["src_b"]),
        helper.make_node("Where", ["in_cache", "row_index", "src_b"], ["src_c"]),
        helper.make_node("Clip", ["src_c", "zero64", "last_row"], ["src"]),
        helper.make_node("Gather", ["all_rows", "src"], ["packed"], axis=0),
        helper.make_node("Slice", ["packed", "zero1", "four1", "one1"], ["first4"]),
        helper.make_node("Clip", ["first4", "zero_f", "one_f"], ["preds_rows"]),
    ]
    total_out = cache + fifo + rows + (1 if extra_row else 0)
    if extra_row:
        nodes.append(helper.make_node("Concat", ["preds_rows", "pad_row"], ["preds2"], axis=0))
    else:
        nodes.append(helper.make_node("Identity", ["preds_rows"], ["preds2"]))
    nodes += [
        helper.make_node("Cast", ["preds2"], ["preds_t"], to=out_type),
        helper.make_node("Unsqueeze", ["preds_t", "axis0"], ["speaker_preds"]),
    ]
    outputs = [helper.make_tensor_value_info("speaker_preds", out_type, [1, total_out, slots])]
    if hires:
        nodes += [
            helper.make_node("Unsqueeze", ["preds_t", "axis1"], ["preds3"]),
            helper.make_node("Tile", ["preds3", "tile8"], ["tiled"]),
            helper.make_node("Reshape", ["tiled", "hires_shape"], ["speaker_preds_10ms"]),
        ]
        outputs.append(helper.make_tensor_value_info("speaker_preds_10ms", out_type, [1, total_out * 8, slots]))
    outputs.append(helper.make_tensor_value_info(embs_name, F32, [1, rows, dims]))
    if lengths_name:
        outputs.append(helper.make_tensor_value_info(lengths_name, I32, [1]))
    place = np.zeros((voices, dims), np.float32)
    for v in range(voices):
        place[v, v] = 1.0
    inits = [
        const("frame_index", np.arange(window, dtype=np.int64)),
        const("axis0", np.array([0], np.int64)),
        const("axis1", np.array([1], np.int64)),
        const("bands", np.array(voice_bands(), np.int64)),
        const("level", np.float32(VOICE_LEVEL)),
        const("sharp", np.float32(SHARPNESS)),
        const("pool_shape", np.array([rows, SUBSAMPLING, voices], np.int64)),
        const("place", place),
        const("seven", np.array([7], np.int32)),
        const("eight", np.array([8], np.int32)),
        const("row_index", np.arange(total, dtype=np.int64)),
        const("cache_rows", np.array([cache], np.int64)),
        const("window_base", np.array([cache + fifo], np.int64)),
        const("zero64", np.array(0, np.int64)),
        const("last_row", np.array(total - 1, np.int64)),
        const("zero1", np.array([0], np.int64)),
        const("four1", np.array([slots], np.int64)),
        const("pad_row", np.zeros((1, slots), np.float32)),
        const("tile8", np.array([1, 8, 1], np.int64)),
        const("hires_shape", np.array([1, total * 8 + (8 if extra_row else 0), slots], np.int64)),
        const("one1", np.array([1], np.int64)),
        const("zero_f", np.float32(0.0)),
        const("one_f", np.float32(1.0)),
    ]
    graph = helper.make_graph(
        nodes, "streaming_sortformer",
        [helper.make_tensor_value_info("chunk", F32, [1, window, N_MELS]),
         helper.make_tensor_value_info("chunk_lengths", I32, [1]),
         helper.make_tensor_value_info("spkcache", F32, [1, cache, dims]),
         helper.make_tensor_value_info("spkcache_lengths", I32, [1]),
         helper.make_tensor_value_info("fifo", F32, [1, fifo, dims]),
         helper.make_tensor_value_info("fifo_lengths", I32, [1])],
        outputs, inits)
    model = helper.make_model(graph, opset_imports=[helper.make_operatorsetid("", 17)],
                              producer_name="make_streaming_diarization_fixtures")
    model.ir_version = 8
    if metadata:
        helper.set_model_props(model, metadata)
    onnx.checker.check_model(model)
    os.makedirs(os.path.dirname(os.path.join(OUT, name)), exist_ok=True)
    onnx.save(model, os.path.join(OUT, name))


def nemotron3_low(name, out_type, extra_row=False):
    packed_model(name, window=104, rows=13, cache=264, fifo=264, slots=8, out_type=out_type, hires=True,
                 embs_name="chunk_pre_encode_embs", lengths_name=None, metadata=None, extra_row=extra_row)


def nemotron3_offline(name):
    packed_model(name, window=3040, rows=380, cache=264, fifo=40, slots=8, out_type=TensorProto.FLOAT16, hires=True,
                 embs_name="chunk_pre_encode_embs", lengths_name=None, metadata=None)


def nemotron3_split(name):
    packed, slots = 340, 8
    nodes = [
        # attn_bias feeds the graph so that it is a real input: 0 where valid adds nothing.
        helper.make_node("ReduceMax", ["attn_bias"], ["bias_max"], keepdims=0),
        helper.make_node("Mul", ["bias_max", "zero_f"], ["attn_zero"]),
        helper.make_node("Slice", ["packed", "zero3", "slots3", "axis2"], ["first"]),
        helper.make_node("Mul", ["first", "output_mask"], ["masked"]),
        helper.make_node("Add", ["masked", "attn_zero"], ["speaker_preds"]),
        helper.make_node("Squeeze", ["speaker_preds", "axis0"], ["rows"]),
        helper.make_node("Unsqueeze", ["rows", "axis1"], ["rows3"]),
        helper.make_node("Tile", ["rows3", "tile8"], ["tiled"]),
        helper.make_node("Reshape", ["tiled", "hires_shape"], ["speaker_preds_10ms"]),
    ]
    inits = [
        const("zero3", np.array([0], np.int64)),
        const("slots3", np.array([slots], np.int64)),
        const("axis2", np.array([2], np.int64)),
        const("axis0", np.array([0], np.int64)),
        const("axis1", np.array([1], np.int64)),
        const("tile8", np.array([1, 8, 1], np.int64)),
        const("hires_shape", np.array([1, packed * 8, slots], np.int64)),
        const("zero_f", np.float32(0.0)),
    ]
    graph = helper.make_graph(
        nodes, "nemotron3_split",
        [helper.make_tensor_value_info("packed", F32, [1, packed, 512]),
         helper.make_tensor_value_info("attn_bias", F32, [1, 1, 1, packed]),
         helper.make_tensor_value_info("output_mask", F32, [1, packed, 1])],
        [helper.make_tensor_value_info("speaker_preds", F32, [1, packed, slots]),
         helper.make_tensor_value_info("speaker_preds_10ms", F32, [1, packed * 8, slots])], inits)
    save(graph, name)


LSEEND_CONFIG = {"chunk_size": 4, "frame_duration_seconds": 0.1, "max_speakers": 2, "sample_rate": 8000,
                 "max_nspks": 3, "hop_length": 80, "win_length": 200, "n_mels": 3, "context_size": 1,
                 "subsampling": 2, "conv_delay": 1, "n_units": 4, "n_heads": 2, "enc_n_layers": 1,
                 "dec_n_layers": 1, "conv_kernel_size": 2}


def lseend_state_step(name, with_config=True):
    c = LSEEND_CONFIG
    head = c["n_units"] // c["n_heads"]
    mel_frames = (c["chunk_size"] - 1) * c["subsampling"] + 2 * c["context_size"] + 1
    states = {
        "enc_kv": [c["enc_n_layers"], 1, c["n_heads"], head, head],
        "enc_scale": [c["enc_n_layers"], 1],
        "enc_conv_cache": [c["enc_n_layers"], 1, c["conv_kernel_size"], c["n_units"]],
        "cnn_window": [1, c["n_units"], 2 * c["conv_delay"]],
        "dec_kv": [c["dec_n_layers"], c["max_nspks"], c["n_heads"], head, head],
        "dec_scale": [c["dec_n_layers"], 1],
    }
    nodes = [
        helper.make_node("Slice", ["features", "starts", "ends", "axes"], ["head"]),
        helper.make_node("Unsqueeze", ["valid_mask", "axes_mask"], ["mask3"]),
        helper.make_node("Mul", ["head", "mask3"], ["probs"]),
    ]
    for state in states:
        nodes.append(helper.make_node("Add", [state, "one"], [state + "_new"]))
    inits = [
        const("starts", np.array([0, 0], np.int64)),
        const("ends", np.array([c["chunk_size"], c["max_speakers"]], np.int64)),
        const("axes", np.array([1, 2], np.int64)),
        const("axes_mask", np.array([0, 2], np.int64)),
        const("one", np.float32(1.0)),
    ]
    inputs = [helper.make_tensor_value_info("features", F32, [1, mel_frames, c["n_mels"]])]
    inputs += [helper.make_tensor_value_info(k, F32, v) for k, v in states.items()]
    inputs.append(helper.make_tensor_value_info("valid_mask", F32, [c["chunk_size"]]))
    outputs = [helper.make_tensor_value_info("probs", F32, [1, c["chunk_size"], c["max_speakers"]])]
    outputs += [helper.make_tensor_value_info(k + "_new", F32, v) for k, v in states.items()]
    graph = helper.make_graph(nodes, "lseend_state_step", inputs, outputs, inits)
    model = helper.make_model(graph, opset_imports=[helper.make_operatorsetid("", 17)],
                              producer_name="make_streaming_diarization_fixtures")
    model.ir_version = 8
    if with_config:
        helper.set_model_props(model, {"config": json.dumps(c)})
    onnx.checker.check_model(model)
    os.makedirs(os.path.dirname(os.path.join(OUT, name)), exist_ok=True)
    onnx.save(model, os.path.join(OUT, name))


LSEEND_VOICES_CONFIG = {"chunk_size": 8, "frame_duration_seconds": 0.08, "max_speakers": 4, "sample_rate": 16000,
                        "max_nspks": 6, "hop_length": 160, "win_length": 400, "n_mels": N_MELS, "context_size": 7,
                        "subsampling": 8, "conv_delay": 1, "n_units": 4, "n_heads": 2, "enc_n_layers": 1,
                        "dec_n_layers": 1, "conv_kernel_size": 2}
# The mean-normalised log10 band level that counts as half active.
LSEEND_LEVEL = 1.5
# How far below the loudest voice band a band may sit and still count.
LSEEND_MARGIN = 1.0


def lseend_voices(name):
    c = LSEEND_VOICES_CONFIG
    head = c["n_units"] // c["n_heads"]
    chunk, sub, ctx, units = c["chunk_size"], c["subsampling"], c["context_size"], c["n_units"]
    mel_frames = (chunk - 1) * sub + 2 * ctx + 1
    states = {
        "enc_kv": [c["enc_n_layers"], 1, c["n_heads"], head, head],
        "enc_scale": [c["enc_n_layers"], 1],
        "enc_conv_cache": [c["enc_n_layers"], 1, c["conv_kernel_size"], units],
        "cnn_window": [1, units, 2 * c["conv_delay"]],
        "dec_kv": [c["dec_n_layers"], c["max_nspks"], c["n_heads"], head, head],
        "dec_scale": [c["dec_n_layers"], 1],
    }
    bands = voice_bands()
    nodes = [
        # The chunk's own frames (after the left context), the voice bands only.
        helper.make_node("Slice", ["features", "rows_start", "rows_end", "rows_axis"], ["own"]),
        helper.make_node("Gather", ["own", "bands"], ["sel"], axis=2),
        helper.make_node("Reshape", ["sel", "pool_shape"], ["pooled"]),
        helper.make_node("ReduceMean", ["pooled"], ["band"], axes=[1], keepdims=0),  # [chunk, voices]
        # Above the level and near the loudest voice band: another voice's leakage stays off.
        helper.make_node("ReduceMax", ["band"], ["loudest"], axes=[1], keepdims=1),
        helper.make_node("Sub", ["band", "loudest"], ["below"]),
        helper.make_node("Add", ["below", "margin"], ["near"]),
        helper.make_node("Sub", ["band", "level"], ["above"]),
        helper.make_node("Min", ["near", "above"], ["act"]),
        # One frame late: the previous chunk's last frame first, this chunk's last kept for the next.
        helper.make_node("Slice", ["cnn_window", "last_col", "end_col", "axis2"], ["kept3"]),
        helper.make_node("Reshape", ["kept3", "row_shape"], ["kept"]),
        helper.make_node("Slice", ["act", "zero", "chunk_less_one", "axis0"], ["early"]),
        helper.make_node("Concat", ["kept", "early"], ["delayed"], axis=0),
        helper.make_node("Mul", ["delayed", "sharp"], ["scaled"]),
        helper.make_node("Sigmoid", ["scaled"], ["on"]),
        helper.make_node("Unsqueeze", ["valid_mask", "axis1"], ["mask2"]),
        helper.make_node("Mul", ["on", "mask2"], ["on_masked"]),
        helper.make_node("Unsqueeze", ["on_masked", "zero"], ["probs"]),
        helper.make_node("Slice", ["act", "chunk_less_one", "chunk_end", "axis0"], ["last"]),
        helper.make_node("Transpose", ["last"], ["last_t"], perm=[1, 0]),
        helper.make_node("Unsqueeze", ["last_t", "zero"], ["last3"]),
        helper.make_node("Concat", ["last3", "last3"], ["cnn_window_new"], axis=2),
    ]
    for state in states:
        if state != "cnn_window":
            nodes.append(helper.make_node("Add", [state, "one"], [state + "_new"]))
    inits = [
        const("rows_start", np.array([ctx], np.int64)),
        const("rows_end", np.array([ctx + chunk * sub], np.int64)),
        const("rows_axis", np.array([1], np.int64)),
        const("bands", np.array(bands, np.int64)),
        const("pool_shape", np.array([chunk, sub, len(bands)], np.int64)),
        const("last_col", np.array([2 * c["conv_delay"] - 1], np.int64)),
        const("end_col", np.array([2 * c["conv_delay"]], np.int64)),
        const("axis2", np.array([2], np.int64)),
        const("row_shape", np.array([1, units], np.int64)),
        const("zero", np.array([0], np.int64)),
        const("chunk_less_one", np.array([chunk - 1], np.int64)),
        const("chunk_end", np.array([chunk], np.int64)),
        const("axis0", np.array([0], np.int64)),
        const("axis1", np.array([1], np.int64)),
        const("level", np.float32(LSEEND_LEVEL)),
        const("margin", np.float32(LSEEND_MARGIN)),
        const("sharp", np.float32(SHARPNESS)),
        const("one", np.float32(1.0)),
    ]
    inputs = [helper.make_tensor_value_info("features", F32, [1, mel_frames, c["n_mels"]])]
    inputs += [helper.make_tensor_value_info(k, F32, v) for k, v in states.items()]
    inputs.append(helper.make_tensor_value_info("valid_mask", F32, [chunk]))
    outputs = [helper.make_tensor_value_info("probs", F32, [1, chunk, c["max_speakers"]])]
    outputs += [helper.make_tensor_value_info(k + "_new", F32, v) for k, v in states.items()]
    graph = helper.make_graph(nodes, "lseend_voices", inputs, outputs, inits)
    model = helper.make_model(graph, opset_imports=[helper.make_operatorsetid("", 17)],
                              producer_name="make_streaming_diarization_fixtures")
    model.ir_version = 8
    helper.set_model_props(model, {"config": json.dumps(c)})
    onnx.checker.check_model(model)
    onnx.save(model, os.path.join(OUT, name))


def nemotron3_assets(folder):
    os.makedirs(os.path.join(OUT, folder), exist_ok=True)
    silence = np.zeros(512, np.float32)
    silence[511] = -1.0
    silence.astype("<f4").tofile(os.path.join(OUT, folder, "learnable_sil_emb.bin"))


if __name__ == "__main__":
    nemotron3_low("nemotron3/Nemotron3Diarizer_low.onnx", TensorProto.FLOAT16)
    nemotron3_low("nemotron3/Nemotron3Diarizer_f32.onnx", F32)
    nemotron3_low("nemotron3/Nemotron3Diarizer_odd.onnx", TensorProto.FLOAT16, extra_row=True)
    nemotron3_split("nemotron3/Nemotron3Diarizer_s32_split.onnx")
    nemotron3_offline("nemotron3/Nemotron3Diarizer_offline.onnx")
    nemotron3_assets("nemotron3")
    lseend_state_step("lseend/state_step.onnx")
    lseend_state_step("lseend/state_step_no_config.onnx", with_config=False)
    lseend_voices("lseend/voices.onnx")
    streaming_sortformer("v3/fp16/Sortformer_v2.1.onnx", 40)
    streaming_sortformer("Sortformer_fifo188.onnx", 188)
    print("voice bands", voice_bands())
    offline_sortformer()
    offline_sortformer_without_preds()
