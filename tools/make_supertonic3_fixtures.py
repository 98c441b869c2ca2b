#!/usr/bin/python3
"""Tiny Supertonic-3 repository for the tests, with answers known from the weights.

Regenerate (Debian's python3 with python3-onnx):

    /usr/bin/python3 tools/make_supertonic3_fixtures.py

Writes tests/fixtures/tts/supertonic3/supertonic-3/ (committed; tests never run
this). Geometry from tts.json: sample rate 800, base chunk 4, compression 2,
latent 2, so chunkSize = 8 samples per latent frame and C = 4 channels.

  unicode_indexer.json   882 entries: ASCII and the combining marks U+0300-U+036F
                         map to their code point, every other entry is -1
  voice_styles/F1..M5    style_ttl [1, 50, 256] and style_dp [1, 8, 16], every
                         value the voice's index
  DurationPredictor_v2   text_ids i32 [1, 128], text_mask [1, 1, 128], style_dp [1, 1, 8, 16]
                         -> duration [1] = 0.01 s per unmasked id
  TextEncoder_v2         text_ids, text_mask, style_ttl [1, 1, 50, 256]
                         -> text_emb [1, 1, 128] = id x mask
  vector estimators      noisy_latent [1, 4, P], text_emb, style_ttl, latent_mask [1, 1, P],
                         text_mask, current_step [1], total_step [1] -> denoised_latent [1, 4, P]:
                         channel 0 = (text_emb[0] + 10 (current_step + 1) + 1000 total_step) x mask,
                         channel 1 = marker x mask, channels 2 and 3 zero; the noise is ignored.
                         P symbolic for VectorEstimator_v2 (marker 16) and
                         VectorEstimatorVariants/VectorEstimator_v2_int8 (8) and _int4 (4);
                         fixed for the buckets VectorEstimator_v2_L{128,256,512}_int6 (marker = P)
  Vocoder                latent [1, 4, L] -> wav [1, 8L]: per frame channel 0 six times,
                         then L, then channel 1

So a chunk's samples read back the text's first id, the last step and the
number of steps, sample 6 the latent length the vocoder got, and sample 7
names the estimator file that ran.
"""
import json
import os

import onnx
from onnx import TensorProto as TP
from onnx import helper as h

REPO = os.path.join(os.path.dirname(__file__), "..", "tests", "fixtures", "tts", "supertonic3", "supertonic-3")
F32, I32, I64 = TP.FLOAT, TP.INT32, TP.INT64
C = 4
CHUNK = 8
VOICES = ["F1", "F2", "F3", "F4", "F5", "M1", "M2", "M3", "M4", "M5"]


def vi(name, dtype, shape):
    return h.make_tensor_value_info(name, dtype, shape)


def const(name, values, dtype=I64, dims=None):
    dims = [len(values)] if dims is None else dims
    return h.make_node("Constant", [], [name], value=h.make_tensor(name + "_v", dtype, dims, values))


def save(relative, nodes, inputs, outputs):
    nodes = [n for n in nodes if n.op_type == "Constant"] + [n for n in nodes if n.op_type != "Constant"]
    graph = h.make_graph(nodes, os.path.basename(relative), inputs, outputs)
    model = h.make_model(graph, opset_imports=[h.make_opsetid("", 17)])
    model.ir_version = 8
    onnx.checker.check_model(model, full_check=True)
    path = os.path.join(REPO, relative + ".onnx")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    onnx.save(model, path)


def slice_node(src, out, start, end, axis):
    tag = out + "_"
    return [const(tag + "s", [start]), const(tag + "e", [end]), const(tag + "a", [axis]),
            h.make_node("Slice", [src, tag + "s", tag + "e", tag + "a"], [out])]


TEXT_INPUTS = [vi("text_ids", I32, [1, 128]), vi("text_mask", F32, [1, 1, 128])]
STYLE_TTL = vi("style_ttl", F32, [1, 1, 50, 256])


def duration_predictor():
    nodes = [h.make_node("ReduceSum", ["text_mask", "axes"], ["count"], keepdims=0),   # [1]
             h.make_node("Mul", ["count", "hundredth"], ["duration"]),
             const("axes", [1, 2]), const("hundredth", [0.01], F32, [])]
    save("DurationPredictor_v2", nodes, TEXT_INPUTS + [vi("style_dp", F32, [1, 1, 8, 16])],
         [vi("duration", F32, [1])])


def text_encoder():
    nodes = [h.make_node("Cast", ["text_ids"], ["ids"], to=F32),
             h.make_node("Mul", ["ids", "text_mask"], ["text_emb"])]                    # [1, 1, 128]
    save("TextEncoder_v2", nodes, TEXT_INPUTS + [STYLE_TTL], [vi("text_emb", F32, [1, 1, 128])])


