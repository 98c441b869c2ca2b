#include "EncoderFrameBlocks.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "TdtIntRange.h"

namespace ombrisonic {

namespace {

using Float4 = float __attribute__((vector_size(16)));

}  // namespace

EncoderFrameBlocks::EncoderFrameBlocks(EncoderFrameView frames) : frames_(std::move(frames)) {
    // Strides the view itself would refuse take its path, and its errors.
    blocked_ = frames_.hiddenStride() != 1 && frames_.hiddenStride() != 0 && tdt::fitsInt32(frames_.hiddenStride()) &&
               tdt::fitsInt32(frames_.hiddenSize());
    // Rows a few values longer than a frame: with H = 1024 rows 4 KiB apart,
    // the eight writes of a step would all land in the same cache set.
    rowStride_ = frames_.hiddenSize() + 16;
    if (blocked_) block_.resize(static_cast<std::size_t>(blockFrames * rowStride_));
}

void EncoderFrameBlocks::copyFrame(std::int64_t t, float* destination) {
    if (!blocked_ || t < 0 || t >= frames_.count()) {
        frames_.copyFrame(t, destination, 1);
        return;
    }
    if (t < first_ || t >= first_ + held_) fill(t);
    const std::int64_t hidden = frames_.hiddenSize();
    std::memcpy(destination, block_.data() + (t - first_) * rowStride_, static_cast<std::size_t>(hidden) * sizeof(float));
}

void EncoderFrameBlocks::fill(std::int64_t first) {
    first_ = first;
    held_ = std::min(blockFrames, frames_.count() - first);
    const std::int64_t hidden = frames_.hiddenSize();
    const std::int64_t stride = rowStride_;
    const std::int64_t hiddenStride = frames_.hiddenStride();
    const std::int64_t timeStride = frames_.timeStride();
    const float* source = frames_.basePointer() + frames_.timeBaseOffset() + first * timeStride;
    float* block = block_.data();
    std::int64_t i = 0;
    if (held_ == blockFrames && timeStride == 1) {
        // The usual case: eight adjacent values of four rows at a time, turned
        // into four values of eight frames by 4 x 4 transposes.
        for (; i + 4 <= hidden; i += 4) {
            for (std::int64_t half = 0; half < blockFrames; half += 4) {
                Float4 v[4];
                for (std::int64_t j = 0; j < 4; ++j) std::memcpy(&v[j], source + (i + j) * hiddenStride + half, sizeof(Float4));
                const Float4 low01 = __builtin_shufflevector(v[0], v[1], 0, 4, 1, 5);
                const Float4 high01 = __builtin_shufflevector(v[0], v[1], 2, 6, 3, 7);
                const Float4 low23 = __builtin_shufflevector(v[2], v[3], 0, 4, 1, 5);
                const Float4 high23 = __builtin_shufflevector(v[2], v[3], 2, 6, 3, 7);
                const Float4 frames[4] = {__builtin_shufflevector(low01, low23, 0, 1, 4, 5),
                                          __builtin_shufflevector(low01, low23, 2, 3, 6, 7),
                                          __builtin_shufflevector(high01, high23, 0, 1, 4, 5),
                                          __builtin_shufflevector(high01, high23, 2, 3, 6, 7)};
                for (std::int64_t k = 0; k < 4; ++k) std::memcpy(block + (half + k) * stride + i, &frames[k], sizeof(Float4));
            }
        }
    }
    for (; i < hidden; ++i) {
        const float* row = source + i * hiddenStride;
        for (std::int64_t k = 0; k < held_; ++k) block[k * stride + i] = row[k * timeStride];
    }
}

}  // namespace ombrisonic
