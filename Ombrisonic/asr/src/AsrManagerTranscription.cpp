// Driving the single-window pipeline over audio: the sample transcription
// core and one window of a sliding-window stream.

#include "AsrManagerSnapshot.h"
#include "StreamingSeamMerge.h"
#include "ombrisonic/asr/ASRError.h"
#include "ombrisonic/asr/AsrManager.h"
#include "ombrisonic/asr/BatchWindowReuseCache.h"
#include "ombrisonic/asr/ChunkProcessor.h"
#include "ombrisonic/foundation/ASRConstants.h"
#include "ombrisonic/foundation/ArrayAudioSampleSource.h"

#include <algorithm>
#include <cctype>

namespace ombrisonic {
namespace {

// This constant is both the limit between the one-window and the long path and the length that
// shorter windows are filled up to.
constexpr std::int64_t kWindowSamples = ASRConstants::maxModelSamples;

// Empty text counts as blank, because all_of is true over an empty range. The parameter is
// unsigned char since isspace is undefined for negative values, which the bytes of accented or
// non-Latin UTF-8 text can be where char is signed.
bool isBlankText(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c) != 0; });
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

// Audio that fits one window is padded, decoded here and turned into a result; longer audio is
// handed to transcribeLongAudio. The long path takes neither decoderState nor the token cap, so
// the caller's state is used only for audio of one window.
ASRResult AsrManager::transcribeSamples(std::span<const float> samples, TdtDecoderState& decoderState,
                                        std::optional<Language> language,
                                        const std::shared_ptr<BatchWindowReuseContext>& reuse) {
    if (!isAvailable()) throw ASRError::notInitialized();
    const auto sampleCount = static_cast<std::int64_t>(samples.size());
    if (sampleCount < ASRConstants::minimumRequiredSamples(static_cast<int>(config_.sampleRate))) {
        throw ASRError::invalidAudioData();
    }
    const auto startTime = std::chrono::steady_clock::now();
    // The comparison is strict, so audio of exactly kWindowSamples still takes the one-window
    // path.
    if (sampleCount > kWindowSamples) {
        // The span does not own its samples, while the source is shared with the processor, so the
        // samples are copied into a vector that the source keeps.
        auto source = std::make_shared<const ArrayAudioSampleSource>(std::vector<float>(samples.begin(), samples.end()));
        return transcribeLongAudio(std::move(source), sampleCount, language, startTime,
                                   reuse ? reuse->cache() : nullptr);
    }

    // realCount is fixed before the window is filled with zeros to full length. It covers the
    // audio plus at most the padding of its last frame, and it is how the decode tells audio from
    // filler.
    auto [window, realCount] = padToFrameBoundary(samples, true);
    if (static_cast<std::int64_t>(window.size()) < kWindowSamples) window.resize(kWindowSamples, 0.0F);

    // The only window of the audio: a dense one must not lose its tail to the
    // decoder's per-window token cap, which exists for overlapping windows.
    const WindowDecodeResult decoded =
        decodeWindowWithRecoveryCapped(window, realCount, std::nullopt, decoderState, 0, true, std::nullopt, 0,
                                       language, std::nullopt, std::nullopt, {},
                                       fullWindowTokenCap(static_cast<std::int64_t>(window.size())));
    // The time is read before the text and timings are built, so that work is not part of
    // processingTime.
    const double processingTime = secondsSince(startTime);

    const TdtHypothesis& hypothesis = decoded.hypothesis;
    // The four lists run in parallel, one entry per token, and are filtered together. Text,
    // timings and confidence must all be built from the kept lists, or an entry would describe the
    // wrong token.
    const TokenSequences kept = removeUnknownTokens(hypothesis.ySequence, hypothesis.timestamps,
                                                    hypothesis.tokenConfidences, hypothesis.tokenDurations);
    ASRResult result;
    result.text = tokenIdsToText(kept.tokenIds);
    result.tokenTimings = buildTokenTimings(kept.tokenIds, kept.timestamps, kept.confidences, kept.durations);
    result.confidence = calculateConfidence(static_cast<std::int64_t>(kept.tokenIds.size()), isBlankText(result.text),
                                            kept.confidences);
    // The duration comes from the caller's sample count and not from the window, which may be
    // mostly filler.
    result.duration = static_cast<double>(sampleCount) / static_cast<double>(config_.sampleRate);
    result.processingTime = processingTime;
    return result;
}

