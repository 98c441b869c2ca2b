// The window plan of a long recording: geometry, start decisions and the
// windows with their warm-up, context and audio ends.
#include "ombrisonic/asr/ChunkProcessor.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace ombrisonic {

namespace {

// Turns a recording's length and loudness into the list of windows to decode. windowGeometry fixes
// the window length and stride, uniformChunkStarts or chooseChunkStart yields the start decisions,
// and planWindows walks those decisions to set each window's warm-up, context and end. Starts
// found in quiet audio are marked as pause cuts, which planWindows uses to end the preceding
// window early when there is an encoder ladder. Lengths are in samples, and the stride must stay
// positive for the loops to finish.
constexpr std::int64_t kPlanFrame = ChunkProcessor::encoderFrameSamples;
constexpr std::int64_t kReserve = 160;
// Samples a window should still share with the next one when the start comes from the boundary
// search; cuts from findPauseCut do not keep to it.
constexpr std::int64_t kMinimumOverlap = 7680;
constexpr std::int64_t kWideSearchFrames = 50;
constexpr std::int64_t kNarrowSearchFrames = 6;
constexpr std::int64_t kPauseCutZone = 80000;

std::int64_t floorToFrame(std::int64_t samples) {
    return samples / kPlanFrame * kPlanFrame;
}

struct Candidate {
    std::int64_t position;
    float energy;
};

// The quietest candidate (the earliest on a tie) and the median energy.
struct Search {
    std::vector<Candidate> candidates;
    // Points into `candidates`. Moving a Search keeps the pointer good, but a copy would still
    // point into the original's elements.
    const Candidate* best = nullptr;
    float median = 0.0f;
};

Search summarize(std::vector<Candidate> candidates) {
    Search search;
    search.candidates = std::move(candidates);
    if (search.candidates.empty()) return search;
    for (const Candidate& c : search.candidates) {
        if (search.best == nullptr || c.energy < search.best->energy) search.best = &c;
    }
    std::vector<float> energies;
    energies.reserve(search.candidates.size());
    for (const Candidate& c : search.candidates) energies.push_back(c.energy);
    std::sort(energies.begin(), energies.end());
    // With an even count this is the upper of the two middle values: 4 energies give the third
    // smallest.
    search.median = energies[energies.size() / 2];
    return search;
}

bool isQuiet(float energy, float median, float factor) {
    // A median of zero leaves no scale to compare with, so only zero energy passes. Otherwise the
    // limit is relative: a median of 0.01 with factor 0.05 accepts up to 0.0005.
    return median <= 0.0f ? energy <= 0.0f : energy <= factor * median;
}

}  // namespace

bool ChunkProcessor::isPauseAware(std::optional<AsrModelVersion> version) {
    return version && version->isV3Family();
}

bool ChunkProcessor::isTrimming(std::optional<AsrModelVersion> version) {
    return isPauseAware(version) || (version && *version == AsrModelVersion::tdtJa);
}

ChunkProcessor::WindowGeometry ChunkProcessor::windowGeometry(bool usesMelChunkContext,
                                                              std::optional<AsrModelVersion> version) const {
    WindowGeometry geometry;
    // Context and warm-up exclude each other: with mel context the warm-up below is 0, and without
    // it the context is. The context is taken out of the window length, so that context, window
    // and reserve together fit the model limit.
    geometry.contextSamples = usesMelChunkContext ? melContextSamples : 0;
    geometry.windowLength =
        floorToFrame(std::max<std::int64_t>(kPlanFrame, modelSampleLimit - kReserve - geometry.contextSamples));
    geometry.warmupSamples = !usesMelChunkContext && isPauseAware(version) ? noMelWarmupPrefixFrames * kPlanFrame : 0;
    geometry.stride = computeOverlapAndStride(geometry.windowLength);
    return geometry;
}

