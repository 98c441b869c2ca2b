#!/usr/bin/python3
"""A tiny model set with the layout and tensor contract of the public ONNX
export of the v3 dictation model that reads text out of audio that went
through a sound server: resampled, at any offset, in any buffer sizes.

Regenerate (Debian's python3 with python3-onnx and python3-numpy):

    /usr/bin/python3 tools/make_spoken_export_set.py

Writes tests/fixtures/asr/export-spoken/ (committed; tests never run this).
tests/support/SpokenText.h writes text as the audio this set reads; the
constants below and there must agree.

The frame code of the other sets (tools/make_public_export_sets.py) needs
sample-exact audio aligned to the recording's start. A sound server gives
neither, so this set reads a tone code instead:

  A character is one vocabulary piece, said as two simultaneous tones for
  TONE_MS, then TONE_MS of silence: a low tone 500 + 100 l Hz and a high
  tone 2,500 + 100 h Hz (l, h in 0...15), each of amplitude AMPLITUDE. The
  piece's id is BASE + 16 h + l. Piece BASE is the word marker "▁" alone
  (a space); the others are single characters (tests/fixtures/asr/
  export-spoken/vocab.txt lists them).

  nemo128.onnx   "waveforms" [1, N] -> "features" [1, 128, T], T = N // 160 + 1:
                 row k < 32 of frame t is the power of the k-th code
                 frequency over samples 160t ... 160t + 159 (a tone of
                 amplitude a that fills the frame gives a^2; each frequency
                 has whole cycles in 160 samples, so the rows do not leak
                 into each other); rows 32 and up are zero.
                 "features_lens" = N // 160.
  encoder-model.int8.onnx
                 "audio_signal" [1, 128, T] -> "outputs" [1, 1024, ceil(T / 8)]:
                 per 80 ms frame the powers summed over its eight rows; a frame
                 is loud when the strongest low and the strongest high tone
                 each reach THRESHOLD of a whole frame's power, and the first
                 loud frame after a quiet one carries the code of the piece
                 BASE + 16 argmax(high) + argmax(low) in the frame code of
                 tests/support/FrameCode.h (e[0] = (id + 1) / 16384, duration
                 bin 1, probability 0.9); every other frame is the blank.
                 A tone of TONE_MS covers at least one frame by more than
                 THRESHOLD and a gap of TONE_MS leaves at least one frame
                 quiet, wherever the frames fall.
  decoder_joint-model.int8.onnx, config.json: as export-v3.
  vocab.txt      V = 8192: export-v3's pieces, and the characters at
                 BASE ... BASE + 255.
"""

import os
import sys

import numpy as np
from onnx import TensorProto, helper

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_asr_fixture_sets  # noqa: E402
import make_public_export_sets as exports  # noqa: E402

ROOT = make_asr_fixture_sets.ROOT
FOLDER = "export-spoken"
VOCABULARY = 8192
# Clear of every id the decoder treats specially (punctuation, French suppression).
BASE = 6912
HOP = 160
FRAME_ROWS = 8  # feature frames per encoder frame (80 ms)
LOW_HZ = 500
HIGH_HZ = 2500
STEP_HZ = 100
TONES = 16
AMPLITUDE = 0.3
THRESHOLD = 0.3
TONE_MS = 200
WORD_MARKER = "\u2581"

# Single characters after the word marker: ASCII, the letters of western,
# central and northern European languages, typography, Cyrillic and Greek.
CHARACTERS = (
    [chr(c) for c in range(0x21, 0x7F)]
    + list("äöüßÄÖÜéèêëàâçîïôùûÿœæÉÈÊÀÂÇÎÔÛŒÆñÑ¿¡áíóúÁÍÓÚåøÅØłśżźćńąęŁŚŻčšžřěůČŠŽŘ")
    + list("–—…‘’“”«»€£✓•°")
    + list("абвгдеёжзийклмнопрстуфхцчшщъыьэюяАБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ")
)


