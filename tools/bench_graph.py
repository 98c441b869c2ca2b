"""A small ONNX graph builder for the benchmarks' stand-in models of real widths:
random weights from one seeded generator, so every run writes the same files."""
import os

import numpy as np
import onnx
from onnx import helper as h
from onnx import numpy_helper

RNG = np.random.default_rng(0)


class Graph:
    def __init__(self):
        self.nodes, self.inits, self.count = [], [], 0

    def name(self, base):
        self.count += 1
        return "%s_%d" % (base, self.count)

    def weight(self, *shape, scale=None):
        scale = scale if scale is not None else 1.0 / np.sqrt(np.prod(shape[1:]))
        name = self.name("w")
        self.inits.append(numpy_helper.from_array((RNG.standard_normal(shape) * scale).astype(np.float32), name))
        return name

    def const(self, value, dtype=np.int64):
        name = self.name("c")
        self.inits.append(numpy_helper.from_array(np.asarray(value, dtype=dtype), name))
        return name

    def op(self, kind, inputs, output=None, **attrs):
        output = output or self.name(kind.lower())
        self.nodes.append(h.make_node(kind, inputs, [output], **attrs))
        return output

    def conv(self, x, cin, cout, k, output=None):
        return self.op("Conv", [x, self.weight(cout, cin, k), self.weight(cout, scale=0.01)], output,
                       pads=[k // 2, k // 2])

    def up(self, x, cin, cout, stride):
        return self.op("ConvTranspose", [x, self.weight(cin, cout, stride), self.weight(cout, scale=0.01)],
                       strides=[stride])

    def save(self, path, inputs, outputs):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        graph = h.make_graph(self.nodes, os.path.basename(path), inputs, outputs, self.inits)
        model = h.make_model(graph, opset_imports=[h.make_opsetid("", 17)])
        model.ir_version = 8
        onnx.checker.check_model(model)
        onnx.save(model, path)


def vi(name, dtype, shape):
    return h.make_tensor_value_info(name, dtype, shape)
