#!/usr/bin/python3
"""Stage models of real widths with random weights for bench/tts_styletts2_bench.cpp
(into the scratch models folder given; never committed).

    /usr/bin/python3 tools/make_styletts2_cobrant_bench_stages.py MODELS_DIR

Writes MODELS_DIR/styletts2/ (the eight default stages with BERT and the
sampler at 57 tokens, plus the 128-token bucket pair) and
MODELS_DIR/cobrant-v2-coreml/micro/ (the encoder and the eight
frame-bucket synthesizers). Widths follow the real exports: StyleTTS2 text and BERT
projection channels 512, BERT hidden 768, prosody features 640, 50 duration
classes averaging about three frames a token, decoder 512 channels at twice
the frame rate, 300 samples a frame; Cobrant micro 192 channels over 512
tokens, about two frames a token, 256 samples a frame. The layers are
stand-ins (convolutions and products of the right sizes), not the networks.
"""
import os
import sys

import numpy as np
from onnx import TensorProto as TP

from bench_graph import Graph, vi

F32, I32, I64 = TP.FLOAT, TP.INT32, TP.INT64
def text_encoder(folder):
    g = Graph()
    x = g.op("Gather", [g.weight(178, 512, scale=0.1), "tokens"])          # [1, T, 512]
    x = g.op("Transpose", [x], perm=[0, 2, 1])
    for _ in range(3):
        x = g.op("LeakyRelu", [g.conv(x, 512, 512, 5)], alpha=0.2)
    g.op("Identity", [x], "t_en")
    g.save(os.path.join(folder, "text_encoder_fp16.onnx"),
           [vi("tokens", I32, [1, "T"]), vi("input_lengths", I32, [1]), vi("text_mask", F32, [1, "T"])],
           [vi("t_en", F32, [1, 512, "T"])])


def bert(folder, suffix, length):
    g = Graph()
    x = g.op("Gather", [g.weight(178, 768, scale=0.1), "tokens"])          # [1, L, 768]
    for _ in range(4):
        x = g.op("Relu", [g.op("MatMul", [x, g.weight(768, 768)])])
    g.op("Identity", [x], "bert_dur")
    p = g.op("MatMul", [x, g.weight(768, 512)])
    g.op("Transpose", [p], "d_en", perm=[0, 2, 1])
    g.save(os.path.join(folder, "bert_fp16%s.onnx" % suffix),
           [vi("tokens", I32, [1, length]), vi("attention_mask", I32, [1, length])],
           [vi("bert_dur", F32, [1, length, 768]), vi("d_en", F32, [1, 512, length])])


def ref_encoder(folder):
    g = Graph()
    x = g.op("Reshape", ["mel", g.const([1, 80, -1])])
    x = g.op("Relu", [g.conv(x, 80, 512, 3)])
    x = g.op("Relu", [g.conv(x, 512, 512, 3)])
    x = g.op("ReduceMean", [x], axes=[2], keepdims=0)                      # [1, 512]
    g.op("MatMul", [x, g.weight(512, 256)], "ref_s")
    g.save(os.path.join(folder, "ref_encoder_fp16.onnx"), [vi("mel", F32, [1, 1, 80, "M"])],
           [vi("ref_s", F32, [1, 256])])


