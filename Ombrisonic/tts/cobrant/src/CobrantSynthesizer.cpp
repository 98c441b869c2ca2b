/*
 * Runs one chunk through two models. The encoder gives each token a mean, a log-scale and a
 * log-duration; durations become whole frame counts, whose total picks the bucket, and each
 * token's statistics are repeated over its frames with seeded noise added. The second model turns
 * that latent into samples, which are cut to the real length and faded. Arrays are padded to fixed
 * sizes, with masks marking the used part.
 */
#include "ombrisonic/tts/cobrant/CobrantSynthesizer.h"

#include "ombrisonic/tts/cobrant/CobrantModelStore.h"
#include "ombrisonic/tts/frontend/SplitMix64Gaussian.h"
#include "ombrisonic/tts/styletts2/StyleTTS2Signal.h"
#include "platform/ml/Model.h"
#include "platform/ml/MultiArray.h"

#include <algorithm>
#include <cmath>

namespace ombrisonic {

namespace {

namespace K = CobrantConstants;
using platform::ml::DictionaryFeatureProvider;
using platform::ml::FeatureDictionary;

// Turns any standard exception from the model run into predictionFailed, so callers see a single
// error type.
DictionaryFeatureProvider runCobrantModel(const platform::ml::Model& model, FeatureDictionary inputs) {
    try {
        return model.prediction(DictionaryFeatureProvider(std::move(inputs)));
    } catch (const std::exception& e) {
        throw CobrantError::predictionFailed(e.what());
    }
}

// Guards the unchecked indexing in synthesize(); a longer output is accepted.
void requireAtLeast(const std::vector<float>& values, std::size_t count, const std::string& name) {
    if (values.size() < count) {
        throw CobrantError::predictionFailed("output '" + name + "' holds " + std::to_string(values.size()) +
                                             " values, fewer than " + std::to_string(count));
    }
}

// Largest duration kept exact in an int64 sum over 512 tokens.
constexpr float maxTokenFrames = 9.0e15f;

}  // namespace

CobrantSynthesizer::CobrantSynthesizer(std::shared_ptr<CobrantModelStore> store, CobrantVariant variant)
    : store_(std::move(store)), variant_(variant) {}

std::vector<float> CobrantSynthesizer::readFloats(const DictionaryFeatureProvider& outputs, const std::string& name) {
    const auto array = outputs.multiArrayValue(name);
    if (!array) throw CobrantError::predictionFailed("missing output '" + name + "'");
    // Integer outputs are refused rather than converted.
    switch (array->dataType()) {
        case platform::ml::DataType::float16:
        case platform::ml::DataType::float32:
        case platform::ml::DataType::float64:
            return StyleTTS2MultiArray::extractFloats(*array);
        default:
            throw CobrantError::predictionFailed("unsupported dtype for '" + name + "'");
    }
}

void CobrantSynthesizer::finishEdges(std::vector<float>& samples) {
    const std::size_t count = samples.size();
    if (count >= 2) {
        // Capping at half the count keeps the two ramps from overlapping. Ten samples give a fade
        // of 5 with gains 0, 0.2, 0.4, 0.6 and 0.8 from each end inward, so the first and last
        // samples become 0.
        const std::size_t fade = std::min<std::size_t>(count / 2, K::edgeFadeSamples);
        for (std::size_t k = 0; k < fade; ++k) {
            const float gain = static_cast<float>(k) / static_cast<float>(fade);
            samples[k] *= gain;
            samples[count - 1 - k] *= gain;
        }
    }
    for (auto& sample : samples) sample = std::clamp(sample, -1.0f, 1.0f);
}

std::vector<float> CobrantSynthesizer::synthesize(std::span<const std::int32_t> tokens, std::uint64_t seed,
                                                  float noiseScale, float speed) const {
    const std::size_t n = tokens.size();
    // Must precede the copy below, because ids has exactly 512 slots.
    if (n == 0 || n > static_cast<std::size_t>(K::encoderTokens)) {
        throw CobrantError::inputProcessingFailed("token count " + std::to_string(n) + " out of range (1..." +
                                                  std::to_string(K::encoderTokens) + ")");
    }
    const int channels = K::interChannels(variant_);
    const auto width = static_cast<std::size_t>(K::encoderTokens);
    std::vector<std::int32_t> ids(width, 0);
    std::vector<float> mask(width, 0.0f);
    std::copy(tokens.begin(), tokens.end(), ids.begin());
    std::fill_n(mask.begin(), n, 1.0f);

    const auto encoder = store_->encoder();
    const auto encoded = runCobrantModel(*encoder, {{"tokens", StyleTTS2MultiArray::makeInt32(ids, {1, K::encoderTokens})},
                                                    {"x_mask", StyleTTS2MultiArray::makeFloat32(mask, {1, 1, K::encoderTokens})}});
    const auto means = readFloats(encoded, "m_p");
    const auto logScales = readFloats(encoded, "logs_p");
    const auto logDurations = readFloats(encoded, "logw");
    // Means and log-scales are laid out per channel over the full 512 positions, so their whole
    // size is needed even for a short chunk; durations are read for the real tokens only.
    requireAtLeast(means, static_cast<std::size_t>(channels) * width, "m_p");
    requireAtLeast(logScales, static_cast<std::size_t>(channels) * width, "logs_p");
    requireAtLeast(logDurations, n, "logw");

    // Speed divides the durations: a predicted 5 frames at speed 2 gives 2.5, rounded up to 3. A
    // speed of 0 makes the scale infinite, which the finite check below rejects.
    const float lengthScale = 1.0f / speed;
    std::vector<std::int64_t> durations(n);
    std::int64_t total = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const float frames = std::ceil(std::exp(logDurations[i]) * lengthScale);
        // Checked before the cast, since converting NaN or an oversized float to an integer is
        // undefined. At the limit, 512 tokens sum to about 4.6e18, below the int64 maximum of
        // about 9.2e18.
        if (!std::isfinite(frames) || frames > maxTokenFrames) {
            throw CobrantError::inputProcessingFailed("duration of token " + std::to_string(i) +
                                                      " is not a finite frame count");
        }
        durations[i] = frames < 1.0f ? 0 : static_cast<std::int64_t>(frames);
        total += durations[i];
    }
    if (total < 1) throw CobrantError::inputProcessingFailed("predicted zero total duration");
    // Keeps the total within int range for the cast below and stops before the latent is
    // allocated.
    if (total > K::maxFrames) throw CobrantError::durationOverflow(total, K::maxFrames);

