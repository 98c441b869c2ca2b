#pragma once
// The small numeric pieces of StyleTTS2 between its model stages: the Karras
// noise schedule, the seeded noise source, duration rounding, the alignment
// and its products, the one-frame shift, the style blend and multi-array
// conversion. Stateless apart from the noise source's 64-bit state.
//
// Flat arrays are row-major (R rows of K: element (r, c) at r * K + c). A size
// that does not match the dimensions stated is StyleTTS2Error::invalidTensorShape
// naming the helper; nothing reads out of bounds.

#include "ombrisonic/tts/frontend/SplitMix64Gaussian.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace platform::ml {
class MultiArray;
}

namespace ombrisonic {

namespace StyleTTS2DiffusionSchedule {
// numSteps + 1 levels from sigmaMax down to sigmaMin, then 0. numSteps >= 2.
std::vector<double> karrasSigmas(int numSteps, double sigmaMin, double sigmaMax, double rho);
}  // namespace StyleTTS2DiffusionSchedule

// The sampler's Gaussian stream: SplitMix64, two steps per value, cosine
// branch only; seed 0 acts as 0xDEADBEEFCAFEBABE. A value its owner advances.
class StyleTTS2NoiseSource {
public:
    explicit StyleTTS2NoiseSource(std::uint64_t seed) noexcept : stream_(seed) {}
    float nextGaussian() noexcept { return stream_.next(); }
    std::vector<float> nextGaussianArray(std::size_t count) { return stream_.next(count); }
    std::uint64_t state() const noexcept { return stream_.state(); }

private:
    SplitMix64CosineGaussian stream_;
};

namespace StyleTTS2GlueOps {

// Logits [1, T, C]: per token, round(sum of sigmoids) half away from zero, at
// least 1. Throws invalidTensorShape ("duration_logits") for another rank and
// inferenceFailed ("duration_predictor") for a sum that is not finite.
std::vector<int> roundDurations(const platform::ml::MultiArray& logits);

struct Alignment {
    std::vector<float> matrix;  // N x totalFrames, row j ones over token j's frames
    int totalFrames = 0;
};
// Throws invalidTensorShape for a negative duration and inferenceFailed
// ("duration_predictor") when N x F or 1024 x F would pass the int32 range.
Alignment buildAlignmentMatrix(std::span<const int> durations);

// features (C x K) times alignment (K x F): C x F, one single-precision GEMM.
std::vector<float> matmulAligned(std::span<const float> features, int channels, int realN,
                                 std::span<const float> alignment, int totalFrames);
// rows x cols -> cols x rows.
std::vector<float> transposeLast2D(std::span<const float> values, int rows, int cols);
// Every row delayed by one frame, its first frame repeated. F > 0 when C > 0.
std::vector<float> hifiganShift(std::span<const float> values, int channels, int frames);

struct BlendedStyle {
    std::vector<float> ref128;  // acoustic: first halves blended with alpha
    std::vector<float> s128;    // prosodic: second halves blended with beta
};
// Both inputs of 256 values.
BlendedStyle blendStyle(std::span<const float> sPred256, std::span<const float> refS256, float alpha, float beta);

}  // namespace StyleTTS2GlueOps

namespace StyleTTS2MultiArray {
// A dense array of that shape holding the values in order; the shape's
// product must equal the count (an empty shape counts 1).
std::shared_ptr<platform::ml::MultiArray> makeFloat32(std::span<const float> values,
                                                      const std::vector<std::int64_t>& shape);
std::shared_ptr<platform::ml::MultiArray> makeInt32(std::span<const std::int32_t> values,
                                                    const std::vector<std::int64_t>& shape);
// Every element in row-major order as float.
std::vector<float> extractFloats(const platform::ml::MultiArray& array);
std::vector<std::int64_t> shape(const platform::ml::MultiArray& array);
// "[1, 512, 60]".
std::string shapeText(const std::vector<std::int64_t>& shape);
}  // namespace StyleTTS2MultiArray

}  // namespace ombrisonic