// Allows two tokens for each encoder frame, with a started frame counted as whole: 10 frames and
// one sample give 11 frames and a cap of 22. decodeWindowCapped uses the value only when it is
// above the configured cap.
std::int64_t AsrManager::fullWindowTokenCap(std::int64_t windowSamples) {
    const std::int64_t frames =
        (windowSamples + ASRConstants::samplesPerEncoderFrame - 1) / ASRConstants::samplesPerEncoderFrame;
    return 2 * frames;
}

ASRResult AsrManager::transcribeLongAudio(std::shared_ptr<const AudioSampleSource> source,
                                          std::int64_t totalSamples, std::optional<Language> language,
                                          std::chrono::steady_clock::time_point startTime,
                                          std::shared_ptr<BatchWindowReuseCache> reuse) {
    // The processor is set up afresh for each call and receives this manager, the start time and
    // the progress handler. A null reuse pointer means that no cache was supplied.
    ChunkProcessor processor;
    processor.sampleSource = std::move(source);
    processor.totalSamples = totalSamples;
    processor.reuse = std::move(reuse);
    processor.logger = AppLogger("ChunkProcessor");
    processor.overlapSeconds = 2.0;
    processor.melContextSamples = 1280;
    processor.noMelWarmupPrefixFrames = 0;
    return processor.processWindows(*this, startTime, makeProgressHandler(), language);
}

// Decodes one window of a stream in three steps: planSeam decides whether the window continues the
// previous tokens, the decoder runs from the plan's emission start, and mergeSeam joins the new
// tokens to the old. The caller passes the same decoderState from window to window, since a
// continuing window resumes from it.
AsrManager::StreamingWindowResult AsrManager::transcribeStreamingWindow(
    std::span<const float> samples, TdtDecoderState& decoderState, std::span<const int> previousTokens,
    std::optional<std::vector<int>> previousTimestamps, int windowFrameOffset, bool isLastChunk,
    std::optional<Language> language, std::int64_t stableTokenCount, std::int64_t lastWindowTokenStart) {
    // Only a window without previous tokens has its last partial frame counted as real audio. A
    // later one keeps its exact sample count, though its buffer is still filled with zeros to full
    // length.
    auto [window, realCount] = padToFrameBoundary(samples, previousTokens.empty());
    if (static_cast<std::int64_t>(window.size()) < kWindowSamples) window.resize(kWindowSamples, 0.0F);

    // The context below holds raw pointers into this snapshot, so it has to stay alive until
    // mergeSeam has returned.
    const Snapshot s = snapshot();
    const std::optional<AsrModelVersion> version = s.version();
    detail::SeamContext context;
    context.previousTokens = previousTokens;
    context.previousTimestamps = &previousTimestamps;
    context.windowFrameOffset = windowFrameOffset;
    context.stableTokenCount = stableTokenCount;
    context.lastWindowTokenStart = lastWindowTokenStart;
    // With no models loaded the version is empty, which compares unequal to tdtJa, so the flag is
    // false.
    context.japanese = version == AsrModelVersion::tdtJa;
    context.vocabulary = s.vocabulary.get();
    context.punctuationTokenIds = s.punctuationTokenIds.get();
    context.boundarySearchFrames = config_.tdtConfig.boundarySearchFrames;

    const detail::SeamPlan plan = detail::planSeam(context);
    std::optional<int> initialTimeIndex;
    // A window that does not continue the stream must not inherit decoder memory, so the caller's
    // state is replaced and decoding starts at index 0. Otherwise the state is kept and no index
    // is forced.
    if (!plan.continuing) {
        decoderState = TdtDecoderState::make(decoderLayerCount());
        initialTimeIndex = 0;
    }

    WindowDecodeResult decoded =
        decodeWindowWithRecovery(window, realCount, std::nullopt, decoderState, 0, isLastChunk, std::nullopt, 0,
                                 language, plan.emissionStart, initialTimeIndex);
    TdtHypothesis& hypothesis = decoded.hypothesis;
    // The lists are moved out, so the hypothesis must not be read after this; only
    // encoderSequenceLength is still used.
    detail::SeamWindow seamWindow{std::move(hypothesis.ySequence), std::move(hypothesis.timestamps),
                                  std::move(hypothesis.tokenConfidences), std::move(hypothesis.suppressedTokens),
                                  std::move(hypothesis.suppressedTimestamps)};
    detail::SeamMergeResult merged = detail::mergeSeam(context, plan, std::move(seamWindow), logger_);
    return {std::move(merged.tokens), std::move(merged.timestamps), std::move(merged.confidences),
            decoded.encoderSequenceLength, merged.droppedPreviousCount};
}

}  // namespace ombrisonic
