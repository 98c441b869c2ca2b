/*
 * Supplies preset and custom settings for cutting audio into overlapping windows, and checks them
 * before use. Durations are kept in seconds and become 16 kHz sample counts through one truncating
 * helper, so validate() and windowSamples() use the same arithmetic. The factories and the
 * applying() overloads accept whatever they are given; bad values are refused when validate()
 * runs, which has to happen before windowSamples() is called on settings from outside. asrConfig()
 * derives the recognizer's own settings from the same object.
 */
#include "ombrisonic/asr/streaming/SlidingWindowAsrConfig.h"

#include "ombrisonic/asr/streaming/SlidingWindowAsrError.h"
#include "ombrisonic/foundation/TextFormatting.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace ombrisonic {

namespace {

// The manager multiplies by the same rate in its own helper; if the two differed, the limit
// checked here would not match the windows it cuts.
constexpr double slidingConfigSampleRate = 16000.0;
// Seconds whose sample count, and the sum of three of them, stay far inside int64.
constexpr double slidingConfigMaxSeconds = 1.0e9;

// Truncates towards zero: 11.0 s gives 176000 samples, while 0.00005 s gives 0.8 and so 0.
std::int64_t slidingConfigSamples(double seconds) {
    return static_cast<std::int64_t>(seconds * slidingConfigSampleRate);
}

void slidingConfigCheckSeconds(const char* name, double seconds) {
    // NaN compares false with both bounds, so it would slip through without the isfinite test.
    // Zero passes, which lets either context be switched off.
    if (!std::isfinite(seconds) || seconds < 0 || seconds > slidingConfigMaxSeconds) {
        throw SlidingWindowAsrError::invalidConfiguration(std::string(name) + " = " + decimalText(seconds) +
                                                          " is not a usable number of seconds");
    }
}

}  // namespace

const SlidingWindowAsrConfig& SlidingWindowAsrConfig::defaultConfig() {
    static const SlidingWindowAsrConfig config{};
    return config;
}

const SlidingWindowAsrConfig& SlidingWindowAsrConfig::streaming() {
    // 2 + 11 + 2 seconds fill the 15 s that validate() reports as the maximum, so lengthening one
    // part means shortening another.
    static const SlidingWindowAsrConfig config{.chunkSeconds = 11.0,
                                               .hypothesisChunkSeconds = 1.0,
                                               .leftContextSeconds = 2.0,
                                               .rightContextSeconds = 2.0,
                                               .minContextForConfirmation = 10.0,
                                               .confirmationThreshold = 0.8,
                                               .tdtConfig = std::nullopt,
                                               .language = std::nullopt};
    return config;
}

// The hypothesis chunk is half the chunk, capped at one second: 1.5 s gives 0.75, 11 s gives 1.0.
SlidingWindowAsrConfig SlidingWindowAsrConfig::custom(double chunkDuration, double confirmationThreshold) {
    return SlidingWindowAsrConfig{.chunkSeconds = chunkDuration,
                                  .hypothesisChunkSeconds = std::min(0.5 * chunkDuration, 1.0),
                                  .leftContextSeconds = 2.0,
                                  .rightContextSeconds = 2.0,
                                  .minContextForConfirmation = 10.0,
                                  .confirmationThreshold = confirmationThreshold,
                                  .tdtConfig = std::nullopt,
                                  .language = std::nullopt};
}

SlidingWindowAsrConfig SlidingWindowAsrConfig::applying(const TdtConfig& config) const {
    // Works on a copy, because the presets are shared static objects.
    SlidingWindowAsrConfig copy = *this;
    copy.tdtConfig = config;
    return copy;
}

SlidingWindowAsrConfig SlidingWindowAsrConfig::applying(std::optional<Language> newLanguage) const {
    SlidingWindowAsrConfig copy = *this;
    // An empty optional clears a language set earlier.
    copy.language = newLanguage;
    return copy;
}

std::int64_t SlidingWindowAsrConfig::windowSamples() const {
    // Each part is truncated before adding, as the manager does, so three parts of 0.8 sample sum
    // to 0 and not 2.
    const std::int64_t left = slidingConfigSamples(leftContextSeconds);
    const std::int64_t chunk = slidingConfigSamples(chunkSeconds);
    const std::int64_t right = slidingConfigSamples(rightContextSeconds);
    return left + chunk + right;
}

void SlidingWindowAsrConfig::validate() const {
    // The casts below are only defined for finite values in range.
    slidingConfigCheckSeconds("leftContextSeconds", leftContextSeconds);
    slidingConfigCheckSeconds("chunkSeconds", chunkSeconds);
    slidingConfigCheckSeconds("rightContextSeconds", rightContextSeconds);
    const std::int64_t samples = windowSamples();
    if (samples > maxWindowSamples) {
        const double sum = (leftContextSeconds + chunkSeconds) + rightContextSeconds;
        throw SlidingWindowAsrError::invalidConfiguration(
            "leftContextSeconds + chunkSeconds + rightContextSeconds = " + decimalText(sum) + "s (" +
            std::to_string(samples) + " samples) exceeds the model's maximum input of " + decimalText(15.0) + "s (" +
            std::to_string(maxWindowSamples) + " samples at 16 kHz)");
    }
    // A chunk under one sample would never move the window loop forward.
    if (slidingConfigSamples(chunkSeconds) <= 0) {
        // A positive duration can end up here too, since anything under 1/16000 s truncates to 0
        // samples.
        throw SlidingWindowAsrError::invalidConfiguration("chunkSeconds = " + decimalText(chunkSeconds) +
                                                          " holds no audio sample");
    }
}

ASRConfig SlidingWindowAsrConfig::asrConfig() const {
    ASRConfig config = ASRConfig::defaultConfig();
    // The language is not carried over here; the manager passes it with each window.
    config.tdtConfig = tdtConfig.value_or(TdtConfig::defaultConfig());
    return config;
}

}  // namespace ombrisonic
