/*
 * Turns one chunk of token ids into audio samples with two model runs. The text model gives a
 * duration and two sets of features per token; the durations become whole frame counts, and each
 * token's features are repeated for that many frames. The acoustic model receives the expanded
 * features with noise drawn from the seed. The frame total fixes the length of its feature and
 * noise inputs and of the expected audio, so all of them must come from the same counts. Outputs
 * are checked for type and shape before they are read.
 */
#include "ombrisonic/tts/morvane/MorvaneSynthesis.h"

#include "ombrisonic/tts/frontend/SplitMix64Gaussian.h"
#include "platform/ml/FeatureProvider.h"
#include "platform/ml/Model.h"
#include "platform/ml/MultiArray.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace ombrisonic {

namespace {

namespace MK = MorvaneConstants;
using platform::ml::DataType;
using platform::ml::MultiArray;

// T and dataType must describe the same element type, because the values are copied as raw bytes.
// The count is compared first so that the copy cannot run past either buffer; a mismatch is a
// logic_error, as it means the caller built a wrong shape.
template <typename T>
std::shared_ptr<MultiArray> morvaneDenseArray(std::span<const T> values, const std::vector<std::int64_t>& shape,
                                              DataType dataType) {
    auto array = std::make_shared<MultiArray>(shape, dataType);
    if (static_cast<std::size_t>(array->count()) != values.size()) {
        throw std::logic_error("Morvane array of " + std::to_string(values.size()) + " values for " +
                               std::to_string(array->count()) + " elements");
    }
    if (!values.empty()) std::memcpy(array->template data<T>(), values.data(), values.size() * sizeof(T));
    return array;
}

std::string morvaneShapeText(const std::vector<std::int64_t>& shape) {
    std::string text = "[";
    for (std::size_t i = 0; i < shape.size(); ++i) {
        if (i > 0) text += ", ";
        text += std::to_string(shape[i]);
    }
    return text + "]";
}

// Adds without passing int64's largest value: the total only has to be
// reported once it is too large.
std::int64_t morvaneSaturatingAdd(std::int64_t a, std::int64_t b) {
    // Needs b to be zero or more, since the subtraction would itself overflow for a negative b.
    // Frame counts are at least 1.
    return a > std::numeric_limits<std::int64_t>::max() - b ? std::numeric_limits<std::int64_t>::max() : a + b;
}

}  // namespace

std::string morvaneFloatText(float value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, result.ptr);
    // Keeps whole values recognisable as floats: 2 becomes "2.0", while a text with a point or an
    // exponent stays as it is.
    if (text.find_first_of(".e") == std::string::npos) text += ".0";
    return text;
}

std::shared_ptr<MultiArray> makeMorvaneInt32Array(std::span<const std::int32_t> values,
                                                  const std::vector<std::int64_t>& shape) {
    return morvaneDenseArray(values, shape, DataType::int32);
}

std::shared_ptr<MultiArray> makeMorvaneFloat32Array(std::span<const float> values,
                                                    const std::vector<std::int64_t>& shape) {
    return morvaneDenseArray(values, shape, DataType::float32);
}

platform::ml::DictionaryFeatureProvider runMorvaneModel(
    const platform::ml::Model& model, const std::map<std::string, std::shared_ptr<MultiArray>>& inputs) {
    try {
        platform::ml::FeatureDictionary features;
        for (const auto& [name, array] : inputs) features.emplace(name, platform::ml::FeatureValue(array));
        return model.prediction(platform::ml::DictionaryFeatureProvider(std::move(features)));
    } catch (const MorvaneError&) {
        // Passes through unchanged to keep its own kind; other standard exceptions become
        // predictionFailed with their message.
        throw;
    } catch (const std::exception& e) {
        throw MorvaneError::predictionFailed(e.what());
    }
}

// Copies an output into a packed row-major vector, with row r and column c at r * cols + c. Throws
// predictionFailed if the output is missing, is not float32 or has the wrong shape.
std::vector<float> readMorvaneOutput(const platform::ml::DictionaryFeatureProvider& provider, const std::string& name,
                                     std::int64_t rows, std::int64_t cols) {
    const auto array = provider.multiArrayValue(name);
    if (!array) throw MorvaneError::predictionFailed("missing output '" + name + "'");
    if (array->dataType() != DataType::float32) {
        throw MorvaneError::predictionFailed("output '" + name + "' is not float32");
    }
    const auto& shape = array->shape();
    // Leading dimensions of 1 are accepted: for 4 rows and 10 columns both [4, 10] and [1, 4, 10]
    // pass.
    if (shape.empty() || shape.back() != cols || array->count() != rows * cols) {
        throw MorvaneError::predictionFailed("output '" + name + "' has shape " + morvaneShapeText(shape) +
                                             ", expected " + std::to_string(rows) + "\u00D7" + std::to_string(cols));
    }
    const auto& strides = array->strides();
    // The model may pad its rows, so elements are reached through the strides and not by assuming
    // a packed buffer.
    const std::int64_t colStride = strides.back();
    // A one-dimensional output has no row stride. The count check has already limited it to a
    // single row, so 0 is enough.
    const std::int64_t rowStride = strides.size() >= 2 ? strides[strides.size() - 2] : 0;
    const float* data = array->data<float>();
    std::vector<float> values(static_cast<std::size_t>(rows * cols));
    for (std::int64_t r = 0; r < rows; ++r) {
        for (std::int64_t c = 0; c < cols; ++c) values[static_cast<std::size_t>(r * cols + c)] = data[c * colStride + r * rowStride];
    }
    return values;
}

