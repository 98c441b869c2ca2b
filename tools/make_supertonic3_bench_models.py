#!/usr/bin/python3
"""Supertonic-3 repositories of real width with random weights for
bench/tts_supertonic3_bench.cpp (into the scratch folder given; never committed).

    /usr/bin/python3 tools/make_supertonic3_bench_models.py DIR

Writes DIR/L128/supertonic-3/ and DIR/L512/supertonic-3/ with the default
geometry (44,100 Hz, 3,072 samples a latent frame, C = 144): the duration
predictor answers a fixed duration that gives 128 (or 512) latent frames, the
text encoder embeds 128 ids at width 256, the vector estimators (dynamic int8
with a symbolic length, buckets 128/256/512 int6 fixed) are four 256-channel
convolutions conditioned on the mean text embedding, and the vocoder maps
each latent frame to its 3,072 samples through two 1x1 convolutions. The
layers are stand-ins of the right sizes, not the networks.
"""
import json
import os
import sys

import numpy as np
from onnx import TensorProto as TP

from bench_graph import Graph, vi

F32, I32, I64 = TP.FLOAT, TP.INT32, TP.INT64
C, CHUNK, EMB = 144, 3072, 256
TEXT = [vi("text_ids", I32, [1, 128]), vi("text_mask", F32, [1, 1, 128])]
STYLE_TTL = vi("style_ttl", F32, [1, 1, 50, 256])


def duration_predictor(repo, seconds):
    g = Graph()
    s = g.op("ReduceSum", ["text_mask", g.const([1, 2])], keepdims=0)          # [1]
    z = g.op("Mul", [s, g.const(0.0, np.float32)])
    g.op("Add", [z, g.const(seconds, np.float32)], "duration")
    g.save(os.path.join(repo, "DurationPredictor_v2.onnx"), TEXT + [vi("style_dp", F32, [1, 1, 8, 16])],
           [vi("duration", F32, [1])])


def text_encoder(repo):
    g = Graph()
    ids = g.op("Cast", ["text_ids"], to=I64)
    x = g.op("Gather", [g.weight(512, EMB, scale=0.1), ids])                   # [1, 128, 256]
    x = g.op("Transpose", [x], perm=[0, 2, 1])
    for _ in range(2):
        x = g.op("Relu", [g.conv(x, EMB, EMB, 5)])
    g.op("Mul", [x, "text_mask"], "text_emb")
    g.save(os.path.join(repo, "TextEncoder_v2.onnx"), TEXT + [STYLE_TTL], [vi("text_emb", F32, [1, EMB, 128])])


def estimator(path, length):
    g = Graph()
    cond = g.op("ReduceMean", ["text_emb"], axes=[2], keepdims=1)              # [1, 256, 1]
    step = g.op("Div", ["current_step", "total_step"])
    x = g.conv("noisy_latent", C, EMB, 5)
    x = g.op("Add", [x, cond])
    x = g.op("Add", [x, step])
    for _ in range(3):
        x = g.op("Relu", [g.conv(x, EMB, EMB, 5)])
    x = g.conv(x, EMB, C, 5)
    g.op("Mul", [x, "latent_mask"], "denoised_latent")
    g.save(path, [vi("noisy_latent", F32, [1, C, length]), vi("text_emb", F32, [1, EMB, 128]), STYLE_TTL,
                  vi("latent_mask", F32, [1, 1, length])] + TEXT[1:] +
           [vi("current_step", F32, [1]), vi("total_step", F32, [1])],
           [vi("denoised_latent", F32, [1, C, length])])


def vocoder(repo):
    g = Graph()
    x = g.op("Relu", [g.conv("latent", C, 512, 1)])
    x = g.conv(x, 512, CHUNK, 1)                                                # [1, 3072, L]
    x = g.op("Transpose", [x], perm=[0, 2, 1])                                  # [1, L, 3072]
    g.op("Reshape", [x, g.const([1, -1])], "wav")
    g.save(os.path.join(repo, "Vocoder.onnx"), [vi("latent", F32, [1, C, "L"])], [vi("wav", F32, [1, "W"])])


def repository(root, frames):
    repo = os.path.join(root, "L%d" % frames, "supertonic-3")
    os.makedirs(repo, exist_ok=True)
    with open(os.path.join(repo, "tts.json"), "w") as f:
        json.dump({"ae": {"sample_rate": 44100, "base_chunk_size": 512},
                   "ttl": {"chunk_compress_factor": 6, "latent_dim": 24}}, f)
    with open(os.path.join(repo, "unicode_indexer.json"), "w") as f:
        json.dump([k % 512 for k in range(1024)], f)
    # Just under `frames` latent frames of audio.
    duration_predictor(repo, (frames * CHUNK - 100) / 44100.0)
    text_encoder(repo)
    vocoder(repo)
    variants = os.path.join(repo, "VectorEstimatorVariants")
    estimator(os.path.join(variants, "VectorEstimator_v2_int8.onnx"), "P")
    for bucket in (128, 256, 512):
        estimator(os.path.join(variants, "VectorEstimator_v2_L%d_int6.onnx" % bucket), bucket)


if __name__ == "__main__":
    for frames in (128, 512):
        repository(sys.argv[1], frames)