std::int64_t ChunkProcessor::computeOverlapAndStride(std::int64_t windowLength) const {
    const double wanted = overlapSeconds * 16000.0;
    // Checked before the cast, since converting a double that is not finite or does not fit in 64
    // bits is undefined behaviour.
    if (!std::isfinite(wanted) || std::fabs(wanted) >= 9.2e18) {
        throw std::invalid_argument("overlapSeconds out of range");
    }
    // Overlap is held to half the window, so the stride cannot collapse: in a window of 100
    // frames, a wish for 25 gives a stride of 75, and a wish for 80 is cut to 50.
    const std::int64_t overlap = floorToFrame(std::min(windowLength / 2, static_cast<std::int64_t>(wanted)));
    const std::int64_t difference = windowLength - overlap;
    return difference <= kPlanFrame ? kPlanFrame : floorToFrame(difference);
}

std::vector<ChunkProcessor::ChunkStartDecision> ChunkProcessor::uniformChunkStarts(std::int64_t stride) const {
    std::vector<ChunkStartDecision> starts{{0, false, false}};
    // A start exactly at the end is not added: 200 samples with stride 100 give 0 and 100. The
    // stride must be positive.
    for (std::int64_t start = stride; start < totalSamples; start += stride) starts.push_back({start, false, false});
    return starts;
}

std::vector<ChunkProcessor::ChunkStartDecision> ChunkProcessor::chooseChunkStart(std::int64_t windowLength,
                                                                                std::int64_t stride,
                                                                                bool allowWarmupPrefix,
                                                                                bool hasEncoderLadder) const {
    return chooseChunkStart(windowLength, stride, allowWarmupPrefix, hasEncoderLadder, measureLevels());
}

std::vector<ChunkProcessor::ChunkStartDecision> ChunkProcessor::chooseChunkStart(std::int64_t windowLength,
                                                                                std::int64_t stride,
                                                                                bool allowWarmupPrefix,
                                                                                bool hasEncoderLadder,
                                                                                const AudioLevels& levels) const {
    std::vector<ChunkStartDecision> decisions{{0, false, false}};
    std::vector<float> energies;
    if (hasEncoderLadder) energies.assign(levels.frameSums.begin(), levels.frameSums.end());
    if (stride >= totalSamples) return decisions;

    // Frame of the last sample, so that candidate boundaries stay inside the recording.
    // boundaryEnergies needs an entry for each boundary searched, as `at` throws beyond its size.
    const std::int64_t lastFrame = (totalSamples - 1) / kPlanFrame;
    std::int64_t prev = 0;
    std::int64_t planned = stride;
    while (planned < totalSamples) {
        if (hasEncoderLadder) {
            if (const auto cut = findPauseCut(prev, windowLength, energies)) {
                decisions.push_back({*cut, false, true});
                prev = *cut;
                // After a pause cut the grid restarts from the cut. Starts from the boundary
                // search leave the grid alone, so their shifts do not add up.
                planned = *cut + stride;
                continue;
            }
        }
        const std::int64_t latest = prev + windowLength - kMinimumOverlap;
        const std::int64_t earliest = prev + kPlanFrame;
        const std::int64_t plannedFrame = planned / kPlanFrame;
        // The planned start rounded down to a frame, then held between one frame after prev and
        // the latest start; the latest start wins if the two conflict.
        const std::int64_t fallback = std::min(std::max(plannedFrame * kPlanFrame, earliest), latest);

        const auto search = [&](std::int64_t radius) {
            std::vector<Candidate> candidates;
            const std::int64_t last = std::min(plannedFrame + radius, lastFrame);
            // Boundary 0 is skipped because the first window already starts there.
            for (std::int64_t k = std::max<std::int64_t>(1, plannedFrame - radius); k <= last; ++k) {
                const std::int64_t p = k * kPlanFrame;
                if (p <= prev || p > latest) continue;
                candidates.push_back({p, levels.boundaryEnergies.at(static_cast<std::size_t>(k))});
            }
            return summarize(std::move(candidates));
        };

        ChunkStartDecision decision{fallback, false, false};
        bool chosen = false;
        const Search wide = search(kWideSearchFrames);
        // Two passes: a wide one that accepts only a near-silent boundary, at most 5% of the
        // median, and below it a narrow one that settles for 35%. Only the wide one marks a pause
        // cut or asks for warm-up.
        if (wide.best != nullptr && isQuiet(wide.best->energy, wide.median, 0.05f)) {
            const std::int64_t best = wide.best->position;
            decision = {best, allowWarmupPrefix && hasSpeechAfter(best), true};
            chosen = true;
            if (decision.useWarmupPrefix && wide.median > 0.0f && best < fallback) {
                const std::int64_t windowEnd = best + windowLength - kMinimumOverlap;
                const float loud = 0.8f * wide.median;
                // An early pause also moves this window's end forward. If that end and the planned
                // start are both loud, the planned start is kept; `chosen` stays true, so the
                // narrow search does not shift it.
                if (windowEnd < totalSamples && meanSquareEnergy(fallback, kPlanFrame) > loud &&
                    meanSquareEnergy(windowEnd, kPlanFrame) > loud) {
                    decision = {fallback, false, false};
                }
            }
        }
        if (!chosen) {
            const Search narrow = search(kNarrowSearchFrames);
            if (narrow.best != nullptr && isQuiet(narrow.best->energy, narrow.median, 0.35f)) {
                decision.start = narrow.best->position;
            }
        }
        // Reached when windowLength is no larger than kMinimumOverlap, which puts `latest` at or
        // before prev. Stepping by the stride keeps the starts rising; a start equal to
        // totalSamples makes planWindows stop.
        if (decision.start <= prev) {
            decision.start = std::min(prev + stride, totalSamples);
            decision.pauseCut = false;
        }
        decisions.push_back(decision);
        prev = decision.start;
        planned += stride;
    }
    return decisions;
}

