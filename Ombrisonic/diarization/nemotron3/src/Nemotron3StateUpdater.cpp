/*
 * Advances the streaming state after each model run and cuts out the probabilities of the new
 * frames. The update joins the FIFO with the chunk's new rows, moves the oldest rows on to the
 * speaker cache and, when the cache would overflow, has it compressed to its fixed length by
 * score. The updater holds just its configuration and a silence embedding; everything that changes
 * lives in the state passed in. Model outputs must therefore come from a run on that same state,
 * and chunks must be handed over in order.
 */
#include "ombrisonic/diarization/nemotron3/Nemotron3StateUpdater.h"

#include "ombrisonic/diarization/sortformer/SortformerStateUpdater.h"
#include "ombrisonic/diarization/sortformer/SpeakerCacheScoring.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace ombrisonic {

namespace {
// Natural logarithm of 2. As an offset it puts the score of a speaker at probability 0.5, with all
// others silent, at zero.
constexpr float kNemotronLn2 = 0.6931472F;

// The needed amount is a number of values, not of rows; callers multiply by the row width
// themselves.
void nemotronRequireRows(std::span<const float> values, std::int64_t needed, const char* what) {
    if (static_cast<std::int64_t>(values.size()) < needed) {
        throw Nemotron3Error::invalidState(std::string(what) + " holds " + std::to_string(values.size()) +
                                           " values, " + std::to_string(needed) + " needed");
    }
}
}  // namespace

// A longer silence embedding is accepted, since compression uses just the first preEncoderDims
// values.
Nemotron3StateUpdater::Nemotron3StateUpdater(Nemotron3Config config, std::vector<float> silenceEmbedding)
    : config_(std::move(config)), silenceEmbedding_(std::move(silenceEmbedding)) {
    if (static_cast<std::int64_t>(silenceEmbedding_.size()) < config_.preEncoderDims) {
        throw Nemotron3Error::invalidState("silence embedding shorter than one embedding row");
    }
}

// Scores how clearly one speaker is alone in a frame: log p of that speaker, plus log(1 - p) of
// the others, plus ln 2. With p = 0.9 and the others at 0 this is -0.105 + 0.693 = 0.588. A second
// speaker at 0.9 adds ln 0.1 = -2.303 and brings it to -1.715, given a threshold below 0.1.
std::vector<float> Nemotron3StateUpdater::getLogPredScores(std::span<const float> predictions,
                                                           std::int64_t rows) const {
    const std::int64_t S = config_.numSpeakers;
    const auto n = static_cast<std::size_t>(rows * S);
    const float theta = config_.predScoreThreshold;
    std::vector<float> clippedP(n);
    std::vector<float> clippedQ(n);
    for (std::size_t i = 0; i < n; ++i) {
        // The lower bound keeps the logarithm away from zero, so probabilities of exactly 0 or 1
        // still give finite scores when the threshold is positive.
        clippedP[i] = std::max(predictions[i], theta);
        clippedQ[i] = std::max(1.0F - predictions[i], theta);
    }
    std::vector<float> a(n);
    std::vector<float> b(n);
    vectorLog(clippedP, a);
    vectorLog(clippedQ, b);
    std::vector<float> scores(n);
    for (std::int64_t f = 0; f < rows; ++f) {
        float sum = 0.0F;
        for (std::int64_t s = 0; s < S; ++s) sum += b[static_cast<std::size_t>(f * S + s)];
        for (std::int64_t s = 0; s < S; ++s) {
            const auto i = static_cast<std::size_t>(f * S + s);
            // The sum includes this speaker's own log(1 - p), so subtracting b[i] takes it out
            // again and leaves the other speakers' terms.
            scores[i] = a[i] - b[i] + sum + kNemotronLn2;
        }
    }
    return scores;
}