def sampler(folder, suffix, length):
    g = Graph()
    e = g.op("ReduceMean", ["embedding"], axes=[1], keepdims=0)             # [1, 768]
    x = g.op("MatMul", [e, g.weight(768, 256)])
    x = g.op("Add", [x, g.op("Reshape", ["noise_init", g.const([1, 256])])])
    x = g.op("Add", [x, "features"])
    aux = g.op("Reshape", ["noises_aux", g.const([4, 256])])
    for step in range(5):
        ctx = g.op("MatMul", [g.op("Relu", [g.op("MatMul", ["embedding", g.weight(768, 1024)])]), g.weight(1024, 256)])
        ctx = g.op("ReduceMean", [ctx], axes=[1], keepdims=0)
        x = g.op("Add", [g.op("Tanh", [g.op("MatMul", [x, g.weight(256, 256)])]), ctx])
        if step < 4:
            x = g.op("Add", [x, g.op("Gather", [aux, g.const(step)], axis=0)])
    g.op("Identity", [x], "s_pred")
    g.save(os.path.join(folder, "fused_diffusion_sampler_fp16%s.onnx" % suffix),
           [vi("noise_init", F32, [1, 1, 256]), vi("noises_aux", F32, [4, 1, 1, 256]),
            vi("embedding", F32, [1, length, 768]), vi("features", F32, [1, 256])],
           [vi("s_pred", F32, [1, 256])])


def duration_predictor(folder):
    g = Graph()
    s = g.op("Unsqueeze", ["s", g.const([2])])                              # [1, 128, 1]
    zeros = g.op("Mul", [g.op("Slice", ["d_en", g.const([0]), g.const([128]), g.const([1])]), g.const(0.0, np.float32)])
    x = g.op("Concat", ["d_en", g.op("Add", [zeros, s])], axis=1)           # [1, 640, T]
    for _ in range(2):
        x = g.op("Relu", [g.conv(x, 640, 640, 3)])
    g.op("Transpose", [x], "d", perm=[0, 2, 1])
    logits = g.op("MatMul", [g.op("Transpose", [x], perm=[0, 2, 1]), g.weight(640, 50, scale=0.001)])
    g.op("Add", [logits, g.const(np.full(50, np.log(0.06 / 0.94)), np.float32)], "duration")
    g.save(os.path.join(folder, "duration_predictor_fp16.onnx"),
           [vi("d_en", F32, [1, 512, "T"]), vi("s", F32, [1, 128]), vi("text_mask", F32, [1, "T"])],
           [vi("d", F32, [1, "T", 640]), vi("duration", F32, [1, "T", 50])])


def f0n_har_source(folder):
    g = Graph()
    x = g.op("Relu", [g.conv("en", 640, 256, 3)])
    x = g.op("Relu", [g.up(x, 256, 256, 2)])                               # [1, 256, 2F]
    f0 = g.op("Reshape", [g.conv(x, 256, 1, 3), g.const([1, -1])], "F0_pred")
    g.op("Reshape", [g.conv(x, 256, 1, 3), g.const([1, -1])], "N_pred")
    wide = g.op("Expand", [g.op("Unsqueeze", [f0, g.const([2])]), g.const([1, 1, 150])])
    g.op("Sin", [g.op("Reshape", [wide, g.const([1, 1, -1])])], "har_source")
    g.save(os.path.join(folder, "fused_f0n_har_source.onnx"), [vi("en", F32, [1, 640, "F"]), vi("s", F32, [1, 128])],
           [vi("F0_pred", F32, [1, "F2"]), vi("N_pred", F32, [1, "F2"]), vi("har_source", F32, [1, 1, "S"])])


def decoder_pre(folder):
    g = Graph()
    x = g.op("Relu", [g.conv("asr", 512, 512, 3)])
    x = g.op("Relu", [g.up(x, 512, 512, 2)])                               # [1, 512, 2F]
    f0 = g.op("Unsqueeze", ["f0_pred", g.const([1])])
    n = g.op("Unsqueeze", ["n_pred", g.const([1])])
    x = g.op("Concat", [x, f0, n], axis=1)
    g.conv(x, 514, 512, 3, "x_pre")
    g.save(os.path.join(folder, "decoder_pre_fp16.onnx"),
           [vi("asr", F32, [1, 512, "F"]), vi("f0_pred", F32, [1, "F2"]), vi("n_pred", F32, [1, "F2"]),
            vi("ref", F32, [1, 128])],
           [vi("x_pre", F32, [1, 512, "F2"])])


