/*
 * Chooses an encoder length for a frame count and reads per-frame rows out of [1, T, V] logits.
 * Both readers get one flat float view from a shared helper, then step through it by the tensor's
 * own frame stride. For float16 input that view points into a vector the reader owns, which must
 * live as long as the view is used.
 */
#include "ombrisonic/asr/sensevoice/SenseVoiceConfig.h"

#include <algorithm>
#include <span>

#include "ombrisonic/asr/ASRError.h"

namespace ombrisonic {

namespace ml = platform::ml;

// Relies on the buckets being in ascending order: 129 gives 256, and zero or less gives 128. For
// 2000 the result is 1800, so it can be smaller than the count asked for.
std::int64_t SenseVoiceConfig::pickBucket(std::int64_t frames) noexcept {
    for (const std::int64_t bucket : buckets) {
        if (bucket >= frames) return bucket;
    }
    return maxFrames;
}

namespace {

// The first `values` floats of the logits' storage: the array's own for float32, else
// float16 widened into `widened`. Refuses shapes other than [1, T, V] and reads beyond
// the storage.
std::span<const float> senseVoiceLogitStorage(const ml::MultiArray& logits, std::int64_t frames,
                                              std::vector<float>& widened) {
    // The rank is tested first, so shape()[1] is read only when it exists.
    if (logits.shape().size() != 3 || frames > logits.shape()[1]) {
        throw ASRError::processingFailed("SenseVoice logits have an unexpected shape " + logits.describe());
    }
    const std::int64_t stride = logits.strides()[1];
    const std::int64_t vocabulary = logits.shape()[2];
    // Rows may be padded, so the last one counts only its V values: 3 frames with stride 8 and V =
    // 5 need 2 * 8 + 5 = 21.
    const auto count = static_cast<std::size_t>(frames <= 0 ? 0 : (frames - 1) * stride + vocabulary);
    if (logits.dataType() == ml::DataType::float32) return {logits.data<float>(), count};
    widened.resize(count);
    ml::convertFloat16ToFloat(logits.data<std::uint16_t>(), widened.data(), count);
    return widened;
}

}  // namespace

std::vector<std::int32_t> argmaxPerFrame(const ml::MultiArray& logits, std::int64_t frames) {
    if (frames <= 0) return {};
    std::vector<float> widened;
    const auto values = senseVoiceLogitStorage(logits, frames, widened);
    const std::int64_t stride = logits.strides()[1];
    const std::int64_t vocabulary = logits.shape()[2];
    std::vector<std::int32_t> ids;
    ids.reserve(static_cast<std::size_t>(frames));
    for (std::int64_t i = 0; i < frames; ++i) {
        const float* row = values.data() + i * stride;
        // The offset within the row is the token id: {0.1, 3, 3} gives 1.
        ids.push_back(static_cast<std::int32_t>(std::max_element(row, row + vocabulary) - row));
    }
    return ids;
}

// Unlike argmaxPerFrame, a wrong rank gives an empty result, and asking for 4 rows when T is 2
// gives 2.
std::vector<std::vector<float>> frameLogitRows(const ml::MultiArray& logits, std::int64_t rows) {
    if (logits.shape().size() != 3) return {};
    const std::int64_t count = std::min(logits.shape()[1], rows);
    if (count < 1) return {};
    std::vector<float> widened;
    const auto values = senseVoiceLogitStorage(logits, count, widened);
    const std::int64_t stride = logits.strides()[1];
    const std::int64_t vocabulary = logits.shape()[2];
    std::vector<std::vector<float>> result;
    for (std::int64_t i = 0; i < count; ++i) {
        const float* row = values.data() + i * stride;
        // Copies the row, so the result does not depend on the logits or the widened buffer.
        result.emplace_back(row, row + vocabulary);
    }
    return result;
}

}  // namespace ombrisonic
