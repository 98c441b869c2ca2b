/*
 * Extracts one embedding per speaker and audio window from segmentation masks. Chunks are pulled
 * one at a time, their audio is collected into window batches for the filter-bank model, and each
 * speaker's mask is then filtered, resampled and fed to the embedding model. Finished embeddings
 * gather in a second queue that goes through the PLDA transform in batches of its own, so the two
 * queues fill and flush independently. Both must be flushed at the end, windows first, since a
 * window batch can add to the PLDA queue.
 */
#include "ombrisonic/diarization/offline/OfflineDiarizationError.h"
#include "ombrisonic/diarization/offline/OfflineEmbeddingExtractor.h"
#include "ombrisonic/diarization/offline/OfflineSegmentationProcessor.h"
#include "ombrisonic/diarization/offline/clustering/PLDATransform.h"
#include "ombrisonic/foundation/AudioSampleSource.h"
#include "platform/concurrency/CancellationError.h"
#include "platform/ml/MultiArray.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>

namespace ombrisonic {

namespace {

using RoutineClock = std::chrono::steady_clock;

std::string routineFixed(double value, int digits) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", digits, value);
    return text;
}

double routineMs(RoutineClock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Holds what processMasks needs for a window while its audio waits in the batch. Entry j of
// pendingChunks belongs to entry j of pendingAudio, and offset and frameDuration already have
// their fallbacks applied.
struct RoutineChunk {
    std::int64_t chunkIndex;
    double offset;
    double frameDuration;
    FlatMatrix<float> speakerWeights;
};

}  // namespace

// Stretches or shrinks a mask by linear interpolation between frame centres. For {0, 1} and a
// count of 4 the source positions are -0.25, 0.25, 0.75 and 1.25, clamped to 0 through 1, which
// gives {0, 0.25, 0.75, 1}. An empty mask or a count below 1 yields an empty result, which the
// caller treats as an empty mask.
std::vector<float> OfflineEmbeddingExtractor::resampleMask(std::span<const float> mask, std::int64_t count) {
    if (mask.empty() || count < 1) return {};
    const auto n = static_cast<std::int64_t>(mask.size());
    if (n == count) return {mask.begin(), mask.end()};
    std::vector<float> out(static_cast<std::size_t>(count));
    const float ratio = static_cast<float>(count) / static_cast<float>(n);
    for (std::int64_t i = 0; i < count; ++i) {
        const float p = std::clamp((static_cast<float>(i) + 0.5F) / ratio - 0.5F, 0.0F, static_cast<float>(n - 1));
        const auto l = static_cast<std::int64_t>(std::floor(p));
        // At the last source frame both neighbours are the same element, so the read stays in
        // bounds.
        const auto u = std::min(l + 1, n - 1);
        const float f = p - static_cast<float>(l);
        out[static_cast<std::size_t>(i)] =
            mask[static_cast<std::size_t>(u)] * f + mask[static_cast<std::size_t>(l)] * (1.0F - f);
    }
    return out;
}

// Wraps a finished segmentation as a pull source, so the streaming overload below does all the
// work. The lambda refers to locals and to the segmentation and is used only during this call.
std::vector<TimedEmbedding> OfflineEmbeddingExtractor::extractEmbeddings(const AudioSampleSource& source,
                                                                         const SegmentationOutput& segmentation,
                                                                         std::stop_token stop) {
    std::int64_t next = 0;
    const auto perChunk = static_cast<std::size_t>(segmentation.numFrames * segmentation.numSpeakers);
    const auto chunks = [&]() -> std::optional<SegmentationChunk> {
        while (next < segmentation.numChunks) {
            const auto i = next++;
            // Skips a chunk whose weights are not fully present. With 4 frames, 3 speakers and 30
            // stored values, chunks 0 and 1 end at 12 and 24, but chunk 2 would need 36 and is
            // passed over.
            if (perChunk == 0 || (static_cast<std::size_t>(i) + 1) * perChunk > segmentation.speakerWeights.size()) {
                continue;
            }
            SegmentationChunk chunk;
            chunk.chunkIndex = i;
            // Without a stored offset, windows are assumed to lie end to end, so chunk i starts at
            // i times the window duration.
            chunk.chunkOffsetSeconds = static_cast<std::size_t>(i) < segmentation.chunkOffsets.size()
                                           ? segmentation.chunkOffsets[static_cast<std::size_t>(i)]
                                           : static_cast<double>(i) * config_.segmentation.windowDurationSeconds;
            chunk.frameDuration = segmentation.frameDuration;
            chunk.speakerWeights = FlatMatrix<float>(static_cast<std::size_t>(segmentation.numFrames),
                                                     static_cast<std::size_t>(segmentation.numSpeakers));
            std::copy_n(segmentation.speakerWeights.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(i) * perChunk),
                        perChunk, chunk.speakerWeights.data.begin());
            return chunk;
        }
        return std::nullopt;
    };
    return extractEmbeddings(source, chunks, std::move(stop));
}