    const auto synthesizer = store_->synthesizer(static_cast<int>(total));
    const auto bucket = static_cast<std::size_t>(synthesizer.bucket);
    std::vector<float> latent(static_cast<std::size_t>(channels) * bucket, 0.0f);
    std::vector<float> frameMask(bucket, 0.0f);
    // The chosen bucket holds at least total frames, so this fill stays in bounds. Frames past it
    // keep a zero latent and a zero mask.
    std::fill_n(frameMask.begin(), total, 1.0f);

    SplitMix64SpareGaussian noise(seed);
    std::size_t frame = 0;
    // Noise is drawn channel by channel within each frame, so for 192 channels frame f, channel c
    // uses draw f * 192 + c whatever the bucket. Swapping the loops would change the audio for a
    // given seed.
    for (std::size_t i = 0; i < n; ++i) {
        for (std::int64_t repeat = 0; repeat < durations[i]; ++repeat, ++frame) {
            for (std::size_t c = 0; c < static_cast<std::size_t>(channels); ++c) {
                const float epsilon = noise.next();
                // Mean plus scaled noise; a noiseScale of 0 leaves the mean alone. The encoder
                // arrays step by 512 per channel, the latent by the bucket size.
                latent[c * bucket + frame] =
                    epsilon * std::exp(logScales[c * width + i]) * noiseScale + means[c * width + i];
            }
        }
    }

    const auto synthesized = runCobrantModel(
        *synthesizer.model,
        {{"z_p", StyleTTS2MultiArray::makeFloat32(latent, {1, channels, synthesizer.bucket})},
         {"y_mask", StyleTTS2MultiArray::makeFloat32(frameMask, {1, 1, synthesizer.bucket})}});
    auto audio = readFloats(synthesized, "audio");
    // Cuts off the bucket's padding: 300 frames run in the 384 bucket but keep at most 300 * 256 =
    // 76800 samples, or 3.2 s. A shorter output is left as it is.
    const auto used = static_cast<std::size_t>(total) * static_cast<std::size_t>(K::hopLength);
    if (audio.size() > used) audio.resize(used);
    // Has to follow the trim, or the closing fade would fall on samples that are cut away.
    finishEdges(audio);
    return audio;
}

}  // namespace ombrisonic
