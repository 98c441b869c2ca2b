// Decoding one window of a long recording: the reuse-cache lookup, a fresh
// decoder state, padding, the recognizer's decode with length-policy
// fallback, and the window's tokens in recording frames.
#include "ChunkProcessorDecodeRequest.h"
#include "ombrisonic/asr/ASRError.h"
#include "ombrisonic/asr/AsrManager.h"
#include "ombrisonic/asr/BatchWindowReuseCache.h"
#include "ombrisonic/asr/ChunkProcessor.h"
#include "platform/concurrency/CancellationError.h"

#include <algorithm>
#include <cmath>

namespace ombrisonic {

namespace {

// Decodes one window and returns its tokens. decodePlannedWindow and decodeDualPathWindow each
// describe their window in a DecodeRequest and pass it to runCoreDecode, which looks in the reuse
// cache, decodes on a miss, stores the result and checks the arrays before zipWindowTokens joins
// them. The two callers differ in where the range comes from: one is given a finished plan entry
// with its samples, the other works out its range with dualPathRange and reads the samples itself.
// Each fresh decode gets its own decoder state, so windows do not depend on one another.
constexpr std::int64_t kDecodeFrame = ChunkProcessor::encoderFrameSamples;
constexpr std::size_t kTailBlocks = 6;

// Rounds up, so a partly filled frame counts: one sample is one frame, and a frame plus one sample
// is two.
std::int64_t ceilFrames(std::int64_t samples) {
    return samples <= 0 ? 0 : (samples + kDecodeFrame - 1) / kDecodeFrame;
}

template <typename To, typename From>
std::vector<To> widened(const std::vector<From>& values) {
    return std::vector<To>(values.begin(), values.end());
}

}  // namespace


// The shortest array sets the number of tokens, and extra entries in the others are dropped.
// runCoreDecode therefore checks the lengths first.
std::vector<WindowToken> ChunkProcessor::zipWindowTokens(std::span<const std::int64_t> tokenIds,
                                                         std::span<const std::int64_t> timestamps,
                                                         std::span<const float> confidences,
                                                         std::span<const std::int64_t> durations) {
    const std::size_t count =
        std::min({tokenIds.size(), timestamps.size(), confidences.size(), durations.size()});
    std::vector<WindowToken> tokens;
    tokens.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        tokens.push_back({static_cast<int>(tokenIds[i]), timestamps[i], confidences[i], static_cast<int>(durations[i])});
    }
    return tokens;
}

// Each of the last six frames must lie below the threshold on its own; one at the threshold is
// enough to fail. Fewer than six frames count as not silent. Pass samples without padding, since
// added zeros would look like a silent tail.
bool ChunkProcessor::tailIsSilent(std::span<const float> samples, float threshold) {
    if (samples.size() < kTailBlocks * static_cast<std::size_t>(kDecodeFrame)) return false;
    const auto frame = static_cast<std::size_t>(kDecodeFrame);
    for (std::size_t block = 0; block < kTailBlocks; ++block) {
        const std::size_t end = samples.size() - block * frame;
        float sum = 0.0f;
        for (std::size_t i = end - frame; i < end; ++i) sum += samples[i] * samples[i];
        if (std::sqrt(sum / static_cast<float>(kDecodeFrame)) >= threshold) return false;
    }
    return true;
}

