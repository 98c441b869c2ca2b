// The long-audio entry: planning, decoding the windows on a pool of
// recognizers, joining their token lists and assembling the result.
#include "ChunkSeamTables.h"
#include "ChunkWorkerScheduler.h"
#include "ombrisonic/asr/ASRError.h"
#include "ombrisonic/asr/AsrManager.h"
#include "ombrisonic/asr/BatchWindowReuseCache.h"
#include "ombrisonic/asr/ChunkProcessor.h"
#include "platform/concurrency/CancellationError.h"

#include <algorithm>
#include <string>
#include <thread>

namespace ombrisonic {

namespace {

// Turns one long recording into a single ASRResult. processWindows either hands over to the
// dual-decode route or plans windows, and decodeWindows then fills one slot per planned window on
// the worker pool. The filled slots are folded left to right into one token stream, tidied,
// optionally repaired at the seams, and passed to assembleResult. Windows are decoded longest
// first but stored by window index, and the merge depends on that order. A worker's number picks
// both its recognizer and its sample buffer, so neither is shared between workers.
constexpr double kWindowFrameSeconds = 0.08;

// An empty string counts as blank, because the search then finds nothing and returns npos. The
// white space listed is ASCII only.
bool isBlank(const std::string& text) {
    return text.find_first_not_of(" \t\r\n\v\f") == std::string::npos;
}

std::vector<int> tokenIdsOf(const std::vector<WindowToken>& tokens) {
    std::vector<int> ids;
    ids.reserve(tokens.size());
    for (const WindowToken& token : tokens) ids.push_back(token.tokenId);
    return ids;
}

// The recognizer as slot 0 of a pool: shared when it is owned by a
// shared_ptr, else borrowed (the caller keeps it alive for the call).
std::shared_ptr<AsrManager> poolSlot(AsrManager& manager) {
    // lock() returns null when no shared_ptr owns the manager, for example when it lives on the
    // stack.
    if (std::shared_ptr<AsrManager> owned = manager.weak_from_this().lock()) return owned;
    // The aliasing constructor with an empty owner gives a non-null pointer that owns nothing, so
    // destroying the pool does not delete the caller's manager.
    return std::shared_ptr<AsrManager>(std::shared_ptr<AsrManager>{}, &manager);
}

}  // namespace

// Warmup and context both lie directly before the window's start and overlap each other, so the
// longer one is taken and not their sum. With start 100000, warmup 16000 and context 8000 reading
// begins at 84000.
std::int64_t ChunkProcessor::windowReadStart(const PlannedWindow& window) {
    return window.start - std::max(window.warmupSamples, window.contextSamples);
}

std::vector<std::size_t> ChunkProcessor::decodeOrder(const std::vector<PlannedWindow>& windows) {
    // Longest first: a window's decode costs about its length, so the short
    // ones fill the last round and the workers finish close together.
    std::vector<std::size_t> order(windows.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // The length compared includes the lead-in read before the window, since that is decoded too.
    // The stable sort keeps windows of equal length in recording order: lengths 10, 15, 15, 4 give
    // the order 1, 2, 0, 3.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return windows[a].audioEnd - windowReadStart(windows[a]) > windows[b].audioEnd - windowReadStart(windows[b]);
    });
    return order;
}

// Divides the hardware threads among the workers and gives each at least one: 8 threads for 3
// workers give 2, 4 threads for 6 workers give 1. hardware_concurrency may return 0 when the count
// is unknown, and a worker count below 1 is raised to 1, so the division is defined.
int ChunkProcessor::intraOpThreadsPerWorker(std::int64_t workers) {
    const auto hardware = static_cast<std::int64_t>(std::max(1U, std::thread::hardware_concurrency()));
    return static_cast<int>(std::max<std::int64_t>(1, hardware / std::max<std::int64_t>(1, workers)));
}