// Reduces the given rows to K rows of embeddings with matching predictions. Rows must be in time
// order, because the boost for recent rows goes by position.
std::pair<std::vector<float>, std::vector<float>> Nemotron3StateUpdater::compressSpkcache(
    std::span<const float> embeddings, std::span<const float> predictions, std::int64_t rows) const {
    const std::int64_t S = config_.numSpeakers;
    const std::int64_t D = config_.preEncoderDims;
    const std::int64_t K = config_.spkcacheLen;
    const std::int64_t L = config_.spkcacheSilFramesPerSpk;
    // The division is done on integers before the conversion: 264 / 8 - 1 = 32 when L is 1. The
    // three limits derived from it are truncated towards zero.
    const auto quota = static_cast<float>(K / S - L);
    const auto strong = static_cast<std::int64_t>(config_.strongBoostRate * quota);
    const auto weak = static_cast<std::int64_t>(config_.weakBoostRate * quota);
    const auto minPositive = static_cast<std::int64_t>(config_.minPosScoresRate * quota);

    auto scores = getLogPredScores(predictions, rows);
    SpeakerCacheScoring::disableLowScores(predictions, scores, rows, S, minPositive);
    if (config_.scoresBoostLatest > 0.0F && K < rows) {
        // Rows from K on are the newest ones. If the cache was already full, they are exactly the
        // rows just moved out of the FIFO.
        for (std::int64_t f = K; f < rows; ++f) {
            for (std::int64_t s = 0; s < S; ++s) {
                auto& score = scores[static_cast<std::size_t>(f * S + s)];
                if (score > -std::numeric_limits<float>::infinity()) score += config_.scoresBoostLatest;
            }
        }
    }
    // Both limits are capped at the number of rows, so a short input cannot ask for more entries
    // than exist. The weak pass works on scores the strong pass has already changed.
    if (strong > 0 && rows > 0) SpeakerCacheScoring::boostTopKScores(scores, rows, S, std::min(rows, strong), 2.0F * kNemotronLn2);
    if (weak > 0 && rows > 0) SpeakerCacheScoring::boostTopKScores(scores, rows, S, std::min(rows, weak), kNemotronLn2);
    // Adds L rows whose infinite score outranks any finite one. They have no counterpart in the
    // embeddings or predictions, which is why the selection receives both rows + L and the real
    // row count.
    scores.insert(scores.end(), static_cast<std::size_t>(L * S), std::numeric_limits<float>::infinity());
    const auto positions = SpeakerCacheScoring::topKIndices(scores, rows + L, S, K, rows, config_.maxIndex);

    auto cache = SpeakerCacheScoring::gatherCache(positions, embeddings, predictions,
                                                  std::span<const float>(silenceEmbedding_).first(static_cast<std::size_t>(D)),
                                                  D, S, static_cast<std::size_t>(K * D));
    return {std::move(cache.embeddings), std::move(cache.predictions)};
}

