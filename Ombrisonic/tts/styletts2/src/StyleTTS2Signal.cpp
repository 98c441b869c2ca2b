/*
 * Does the plain arithmetic that links one model stage to the next, and packs flat vectors into
 * multi-arrays. Matrices travel as flat row-major spans with their sizes passed separately, so a
 * size check comes before the indexing and a mismatch raises a StyleTTS2Error naming the stage.
 * The main path runs from duration logits to whole frame counts, then to a 0/1 alignment matrix,
 * and then to a matrix product that stretches per-token features over frames. No state is kept
 * between calls.
 */
#include "ombrisonic/tts/styletts2/StyleTTS2Signal.h"

#include "ombrisonic/tts/styletts2/StyleTTS2Constants.h"
#include "ombrisonic/tts/styletts2/StyleTTS2Error.h"
#include "platform/ml/FloatValues.h"
#include "platform/ml/MultiArray.h"

#include <cblas.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace ombrisonic {

namespace {

std::string countText(std::size_t count) { return std::to_string(count) + " values"; }

// A negative expectation is refused before the cast, which would otherwise turn it into a huge
// unsigned count.
void requireCount(const char* stage, std::span<const float> values, std::int64_t expected) {
    if (expected < 0 || values.size() != static_cast<std::size_t>(expected)) {
        throw StyleTTS2Error::invalidTensorShape(stage, std::to_string(expected) + " values", countText(values.size()));
    }
}

}  // namespace

// Interpolates linearly between the two ends in the 1/rho power domain and raises each point back
// to rho, so the values fall from sigmaMax to sigmaMin. With 3 steps, sigmaMin 1, sigmaMax 9 and
// rho 2, a is 3 and b is -2, which gives 9, 4, 1 and then the closing 0.
std::vector<double> StyleTTS2DiffusionSchedule::karrasSigmas(int numSteps, double sigmaMin, double sigmaMax,
                                                            double rho) {
    // The interpolation divides by numSteps - 1, so a single step would divide by zero.
    if (numSteps < 2) {
        throw StyleTTS2Error::invalidTensorShape("karras_sigmas", "at least 2 steps", std::to_string(numSteps));
    }
    const double a = std::pow(sigmaMax, 1.0 / rho);
    const double b = std::pow(sigmaMin, 1.0 / rho) - a;
    // The extra last element is not touched by the loop and stays 0, so the result has numSteps +
    // 1 entries.
    std::vector<double> sigmas(static_cast<std::size_t>(numSteps) + 1, 0.0);
    for (int i = 0; i < numSteps; ++i) {
        sigmas[static_cast<std::size_t>(i)] =
            std::pow(a + (static_cast<double>(i) / static_cast<double>(numSteps - 1)) * b, rho);
    }
    return sigmas;
}

// A token's duration is the sum of the sigmoids of its class logits, rounded to whole frames. Five
// logits of 0 add up to 2.5, which std::round takes away from zero to 3. Only index 0 of the first
// axis is read.
std::vector<int> StyleTTS2GlueOps::roundDurations(const platform::ml::MultiArray& logits) {
    const auto& shape = logits.shape();
    if (shape.size() != 3) {
        throw StyleTTS2Error::invalidTensorShape("duration_logits", "[1, T, C]", StyleTTS2MultiArray::shapeText(shape));
    }
    const std::int64_t tokens = shape[1];
    const std::int64_t classes = shape[2];
    std::vector<int> durations(static_cast<std::size_t>(tokens));
    for (std::int64_t t = 0; t < tokens; ++t) {
        float sum = 0.0f;
        for (std::int64_t c = 0; c < classes; ++c) {
            const auto x = static_cast<float>(logits.value({0, t, c}));
            sum += 1.0f / (std::exp(-x) + 1.0f);
        }
        // A NaN logit carries through to the sum, and converting NaN to int would be undefined
        // behaviour.
        if (!std::isfinite(sum)) {
            throw StyleTTS2Error::inferenceFailed("duration_predictor",
                                                  "duration logits of token " + std::to_string(t) + " are not finite");
        }
        const auto rounded = std::round(sum);
        // Sums that round to 0 or 1 both give 1, so no token vanishes from the alignment: 0.3
        // rounds to 0 and still gets one frame.
        durations[static_cast<std::size_t>(t)] = rounded < 2.0f ? 1 : static_cast<int>(rounded);
    }
    return durations;
}