std::optional<std::int64_t> ChunkProcessor::findPauseCut(std::int64_t previousStart, std::int64_t windowLength,
                                                         const std::vector<float>& energies) const {
    const std::int64_t plannedEnd = std::min(previousStart + windowLength, totalSamples);
    // Only the last 80000 samples of the window are searched, so a cut cannot leave a needlessly
    // short window.
    const std::int64_t low = std::max(previousStart + windowLength - kPauseCutZone, previousStart + kPlanFrame);
    if (plannedEnd - kPlanFrame <= low) return std::nullopt;

    std::vector<Candidate> candidates;
    const auto frames = static_cast<std::int64_t>(energies.size());
    for (std::int64_t k = (previousStart + kPlanFrame) / kPlanFrame; k * kPlanFrame <= plannedEnd - kPlanFrame && k < frames; ++k) {
        const auto i = static_cast<std::size_t>(k);
        // Energy at a boundary combines the frames on both sides of it. k is at least 1, so i - 1
        // is a valid index.
        candidates.push_back({k * kPlanFrame, (energies[i - 1] + energies[i]) / 2560.0f});
    }
    float peak = 0.0f;
    for (const Candidate& c : candidates) peak = std::max(peak, c.energy);
    if (candidates.empty() || peak <= 0.0f) return std::nullopt;

    // Done after the peak is taken: loudness is judged over the whole window, although the cut
    // must lie in its last part.
    std::erase_if(candidates, [low](const Candidate& c) { return c.position < low; });
    if (candidates.size() < 3) return std::nullopt;

    // The limit is an RMS level, squared below to match the energies. A peak of 0.01 has RMS 0.1,
    // giving 0.018 and a quiet level of 0.000324; a faint peak of 0.0001 falls back to the floor
    // of 0.004.
    const float threshold = std::max(0.18f * std::sqrt(peak), 0.004f);
    const float quietLevel = threshold * threshold;
    // Latest run of at least three quiet boundaries, walking backwards.
    std::size_t index = candidates.size();
    while (index > 0) {
        const std::size_t runEnd = index - 1;
        std::size_t runStart = index;
        while (runStart > 0 && candidates[runStart - 1].energy <= quietLevel) --runStart;
        if (runStart <= runEnd && runEnd - runStart + 1 >= 3) {
            // Middle of the run, rounded down: quiet boundaries 10 to 13 cut at 11.
            return candidates[(runStart + runEnd) / 2].position;
        }
        // A loud boundary moves the walk back by one; a run that is too short is skipped whole.
        index = runStart == index ? index - 1 : runStart;
    }
    return std::nullopt;
}

