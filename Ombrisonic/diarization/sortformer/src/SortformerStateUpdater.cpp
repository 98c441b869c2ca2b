/*
 * Brings the streaming state up to date after each model run. streamingUpdate() cuts the
 * predictions, laid out as cache, FIFO and then chunk frames, into confirmed and tentative parts
 * and appends the confirmed frames to the FIFO. When the FIFO overflows, its oldest frames feed a
 * running silence mean and move to the speaker cache, which is compressed once it grows too long.
 * Buffers are flat, one frame after another, so the stored lengths and the vector sizes must
 * change together.
 */
#include "ombrisonic/diarization/sortformer/SortformerStateUpdater.h"

#include "ombrisonic/diarization/sortformer/SpeakerCacheScoring.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <stdexcept>
#include <string>

namespace ombrisonic {

namespace {
constexpr float kSortformerLn2 = 0.6931472F;
constexpr float kSortformerInfinity = std::numeric_limits<float>::infinity();

// Turns a share of the budget into a whole number of frames, truncating toward zero: 0.3 of 44 is
// 13.2 and gives 13. The check comes before the cast because converting a non-finite float, or one
// outside the 64-bit range, is undefined behaviour.
std::int64_t sortformerBudgetCount(float rate, std::int64_t budget) {
    const float product = rate * static_cast<float>(budget);
    if (!std::isfinite(product) || std::abs(product) > 9.0e18F) {
        throw SortformerError::configurationError("cache budget rate out of range");
    }
    return static_cast<std::int64_t>(product);
}

// The loops below run over the input size, so a shorter output would be written past its end.
void sortformerRequireSameSize(std::size_t a, std::size_t b) {
    if (a != b) throw std::invalid_argument("vector logarithm over spans of different sizes");
}
}  // namespace

void vectorLog(std::span<const float> input, std::span<float> output) {
    sortformerRequireSameSize(input.size(), output.size());
    for (std::size_t i = 0; i < input.size(); ++i) output[i] = std::log(input[i]);
}

// log1p stays accurate for inputs near zero, where adding 1 first would round the small part away.
void vectorLog1p(std::span<const float> input, std::span<float> output) {
    sortformerRequireSameSize(input.size(), output.size());
    for (std::size_t i = 0; i < input.size(); ++i) output[i] = std::log1p(input[i]);
}

SortformerStreamingState::SortformerStreamingState(const SortformerConfig& config)
    : meanSilenceEmbedding(static_cast<std::size_t>(config.preEncoderDims), 0.0F) {
    // Leaves room for a full cache plus one update period of popped frames, so a usual append does
    // not reallocate.
    spkcache.reserve(static_cast<std::size_t>((config.spkcacheLen + config.spkcacheUpdatePeriod) * config.preEncoderDims));
    fifo.reserve(static_cast<std::size_t>((config.fifoLen + config.chunkLen) * config.preEncoderDims));
}

void SortformerStreamingState::cleanup() {
    spkcache.clear();
    fifo.clear();
    // The mean becomes empty here, not a row of zeros, while updateSilenceProfile() writes
    // preEncoderDims entries into it. Streaming again therefore takes a newly constructed state.
    meanSilenceEmbedding.clear();
    spkcacheLength = 0;
    fifoLength = 0;
    silenceFrameCount = 0;
    spkcachePreds.reset();
    fifoPreds.reset();
}

SortformerStateUpdater::SortformerStateUpdater(SortformerConfig config) : config_(std::move(config)) {}

std::vector<float> SortformerStateUpdater::applySigmoid(std::span<const float> values) {
    std::vector<float> out(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) out[i] = 1.0F / (1.0F + std::exp(-values[i]));
    return out;
}

StreamingUpdateResult SortformerStateUpdater::streamingUpdate(SortformerStreamingState& state,
                                                              std::span<const float> chunk,
                                                              std::span<const float> preds, std::int64_t leftContext,
                                                              std::int64_t rightContext) const {
    const std::int64_t S = config_.numSpeakers;
    const std::int64_t D = config_.preEncoderDims;
    const std::int64_t C = state.spkcacheLength;
    const std::int64_t F = state.fifoLength;
    const auto predCount = static_cast<std::int64_t>(preds.size());
    const auto chunkCount = static_cast<std::int64_t>(chunk.size());
    const std::int64_t W = chunkCount / D;
    // Frames left once both contexts are taken off; only these enter the FIFO. A chunk of 14
    // frames with contexts 1 and 7 leaves K = 6.
    const std::int64_t K = W - leftContext - rightContext;

    if (F > 0) {
        if (predCount < S * (C + F)) {
            throw SortformerError::insufficientPredsLength("Not enough predictions for FIFO in streaming update: " +
                                                           std::to_string(S * (C + F)) + " > " +
                                                           std::to_string(predCount));
        }
        // Replaces the stored FIFO predictions with this run's values for the same frames. The row
        // count stays F, so the K new rows added further down line up with the embeddings.
        state.fifoPreds = std::vector<float>(preds.begin() + C * S, preds.begin() + (C + F) * S);
    }
    if (chunkCount < D * (W - rightContext)) {
        throw SortformerError::insufficientChunkLength("Not enough chunk embeddings for streaming update: " +
                                                       std::to_string(D * (W - rightContext)) + " > " +
                                                       std::to_string(chunkCount));
    }
    if (K < 0) throw SortformerError::invalidState("chunk window shorter than its context");
    // With S = 4, C = 188, F = 40, K = 6 and contexts 1 and 7, P0, P1 and P2 are 229, 235 and 242.
    // Confirmed values then start at index 916, tentative ones at 940, and at least 968
    // predictions are needed.
    const std::int64_t P0 = C + F + leftContext;
    const std::int64_t P1 = P0 + K;
    const std::int64_t P2 = P1 + rightContext;
    if (predCount < S * P2) {
        if (predCount < S * P1) {
            throw SortformerError::insufficientPredsLength("Not enough predictions for chunk in streaming update: " +
                                                           std::to_string(S * P1) + " > " + std::to_string(predCount));
        }
        throw SortformerError::insufficientPredsLength(
            "Not enough predictions for tentative predictions in streaming update: " + std::to_string(S * P2) + " > " +
            std::to_string(predCount));
    }
    StreamingUpdateResult result;
    result.numSpeakers = S;
    result.confirmed.assign(preds.begin() + P0 * S, preds.begin() + P1 * S);
    result.tentative.assign(preds.begin() + P1 * S, preds.begin() + P2 * S);

    // The size checks all come before this step, so a failed one leaves the embeddings and the
    // stored lengths as they were.
    state.fifo.insert(state.fifo.end(), chunk.begin() + leftContext * D, chunk.begin() + (leftContext + K) * D);
    if (!state.fifoPreds) state.fifoPreds.emplace();
    state.fifoPreds->insert(state.fifoPreds->end(), result.confirmed.begin(), result.confirmed.end());
    state.fifoLength = F + K;

    if (state.fifoLength > config_.fifoLen) {
        // Pops at least one update period, more if the overflow is larger, but never more than the
        // FIFO holds. With fifoLen 40, a period of 30 and 46 frames, the overflow is 6, yet 30
        // frames leave and 16 remain.
        const std::int64_t pop =
            std::min(state.fifoLength, std::max(config_.spkcacheUpdatePeriod, state.fifoLength - config_.fifoLen));
        auto& fifoPreds = *state.fifoPreds;
        // These spans look straight into the FIFO vectors, so the silence update and the copies
        // into the cache must be done before the erase calls move the data.
        const std::span<const float> poppedEmbeddings(state.fifo.data(), static_cast<std::size_t>(pop * D));
        const std::span<const float> poppedPreds(fifoPreds.data(),
                                                 static_cast<std::size_t>(std::min<std::int64_t>(
                                                     pop * S, static_cast<std::int64_t>(fifoPreds.size()))));
        updateSilenceProfile(state, poppedEmbeddings, poppedPreds, pop);

        state.spkcache.insert(state.spkcache.end(), poppedEmbeddings.begin(), poppedEmbeddings.end());
        state.spkcacheLength += pop;
        if (state.spkcachePreds) {
            state.spkcachePreds->insert(state.spkcachePreds->end(), poppedPreds.begin(), poppedPreds.end());
        }
        if (state.spkcacheLength > config_.spkcacheLen) {
            // Until the cache first overflows, no predictions are stored for it. They are then
            // built from this run's first C rows plus the popped rows, which matches the new cache
            // length: 180 and 30 give 210. Later pops extend the stored rows instead.
            if (!state.spkcachePreds) {
                std::vector<float> cachePreds(preds.begin(), preds.begin() + C * S);
                cachePreds.insert(cachePreds.end(), poppedPreds.begin(), poppedPreds.end());
                state.spkcachePreds = std::move(cachePreds);
            }
        }
        state.fifo.erase(state.fifo.begin(), state.fifo.begin() + pop * D);
        fifoPreds.erase(fifoPreds.begin(), fifoPreds.begin() + static_cast<std::ptrdiff_t>(poppedPreds.size()));
        state.fifoLength -= pop;
        if (state.spkcacheLength > config_.spkcacheLen) compressSpeakerCache(state);
    }
    return result;
}

void SortformerStateUpdater::updateSilenceProfile(SortformerStreamingState& state,
                                                  std::span<const float> embeddings, std::span<const float> preds,
                                                  std::int64_t frames) const {
    const std::int64_t S = config_.numSpeakers;
    const std::int64_t D = config_.preEncoderDims;
    for (std::int64_t f = 0; f < frames; ++f) {
        float sum = 0.0F;
        for (std::int64_t s = 0; s < S; ++s) {
            const auto at = static_cast<std::size_t>(f * S + s);
            if (at < preds.size()) sum += preds[at];
        }
        // A frame counts as silent when its speaker probabilities add up to less than the
        // threshold; values absent from preds add nothing to the sum.
        if (sum >= config_.silenceThreshold) continue;
        const auto count = static_cast<float>(state.silenceFrameCount);
        for (std::int64_t j = 0; j < D; ++j) {
            auto& mean = state.meanSilenceEmbedding[static_cast<std::size_t>(j)];
            // Running mean, with no need to keep earlier frames: a mean of 2.0 over 3 frames and a
            // new value of 6.0 give (6 + 6) / 4 = 3.0. The count may rise only after all
            // dimensions are done.
            mean = (mean * count + embeddings[static_cast<std::size_t>(f * D + j)]) / (count + 1.0F);
        }
        ++state.silenceFrameCount;
    }
}

// Rates how clearly a frame belongs to one speaker alone. For two speakers at 0.9 and 0.1 the
// scores are about 0.48 and -3.91; if both are at 0.9, each drops to about -1.71, so overlapping
// speech ranks below solo speech.
std::vector<float> SortformerStateUpdater::logPredictionScores(std::span<const float> preds,
                                                               std::int64_t frames) const {
    const std::int64_t S = config_.numSpeakers;
    const auto n = static_cast<std::size_t>(frames * S);
    const float t = config_.predScoreThreshold;
    std::vector<float> clipped(n);
    std::vector<float> negativeQ(n);
    for (std::size_t i = 0; i < n; ++i) {
        // With a positive t, the two limits keep both logarithms finite: p is never below t, and 1
        // - q is never below t even for a prediction of exactly 1.
        clipped[i] = std::max(preds[i], t);
        negativeQ[i] = -std::min(std::max(preds[i], 0.0F), 1.0F - t);
    }
    std::vector<float> logP(n);
    std::vector<float> log1mQ(n);
    vectorLog(clipped, logP);
    vectorLog1p(negativeQ, log1mQ);
    std::vector<float> scores(n);
    for (std::int64_t f = 0; f < frames; ++f) {
        float sum = 0.0F;
        for (std::int64_t s = 0; s < S; ++s) sum += log1mQ[static_cast<std::size_t>(f * S + s)];
        for (std::int64_t s = 0; s < S; ++s) {
            const auto i = static_cast<std::size_t>(f * S + s);
            scores[i] = logP[i] - log1mQ[i] + kSortformerLn2 + sum;
        }
    }
    return scores;
}

// This method and the next two just add values from config_ to the call; the rules themselves sit
// in SpeakerCacheScoring.
void SortformerStateUpdater::disableLowScores(std::span<const float> preds, std::vector<float>& scores,
                                              std::int64_t frames, std::int64_t minPositiveCount) const {
    SpeakerCacheScoring::disableLowScores(preds, scores, frames, config_.numSpeakers, minPositiveCount);
}

void SortformerStateUpdater::boostTopKScores(std::vector<float>& scores, std::int64_t frames, std::int64_t k,
                                             float boost) const {
    SpeakerCacheScoring::boostTopKScores(scores, frames, config_.numSpeakers, k, boost);
}

std::vector<std::optional<std::int64_t>> SortformerStateUpdater::topKIndices(const std::vector<float>& scores,
                                                                             std::int64_t frames,
                                                                             std::int64_t validFrames) const {
    return SpeakerCacheScoring::topKIndices(scores, frames, config_.numSpeakers, config_.spkcacheLen, validFrames,
                                            config_.maxIndex);
}

// Shrinks the cache back to spkcacheLen frames, chosen by score. The stored predictions must cover
// all L frames, since scoring reads L rows of them.
void SortformerStateUpdater::compressSpeakerCache(SortformerStreamingState& state) const {
    if (!state.spkcachePreds) return;
    const std::int64_t S = config_.numSpeakers;
    const std::int64_t D = config_.preEncoderDims;
    const std::int64_t L = state.spkcacheLength;
    const std::int64_t Z = config_.spkcacheSilFramesPerSpk;
    // Slots per speaker, less those set aside for silence: a cache of 188 with 4 speakers and Z =
    // 3 gives 47 - 3 = 44.
    const std::int64_t budget = config_.spkcacheLen / S - Z;
    const std::int64_t strong = sortformerBudgetCount(config_.strongBoostRate, budget);
    const std::int64_t weak = sortformerBudgetCount(config_.weakBoostRate, budget);
    const std::int64_t minPositive = sortformerBudgetCount(config_.minPosScoresRate, budget);
    const auto& preds = *state.spkcachePreds;

    auto scores = logPredictionScores(preds, L);
    disableLowScores(preds, scores, L, minPositive);
    // Rows from spkcacheLen onward are the most recently appended ones, and the bonus changes how
    // they rank against older frames.
    for (std::int64_t f = config_.spkcacheLen; f < L; ++f) {
        for (std::int64_t s = 0; s < S; ++s) scores[static_cast<std::size_t>(f * S + s)] += config_.scoresBoostLatest;
    }
    if (S >= 1) {
        // The weak pass works on scores the strong pass has already raised, so swapping the two
        // could change which frames are picked. Capping at L keeps the count within the rows
        // present.
        if (strong >= 1) boostTopKScores(scores, L, std::min(L, strong), 2.0F * kSortformerLn2);
        if (weak >= 1) boostTopKScores(scores, L, std::min(L, weak), kSortformerLn2);
    }
    // Infinite scores outrank any finite one, which reserves slots for Z extra rows. They sit at
    // indices L to L + Z - 1, and passing L as validFrames marks where the real frames end.
    scores.insert(scores.end(), static_cast<std::size_t>(Z * S), kSortformerInfinity);
    const auto positions = topKIndices(scores, L + Z, L);

    // Room for the rows the next updates append.
    auto cache = SpeakerCacheScoring::gatherCache(
        positions, state.spkcache, preds, state.meanSilenceEmbedding, D, S,
        static_cast<std::size_t>((config_.spkcacheLen + config_.spkcacheUpdatePeriod) * D));
    state.spkcache = std::move(cache.embeddings);
    state.spkcacheLength = config_.spkcacheLen;
    // preds refers to this same vector, so gatherCache() has to finish reading it before the
    // assignment replaces its contents.
    state.spkcachePreds = std::move(cache.predictions);
}

}  // namespace ombrisonic