// Results come out in chunk order and, within a chunk, in speaker order, because both queues are
// first in, first out. A null PLDA transform causes an error only once an embedding is waiting for
// it.
std::vector<TimedEmbedding> OfflineEmbeddingExtractor::extractEmbeddings(const AudioSampleSource& source,
                                                                         const ChunkSource& chunks,
                                                                         std::stop_token stop) {
    const auto windowBatch = static_cast<std::size_t>(std::min<std::int64_t>(modelBatchLimit_, 32));
    const auto pldaBatch = static_cast<std::size_t>(
        std::max<std::int64_t>(1, std::min(config_.embedding.batchSize, modelBatchLimit_)));
    const std::int64_t W = config_.samplesPerWindow();
    const std::int64_t total = source.sampleCount();
    const double rate = static_cast<double>(config_.segmentation.sampleRate);
    const auto& skip = config_.embedding.skipStrategy;
    const bool skipping = skip.kind == OfflineDiarizerConfig::EmbeddingSkipStrategy::Kind::maskSimilarity;

    std::vector<TimedEmbedding> results;
    results.reserve(static_cast<std::size_t>(8 * std::max<std::int64_t>(config_.embedding.batchSize, 1)));
    std::vector<Array> pendingAudio;
    std::vector<RoutineChunk> pendingChunks;
    std::vector<TimedEmbedding> pending;
    // Remembers the last computed mask and embedding per speaker column. It lasts for one window
    // batch, and each column is looked up once per window, so a hit needs at least two windows in
    // the batch.
    std::map<std::size_t, std::pair<std::vector<float>, std::vector<float>>> cache;  // speaker → (mask, embedding)
    std::vector<float> buffer(static_cast<std::size_t>(std::max<std::int64_t>(W, 0)));
    std::int64_t windows = 0, fbankBatches = 0, evaluations = 0, valid = 0, empty = 0, fallback = 0, skipped = 0,
                 pldaBatches = 0, pldaOutputs = 0;
    double activeFrames = 0.0;
    RoutineClock::duration fbankTime{}, maskTime{}, resampleTime{}, embeddingTime{}, pldaTime{};

    // Warm-up is optional: a failure is logged and the run goes on, and a model that is really
    // broken will throw on the first real window.
    try {
        warmUp();
    } catch (const std::exception& error) {
        logger_.debug(std::string("Embedding warmup skipped due to error: ") + error.what());
    }

    const auto runPlda = [&] {
        if (!pldaTransform_) throw OfflineDiarizationError::modelNotLoaded("PLDA transform");
        std::vector<std::vector<float>> vectors;
        for (const auto& p : pending) vectors.push_back(p.embedding256);
        const auto started = RoutineClock::now();
        auto rows = pldaTransform_->transform(vectors, stop);
        pldaTime += RoutineClock::now() - started;
        pldaOutputs += static_cast<std::int64_t>(rows.size());
        ++pldaBatches;
        // Rows are matched to embeddings by index, so a different count would attach vectors to
        // the wrong speaker.
        if (rows.size() != pending.size()) {
            throw OfflineDiarizationError::processingFailed("PldaRho batch size mismatch (expected " +
                                                            std::to_string(pending.size()) + ", got " +
                                                            std::to_string(rows.size()) + ")");
        }
        for (std::size_t i = 0; i < pending.size(); ++i) {
            pending[i].rho128 = std::move(rows[i]);
            results.push_back(std::move(pending[i]));
        }
        pending.clear();
    };

    const auto processMasks = [&](const RoutineChunk& chunk, const Array& features) {
        const auto& weights = chunk.speakerWeights;
        const std::size_t F = weights.rows;
        const std::size_t S = weights.columns;
        if (S == 0) return;
        // Converts the minimum segment length to frames, rounded up and at least 1. With 1 second
        // and 0.017 seconds per frame, 58.8 becomes 59.
        const double minimumActive =
            chunk.frameDuration > 0
                ? std::max(1.0, std::ceil(config_.embedding.minSegmentDurationSeconds / chunk.frameDuration))
                : 1.0;
        std::vector<bool> overlapped(F, false);
        if (config_.embedding.excludeOverlap) {
            for (std::size_t f = 0; f < F; ++f) {
                std::size_t speaking = 0;
                for (std::size_t s = 0; s < S; ++s) speaking += weights.at(f, s) > 0.001F ? 1 : 0;
                // A frame counts as overlapped when two or more speakers have a weight above
                // 0.001. With excludeOverlap off, no frame is marked and the clean mask equals the
                // full one.
                overlapped[f] = speaking >= 2;
            }
        }
        for (std::size_t s = 0; s < S; ++s) {
            const auto maskStart = RoutineClock::now();
            std::vector<float> full(F);
            float fullSum = 0.0F;
            for (std::size_t f = 0; f < F; ++f) {
                full[f] = weights.at(f, s);
                fullSum += full[f];
            }
            if (fullSum <= 0) {
                maskTime += RoutineClock::now() - maskStart;
                ++empty;
                continue;
            }
            std::vector<float> clean(full);
            float cleanSum = 0.0F;
            for (std::size_t f = 0; f < F; ++f) {
                if (overlapped[f]) clean[f] = 0.0F;
                cleanSum += clean[f];
            }
            // Drops the speaker when the weight left after removing overlap is below a fifth of
            // the frame count. This comes before the fallback, so a mask that fails here gets no
            // second chance with its overlapped frames.
            if (cleanSum < 0.2F * static_cast<float>(F)) {
                maskTime += RoutineClock::now() - maskStart;
                ++empty;
                continue;
            }
            std::vector<float>* chosen = &clean;
            float chosenSum = cleanSum;
            // Enough of the window is clean, yet it falls short of the minimum segment length, so
            // the full mask is used, overlap included. With 100 frames and a minimum of 40, a
            // clean sum of 30 lands here, while a clean sum of 10 was already dropped above.
            if (!(cleanSum >= static_cast<float>(minimumActive))) {
                ++fallback;
                chosen = &full;
                chosenSum = fullSum;
            }
            maskTime += RoutineClock::now() - maskStart;
            if (chosenSum <= 0) {
                ++empty;
                continue;
            }
            const auto resampleStart = RoutineClock::now();
            const auto resampled = resampleMask(*chosen, weightFrameCount_);
            float resampledSum = 0.0F;
            for (const float x : resampled) resampledSum += x;
            resampleTime += RoutineClock::now() - resampleStart;
            // Each output frame reads at most two source frames, so shrinking a mask can step over
            // active ones; a mask left without weight is not sent to the model.
            if (resampled.empty() || resampledSum <= 0) {
                ++empty;
                continue;
            }
            std::vector<float> embedding;
            const auto cached = cache.find(s);
            // Compares masks at segmentation resolution, before resampling. Masks of different
            // lengths score 0 and so miss under any positive threshold.
            if (skipping && cached != cache.end() && cosineSimilarity(*chosen, cached->second.first) >= skip.threshold) {
                embedding = cached->second.second;
                ++skipped;
            } else {
                const auto embedStart = RoutineClock::now();
                embedding = runEmbedding(features, makeWeightArray(resampled));
                embeddingTime += RoutineClock::now() - embedStart;
                // Stored only after a real model run. On a hit the old entry stays, so later masks
                // are compared with the one the embedding was made from and small changes cannot
                // add up unnoticed.
                if (skipping) cache[s] = {*chosen, embedding};
            }
            std::int64_t first = -1;
            std::int64_t last = -1;
            for (std::size_t f = 0; f < F; ++f) {
                if ((*chosen)[f] > 0.001F) {
                    if (first < 0) first = static_cast<std::int64_t>(f);
                    last = static_cast<std::int64_t>(f);
                }
            }
            // If no single weight exceeds 0.001 although the sum is positive, the segment is
            // placed on frame 0.
            if (first < 0) first = last = 0;
            TimedEmbedding timed;
            timed.chunkIndex = chunk.chunkIndex;
            timed.speakerIndex = static_cast<std::int64_t>(s);
            timed.startFrame = first;
            timed.endFrame = last;
            timed.frameWeights = *chosen;
            timed.startTime = chunk.offset + static_cast<double>(first) * chunk.frameDuration;
            // endFrame is inclusive, so the end time uses the frame after it. With offset 10,
            // frames of 0.02 seconds and active frames 50 to 99, the segment runs from 11.0 to
            // 12.0; pauses in between are not cut out.
            timed.endTime = chunk.offset + static_cast<double>(last + 1) * chunk.frameDuration;
            timed.embedding256 = std::move(embedding);
            pending.push_back(std::move(timed));
            ++valid;
            activeFrames += chosenSum;
            // The queue may hold embeddings from several windows, and what does not fill a batch
            // waits for the next window or the final flush.
            if (pending.size() >= pldaBatch) runPlda();
        }
        // Counts all speaker columns, including those skipped as empty, as the base for the
        // perEval average.
        evaluations += static_cast<std::int64_t>(S);
    };

    const auto processWindowBatch = [&] {
        const auto started = RoutineClock::now();
        const auto outputs = runFbankBatch(pendingAudio);
        fbankTime += RoutineClock::now() - started;
        ++fbankBatches;
        if (outputs.size() != pendingChunks.size()) {
            throw OfflineDiarizationError::processingFailed("FBANK batch produced mismatched output count (" +
                                                            std::to_string(outputs.size()) + " vs " +
                                                            std::to_string(pendingChunks.size()) + ")");
        }
        for (std::size_t j = 0; j < pendingChunks.size(); ++j) processMasks(pendingChunks[j], outputs[j]);
        // Ends reuse at the batch boundary, so an embedding is not carried over to later windows.
        if (skipping) cache.clear();
        pendingAudio.clear();
        pendingChunks.clear();
    };

    while (auto chunk = chunks()) {
        platform::checkCancellation(stop);
        const std::size_t F = chunk->speakerWeights.rows;
        // A chunk without frames has no mask, and the frame duration fallback below would divide
        // by its frame count.
        if (F == 0) continue;
        const double offset = std::isfinite(chunk->chunkOffsetSeconds)
                                  ? chunk->chunkOffsetSeconds
                                  : static_cast<double>(chunk->chunkIndex) * config_.segmentation.windowDurationSeconds;
        const double startValue = std::round(offset * rate);
        // Bounds the value while it is still a double, because converting one outside the integer
        // range is undefined. At 16000 samples per second an offset of 12.5 gives 200000; negative
        // offsets start at 0.
        const std::int64_t start =
            startValue >= static_cast<double>(total) ? total : startValue > 0 ? static_cast<std::int64_t>(startValue) : 0;
        const std::int64_t end = std::min(total, start + W);
        // Drops windows that begin at or after the end of the audio.
        if (end <= start) continue;
        // Without a usable duration, the window is divided evenly among the mask's frames: 10
        // seconds over 500 frames gives 0.02.
        const double frameDuration = chunk->frameDuration > 0
                                         ? chunk->frameDuration
                                         : config_.segmentation.windowDurationSeconds / static_cast<double>(F);
        std::fill(buffer.begin(), buffer.end(), 0.0F);
        source.copySamples(buffer.data(), start, std::min<std::int64_t>(W, end - start));
        // The samples are copied into a new array here, which is what allows the one buffer to be
        // reused for the next chunk while this window waits.
        pendingAudio.push_back(makeAudioArray(std::span<const float>(buffer.data(), static_cast<std::size_t>(end - start))));
        ++windows;
        pendingChunks.push_back({chunk->chunkIndex, offset, frameDuration, std::move(chunk->speakerWeights)});
        if (pendingAudio.size() >= windowBatch) processWindowBatch();
    }
    // The last window batch goes first, because processing it can leave more embeddings waiting
    // for the PLDA transform.
    if (!pendingAudio.empty()) processWindowBatch();
    if (!pending.empty()) runPlda();

    if (valid == 0) {
        logger_.debug("Embedding extractor produced no valid speaker masks");
    } else {
        logger_.debug("Embedding masks generated: " + std::to_string(results.size()) + " (meanActiveFrames=" +
                      routineFixed(activeFrames / static_cast<double>(valid), 2) +
                      ", fallbackMasks=" + std::to_string(fallback) + ", emptyMasks=" + std::to_string(empty) + ")");
    }
    if (windows >= 1 || evaluations >= 1 || pldaOutputs >= 1) {
        // Returns 0 for a count of 0, so a run without valid masks still prints finite numbers.
        const auto per = [](double ms, std::int64_t count) { return count > 0 ? ms / static_cast<double>(count) : 0.0; };
        std::string line = "Embedding timings: fbankTotal=" + routineFixed(routineMs(fbankTime), 2) + "ms (perWindow=" +
                           routineFixed(per(routineMs(fbankTime), windows), 3) + "ms), maskPrepTotal=" +
                           routineFixed(routineMs(maskTime), 2) + "ms (perEval=" +
                           routineFixed(per(routineMs(maskTime), evaluations), 3) + "ms), resampleTotal=" +
                           routineFixed(routineMs(resampleTime), 2) + "ms (perValid=" +
                           routineFixed(per(routineMs(resampleTime), valid), 3) + "ms), embeddingTotal=" +
                           routineFixed(routineMs(embeddingTime), 2) + "ms (perValid=" +
                           routineFixed(per(routineMs(embeddingTime), valid), 3) + "ms), pldaTotal=" +
                           routineFixed(routineMs(pldaTime), 2) + "ms (perValid=" +
                           routineFixed(per(routineMs(pldaTime), valid), 3) + "ms), batches(fbank=" +
                           std::to_string(fbankBatches) + ", plda=" + std::to_string(pldaBatches) + ")";
        // The valid count includes reused embeddings, so the ratio shows what share of them needed
        // no model run.
        if (skipped >= 1) line += ", skipped=" + std::to_string(skipped) + "/" + std::to_string(valid);
        logger_.debug(line);
        OfflineSegmentationProcessor::writeProfilingLine(line);
    }
    return results;
}

}  // namespace ombrisonic
