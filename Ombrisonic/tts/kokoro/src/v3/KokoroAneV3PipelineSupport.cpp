/*
 * Holds the pipeline's stateless helpers for array shapes, bucket discovery and bucket choice.
 * discoverBuckets yields ascending sizes read from file names, which nextBucket relies on to pick
 * the tightest fit. prewarmShapes and uniformDurations produce token and frame counts and matching
 * per-token durations.
 */
#include "ombrisonic/tts/kokoro/KokoroAneArrays.h"
#include "ombrisonic/tts/kokoro/v3/KokoroAneV3Error.h"
#include "ombrisonic/tts/kokoro/v3/KokoroAneV3Pipeline.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>

namespace ombrisonic {
namespace fs = std::filesystem;

KokoroAneV3Pipeline::ArrayPtr KokoroAneV3Pipeline::convertWithShape(
    const platform::ml::MultiArray& array,
    const std::function<ArrayPtr(const std::vector<std::int64_t>&, const platform::ml::MultiArray&)>& converter) {
    return converter(array.shape(), array);
}

// Crops or extends the last axis of a float16 array shaped [1, N] or [1, R, N]. From [1, 3, 100]
// to length 80 it copies 80 values in each of 3 rows; to length 120 it copies 100.
KokoroAneV3Pipeline::ArrayPtr KokoroAneV3Pipeline::resizeLastAxis(const platform::ml::MultiArray& array,
                                                                  std::int64_t length) {
    const auto& shape = array.shape();
    if ((shape.size() != 2 && shape.size() != 3) || shape[0] != 1 ||
        array.dataType() != platform::ml::DataType::float16 || length <= 0) {
        throw KokoroAneV3Error::invalidInput("Invalid resize shape");
    }
    auto newShape = shape;
    newShape.back() = length;
    auto out = KokoroAneArrays::allocate(newShape, platform::ml::DataType::float16, KokoroAneArrays::allocationMode());
    const bool threeD = shape.size() == 3;
    const std::int64_t rows = threeD ? shape[1] : 1;
    // Source strides are followed because rows may be spaced wider than their length. A 2-D array
    // has one row, so its row stride is never applied.
    const std::int64_t rowStride = threeD ? array.strides()[1] : 0;
    const std::int64_t columnStride = array.strides().back();
    const std::int64_t copy = std::min(length, shape.back());
    // Values move as raw 16-bit patterns, so no float conversion takes place.
    const auto* src = array.data<std::uint16_t>();
    auto* dst = out->data<std::uint16_t>();
    for (std::int64_t i = 0; i < rows; ++i) {
        for (std::int64_t j = 0; j < copy; ++j) dst[i * length + j] = src[i * rowStride + j * columnStride];
    }
    return out;
}

std::vector<std::int64_t> KokoroAneV3Pipeline::discoverBuckets(const fs::path& directory, const std::string& prefix) {
    // The set sorts the sizes and drops duplicates, such as names ending in 7 and 007.
    std::set<std::int64_t> found;
    for (const auto& entry : fs::directory_iterator(directory)) {
        if (entry.path().extension() != ".onnx") continue;
        const auto stem = entry.path().stem().string();
        if (!stem.starts_with(prefix)) continue;
        const std::string_view rest = std::string_view(stem).substr(prefix.size());
        std::int64_t value = 0;
        const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
        // The whole remainder must be a number: KokoroDecoderPre_120 gives 120, while an empty,
        // overflowing or partly numeric suffix is skipped and not treated as an error.
        if (rest.empty() || ec != std::errc() || end != rest.data() + rest.size()) continue;
        found.insert(value);
    }
    return {found.begin(), found.end()};
}

// Pairs the two lists by index and repeats the last entry of the shorter one, so every bucket
// appears. Tokens 32, 64, 128 with frames 120, 200 give (32, 120), (64, 200), (128, 200). No token
// buckets means no plan.
std::vector<std::pair<std::int64_t, std::int64_t>> KokoroAneV3Pipeline::prewarmShapes(
    const std::vector<std::int64_t>& tokenBuckets, const std::vector<std::int64_t>& frameBuckets,
    platform::ml::ComputeUnits postAlbertUnits) {
    const std::vector<std::int64_t> frames = frameBuckets.empty() ? std::vector<std::int64_t>{120, 200} : frameBuckets;
    if (tokenBuckets.empty()) return {};
    const std::size_t n = std::max(tokenBuckets.size(), frames.size());
    std::vector<std::pair<std::int64_t, std::int64_t>> plan;
    for (std::size_t i = 0; i < n; ++i) {
        auto tokens = tokenBuckets[std::min(i, tokenBuckets.size() - 1)];
        if (tokens == 48 && postAlbertUnits != platform::ml::ComputeUnits::cpuOnly) tokens = 47;
        plan.emplace_back(tokens, frames[std::min(i, frames.size() - 1)]);
    }
    return plan;
}

std::vector<std::int32_t> KokoroAneV3Pipeline::uniformDurations(std::int64_t tokens, std::int64_t frames) {
    if (tokens <= 0) return {};
    std::vector<std::int32_t> out(static_cast<std::size_t>(tokens));
    for (std::int64_t i = 0; i < tokens; ++i) {
        // The remainder goes to the first tokens, one frame each: 10 frames over 4 tokens become
        // 3, 3, 2, 2. The sum equals the requested frames unless a value had to be clamped.
        const std::int64_t value = frames / tokens + (i < frames % tokens ? 1 : 0);
        out[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
    }
    return out;
}

// Returns the first fit, which is the smallest only if candidates ascend. For 110 frames and
// candidates 100, 120, 140 with 120 excluded, the answer is 140; nothing large enough gives
// nullopt.
std::optional<std::int64_t> KokoroAneV3Pipeline::nextBucket(std::int64_t frames,
                                                           const std::vector<std::int64_t>& candidates,
                                                           const std::set<std::int64_t>& excluded) {
    for (const auto c : candidates) {
        if (c >= frames && !excluded.contains(c)) return c;
    }
    return std::nullopt;
}

std::string KokoroAneV3Pipeline::v3ModelName(KokoroAneStage stage) {
    std::string name(stage.rawValue());
    // The cast matters because toupper is undefined for negative char values.
    if (!name.empty()) name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    return name;
}

}  // namespace ombrisonic