// Slot 0 is the asking recognizer itself, so only size - 1 more are requested. The pool takes as
// many as are handed back, which is why later code sizes its buffers and scheduler by pool.size()
// and not by the configured number.
std::optional<ChunkProcessor::WorkerPool> ChunkProcessor::makeWorkerPool(AsrManager& manager,
                                                                         std::int64_t size) const {
    if (size < 1) return std::nullopt;
    WorkerPool pool{poolSlot(manager)};
    if (size == 1) return pool;
    // The asking recognizer keeps its workers for its next long transcription.
    const std::vector<std::shared_ptr<AsrManager>> workers =
        manager.workerRecognizers(static_cast<std::size_t>(size - 1));
    // No extra workers is reported as nullopt, not as a pool of one. processWindows turns that
    // into a single-slot pool, so decoding still goes ahead on the asking recognizer.
    if (workers.empty()) return std::nullopt;
    pool.insert(pool.end(), workers.begin(), workers.end());
    logger.debug("ChunkProcessor using worker pool of size " + std::to_string(pool.size()));
    return pool;
}

ASRResult ChunkProcessor::processWindows(AsrManager& manager, std::chrono::steady_clock::time_point startTime,
                                         const ProgressCallback& progress, std::optional<Language> language,
                                         std::stop_token stop) const {
    const ASRConfig& config = manager.config();
    const std::int64_t poolSize = std::max<std::int64_t>(1, config.parallelChunkConcurrency);
    const WorkerPool pool = makeWorkerPool(manager, poolSize).value_or(WorkerPool{poolSlot(manager)});

    const std::optional<AsrModelVersion> version = manager.loadedVersion();
    // An unset version compares unequal to tdtCtc110m and so gets 2 layers.
    const int decoderLayers = version == AsrModelVersion::tdtCtc110m ? 1 : 2;
    const bool melContext = manager.usesMelChunkContext();

    // This route returns its own result, so none of the planning, merging or gap repair below
    // applies to it. It receives startTime so that its processing time counts from the same
    // moment.
    if (config.dualDecodeArbitration && !melContext && isPauseAware(version)) {
        return processWithDualDecode(manager, language, progress, startTime, modelSampleLimit, decoderLayers, pool,
                                     stop);
    }

    const WindowGeometry geometry = windowGeometry(melContext, version);
    const bool hasLadder = !manager.encoderLadder().empty();
    const bool warmupAllowed = geometry.warmupSamples > 0;
    const bool chosenStarts = version && !melContext && (isPauseAware(version) || warmupAllowed);
    const bool trimming = isTrimming(version);
    // One pass over the recording, on as many threads as the pool has, serves
    // the start choice and the silence threshold.
    std::optional<AudioLevels> levels;
    // The condition covers both later uses of *levels: the start choice needs chosenStarts and the
    // threshold needs trimming. A new use under another condition must be added here, or it would
    // dereference an empty optional.
    if (chosenStarts || trimming) levels = measureLevels(pool.size(), chosenStarts);
    const std::vector<ChunkStartDecision> decisions =
        chosenStarts ? chooseChunkStart(geometry.windowLength, geometry.stride, warmupAllowed, hasLadder, *levels)
                     : uniformChunkStarts(geometry.stride);

    // Without trimming the plan runs to the last sample and the threshold stays empty, which
    // decodeWindows receives as no threshold.
    std::int64_t trimmedEnd = totalSamples;
    std::optional<float> silenceThreshold;
    if (trimming) {
        trimmedEnd = trimmedAudioEnd();
        silenceThreshold = adaptiveSilenceThreshold(*levels);
    }
    const Plan plan = planWindows(decisions, geometry, trimmedEnd, trimming, hasLadder);
    const bool realign = config.seamTimingRealignment;

    std::vector<std::optional<std::vector<WindowToken>>> slots =
        decodeWindows(plan, pool, version, silenceThreshold, decoderLayers, language, progress, manager, stop);

    // Filled slots in window order, with the frames of their windows.
    std::vector<std::vector<WindowToken>> lists;
    std::vector<WindowFrames> frames;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        // This tests whether the slot was filled, not whether it holds tokens: a window that
        // decoded to an empty list still counts, and the merge copes with empty sides. Lists and
        // frames are pushed together, so the same index describes the same window in both, even
        // after a slot was skipped.
        if (!slots[i]) continue;
        lists.push_back(std::move(*slots[i]));
        frames.push_back(plan.frames[i]);
    }

    std::vector<WindowToken> tokens;
    // A single list has no seam, so case repeats and gaps are not looked for. With no list at all
    // the result is assembled from zero tokens.
    if (lists.size() == 1) {
        tokens = enforceMonotonicTimestamps(std::move(lists.front()));
    } else if (lists.size() > 1) {
        // Holding the shared_ptr to the end of this block keeps the tables alive, since the
        // vocabulary and id sets below are references into them.
        const std::shared_ptr<const ChunkSeamTables> tables = manager.seamTables();
        const Vocabulary& vocabulary = *tables->vocabulary;
        const std::optional<TokenIdSet> noIds;
        // For tdtJa the merge and the gap repair get no boundary set, so cuts are not moved to
        // word starts. noIds is a named const object so that both branches are lvalues of one type
        // and the set is bound without a copy.
        const std::optional<TokenIdSet>& boundaryIds =
            version == AsrModelVersion::tdtJa ? noIds : tables->wordBoundaryIds;
        const std::optional<CaseFoldMap>& caseFold = tables->caseFold;
        const std::optional<TokenIdSet>& punctuationIds = tables->punctuationIds;
        TokenStream stream(std::move(lists.front()));
        for (std::size_t i = 1; i < lists.size(); ++i) {
            std::optional<SeamFrames> seam;
            // frames[i - 1] belongs to the last list merged, which is the window whose tokens end
            // the stream.
            if (realign) seam = SeamFrames{frames[i - 1], frames[i]};
            mergeInto(stream, lists[i], boundaryIds, caseFold, punctuationIds, seam);
        }
        // Timestamps are put in order first, because the repeat filter subtracts word start times
        // and a backward step would give a negative distance that passes its limit.
        tokens = removeCaseVariantRepeats(enforceMonotonicTimestamps(std::move(stream.tokens)), vocabulary);
        if (config.seamGapRepair && tokens.size() > 1) {
            // Reuses the threshold computed for trimming and measures one here only if trimming
            // was off.
            const float threshold = silenceThreshold ? *silenceThreshold : adaptiveSilenceThreshold();
            tokens = repairSeamGaps(std::move(tokens), pool, decoderLayers, modelSampleLimit,
                                    manager.encoderLadderSeconds(), config.seamGapRepairMinGapSeconds, threshold,
                                    boundaryIds, vocabulary, language, stop);
        }
    }
    const double processingTime =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - startTime).count();
    return assembleResult(manager, tokens, processingTime);
}