// Divides each duration by the speed, rounds it and raises it to at least one frame, so no token
// disappears. A duration of 3 at speed 2 gives 1.5 and then 2 frames; 0.2 at speed 1 rounds to 0
// and becomes 1.
std::vector<std::int64_t> morvaneFrameCounts(std::span<const float> durations, float speed) {
    // 2^63 as a float: quotients at or beyond it do not fit int64.
    constexpr float int64Bound = 9.223372036854775808e18f;
    std::vector<std::int64_t> frames;
    frames.reserve(durations.size());
    for (std::size_t i = 0; i < durations.size(); ++i) {
        const float q = std::nearbyint(durations[i] / speed);
        // Must come before the cast, because converting a float outside int64's range is
        // undefined.
        if (!std::isfinite(q) || q >= int64Bound || q < -int64Bound) {
            throw MorvaneError::inputProcessingFailed("duration of token " + std::to_string(i) +
                                                      " has no frame count");
        }
        const auto count = static_cast<std::int64_t>(q);
        frames.push_back(count >= 1 ? count : 1);
    }
    return frames;
}

std::vector<float> expandMorvaneFrames(std::span<const float> values, std::int64_t rows,
                                       std::span<const std::int64_t> frames) {
    std::int64_t total = 0;
    for (const auto count : frames) total += count;
    std::vector<float> expanded(static_cast<std::size_t>(rows * total));
    expandMorvaneFramesInto(values, rows, frames, expanded.data());
    return expanded;
}

// Repeats column k of every row frames[k] times: a row {a, b} with counts {2, 1} becomes a, a, b.
// values must hold rows × frames.size() floats, and out needs room for rows times the sum of the
// counts.
void expandMorvaneFramesInto(std::span<const float> values, std::int64_t rows, std::span<const std::int64_t> frames,
                             float* out) {
    const std::size_t n = frames.size();
    for (std::int64_t r = 0; r < rows; ++r) {
        for (std::size_t k = 0; k < n; ++k) {
            // fill_n returns the position after the last value written, so out runs on through the
            // tokens and from one row to the next.
            out = std::fill_n(out, frames[k], values[static_cast<std::size_t>(r) * n + k]);
        }
    }
}

std::vector<float> synthesizeMorvaneChunk(std::span<const std::int32_t> ids, std::optional<MorvaneVoice> voice,
                                          std::uint64_t seed, const platform::ml::Model& textModel,
                                          const platform::ml::Model& acousticModel, float speed) {
    const auto n = static_cast<std::int64_t>(ids.size());
    if (n < 3 || n > 512) {
        throw MorvaneError::inputProcessingFailed("token count " + std::to_string(n) + " out of range (3...512)");
    }
    // Written as a negated comparison so that NaN is refused too.
    if (!(speed > 0.0f)) throw MorvaneError::inputProcessingFailed("speed must be > 0, got " + morvaneFloatText(speed));

    // Stays null without a voice, and the "voice" input is then left out of both models. Otherwise
    // both share this one array.
    std::shared_ptr<MultiArray> voiceArray;
    if (voice) {
        const std::int32_t index = MorvaneVoices::index(*voice);
        voiceArray = makeMorvaneInt32Array(std::span(&index, 1), {1});
    }
    std::map<std::string, std::shared_ptr<MultiArray>> textInputs{{"input_ids", makeMorvaneInt32Array(ids, {1, n})}};
    if (voiceArray) textInputs.emplace("voice", voiceArray);
    const auto text = runMorvaneModel(textModel, textInputs);
    const auto durations = readMorvaneOutput(text, "duration", 1, n);
    const auto prosody = readMorvaneOutput(text, "d", MK::prosodyChannels, n);
    const auto features = readMorvaneOutput(text, "asr_tok", MK::textChannels, n);

    const auto frames = morvaneFrameCounts(durations, speed);
    std::int64_t total = 0;
    for (const auto count : frames) total = morvaneSaturatingAdd(total, count);
    // Tested before the arrays below are allocated, so an excessive duration cannot ask for a huge
    // buffer. The saturating sum keeps the total from wrapping round to a small value that would
    // pass.
    if (total > MK::maxFrames) throw MorvaneError::durationOverflow(total, MK::maxFrames);

    // The model inputs are filled in place: no intermediate copies of the
    // expanded features or the noise.
    const std::int64_t sampleCount = total * MK::samplesPerFrame;
    auto en = std::make_shared<MultiArray>(std::vector<std::int64_t>{1, MK::prosodyChannels, total}, DataType::float32);
    auto asr = std::make_shared<MultiArray>(std::vector<std::int64_t>{1, MK::textChannels, total}, DataType::float32);
    auto noise = std::make_shared<MultiArray>(std::vector<std::int64_t>{1, 1, sampleCount}, DataType::float32);
    expandMorvaneFramesInto(prosody, MK::prosodyChannels, frames, en->data<float>());
    expandMorvaneFramesInto(features, MK::textChannels, frames, asr->data<float>());
    SplitMix64SpareGaussian generator(seed);
    float* noiseData = noise->data<float>();
    // One draw per sample, in order: the same seed and sample count give the same noise, so extra
    // or reordered draws would change the audio.
    for (std::int64_t i = 0; i < sampleCount; ++i) noiseData[i] = generator.next();

    std::map<std::string, std::shared_ptr<MultiArray>> acousticInputs{{"en", en}, {"asr", asr}, {"noise", noise}};
    if (voiceArray) acousticInputs.emplace("voice", voiceArray);
    const auto acoustic = runMorvaneModel(acousticModel, acousticInputs);
    // Audio of any other length than the noise is rejected as a failed prediction.
    return readMorvaneOutput(acoustic, "audio", 1, sampleCount);
}

}  // namespace ombrisonic