std::optional<std::vector<WindowToken>> ChunkProcessor::runCoreDecode(const DecodeRequest& request, AsrManager& worker,
                                                                      std::stop_token stop) const {
    platform::checkCancellation(stop);
    const auto count = static_cast<std::int64_t>(request.samples.size());

    std::optional<BatchWindowReuseCache::Key> key;
    std::optional<BatchWindowReuseCache::Value> value;
    // Caching needs both a cache and a model to key on; without either, the window is simply
    // decoded.
    if (request.cache) {
        if (const AsrManager::ModelPointer model = worker.encoderOutputModel()) {
            key = BatchWindowReuseCache::Key::make(model, request.samples);
            // The same samples can give different tokens under other settings, or other timestamps
            // at another start, so these go into the key beside the audio. A new request field
            // that alters the tokens belongs here too.
            key->contextSamples = request.contextSamples;
            key->chunkStart = request.chunkStart;
            key->isLastChunk = request.isLastChunk;
            key->flushPendingTokens = request.flushPendingTokens;
            key->maxModelSamples = request.sampleLimit;
            if (request.language) key->language = std::string(rawValue(*request.language));
            key->emitTokensAfterFrame = request.emitTokensAfterFrame;
            key->initialTimeIndex = request.initialTimeIndex;
            value = request.cache->lookup(*key);
            if (value) platform::checkCancellation(stop);
        }
    }

    if (!value) {
        // The decoder counts frames from the first sample it gets, feature
        // context included, so the offset is the frame of that sample.
        const std::int64_t frameOffset = (request.chunkStart - request.contextSamples) / kDecodeFrame;
        // Made anew for each decode, so nothing carries over from an earlier window and a cached
        // result can stand in for a decode.
        TdtDecoderState state = TdtDecoderState::make(request.decoderLayers);
        // Declared outside the branch because `padded` may view it until the decode returns.
        std::vector<float> paddedCopy;
        std::span<const float> padded = request.padded;
        if (padded.empty()) {
            paddedCopy.assign(request.samples.begin(), request.samples.end());
            // Only short input is extended; input longer than the limit keeps its length.
            if (count < request.sampleLimit) paddedCopy.resize(static_cast<std::size_t>(request.sampleLimit), 0.0f);
            padded = paddedCopy;
        }
        const auto toInt = [](std::optional<std::int64_t> v) {
            return v ? std::optional<int>(static_cast<int>(*v)) : std::nullopt;
        };
        // A dense window must not lose its tail to the decoder's smaller per-call cap.
        const std::int64_t tokenCap = AsrManager::fullWindowTokenCap(static_cast<std::int64_t>(padded.size()));
        // Feature context is not counted as audio to decode: 10.5 frames of samples with 1 frame
        // of context leave 9.5, rounded up to 10.
        const std::int64_t frames = ceilFrames(count - request.contextSamples);
        const int contextFrames = static_cast<int>(request.contextSamples / kDecodeFrame);
        const AsrManager::WindowDecodeResult decoded =
            request.retryEmptyDecode
                ? worker.decodeWindowWithRecoveryCapped(padded, count, frames, state, contextFrames,
                                                        request.isLastChunk, request.flushPendingTokens,
                                                        static_cast<int>(frameOffset), request.language,
                                                        toInt(request.emitTokensAfterFrame),
                                                        toInt(request.initialTimeIndex), stop, tokenCap)
                : worker.decodeWindowCapped(padded, count, frames, AsrManager::InferenceLengthPolicy{}, state,
                                            contextFrames, request.isLastChunk, request.flushPendingTokens,
                                            static_cast<int>(frameOffset), request.language,
                                            toInt(request.emitTokensAfterFrame), toInt(request.initialTimeIndex),
                                            stop, tokenCap);
        // Comes before the store, so a decode cancelled midway does not enter the cache.
        platform::checkCancellation(stop);

        value.emplace();
        const TdtHypothesis& hypothesis = decoded.hypothesis;
        // No tokens or no encoder output leaves the arrays empty, which is a valid result: it
        // passes the checks below and returns an empty list.
        if (!hypothesis.ySequence.empty() && decoded.encoderSequenceLength != 0) {
            value->tokens = widened<std::int64_t>(hypothesis.ySequence);
            value->timestamps = widened<std::int64_t>(hypothesis.timestamps);
            value->confidences = hypothesis.tokenConfidences;
            value->durations = widened<std::int64_t>(hypothesis.tokenDurations);
        }
        // An empty decode that skipped the retries is not what a decode with them would give.
        if (key && (request.retryEmptyDecode || !value->tokens.empty())) request.cache->store(value->tokens, value->timestamps, value->confidences, value->durations, *key);
    }

    // Applies to cached and fresh values alike. Durations are not part of this test, because they
    // can be replaced.
    if (value->tokens.size() != value->timestamps.size() || value->tokens.size() != value->confidences.size()) {
        if (request.skipMisaligned) return std::nullopt;
        throw ASRError::processingFailed("Token, timestamp, and confidence arrays are misaligned");
    }
    // Without this, missing durations would cost tokens: 5 tokens with no durations would be
    // zipped to an empty list.
    if (value->durations.size() != value->tokens.size()) value->durations.assign(value->tokens.size(), 0);
    return zipWindowTokens(value->tokens, value->timestamps, value->confidences, value->durations);
}

