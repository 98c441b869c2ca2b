/*
 * Gives access by frame to a float32 encoder output whose hidden and time axes may come in either
 * order. The constructor checks shape and type, then reduces the layout to a base pointer and two
 * strides, so later reads need not ask which axis is which. One frame can be copied out through
 * those strides, or all frames rearranged into a dense time-major array. A view shares ownership
 * of its array, which keeps the base pointer valid.
 */
#include "ombrisonic/asr/EncoderFrameView.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>
#include <utility>

#include "TdtIntRange.h"
#include "ombrisonic/asr/ASRError.h"

namespace ombrisonic {

using platform::ml::DataType;
using tdt::fitsInt32;
using platform::ml::shapeText;

EncoderFrameView::EncoderFrameView(std::shared_ptr<platform::ml::MultiArray> array, std::int64_t validLength,
                                   std::int64_t expectedHiddenSize)
    : hiddenSize_(expectedHiddenSize), array_(std::move(array)) {
    if (!array_) throw ASRError::processingFailed("Invalid encoder output shape: []");
    const auto& shape = array_->shape();
    if (shape.size() != 3) throw ASRError::processingFailed("Invalid encoder output shape: " + shapeText(shape));
    if (shape[0] != 1) throw ASRError::processingFailed("Unsupported batch dimension: " + std::to_string(shape[0]));
    // The axis is found by size alone: with 1024 expected, [1, 1024, 188] is hidden-major and [1,
    // 188, 1024] time-major.
    if (shape[1] == expectedHiddenSize) {
        hiddenAxis_ = 1;
        timeAxis_ = 2;
    } else if (shape[2] == expectedHiddenSize) {
        hiddenAxis_ = 2;
        timeAxis_ = 1;
    } else {
        throw ASRError::processingFailed("Encoder hidden size mismatch: " + shapeText(shape) + ", expected " +
                                         std::to_string(expectedHiddenSize));
    }
    // Frames past validLength cannot be reached: 188 frames with a valid length of 150 give 150. A
    // zero or negative length ends in the error below.
    count_ = std::min(shape[static_cast<std::size_t>(timeAxis_)], validLength);
    if (count_ < 1) throw ASRError::processingFailed("Encoder output has no frames");
    if (array_->dataType() != DataType::float32) {
        throw ASRError::processingFailed("Unsupported encoder output type: " +
                                         std::string(platform::ml::dataTypeName(array_->dataType())));
    }
    // Strides count floats, not bytes, as they are added to a float pointer.
    timeStride_ = array_->strides()[static_cast<std::size_t>(timeAxis_)];
    hiddenStride_ = array_->strides()[static_cast<std::size_t>(hiddenAxis_)];
    // The data pointer is logical element [0, 0, 0] and strides are never negative here.
    timeBaseOffset_ = 0;
    basePointer_ = static_cast<const float*>(array_->dataPointer());
}

// The destination needs room for (H - 1) * destinationStride + 1 floats, so H = 1024 with stride 2
// takes 2047. All checks come before the first write, so a call that throws leaves the destination
// untouched.
void EncoderFrameView::copyFrame(std::int64_t t, float* destination, std::int64_t destinationStride) const {
    if (t < 0 || t >= count_) throw ASRError::processingFailed("Encoder frame index out of range: " + std::to_string(t));
    if (hiddenStride_ == 0) throw ASRError::processingFailed("Invalid hidden stride: 0");
    if (!fitsInt32(hiddenSize_)) throw ASRError::processingFailed("Hidden size exceeds supported range");
    if (!fitsInt32(hiddenStride_)) throw ASRError::processingFailed("Hidden stride exceeds supported range");
    if (!fitsInt32(destinationStride)) throw ASRError::processingFailed("Destination stride exceeds supported range");

    const float* source = basePointer_ + t * timeStride_ + timeBaseOffset_;
    // Both sides are dense, so one block move does. memmove allows the two ranges to overlap, and
    // a frame copied onto itself needs no work.
    if (hiddenStride_ == 1 && destinationStride == 1) {
        if (source != destination) {
            std::memmove(destination, source, static_cast<std::size_t>(hiddenSize_) * sizeof(float));
        }
        return;
    }
    for (std::int64_t i = 0; i < hiddenSize_; ++i) destination[i * destinationStride] = source[i * hiddenStride_];
}

// A view whose frames are already dense is returned as it is, sharing the array; otherwise the
// result owns a new copy and no longer holds the old array.
EncoderFrameView EncoderFrameView::contiguousFrames() const {
    if (hiddenStride_ == 1) return *this;
    // Every element is written below, so the storage is not zero-filled first.
    constexpr std::size_t alignment = platform::ml::MultiArray::alignment;
    const std::size_t bytes = static_cast<std::size_t>(count_ * hiddenSize_) * sizeof(float);
    // aligned_alloc is given a multiple of the alignment: with 64, 100 bytes would become 128.
    std::unique_ptr<void, void (*)(void*)> storage(std::aligned_alloc(alignment, std::max<std::size_t>(
                                                                                     alignment, (bytes + alignment - 1) / alignment * alignment)),
                                                   std::free);
    if (!storage) throw std::bad_alloc();
    auto dense = std::make_shared<platform::ml::MultiArray>(storage.get(), std::vector<std::int64_t>{1, count_, hiddenSize_},
                                                            DataType::float32,
                                                            std::vector<std::int64_t>{count_ * hiddenSize_, hiddenSize_, 1},
                                                            [](void* data) { std::free(data); });
    // Ownership leaves the unique_ptr only once the array exists; from then on the array's deleter
    // frees the block.
    float* target = static_cast<float*>(storage.release());
    // 32 x 32 tiles keep both the strided reads and the writes within the cache.
    constexpr std::int64_t tile = 32;
    // The min calls cut the last tiles short: 70 frames run as 0-32, 32-64 and 64-70, so each
    // element is written exactly once.
    for (std::int64_t t0 = 0; t0 < count_; t0 += tile) {
        const std::int64_t t1 = std::min(count_, t0 + tile);
        for (std::int64_t i0 = 0; i0 < hiddenSize_; i0 += tile) {
            const std::int64_t i1 = std::min(hiddenSize_, i0 + tile);
            for (std::int64_t t = t0; t < t1; ++t) {
                const float* source = basePointer_ + timeBaseOffset_ + t * timeStride_;
                float* row = target + t * hiddenSize_;
                for (std::int64_t i = i0; i < i1; ++i) row[i] = source[i * hiddenStride_];
            }
        }
    }
    // Set directly: the checking constructor would take a [1, H, H] array as hidden-major.
    EncoderFrameView view = *this;
    // These fields change as a set, since the strides and base pointer must describe the array the
    // view owns. The frame count and hidden size carry over.
    view.timeAxis_ = 1;
    view.hiddenAxis_ = 2;
    view.timeStride_ = hiddenSize_;
    view.hiddenStride_ = 1;
    view.timeBaseOffset_ = 0;
    view.basePointer_ = target;
    view.array_ = std::move(dense);
    return view;
}

}  // namespace ombrisonic