// Here lc and rc are the numbers of context rows before and after the new part of the chunk.
// Context rows are neither reported nor stored.
Nemotron3ChunkResult Nemotron3StateUpdater::update(Nemotron3StreamingState& state,
                                                   std::span<const float> chunkEmbeddings,
                                                   std::int64_t chunkEncLength, std::span<const float> predictions,
                                                   std::span<const float> highResPredictions, std::int64_t lc,
                                                   std::int64_t rc) const {
    const std::int64_t S = config_.numSpeakers;
    const std::int64_t D = config_.preEncoderDims;
    const std::int64_t U = config_.upsampleFactor;
    const std::int64_t C = config_.chunkEncFrames();
    const std::int64_t F = config_.fifoLen;
    const std::int64_t K = config_.spkcacheLen;
    const std::int64_t c = state.spkcacheLength;
    const std::int64_t f = state.fifoLength;
    // Counts the new rows. With C = 13, lc = 1 and rc = 3, a full chunk gives min(12, 9) = 9; a
    // last chunk of 5 rows gives min(4, 9) = 4. A chunk no longer than its left context gives 0.
    const std::int64_t t = std::max<std::int64_t>(0, std::min(std::max<std::int64_t>(chunkEncLength - lc, 0), C - lc - rc));

    // Refuse outputs shorter than what is read from them instead of reading past their end.
    nemotronRequireRows(predictions, (c + f + lc + t) * S, "speaker_preds");
    nemotronRequireRows(highResPredictions, U * (c + f + lc + t) * S, "speaker_preds_10ms");
    nemotronRequireRows(chunkEmbeddings, (lc + t) * D, "chunk embeddings");

    Nemotron3ChunkResult result;
    result.numSpeakers = S;
    result.frameCount = U * t;
    // The fine output has U rows for each coarse one, so both ends of the slice are scaled by U.
    result.probabilities.assign(highResPredictions.begin() + U * (c + f + lc) * S,
                                highResPredictions.begin() + U * (c + f + lc + t) * S);

    const std::int64_t J = f + t;
    // Nothing leaves while the FIFO has room. Otherwise at least the overflow leaves, at least one
    // update period if that is larger, and at most all rows. With F = 40, J = 47 and a period of
    // 20, 20 rows go and 27 stay.
    std::int64_t pop = J > F ? std::min(std::max(config_.spkcacheUpdatePeriod, J - F), J) : 0;
    // A chunk without new rows empties the whole FIFO into the cache.
    if (t == 0) pop = f;

    std::vector<float> queue(state.fifo.begin(), state.fifo.begin() + f * D);
    queue.insert(queue.end(), chunkEmbeddings.begin() + lc * D, chunkEmbeddings.begin() + (lc + t) * D);
    // FIFO rows get their predictions from the current run, not the older ones kept in the state.
    std::vector<float> queuePreds(predictions.begin() + c * S, predictions.begin() + (c + f) * S);
    queuePreds.insert(queuePreds.end(), predictions.begin() + (c + f + lc) * S,
                      predictions.begin() + (c + f + lc + t) * S);

    // The old rows were copied to the queue above, so the FIFO can be overwritten. It is refilled
    // at full capacity with zeros behind the used rows, which keeps the buffer size constant.
    state.fifo.assign(static_cast<std::size_t>(F * D), 0.0F);
    state.fifoPreds.assign(static_cast<std::size_t>(F * S), 0.0F);
    std::copy(queue.begin() + pop * D, queue.end(), state.fifo.begin());
    std::copy(queuePreds.begin() + pop * S, queuePreds.end(), state.fifoPreds.begin());
    state.fifoLength = J - pop;

    if (c + pop > K) {
        std::vector<float> rows(state.spkcache.begin(), state.spkcache.begin() + c * D);
        rows.insert(rows.end(), queue.begin(), queue.begin() + pop * D);
        // Until the first compression the cache takes its predictions from the current run. After
        // that the stored ones, selected together with their rows, are used.
        std::vector<float> rowPreds = state.spkcacheCompressed
                                          ? std::vector<float>(state.spkcachePreds.begin(), state.spkcachePreds.begin() + c * S)
                                          : std::vector<float>(predictions.begin(), predictions.begin() + c * S);
        rowPreds.insert(rowPreds.end(), queuePreds.begin(), queuePreds.begin() + pop * S);
        auto [cache, cachePreds] = compressSpkcache(rows, rowPreds, c + pop);
        state.spkcache = std::move(cache);
        state.spkcachePreds = std::move(cachePreds);
        state.spkcacheLength = K;
        state.spkcacheCompressed = true;
    } else if (pop > 0) {
        // Reached when the rows fit, so writing from row c stays inside a buffer sized for K rows.
        std::copy(queue.begin(), queue.begin() + pop * D, state.spkcache.begin() + c * D);
        std::copy(queuePreds.begin(), queuePreds.begin() + pop * S, state.spkcachePreds.begin() + c * S);
        state.spkcacheLength = c + pop;
    }
    return result;
}

}  // namespace ombrisonic