// Builds a tokens x frames matrix in which each token owns a consecutive run of columns. Durations
// {2, 1} give 3 frames and the rows 1 1 0 and 0 0 1, so a column holds exactly one 1. Empty
// durations give zero frames and an empty matrix.
StyleTTS2GlueOps::Alignment StyleTTS2GlueOps::buildAlignmentMatrix(std::span<const int> durations) {
    // The size check divides this limit instead of multiplying the totals, so the check cannot
    // overflow itself. 2147483647 / 1024 is 2097151, the largest frame total that passes its first
    // half.
    constexpr std::int64_t limit = std::numeric_limits<std::int32_t>::max();
    std::int64_t total = 0;
    for (const int d : durations) {
        if (d < 0) throw StyleTTS2Error::invalidTensorShape("alignment", "durations >= 0", std::to_string(d));
        total += d;
    }
    const auto rows = static_cast<std::int64_t>(durations.size());
    // The decoder front part doubles the frames over 512 channels.
    if (total > limit / 1024 || (rows > 0 && total > limit / rows)) {
        throw StyleTTS2Error::inferenceFailed("duration_predictor", "durations total " + std::to_string(total) +
                                                                        " frames, more than the decoder can take");
    }
    Alignment out;
    out.totalFrames = static_cast<int>(total);
    out.matrix.assign(static_cast<std::size_t>(rows * total), 0.0f);
    std::int64_t start = 0;
    for (std::int64_t j = 0; j < rows; ++j) {
        const int d = durations[static_cast<std::size_t>(j)];
        // Row j begins at j * total, and start is the sum of the earlier durations. A duration of
        // 0 writes nothing and leaves its row all zero.
        std::fill_n(out.matrix.begin() + static_cast<std::ptrdiff_t>(j * total + start), d, 1.0f);
        start += d;
    }
    return out;
}

// Multiplies channels x realN features by the realN x totalFrames alignment. With a 0/1 alignment
// this repeats each token's column for as many frames as it lasts: a channel holding 5 7 under
// durations {2, 1} becomes 5 5 7.
std::vector<float> StyleTTS2GlueOps::matmulAligned(std::span<const float> features, int channels, int realN,
                                                   std::span<const float> alignment, int totalFrames) {
    if (channels < 0 || realN < 0 || totalFrames < 0) {
        throw StyleTTS2Error::invalidTensorShape("aligned_matmul", "non-negative sizes",
                                                 std::to_string(channels) + " x " + std::to_string(realN) + " x " +
                                                     std::to_string(totalFrames));
    }
    requireCount("aligned_matmul", features, std::int64_t{channels} * realN);
    requireCount("aligned_matmul", alignment, std::int64_t{realN} * totalFrames);
    std::vector<float> out(static_cast<std::size_t>(std::int64_t{channels} * totalFrames), 0.0f);
    // BLAS demands leading dimensions of at least 1, so empty sizes must not reach it. When only
    // realN is 0, the result is the zero-filled matrix, as for an empty sum.
    if (channels == 0 || realN == 0 || totalFrames == 0) return out;
    // In row-major order the leading dimensions are the column counts: realN for the features,
    // totalFrames for the alignment and the result.
    cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasNoTrans, channels, totalFrames, realN, 1.0f, features.data(), realN,
                alignment.data(), totalFrames, 0.0f, out.data(), totalFrames);
    return out;
}

// Turns rows x cols into cols x rows in a new vector. The 2 x 3 values 1 2 3 4 5 6 become 1 4 2 5
// 3 6.
std::vector<float> StyleTTS2GlueOps::transposeLast2D(std::span<const float> values, int rows, int cols) {
    if (rows < 0 || cols < 0) throw StyleTTS2Error::invalidTensorShape("transpose", "non-negative sizes", "negative");
    requireCount("transpose", values, std::int64_t{rows} * cols);
    std::vector<float> out(values.size());
    const auto r = static_cast<std::size_t>(rows);
    const auto c = static_cast<std::size_t>(cols);
    for (std::size_t i = 0; i < r; ++i) {
        for (std::size_t j = 0; j < c; ++j) out[j * r + i] = values[i * c + j];
    }
    return out;
}