def code_pieces():
    pieces = [WORD_MARKER] + CHARACTERS
    if len(pieces) > TONES * TONES or len(set(pieces)) != len(pieces):
        raise SystemExit(f"{len(pieces)} pieces do not fit the tone code")
    return {BASE + i: piece for i, piece in enumerate(pieces)}


def frequencies():
    low = [LOW_HZ + STEP_HZ * k for k in range(TONES)]
    high = [HIGH_HZ + STEP_HZ * k for k in range(TONES)]
    return low + high


def make_preprocessor(path):
    n = np.arange(HOP, dtype=np.float64)
    hz = np.array(frequencies(), dtype=np.float64)
    phase = 2.0 * np.pi * np.outer(n, hz) / 16000.0
    # Scaled so that a tone of amplitude a filling the frame has power a^2.
    basis = (np.concatenate([np.cos(phase), np.sin(phase)], axis=1) * (2.0 / HOP)).astype(np.float32)
    codes = len(hz)
    nodes = [
        helper.make_node("Shape", ["waveforms"], ["shape"]),
        helper.make_node("Gather", ["shape", "one"], ["n"], axis=0),
        helper.make_node("Div", ["n", "hop"], ["hops"]),
        helper.make_node("Add", ["hops", "one"], ["t"]),
        helper.make_node("Mul", ["t", "hop"], ["span"]),
        helper.make_node("Unsqueeze", ["span", "axes0"], ["span_1d"]),
        helper.make_node("Pad", ["waveforms", "pads"], ["padded"]),
        helper.make_node("Slice", ["padded", "zero_1d", "span_1d", "axes1"], ["framed"]),
        helper.make_node("Reshape", ["framed", "frame_shape"], ["frames"]),
        helper.make_node("MatMul", ["frames", "basis"], ["parts"]),
        helper.make_node("Mul", ["parts", "parts"], ["squares"]),
        helper.make_node("Slice", ["squares", "zero_1d", "codes_1d", "axes1"], ["cos_power"]),
        helper.make_node("Slice", ["squares", "codes_1d", "both_1d", "axes1"], ["sin_power"]),
        helper.make_node("Add", ["cos_power", "sin_power"], ["power"]),
        helper.make_node("Pad", ["power", "row_pads"], ["rows"]),
        helper.make_node("Transpose", ["rows"], ["rows_t"], perm=[1, 0]),
        helper.make_node("Unsqueeze", ["rows_t", "axes0"], ["features"]),
        helper.make_node("Div", ["waveforms_lens", "hop"], ["features_lens"]),
    ]
    initializer = [
        exports.const("one", np.int64(1)),
        exports.const("hop", np.int64(HOP)),
        exports.const("axes0", np.array([0], dtype=np.int64)),
        exports.const("axes1", np.array([1], dtype=np.int64)),
        exports.const("pads", np.array([0, 0, 0, HOP], dtype=np.int64)),
        exports.const("zero_1d", np.array([0], dtype=np.int64)),
        exports.const("frame_shape", np.array([-1, HOP], dtype=np.int64)),
        exports.const("basis", basis),
        exports.const("codes_1d", np.array([codes], dtype=np.int64)),
        exports.const("both_1d", np.array([2 * codes], dtype=np.int64)),
        exports.const("row_pads", np.array([0, 0, 0, exports.MEL_BINS - codes], dtype=np.int64)),
    ]
    graph = helper.make_graph(
        nodes, "nemo128",
        [helper.make_tensor_value_info("waveforms", TensorProto.FLOAT, ["batch_size", "N"]),
         helper.make_tensor_value_info("waveforms_lens", TensorProto.INT64, ["batch_size"])],
        [helper.make_tensor_value_info("features", TensorProto.FLOAT, ["batch_size", exports.MEL_BINS, "T"]),
         helper.make_tensor_value_info("features_lens", TensorProto.INT64, ["batch_size"])],
        initializer=initializer)
    exports.save(graph, path)