def estimator(relative, length, marker):
    nodes = slice_node("text_emb", "e0", 0, 1, 2)                                      # [1, 1, 1]
    nodes += slice_node("noisy_latent", "rest", 2, C, 1)                               # [1, 2, P]
    nodes += [h.make_node("Add", ["current_step", "one"], ["step1"]),
              h.make_node("Mul", ["step1", "ten"], ["steps10"]),
              h.make_node("Mul", ["total_step", "thousand"], ["total1000"]),
              h.make_node("Add", ["e0", "steps10"], ["v1"]),
              h.make_node("Add", ["v1", "total1000"], ["v"]),
              h.make_node("Mul", ["v", "latent_mask"], ["ch0"]),
              h.make_node("Mul", ["marker", "latent_mask"], ["ch1"]),
              h.make_node("Mul", ["rest", "zero"], ["zeros"]),
              h.make_node("Concat", ["ch0", "ch1", "zeros"], ["denoised_latent"], axis=1),
              const("one", [1.0], F32, []), const("ten", [10.0], F32, []), const("thousand", [1000.0], F32, []),
              const("marker", [float(marker)], F32, []), const("zero", [0.0], F32, [])]
    inputs = [vi("noisy_latent", F32, [1, C, length]), vi("text_emb", F32, [1, 1, 128]), STYLE_TTL,
              vi("latent_mask", F32, [1, 1, length])] + TEXT_INPUTS[1:] + [
              vi("current_step", F32, [1]), vi("total_step", F32, [1])]
    save(relative, nodes, inputs, [vi("denoised_latent", F32, [1, C, length])])


def vocoder():
    nodes = slice_node("latent", "c0", 0, 1, 1) + slice_node("latent", "c1", 1, 2, 1)   # [1, 1, L]
    nodes += [h.make_node("Unsqueeze", ["c0", "ax3"], ["c0w"]),                        # [1, 1, L, 1]
              h.make_node("Unsqueeze", ["c1", "ax3"], ["c1w"]),
              h.make_node("Expand", ["c0w", "reps"], ["body"]),                        # [1, 1, L, 6]
              h.make_node("Shape", ["latent"], ["shape3"]),
              h.make_node("Gather", ["shape3", "two"], ["length"]),
              h.make_node("Cast", ["length"], ["length_f"], to=F32),
              h.make_node("Mul", ["c1w", "zero"], ["zeros"]),
              h.make_node("Add", ["zeros", "length_f"], ["lw"]),                       # [1, 1, L, 1]
              h.make_node("Concat", ["body", "lw", "c1w"], ["frames"], axis=3),        # [1, 1, L, 8]
              h.make_node("Reshape", ["frames", "shape"], ["wav"]),
              const("ax3", [3]), const("reps", [1, 1, 1, CHUNK - 2]), const("shape", [1, -1]),
              const("two", [2], I64, []), const("zero", [0.0], F32, [])]
    save("Vocoder", nodes, [vi("latent", F32, [1, C, "L"])], [vi("wav", F32, [1, "W"])])


def companions():
    os.makedirs(REPO, exist_ok=True)
    with open(os.path.join(REPO, "tts.json"), "w") as f:
        json.dump({"ae": {"sample_rate": 800, "base_chunk_size": 4},
                   "ttl": {"chunk_compress_factor": 2, "latent_dim": 2}, "tts_version": "fixture"}, f)
    indexer = [k if k < 128 or 0x300 <= k <= 0x36F else -1 for k in range(882)]
    with open(os.path.join(REPO, "unicode_indexer.json"), "w") as f:
        json.dump(indexer, f, separators=(",", ":"))
    styles = os.path.join(REPO, "voice_styles")
    os.makedirs(styles, exist_ok=True)
    for index, voice in enumerate(VOICES):
        def component(rows, width):
            return {"data": [[[index] * width for _ in range(rows)]], "dims": [1, rows, width], "type": "float32"}
        with open(os.path.join(styles, voice + ".json"), "w") as f:
            json.dump({"style_ttl": component(50, 256), "style_dp": component(8, 16)}, f, separators=(",", ":"))


if __name__ == "__main__":
    companions()
    duration_predictor()
    text_encoder()
    vocoder()
    estimator("VectorEstimator_v2", "P", 16)
    estimator("VectorEstimatorVariants/VectorEstimator_v2_int8", "P", 8)
    estimator("VectorEstimatorVariants/VectorEstimator_v2_int4", "P", 4)
    for bucket in (128, 256, 512):
        estimator("VectorEstimatorVariants/VectorEstimator_v2_L%d_int6" % bucket, bucket, bucket)
