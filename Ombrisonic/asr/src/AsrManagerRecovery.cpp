// Empty-decode recovery: a window with speech that decodes to nothing is
// decoded again under other length policies, each from the starting state.

#include "AsrManagerSnapshot.h"
#include "ombrisonic/asr/AsrManager.h"

#include <cmath>
#include <fmt/format.h>

namespace ombrisonic {
namespace {

constexpr std::int64_t kMinSpeechSamples = 32000;  // 2 s
constexpr float kMinSpeechRms = 0.003F;
constexpr std::size_t kMinConfidentTokens = 2;
constexpr float kMinConfidentMean = 0.7F;

// Suppressed tokens count as a find: a window whose tokens were held back did decode to something
// and is not tried again.
bool isEmptyDecode(const TdtHypothesis& hypothesis) {
    return hypothesis.ySequence.empty() && hypothesis.suppressedTokens.empty();
}

}  // namespace

// Measures the level over the real samples only, since silent padding would pull it down. Speech
// of 3 s at an RMS of 0.006 passes the 0.003 limit, but averaged over a window padded to 15 s it
// would come to about 0.0027 and fail. Fewer than 2 s of samples never count, which also keeps n
// above zero for the division.
bool AsrManager::hasSpeechEnergy(std::span<const float> samples, std::int64_t limit) {
    const std::int64_t n = std::min(static_cast<std::int64_t>(samples.size()), limit);
    if (n < kMinSpeechSamples) return false;
    double sum = 0;
    for (std::int64_t i = 0; i < n; ++i) {
        const float sample = samples[static_cast<std::size_t>(i)];
        sum += static_cast<double>(sample * sample);
    }
    return std::sqrt(sum / static_cast<double>(n)) >= static_cast<double>(kMinSpeechRms);
}

// Asks for two tokens and a mean of 0.7, so a single token does not pass however confident it is.
// Confidences of 0.6 and 0.9 average 0.75 and pass. The check for an empty list prevents a
// division by zero.
bool AsrManager::isHighConfidenceDecode(const TdtHypothesis& hypothesis) {
    if (hypothesis.ySequence.size() < kMinConfidentTokens || hypothesis.tokenConfidences.empty()) return false;
    float sum = 0;
    for (const float confidence : hypothesis.tokenConfidences) sum += confidence;
    return sum / static_cast<float>(hypothesis.tokenConfidences.size()) >= kMinConfidentMean;
}

AsrManager::WindowDecodeResult AsrManager::decodeWindowWithRecovery(
    std::span<const float> windowSamples, std::optional<std::int64_t> realSampleCount,
    std::optional<std::int64_t> validFrameCount, TdtDecoderState& decoderState, int leadingContextFrames,
    bool isLastChunk, std::optional<bool> flushPendingTokens, int windowFrameOffset, std::optional<Language> language,
    std::optional<int> emitTokensAfterFrame, std::optional<int> initialTimeIndex, std::stop_token stop) {
    // Same decode with no token cap.
    return decodeWindowWithRecoveryCapped(windowSamples, realSampleCount, validFrameCount, decoderState,
                                          leadingContextFrames, isLastChunk, flushPendingTokens, windowFrameOffset,
                                          language, emitTokensAfterFrame, initialTimeIndex, std::move(stop),
                                          std::nullopt);
}

AsrManager::WindowDecodeResult AsrManager::decodeWindowWithRecoveryCapped(
    std::span<const float> windowSamples, std::optional<std::int64_t> realSampleCount,
    std::optional<std::int64_t> validFrameCount, TdtDecoderState& decoderState, int leadingContextFrames,
    bool isLastChunk, std::optional<bool> flushPendingTokens, int windowFrameOffset, std::optional<Language> language,
    std::optional<int> emitTokensAfterFrame, std::optional<int> initialTimeIndex, std::stop_token stop,
    std::optional<std::int64_t> tokenCap) {
    const std::int64_t realLength = realSampleCount.value_or(static_cast<std::int64_t>(windowSamples.size()));
    const std::optional<AsrModelVersion> version = snapshot().version();
    // Retries are limited to the v3 family; an unknown version gets the first decode only.
    const bool mayRetry = version && version->isV3Family();
    std::optional<TdtDecoderState> startState;
    // Must be copied before the first decode, which works on the caller's state directly. It is
    // set exactly when mayRetry holds, and the loop below relies on that when it dereferences it.
    if (mayRetry) startState = decoderState.copy();

    WindowDecodeResult first =
        decodeWindowCapped(windowSamples, realSampleCount, validFrameCount, InferenceLengthPolicy{}, decoderState,
                           leadingContextFrames, isLastChunk, flushPendingTokens, windowFrameOffset, language,
                           emitTokensAfterFrame, initialTimeIndex, stop, tokenCap);
    // The window's level is measured only when it decides something: after an empty decode.
    if (!mayRetry || !isEmptyDecode(first.hypothesis) || !hasSpeechEnergy(windowSamples, realLength)) return first;

    for (const InferenceLengthPolicy policy : emptyDecodeRetryOrder()) {
        // Each try gets its own copy of the starting state, so a rejected try leaves no trace in
        // the next one or in the caller's state.
        TdtDecoderState retryState = startState->copy();
        WindowDecodeResult retry =
            decodeWindowCapped(windowSamples, realSampleCount, validFrameCount, policy, retryState,
                               leadingContextFrames, isLastChunk, flushPendingTokens, windowFrameOffset, language,
                               emitTokensAfterFrame, initialTimeIndex, stop, tokenCap);
        // A retry must be confident, not just non-empty, before it may replace the empty result.
        if (!isHighConfidenceDecode(retry.hypothesis)) continue;
        logger_.info(fmt::format("Empty decode of {:.1f} s of speech recovered with the {} length policy (#909): {} tokens",
                                 static_cast<double>(realLength) / 16000.0, policy.description(),
                                 retry.hypothesis.ySequence.size()));
        // The caller's state moves on with the accepted retry, so the next window continues from
        // the decode that is actually returned.
        decoderState = std::move(retryState);
        return retry;
    }
    // No retry was convincing: the empty result stands, and decoderState is as the first decode
    // left it.
    return first;
}

}  // namespace ombrisonic