// `samples` must begin where the window's warm-up or context begins, not at window.start, and must
// hold no padding; a padded view comes separately in `padded`.
ChunkProcessor::TaskResult ChunkProcessor::decodePlannedWindow(
    std::span<const float> samples, const PlannedWindow& window, std::optional<AsrModelVersion> version,
    std::optional<float> silenceThreshold, AsrManager& worker, int decoderLayers, std::int64_t sampleLimit,
    std::optional<Language> language, const std::shared_ptr<BatchWindowReuseCache>& cache, std::int64_t workerIndex,
    std::stop_token stop, std::span<const float> padded) const {
    const std::int64_t context = window.contextSamples;
    const std::int64_t warmup = window.warmupSamples;
    DecodeRequest request;
    request.samples = samples;
    // Taken only as the padding the decode would make itself: the same start, exactly as long.
    if (padded.data() == samples.data() &&
        padded.size() == std::max(samples.size(), static_cast<std::size_t>(std::max<std::int64_t>(sampleLimit, 0)))) {
        request.padded = padded;
    }
    // Warm-up and context are recorded differently. For a start at frame 200, a warm-up of 10 puts
    // chunkStart at frame 190, while a context of 1 leaves it at 200 and runCoreDecode subtracts
    // the context to get 199.
    request.chunkStart = warmup > 0 ? window.start - std::max(warmup, context) : window.start;
    request.contextSamples = context;
    request.isLastChunk = window.isLastChunk;
    // A window ending in silence after the trimmed tail is flushed like a last one.
    request.flushPendingTokens = window.isLastChunk || (silenceThreshold && tailIsSilent(samples, *silenceThreshold) &&
                                                        isTrimming(version));
    if (warmup > 0) {
        // Warm-up audio is decoded only to lead in to the window. The limit is the window's own
        // start as a recording frame, so that the lead-in does not add tokens of its own.
        request.emitTokensAfterFrame = window.start / kDecodeFrame;
        request.initialTimeIndex = 0;
    }
    request.decoderLayers = decoderLayers;
    request.sampleLimit = sampleLimit;
    request.language = language;
    request.cache = cache;
    // An empty window gives an empty result without using the worker or the cache.
    if (samples.empty()) return {window.index, {}, workerIndex};
    // Dereferenced unchecked because skipMisaligned is left false: runCoreDecode then throws on
    // misaligned arrays and does not return nullopt.
    return {window.index, *runCoreDecode(request, worker, std::move(stop)), workerIndex};
}

// Gives the sample range to read, lead-in included, with the same tail fill as planWindows. In
// frames, with window 100, start 270, prefix 10, total 300 and trimmed end 290, the fill is 80 and
// the range is 190 to 290. `prefix` must not exceed `start`, or the range begins below zero.
std::pair<std::int64_t, std::int64_t> ChunkProcessor::dualPathRange(std::int64_t start, std::int64_t prefix,
                                                                    std::int64_t windowLength,
                                                                    std::int64_t trimmedEnd) const {
    const std::int64_t total = totalSamples;
    const std::int64_t cap = std::min(total, trimmedEnd);
    const std::int64_t firstLength = std::max(windowLength - prefix, kDecodeFrame);
    if (start + firstLength >= total && start > 0 && cap - start > 0) {
        const std::int64_t fill = (windowLength - (cap - start)) / kDecodeFrame * kDecodeFrame;
        if (fill > 0) prefix = std::max(prefix, std::min(fill, start / kDecodeFrame * kDecodeFrame));
    }
    const std::int64_t length = std::max(windowLength - prefix, kDecodeFrame);
    // A window that still reaches the total ends at the trimmed end instead.
    const std::int64_t end = start + length < total ? start + length : cap;
    return {start - prefix, end};
}

std::vector<WindowToken> ChunkProcessor::decodeDualPathWindow(std::int64_t start, std::int64_t prefix,
                                                              std::int64_t windowLength, std::int64_t trimmedEnd,
                                                              AsrManager& worker, int decoderLayers,
                                                              std::int64_t sampleLimit,
                                                              std::optional<Language> language,
                                                              std::stop_token stop) const {
    const auto [from, end] = dualPathRange(start, prefix, windowLength, trimmedEnd);
    // dualPathRange may have enlarged the prefix, so it is recovered from the range; the length
    // and the last-window test must use the enlarged value.
    const std::int64_t finalPrefix = start - from;
    const std::int64_t length = std::max(windowLength - finalPrefix, kDecodeFrame);
    // A start at or past the end of the usable audio has nothing of its own to decode, only
    // lead-in.
    if (start >= std::min(start + length, totalSamples) || start >= end) return {};
    const std::vector<float> samples = readSamples(from, end);
    if (samples.empty()) return {};

    DecodeRequest request;
    // A view of the local vector, which stays alive until the decode below returns.
    request.samples = samples;
    // The range holds no feature context, so chunkStart is the first sample read and
    // contextSamples keeps its default of 0.
    request.chunkStart = from;
    request.isLastChunk = start + length >= totalSamples;
    if (finalPrefix > 0) {
        request.emitTokensAfterFrame = start / kDecodeFrame;
        request.initialTimeIndex = 0;
    }
    request.decoderLayers = decoderLayers;
    request.sampleLimit = sampleLimit;
    request.language = language;
    request.cache = reuse;
    return *runCoreDecode(request, worker, std::move(stop));
}

}  // namespace ombrisonic