def decoder_upsample(folder):
    g = Graph()
    x = g.op("LeakyRelu", [g.up("x_pre", 512, 256, 10)], alpha=0.1)
    x = g.op("LeakyRelu", [g.conv(x, 256, 256, 7)], alpha=0.1)
    x = g.op("LeakyRelu", [g.up(x, 256, 128, 5)], alpha=0.1)
    x = g.op("LeakyRelu", [g.conv(x, 128, 128, 7)], alpha=0.1)
    x = g.op("LeakyRelu", [g.up(x, 128, 64, 3)], alpha=0.1)
    x = g.op("Add", [g.conv(x, 64, 1, 7), "har_source"])
    g.op("Reshape", [g.op("Tanh", [x]), g.const([1, -1])], "audio")
    g.save(os.path.join(folder, "decoder_upsample_fp16.onnx"),
           [vi("x_pre", F32, [1, 512, "F2"]), vi("ref", F32, [1, 128]), vi("har_source", F32, [1, 1, "S"])],
           [vi("audio", F32, [1, "S"])])


def cobrant(folder):
    g = Graph()
    x = g.op("Gather", [g.weight(178, 192, scale=0.1), "tokens"])
    x = g.op("Transpose", [x], perm=[0, 2, 1])                              # [1, 192, 512]
    for _ in range(6):
        x = g.op("Relu", [g.conv(x, 192, 192, 5)])
    g.conv(x, 192, 192, 1, "m_p")
    g.op("Add", [g.op("Mul", [g.conv(x, 192, 192, 1), g.const(0.01, np.float32)]), g.const(-1.0, np.float32)],
         "logs_p")
    w = g.op("Mul", [g.conv(x, 192, 1, 1), g.const(0.001, np.float32)])
    g.op("Add", [w, g.const(np.log(1.5), np.float32)], "logw")
    g.save(os.path.join(folder, "encoder.onnx"), [vi("tokens", I32, [1, 512]), vi("x_mask", F32, [1, 1, 512])],
           [vi("m_p", F32, [1, 192, 512]), vi("logs_p", F32, [1, 192, 512]), vi("logw", F32, [1, 1, 512])])

    for bucket in (256, 384, 512, 640, 768, 896, 1024, 2048):
        cobrant_synthesizer(folder, bucket)


def cobrant_synthesizer(folder, bucket):
    g = Graph()
    x = g.op("LeakyRelu", [g.conv("z_p", 192, 256, 7)], alpha=0.1)
    x = g.op("LeakyRelu", [g.up(x, 256, 128, 8)], alpha=0.1)
    x = g.op("LeakyRelu", [g.conv(x, 128, 128, 7)], alpha=0.1)
    x = g.op("LeakyRelu", [g.up(x, 128, 64, 8)], alpha=0.1)
    x = g.op("LeakyRelu", [g.conv(x, 64, 64, 7)], alpha=0.1)
    x = g.op("LeakyRelu", [g.up(x, 64, 32, 4)], alpha=0.1)
    g.op("Tanh", [g.conv(x, 32, 1, 7)], "audio")
    g.save(os.path.join(folder, "synthesizer_f%d.onnx" % bucket),
           [vi("z_p", F32, [1, 192, bucket]), vi("y_mask", F32, [1, 1, bucket])],
           [vi("audio", F32, [1, 1, bucket * 256])])


def main(models):
    style = os.path.join(models, "styletts2")
    micro = os.path.join(models, "cobrant-v2-coreml", "micro")
    os.makedirs(style, exist_ok=True)
    os.makedirs(micro, exist_ok=True)
    text_encoder(style)
    ref_encoder(style)
    duration_predictor(style)
    f0n_har_source(style)
    decoder_pre(style)
    decoder_upsample(style)
    for suffix, length in (("", 57), ("_t128", 128)):
        bert(style, suffix, length)
        sampler(style, suffix, length)
    cobrant(micro)


if __name__ == "__main__":
    main(sys.argv[1])