std::vector<std::optional<std::vector<WindowToken>>> ChunkProcessor::decodeWindows(
    const Plan& plan, const WorkerPool& pool, std::optional<AsrModelVersion> version,
    std::optional<float> silenceThreshold, int decoderLayers, std::optional<Language> language,
    const ProgressCallback& progress, AsrManager& manager, std::stop_token stop) const {
    const std::size_t windowCount = plan.windows.size();
    std::vector<std::optional<std::vector<WindowToken>>> slots(windowCount);
    if (windowCount == 0) return slots;

    const AsrManager::WindowHandler handler = manager.windowHandler();
    // result.index is the window's index in the plan, not its place in the longest-first order, so
    // it addresses both slots and plan.frames.
    const auto collect = [&](TaskResult&& result, std::int64_t) {
        const auto index = static_cast<std::size_t>(result.index);
        slots[index] = std::move(result.tokens);
        // Leaving here without a handler saves turning the tokens into text for nobody.
        if (!handler) return;
        const WindowFrames& frames = plan.frames[index];
        // Frame numbers become seconds at 0.08 s each, so frame 125 is 10.0 s. The text is that of
        // the one window before merging, so neighbouring windows can both contain the words of
        // their overlap.
        handler(AsrManager::WindowProgress{result.index, static_cast<std::int64_t>(windowCount),
                                           static_cast<double>(frames.decodeStart) * kWindowFrameSeconds,
                                           static_cast<double>(frames.end) * kWindowFrameSeconds,
                                           manager.tokenIdsToText(tokenIdsOf(*slots[index]))});
    };
    detail::ChunkWorkerScheduler<TaskResult> scheduler(pool.size(), stop, collect);
    const std::vector<std::size_t> order = decodeOrder(plan.windows);
    double reported = 0.0;
    // Each worker reads and decodes the next window itself, so a worker never
    // waits for this thread; this thread only reports progress and collects.
    // One window buffer per worker, reused: the samples, then the zeros the
    // decode pads them with, so a window is read once and not copied again.
    std::vector<std::vector<float>> buffers(pool.size());
    scheduler.runEach(
        order.size(),
        [&](std::size_t i, std::int64_t k, std::stop_token token) {
            // i is a position in the decode order and order[i] the window it stands for, while k
            // is the worker. Mixing them up would read the wrong audio or let two workers write to
            // one buffer.
            const PlannedWindow& window = plan.windows[order[i]];
            std::vector<float>& buffer = buffers[static_cast<std::size_t>(k)];
            const std::span<const float> samples =
                readPaddedSamples(windowReadStart(window), window.audioEnd, modelSampleLimit, buffer);
            return decodePlannedWindow(samples, window, version, silenceThreshold, *pool[static_cast<std::size_t>(k)],
                                       decoderLayers, modelSampleLimit, language, reuse, k, std::move(token), buffer);
        },
        [&](std::size_t i) {
            const PlannedWindow& window = plan.windows[order[i]];
            // The last window returns before updating anything, so its completion is not reported
            // through this callback.
            if (!progress || window.isLastChunk) return;
            // Monotonic even when a shorter window was held back for the end.
            reported = std::max(reported, std::clamp(static_cast<double>(window.chunkEnd) /
                                                         static_cast<double>(totalSamples),
                                                     0.0, 1.0));
            // If a window ending at 40% is reported before one ending at 25%, the callback
            // receives 0.40 twice and does not step back.
            progress(reported);
        });
    return slots;
}