// Delays each channel by one frame: the first frame is repeated and the last one drops out, so 1 2
// 3 becomes 1 1 2. Zero frames are refused when there are channels, because in[0] would not exist
// and f - 1 would wrap around.
std::vector<float> StyleTTS2GlueOps::hifiganShift(std::span<const float> values, int channels, int frames) {
    if (channels < 0 || frames < 0 || (channels > 0 && frames == 0)) {
        throw StyleTTS2Error::invalidTensorShape("hifigan_shift", "at least one frame per channel",
                                                 std::to_string(channels) + " x " + std::to_string(frames));
    }
    requireCount("hifigan_shift", values, std::int64_t{channels} * frames);
    std::vector<float> out(values.size());
    const auto f = static_cast<std::size_t>(frames);
    for (std::size_t c = 0; c < static_cast<std::size_t>(channels); ++c) {
        const float* in = values.data() + c * f;
        float* row = out.data() + c * f;
        row[0] = in[0];
        std::memcpy(row + 1, in, (f - 1) * sizeof(float));
    }
    return out;
}

// Mixes the two style vectors half by half, alpha weighting the first half and beta the second. A
// weight of 0 keeps refS256 and 1 takes sPred256; with alpha 0.25, a predicted 4 and a reference 8
// give 7. The second half is read at half + i, so twice refSplit must not exceed styleDim.
StyleTTS2GlueOps::BlendedStyle StyleTTS2GlueOps::blendStyle(std::span<const float> sPred256,
                                                            std::span<const float> refS256, float alpha, float beta) {
    requireCount("style_blend", sPred256, StyleTTS2Constants::styleDim);
    requireCount("style_blend", refS256, StyleTTS2Constants::styleDim);
    constexpr std::size_t half = StyleTTS2Constants::refSplit;
    BlendedStyle out{std::vector<float>(half), std::vector<float>(half)};
    for (std::size_t i = 0; i < half; ++i) {
        out.ref128[i] = sPred256[i] * alpha + refS256[i] * (1.0f - alpha);
        out.s128[i] = sPred256[half + i] * beta + refS256[half + i] * (1.0f - beta);
    }
    return out;
}

namespace {

// Copies the values into a newly allocated array, so the span need not outlive the call. T must
// match the element type named by the data type argument, since the bytes are copied unconverted.
template <typename T>
std::shared_ptr<platform::ml::MultiArray> makeArray(std::span<const T> values, const std::vector<std::int64_t>& shape,
                                                    platform::ml::DataType type) {
    std::int64_t expected = 1;
    for (const auto d : shape) expected = d < 0 ? -1 : expected * d;
    if (expected < 0 || static_cast<std::size_t>(expected) != values.size()) {
        throw StyleTTS2Error::invalidTensorShape("multiarray", StyleTTS2MultiArray::shapeText(shape),
                                                 countText(values.size()));
    }
    auto array = std::make_shared<platform::ml::MultiArray>(shape, type);
    // An empty span may hold a null pointer, which memcpy must not be given even for zero bytes.
    if (!values.empty()) std::memcpy(array->data<T>(), values.data(), values.size() * sizeof(T));
    return array;
}

}  // namespace

std::shared_ptr<platform::ml::MultiArray> StyleTTS2MultiArray::makeFloat32(std::span<const float> values,
                                                                           const std::vector<std::int64_t>& shape) {
    return makeArray(values, shape, platform::ml::DataType::float32);
}

std::shared_ptr<platform::ml::MultiArray> StyleTTS2MultiArray::makeInt32(std::span<const std::int32_t> values,
                                                                         const std::vector<std::int64_t>& shape) {
    return makeArray(values, shape, platform::ml::DataType::int32);
}

std::vector<float> StyleTTS2MultiArray::extractFloats(const platform::ml::MultiArray& array) {
    return platform::ml::floatValues(array);
}

std::vector<std::int64_t> StyleTTS2MultiArray::shape(const platform::ml::MultiArray& array) { return array.shape(); }

std::string StyleTTS2MultiArray::shapeText(const std::vector<std::int64_t>& shape) {
    std::string out = "[";
    for (std::size_t i = 0; i < shape.size(); ++i) {
        if (i > 0) out += ", ";
        out += std::to_string(shape[i]);
    }
    return out + "]";
}

}  // namespace ombrisonic