def make_encoder(path):
    loud = THRESHOLD * FRAME_ROWS * AMPLITUDE * AMPLITUDE
    nodes = [
        # Pad the time axis to whole encoder frames and sum each frame's rows.
        helper.make_node("Shape", ["audio_signal"], ["shape"]),
        helper.make_node("Gather", ["shape", "two"], ["t"], axis=0),
        helper.make_node("Add", ["t", "round_up"], ["t_up"]),
        helper.make_node("Div", ["t_up", "rows"], ["frames"]),
        helper.make_node("Mul", ["frames", "rows"], ["t_padded"]),
        helper.make_node("Sub", ["t_padded", "t"], ["extra"]),
        helper.make_node("Unsqueeze", ["extra", "axes0"], ["extra_1d"]),
        helper.make_node("Concat", ["pads_head", "extra_1d"], ["time_pads"], axis=0),
        helper.make_node("Pad", ["audio_signal", "time_pads"], ["padded"]),
        helper.make_node("Unsqueeze", ["frames", "axes0"], ["frames_1d"]),
        helper.make_node("Concat", ["grouped_head", "frames_1d", "rows_1d"], ["grouped_shape"], axis=0),
        helper.make_node("Reshape", ["padded", "grouped_shape"], ["grouped"]),
        helper.make_node("ReduceSum", ["grouped", "axes3"], ["energy"], keepdims=0),
        # The strongest tone of each group.
        helper.make_node("Slice", ["energy", "low_start", "low_end", "axes1"], ["low"]),
        helper.make_node("Slice", ["energy", "low_end", "high_end", "axes1"], ["high"]),
        helper.make_node("ReduceMax", ["low"], ["low_max"], axes=[1], keepdims=0),
        helper.make_node("ReduceMax", ["high"], ["high_max"], axes=[1], keepdims=0),
        helper.make_node("ArgMax", ["low"], ["low_arg"], axis=1, keepdims=0),
        helper.make_node("ArgMax", ["high"], ["high_arg"], axis=1, keepdims=0),
        helper.make_node("Greater", ["low_max", "loud"], ["low_loud"]),
        helper.make_node("Greater", ["high_max", "loud"], ["high_loud"]),
        helper.make_node("And", ["low_loud", "high_loud"], ["is_loud"]),
        helper.make_node("Cast", ["is_loud"], ["loud_f"], to=TensorProto.FLOAT),
        # The frame before each frame (quiet before the first).
        helper.make_node("Pad", ["loud_f", "shift_pads"], ["shifted"]),
        helper.make_node("Slice", ["shifted", "zero_1d", "frames_1d", "axes1"], ["previous"]),
        helper.make_node("Sub", ["one_f", "previous"], ["was_quiet"]),
        helper.make_node("Mul", ["loud_f", "was_quiet"], ["onset"]),
        # e[0]: the piece's code at an onset, the blank elsewhere.
        helper.make_node("Mul", ["high_arg", "tones"], ["high_part"]),
        helper.make_node("Add", ["high_part", "low_arg"], ["slot"]),
        helper.make_node("Add", ["slot", "first_code"], ["code_i"]),
        helper.make_node("Cast", ["code_i"], ["code_f"], to=TensorProto.FLOAT),
        helper.make_node("Div", ["code_f", "scale"], ["code"]),
        helper.make_node("Mul", ["code", "onset"], ["e0"]),
        # e[1] duration bin 1, e[2] probability 0.9, on every frame.
        helper.make_node("Mul", ["loud_f", "zero_f"], ["zeros"]),
        helper.make_node("Add", ["zeros", "bin_one"], ["e1"]),
        helper.make_node("Add", ["zeros", "probability"], ["e2"]),
        helper.make_node("Unsqueeze", ["e0", "axes1"], ["e0_row"]),
        helper.make_node("Unsqueeze", ["e1", "axes1"], ["e1_row"]),
        helper.make_node("Unsqueeze", ["e2", "axes1"], ["e2_row"]),
        helper.make_node("Concat", ["e0_row", "e1_row", "e2_row"], ["head"], axis=1),
        helper.make_node("Pad", ["head", "hidden_pads"], ["outputs"]),
        helper.make_node("Add", ["length", "round_up"], ["rounded"]),
        helper.make_node("Div", ["rounded", "rows"], ["encoded_lengths"]),
    ]
    codes = 2 * TONES
    initializer = [
        exports.const("two", np.int64(2)),
        exports.const("rows", np.int64(FRAME_ROWS)),
        exports.const("round_up", np.int64(FRAME_ROWS - 1)),
        exports.const("axes0", np.array([0], dtype=np.int64)),
        exports.const("axes1", np.array([1], dtype=np.int64)),
        exports.const("axes3", np.array([3], dtype=np.int64)),
        exports.const("pads_head", np.array([0, 0, 0, 0, 0], dtype=np.int64)),
        exports.const("grouped_head", np.array([1, exports.MEL_BINS], dtype=np.int64)),
        exports.const("rows_1d", np.array([FRAME_ROWS], dtype=np.int64)),
        exports.const("low_start", np.array([0], dtype=np.int64)),
        exports.const("low_end", np.array([TONES], dtype=np.int64)),
        exports.const("high_end", np.array([codes], dtype=np.int64)),
        exports.const("loud", np.float32(loud)),
        exports.const("shift_pads", np.array([0, 1, 0, 0], dtype=np.int64)),
        exports.const("zero_1d", np.array([0], dtype=np.int64)),
        exports.const("one_f", np.float32(1.0)),
        exports.const("zero_f", np.float32(0.0)),
        exports.const("tones", np.int64(TONES)),
        exports.const("first_code", np.int64(BASE + 1)),
        exports.const("scale", np.float32(exports.CODE_SCALE)),
        exports.const("bin_one", np.float32(1.0 / exports.CODE_SCALE)),
        exports.const("probability", np.float32(0.9)),
        exports.const("hidden_pads", np.array([0, 0, 0, 0, exports.HIDDEN - 3, 0], dtype=np.int64)),
    ]
    graph = helper.make_graph(
        nodes, "encoder",
        [helper.make_tensor_value_info("audio_signal", TensorProto.FLOAT, ["audio_signal_dynamic_axes_1",
                                                                            exports.MEL_BINS,
                                                                            "audio_signal_dynamic_axes_2"]),
         helper.make_tensor_value_info("length", TensorProto.INT64, ["length_dynamic_axes_1"])],
        [helper.make_tensor_value_info("outputs", TensorProto.FLOAT, ["outputs_dynamic_axes_1", exports.HIDDEN,
                                                                      "outputs_dynamic_axes_2"]),
         helper.make_tensor_value_info("encoded_lengths", TensorProto.INT64, ["encoded_lengths_dynamic_axes_1"])],
        initializer=initializer)
    exports.save(graph, path)


def main():
    base = os.path.join(ROOT, FOLDER)
    make_preprocessor(os.path.join(base, "nemo128.onnx"))
    make_encoder(os.path.join(base, "encoder-model.int8.onnx"))
    exports.make_step(os.path.join(base, "decoder_joint-model.int8.onnx"), VOCABULARY)
    extra = dict(make_asr_fixture_sets.V3_PUNCTUATION)
    extra.update(code_pieces())
    exports.write_text(os.path.join(base, "vocab.txt"),
                       exports.vocabulary_text(VOCABULARY, make_asr_fixture_sets.ENGLISH_PIECES, extra))
    exports.write_text(os.path.join(base, "config.json"), exports.CONFIG_JSON)


if __name__ == "__main__":
    main()
