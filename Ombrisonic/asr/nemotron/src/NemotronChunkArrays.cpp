/*
 * Shapes the float32 arrays that surround the encoder: mel input with cached frames in front, the
 * mel tail carried into the next chunk, and single frames cut from its outputs. Sources are read
 * through their own strides, so a padded layout works, and axis 0 is not stepped over, which
 * limits the copies to the first batch entry. The make functions allocate a new array and call the
 * matching copy function, which callers can also use to refill a buffer they already hold.
 */
#include "ombrisonic/asr/nemotron/NemotronChunkArrays.h"

#include <algorithm>
#include <string>
#include <vector>

namespace ombrisonic {

namespace ml = platform::ml;
using ArrayPtr = std::shared_ptr<ml::MultiArray>;

namespace {

ArrayPtr chunkArraysFloat(std::vector<std::int64_t> shape) {
    return std::make_shared<ml::MultiArray>(std::move(shape), ml::DataType::float32);
}

// Copies rows x columns floats; source column j comes from sourceStart + j.
void chunkArraysCopyBlock(const ml::MultiArray& source, std::int64_t sourceStart, ml::MultiArray& target,
                          std::int64_t targetStart, std::int64_t rows, std::int64_t columns) {
    // Callers pass sizes straight from min(), so an empty or negative block is an ordinary case
    // that leaves the target as it was.
    if (rows <= 0 || columns <= 0) return;
    const float* in = source.data<float>();
    float* out = target.data<float>();
    const auto& from = source.strides();
    const auto& to = target.strides();
    for (std::int64_t r = 0; r < rows; ++r)
        for (std::int64_t j = 0; j < columns; ++j)
            out[r * to[1] + (targetStart + j) * to[2]] = in[r * from[1] + (sourceStart + j) * from[2]];
}

// Frame `index` of `frames` (count values, valueStride apart) into the first
// count floats of the destination's storage, whatever its shape.
void chunkArraysGather(ml::MultiArray& destination, const ml::MultiArray& source, std::int64_t index,
                       std::int64_t frames, std::int64_t indexStride, std::int64_t count, std::int64_t valueStride) {
    // Checked before the pointer below is formed, since an index past the frame axis would read
    // outside the source.
    if (index < 0 || index >= frames) {
        throw ml::ModelError(ml::ModelError::Code::indexOutOfRange,
                             "Frame " + std::to_string(index) + " is outside " + source.describe());
    }
    // Values are written back to back and the destination's strides are ignored, so its byte size
    // is what has to be enough.
    if (destination.storageByteLength() < static_cast<std::size_t>(count) * sizeof(float)) {
        throw ml::ModelError(ml::ModelError::Code::invalidArray,
                             "Frame buffer " + destination.describe() + " holds fewer than " + std::to_string(count) +
                                 " values");
    }
    const float* in = source.data<float>() + index * indexStride;
    float* out = destination.data<float>();
    for (std::int64_t i = 0; i < count; ++i) out[i] = in[i * valueStride];
}

}  // namespace

ArrayPtr nemotronMelInputWithCache(const ml::MultiArray* melCache, const ml::MultiArray& mel, std::int64_t totalFrames,
                                   std::int64_t melFeatures, std::int64_t cacheFrames) {
    auto out = chunkArraysFloat({1, melFeatures, totalFrames});  // zero-filled
    if (melCache) {
        chunkArraysCopyBlock(*melCache, 0, *out, 0, std::min(melFeatures, melCache->shape()[1]),
                             std::min(melCache->shape()[2], totalFrames));
    }
    // New frames start at cacheFrames even with a null or shorter cache, and the gap stays zero.
    // With cacheFrames 9 and totalFrames 65, 56 columns remain, so a 57-frame mel loses its last
    // one. A cache wider than cacheFrames has its extra columns overwritten here wherever new
    // frames reach.
    const std::int64_t start = std::clamp<std::int64_t>(cacheFrames, 0, totalFrames);
    chunkArraysCopyBlock(mel, 0, *out, start, std::min(melFeatures, mel.shape()[1]),
                         std::min(totalFrames - start, mel.shape()[2]));
    return out;
}

ArrayPtr nemotronMelCacheTail(const ml::MultiArray& mel, std::int64_t melFeatures, std::int64_t cacheFrames) {
    const std::int64_t frames = mel.shape()[2];
    // With 57 frames and cacheFrames 9 this keeps 9, copied from column 48 on. A mel of 5 frames
    // yields an array only 5 wide, not padded to 9.
    const std::int64_t kept = std::max<std::int64_t>(0, std::min(frames, cacheFrames));
    auto out = chunkArraysFloat({1, melFeatures, kept});
    chunkArraysCopyBlock(mel, frames - kept, *out, 0, std::min(melFeatures, mel.shape()[1]), kept);
    return out;
}

// A source with zero frames throws indexOutOfRange from the gather instead of returning an empty
// column.
ArrayPtr nemotronCopyFirstColumn(const ml::MultiArray& source) { return nemotronMakeEncoderFrame(source, 0); }

void nemotronCopyEncoderFrame(ml::MultiArray& destination, const ml::MultiArray& source, std::int64_t t) {
    chunkArraysGather(destination, source, t, source.shape()[2], source.strides()[2], source.shape()[1],
                      source.strides()[1]);
}

ArrayPtr nemotronMakeEncoderFrame(const ml::MultiArray& source, std::int64_t t) {
    auto out = chunkArraysFloat({1, source.shape()[1], 1});
    nemotronCopyEncoderFrame(*out, source, t);
    return out;
}

// Projections are laid out as [1, frames, values], so the frame index moves along axis 1 and the
// values along axis 2, the reverse of the encoder frame copy.
void nemotronCopyProjectionFrame(ml::MultiArray& destination, const ml::MultiArray& source, std::int64_t t) {
    chunkArraysGather(destination, source, t, source.shape()[1], source.strides()[1], source.shape()[2],
                      source.strides()[2]);
}

ArrayPtr nemotronMakeProjectionFrame(const ml::MultiArray& source, std::int64_t t) {
    auto out = chunkArraysFloat({1, 1, source.shape()[2]});
    nemotronCopyProjectionFrame(*out, source, t);
    return out;
}

}  // namespace ombrisonic
