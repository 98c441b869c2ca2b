// The dual-decode path: three start lists are probed on the first windows,
// the one whose decodes look best is kept, and the remaining windows are
// decoded one after another, reported, merged and assembled.
#include "ChunkSeamTables.h"
#include "ombrisonic/asr/AsrManager.h"
#include "ombrisonic/asr/ChunkProcessor.h"
#include "ombrisonic/foundation/TextFormatting.h"
#include "platform/concurrency/CancellationError.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace ombrisonic {

namespace {

constexpr std::int64_t kDualFrame = ChunkProcessor::encoderFrameSamples;
constexpr std::int64_t kDualWindowLength = 239360;  // 187 encoder frames
// Must change together with kDualFrame: window times are whole frames of kDualFrame samples
// multiplied by this value.
constexpr double kDualFrameSeconds = 0.08;

using Decisions = std::vector<ChunkProcessor::ChunkStartDecision>;
using TokenLists = std::vector<std::vector<WindowToken>>;

// The sort is stable, so tokens that share a timestamp keep their decode order.
void sortByTimestamp(std::vector<WindowToken>& tokens) {
    if (tokens.size() < 2) return;
    std::stable_sort(tokens.begin(), tokens.end(),
                     [](const WindowToken& a, const WindowToken& b) { return a.timestamp < b.timestamp; });
}

struct PlanStatistics {
    float sum = 0.0f;
    std::int64_t count = 0;
    void add(const std::vector<WindowToken>& tokens) {
        for (const WindowToken& token : tokens) sum += token.confidence;
        count += static_cast<std::int64_t>(tokens.size());
    }
    // An empty list scores minus infinity instead of dividing by zero, so it ranks below any list
    // with a finite mean.
    float mean() const {
        return count > 0 ? sum / static_cast<float>(count) : -std::numeric_limits<float>::infinity();
    }
};

}  // namespace

// index is zero-based: index 4 of 8 reports 5/8 = 0.625. The cap matters because callers pass the
// length of list A as count, while the kept list may be longer.
void ChunkProcessor::reportProgress(std::int64_t index, std::int64_t count, const ProgressCallback& progress) {
    if (!progress) return;
    progress(std::min(static_cast<double>(index + 1) / static_cast<double>(count), 1.0));
}

// Pools the tokens of all probe windows per list and measures B and C against A, which is kept
// unless one of them passes all its tests.
std::pair<ChunkProcessor::DualDecodeChoice, std::string> ChunkProcessor::arbitrateDualDecode(
    const DualDecodeProbe& probe, const DualDecodeSettings& settings) const {
    PlanStatistics a;
    PlanStatistics b;
    PlanStatistics c;
    for (const auto& tokens : probe.a) a.add(tokens);
    for (const auto& tokens : probe.b) b.add(tokens);
    for (const auto& tokens : probe.c) c.add(tokens);

    // These neutral values stand when A has no tokens to divide by. The means still decide then: a
    // non-empty C fails the upper confidence bound, since A's mean is minus infinity, while a
    // non-empty B beats A if its ratio limits admit 1.
    float ratioB = 1.0f;
    float ratioC = 1.0f;
    float agreement = 1.0f;
    if (a.count > 0) {
        const auto countA = static_cast<float>(a.count);
        ratioB = static_cast<float>(b.count) / countA;
        ratioC = static_cast<float>(c.count) / countA;
        // Half the overlap in whole frames, rounded down twice: an overlap of 1.9 s would be 23
        // frames and give a tolerance of 11.
        const std::int64_t tolerance = static_cast<std::int64_t>(overlapSeconds / kDualFrameSeconds) / 2;
        std::int64_t agreeing = 0;
        for (std::size_t k = 0; k < probe.a.size(); ++k) {
            const std::vector<WindowToken>& uniform = k < probe.c.size() ? probe.c[k] : std::vector<WindowToken>{};
            for (const WindowToken& token : probe.a[k]) {
                // Tokens are not paired off, so one C token may confirm several A tokens. The
                // share is taken over A's count: 40 of 50 found gives 0.8, and surplus C tokens
                // show only in ratioC.
                const bool agrees = std::any_of(uniform.begin(), uniform.end(), [&](const WindowToken& other) {
                    return other.tokenId == token.tokenId && std::llabs(other.timestamp - token.timestamp) <= tolerance;
                });
                if (agrees) ++agreeing;
            }
        }
        agreement = static_cast<float>(agreeing) / countA;
    }

    const float confA = a.mean();
    const float confB = b.mean();
    const float confC = c.mean();
    DualDecodeChoice choice = DualDecodeChoice::a;
    // C is tested first and so wins when B qualifies too. It must be about as confident as A,
    // within the tolerance on both sides, whereas B must be more confident by a margin. With no
    // tokens in any list, all means are minus infinity and C passes both bounds.
    if (ratioC >= settings.uniformMinTokenRatio && agreement >= settings.uniformMinAgreement &&
        confC <= confA + settings.uniformConfidenceTolerance && confC >= confA - settings.uniformConfidenceTolerance) {
        choice = DualDecodeChoice::c;
    } else if (settings.warmupMinTokenRatio <= ratioB && ratioB <= settings.warmupMaxTokenRatio &&
               confB > confA + settings.warmupMinConfidenceGain) {
        choice = DualDecodeChoice::b;
    }
    const char* letter = choice == DualDecodeChoice::a ? "A" : choice == DualDecodeChoice::b ? "B" : "C";
    std::string line = fmt::format(
        "[dual-decode probe] A=(n={}, conf={}) B=(n={}, conf={}) C=(n={}, conf={}) B/A={} C/A={} C-agree={} -> {}",
        a.count, decimalText(confA), b.count, decimalText(confB), c.count, decimalText(confC), decimalText(ratioB),
        decimalText(ratioC), decimalText(agreement), letter);
    return {choice, std::move(line)};
}

