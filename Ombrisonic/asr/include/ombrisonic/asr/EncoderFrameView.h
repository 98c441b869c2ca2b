#pragma once
// Read access to the frames of an encoder output laid out [1, H, T] or
// [1, T, H], with any element strides. Keeps the array alive. Not
// synchronised: reading from several threads is fine while nobody writes the array.

#include <cstdint>
#include <memory>

#include "platform/ml/MultiArray.h"

namespace ombrisonic {

class EncoderFrameView {
public:
    // Checks, in order: rank 3, batch dimension 1, a dimension 1 or 2 equal to
    // expectedHiddenSize (dimension 1 wins when both are), at least one frame in
    // min(time dimension, validLength), Float32 data. Throws ASRError
    // processingFailed with the message naming the problem.
    EncoderFrameView(std::shared_ptr<platform::ml::MultiArray> array, std::int64_t validLength,
                     std::int64_t expectedHiddenSize);

    // Copies frame t (0 <= t < count) to destination, element i going to
    // destination[i * destinationStride]. Throws ASRError processingFailed for
    // an index out of range or strides outside the signed 32-bit range.
    void copyFrame(std::int64_t t, float* destination, std::int64_t destinationStride) const;

    // The same frames time-major and dense (Float32 [1, count, H]), so that
    // each frame is one block: the view itself when its frames already are,
    // else a transposed copy made once (for an encoder writing [1, H, T]).
    EncoderFrameView contiguousFrames() const;

    std::int64_t hiddenSize() const noexcept { return hiddenSize_; }
    // Frames that may be read: min(time dimension, valid length).
    std::int64_t count() const noexcept { return count_; }
    const std::shared_ptr<platform::ml::MultiArray>& array() const noexcept { return array_; }
    int timeAxis() const noexcept { return timeAxis_; }
    int hiddenAxis() const noexcept { return hiddenAxis_; }
    std::int64_t timeStride() const noexcept { return timeStride_; }      // elements
    std::int64_t hiddenStride() const noexcept { return hiddenStride_; }  // elements
    // Added to t * timeStride; 0 for the non-negative strides arrays have here.
    std::int64_t timeBaseOffset() const noexcept { return timeBaseOffset_; }
    const float* basePointer() const noexcept { return basePointer_; }

private:
    std::int64_t hiddenSize_ = 0;
    std::int64_t count_ = 0;
    std::shared_ptr<platform::ml::MultiArray> array_;
    int timeAxis_ = 2;
    int hiddenAxis_ = 1;
    std::int64_t timeStride_ = 0;
    std::int64_t hiddenStride_ = 0;
    std::int64_t timeBaseOffset_ = 0;
    const float* basePointer_ = nullptr;
};

}  // namespace ombrisonic