ChunkProcessor::Plan ChunkProcessor::planWindows(const std::vector<ChunkStartDecision>& decisions,
                                                 const WindowGeometry& geometry, std::int64_t trimmedEnd,
                                                 bool trimming, bool hasEncoderLadder) const {
    Plan plan;
    const std::int64_t total = totalSamples;
    const std::int64_t cap = std::min(trimmedEnd, total);
    const std::int64_t windowLength = geometry.windowLength;
    std::int64_t start = decisions.empty() ? 0 : decisions.front().start;
    bool warmupAllowed = !decisions.empty() && decisions.front().useWarmupPrefix;
    if (total <= start || (decisions.empty() && total < 1)) return plan;

    for (std::size_t i = 0;; ++i) {
        std::int64_t warmup = warmupAllowed && i > 0 ? std::min(start, geometry.warmupSamples) : 0;
        // A window that reaches the end has room to spare, which is filled with earlier audio as
        // warm-up. In frames, with a window of 100, start 270 and total 300, the tail is 30, so
        // warm-up grows to 70 and decoding begins at 200.
        if (trimming && start + std::max(windowLength - warmup, kPlanFrame) >= total && start > 0) {
            const std::int64_t tail = cap - start;
            if (tail > 0) {
                const std::int64_t room = floorToFrame(windowLength - tail);
                if (room > 0) warmup = std::max(warmup, std::min(room, floorToFrame(start)));
            }
        }
        // Computed again because the fill may have raised the warm-up. In the case above, a
        // trimmed end of 290 gives a warm-up of 80 and an end of 290, so the window stops short of
        // the total and is not marked last.
        const std::int64_t end = start + std::max(windowLength - warmup, kPlanFrame);
        const std::int64_t chunkEnd = std::min(end, total);
        if (chunkEnd <= start) break;
        std::int64_t audioEnd = chunkEnd;
        if (trimming && end >= total) audioEnd = std::min(chunkEnd, trimmedEnd);
        // The window ends where the next one begins at a pause, instead of running on into its
        // audio.
        if (hasEncoderLadder && end < total && i + 1 < decisions.size() && decisions[i + 1].pauseCut &&
            decisions[i + 1].start < audioEnd) {
            audioEnd = decisions[i + 1].start;
        }
        // The trimmed end lies at or before this start, so there is nothing left to decode.
        if (audioEnd <= start) break;
        // Warm-up already supplies earlier audio, so context is given only to windows without it,
        // and not to the first.
        const std::int64_t context = i > 0 && warmup <= 0 ? geometry.contextSamples : 0;
        plan.windows.push_back({static_cast<std::int64_t>(i), start, warmup, context, chunkEnd, audioEnd, end >= total});
        // Warm-up moves the first decoded frame back; feature context does not.
        const std::int64_t decodeStart = warmup > 0 ? (start - std::max(warmup, context)) / kPlanFrame : start / kPlanFrame;
        plan.frames.push_back({decodeStart, audioEnd / kPlanFrame});
        if (end >= total) break;
        if (i + 1 < decisions.size()) {
            start = decisions[i + 1].start;
            warmupAllowed = decisions[i + 1].useWarmupPrefix;
        } else {
            // Once the decisions run out, windows go on at the uniform stride without warm-up.
            start += geometry.stride;
            warmupAllowed = false;
        }
        if (start >= total) break;
    }
    return plan;
}

}  // namespace ombrisonic