ASRResult ChunkProcessor::processWithDualDecode(AsrManager& manager, std::optional<Language> language,
                                                const ProgressCallback& progress,
                                                std::chrono::steady_clock::time_point startTime,
                                                std::int64_t sampleLimit, int decoderLayers, const WorkerPool& pool,
                                                std::stop_token stop) const {
    const DualDecodeSettings settings;
    const AppLogger pathLogger("ChunkProcessor");
    const std::int64_t windowLength = kDualWindowLength;
    const std::int64_t stride = computeOverlapAndStride(windowLength);
    const std::int64_t trimmedEnd = trimmedAudioEnd();
    const AudioLevels levels = measureLevels(std::max<std::size_t>(1, pool.size()));
    const Decisions planA = chooseChunkStart(windowLength, stride, false, false, levels);
    const Decisions planB = chooseChunkStart(windowLength, stride, true, false, levels);
    const Decisions planC = uniformChunkStarts(stride);
    const auto secondsSinceStart = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - startTime).count();
    };
    // The code below relies on planA having an entry, for front() and for countA - 1.
    if (planA.empty()) return assembleResult(manager, {}, secondsSinceStart());

    AsrManager& decoder = pool.empty() ? manager : *pool.front();
    const std::int64_t warmupLimit = settings.warmupPrefixFrames * kDualFrame;
    const auto decode = [&](std::int64_t start, std::int64_t prefix) {
        return decodeDualPathWindow(start, prefix, windowLength, trimmedEnd, decoder, decoderLayers, sampleLimit,
                                    language, stop);
    };
    const auto countA = static_cast<std::int64_t>(planA.size());

    TokenLists decoded;
    // Decoded once, from A's start and without a prefix, and used whichever list is kept.
    decoded.push_back(decode(planA.front().start, 0));
    if (progress) progress(std::min(1.0 / static_cast<double>(countA), 1.0));

    const std::int64_t probeCount = std::min(countA - 1, settings.maxProbeWindows);
    DualDecodeProbe probe;
    // Each round adds one entry to all three probe lists, so entry k - 1 belongs to window k in
    // each of them.
    for (std::int64_t k = 1; k <= probeCount; ++k) {
        platform::checkCancellation(stop);
        const auto i = static_cast<std::size_t>(k);
        const std::int64_t startA = planA[i].start;
        std::vector<WindowToken> tokensA = decode(startA, 0);

        // A list that has no window i, or the same one as A, keeps this copy instead of repeating
        // the decode.
        std::vector<WindowToken> tokensB = tokensA;
        if (i < planB.size()) {
            const std::int64_t startB = planB[i].start;
            // Capped by the number of samples before the window, so a start of 0 gets no prefix.
            const std::int64_t prefix = planB[i].useWarmupPrefix ? std::min(startB, warmupLimit) : 0;
            if (startB != startA || prefix != 0) tokensB = decode(startB, prefix);
        }
        std::vector<WindowToken> tokensC = tokensA;
        if (i < planC.size() && planC[i].start != startA) tokensC = decode(planC[i].start, 0);

        probe.a.push_back(std::move(tokensA));
        probe.b.push_back(std::move(tokensB));
        probe.c.push_back(std::move(tokensC));
    }

    const auto [choice, line] = arbitrateDualDecode(probe, settings);
    pathLogger.debug(line);
    const TokenLists& chosenProbes = choice == DualDecodeChoice::c ? probe.c : choice == DualDecodeChoice::b ? probe.b : probe.a;
    // From here decoded[k] holds window k, and later decodes append in the same order; notify and
    // the seam merge rely on that index.
    decoded.insert(decoded.end(), chosenProbes.begin(), chosenProbes.end());
    // The probe loop reports nothing, so with 10 windows in A and 3 probes the value goes from 0.1
    // to 0.4 here.
    if (probeCount > 0) reportProgress(probeCount, countA, progress);

    // Hand-over: the kept list becomes the plan.
    const Decisions& plan = choice == DualDecodeChoice::c ? planC : choice == DualDecodeChoice::b ? planB : planA;
    const bool warmup = choice == DualDecodeChoice::b;
    const auto planCount = static_cast<std::int64_t>(plan.size());
    // The kept list may be shorter than the probed part: 3 entries after 3 probes still leave 4
    // decoded windows.
    const std::int64_t windowCount = std::max(probeCount + 1, planCount);
    // Same rule as in the probe loop, so a probed window of B gets the range it was decoded with.
    // k must be below planCount.
    const auto prefixOf = [&](std::int64_t k) {
        const ChunkStartDecision& entry = plan[static_cast<std::size_t>(k)];
        return k > 0 && warmup && entry.useWarmupPrefix ? std::min(entry.start, warmupLimit) : 0;
    };
    const auto rangeOf = [&](std::int64_t k) {
        if (k < planCount) return dualPathRange(plan[static_cast<std::size_t>(k)].start, prefixOf(k), windowLength,
                                                trimmedEnd);
        // A window past the end of the kept list carries A's tokens, so its range comes from A's
        // start without a prefix.
        const std::int64_t start = planA[static_cast<std::size_t>(std::min(k, countA - 1))].start;
        return dualPathRange(start, 0, windowLength, trimmedEnd);
    };
    const auto framesOf = [&](std::int64_t k) -> std::optional<WindowFrames> {
        // Without frames here, the seams next to such a window are merged with no timing
        // information.
        if (k >= planCount) return std::nullopt;
        const auto [from, end] = rangeOf(k);
        return WindowFrames{from / kDualFrame, end / kDualFrame};
    };
    const AsrManager::WindowHandler handler = manager.windowHandler();
    const auto notify = [&](std::int64_t k) {
        if (!handler) return;
        const auto [from, end] = rangeOf(k);
        std::vector<int> ids;
        for (const WindowToken& token : decoded[static_cast<std::size_t>(k)]) ids.push_back(token.tokenId);
        handler(AsrManager::WindowProgress{k, windowCount, static_cast<double>(from / kDualFrame) * kDualFrameSeconds,
                                           static_cast<double>(end / kDualFrame) * kDualFrameSeconds,
                                           manager.tokenIdsToText(ids)});
    };

    // Probed windows can be announced only now, when the kept list fixes their tokens, ranges and
    // total.
    for (std::int64_t k = 0; k <= probeCount; ++k) notify(k);
    for (std::int64_t i = probeCount + 1; i < planCount; ++i) {
        platform::checkCancellation(stop);
        decoded.push_back(decode(plan[static_cast<std::size_t>(i)].start, prefixOf(i)));
        reportProgress(i, countA, progress);
        notify(i);
    }

    std::vector<WindowToken> tokens;
    // A single window has no seam, so the tables are not fetched and the repeat removal is
    // skipped.
    if (decoded.size() == 1) {
        tokens = std::move(decoded.front());
        sortByTimestamp(tokens);
    } else if (decoded.size() > 1) {
        // Holding the shared pointer keeps the tables alive for the references taken from them
        // below.
        const std::shared_ptr<const ChunkSeamTables> tables = manager.seamTables();
        const Vocabulary& vocabulary = *tables->vocabulary;
        const std::optional<TokenIdSet>& boundaryIds = tables->wordBoundaryIds;
        const std::optional<CaseFoldMap>& caseFold = tables->caseFold;
        const bool realign = manager.config().seamTimingRealignment;
        TokenStream stream(decoded.front());
        // Folds the windows in from left to right: window 1 into window 0's tokens, then window 2
        // into that result. The seam frames describe only the neighbours i and i + 1, not the
        // whole stream so far.
        for (std::size_t i = 0; i + 1 < decoded.size(); ++i) {
            std::optional<SeamFrames> seam;
            const auto left = framesOf(static_cast<std::int64_t>(i));
            const auto right = framesOf(static_cast<std::int64_t>(i + 1));
            if (realign && left && right) seam = SeamFrames{*left, *right};
            mergeInto(stream, decoded[i + 1], boundaryIds, caseFold, std::nullopt, seam);
        }
        tokens = std::move(stream.tokens);
        sortByTimestamp(tokens);
        tokens = removeCaseVariantRepeats(tokens, vocabulary);
    }
    return assembleResult(manager, tokens, secondsSinceStart());
}

}  // namespace ombrisonic