// Splits the tokens into four parallel arrays because removeUnknownTokens filters them together.
// Text, timings and confidence are then all built from the same kept tokens, so their counts
// agree.
ASRResult ChunkProcessor::assembleResult(const AsrManager& manager, const std::vector<WindowToken>& tokens,
                                         double processingTime) const {
    std::vector<int> ids;
    std::vector<int> timestamps;
    std::vector<float> confidences;
    std::vector<int> durations;
    for (const WindowToken& token : tokens) {
        ids.push_back(token.tokenId);
        // Timestamps count 0.08 s frames, so the narrowing to int holds for recordings of up to
        // about five years.
        timestamps.push_back(static_cast<int>(token.timestamp));
        confidences.push_back(token.confidence);
        durations.push_back(token.duration);
    }
    const AsrManager::TokenSequences kept = manager.removeUnknownTokens(ids, timestamps, confidences, durations);
    ASRResult result;
    result.text = manager.tokenIdsToText(kept.tokenIds);
    result.tokenTimings = manager.buildTokenTimings(kept.tokenIds, kept.timestamps, kept.confidences, kept.durations);
    result.confidence = manager.calculateConfidence(static_cast<std::int64_t>(kept.tokenIds.size()),
                                                    isBlank(result.text), kept.confidences);
    // Uses the full sample count and not the trimmed end, so silence left out of decoding still
    // counts: 480000 samples at 16000 per second are 30 s.
    result.duration = static_cast<double>(totalSamples) / static_cast<double>(manager.config().sampleRate);
    result.processingTime = processingTime;
    return result;
}

}  // namespace ombrisonic
