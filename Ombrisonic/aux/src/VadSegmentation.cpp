/*
 * Turns one speech probability per fixed-size chunk into padded speech ranges, returned in seconds
 * or as copied audio. The configuration checks its values once, when constructed, and supplies two
 * thresholds: one opens speech, the other, normally lower, starts counting silence. A first pass
 * over the chunks opens, closes and splits ranges in samples, and a second widens them by the
 * padding. segmentSpeech converts those ranges to seconds, and segmentSpeechAudio converts the
 * seconds back to sample positions to cut the audio.
 */
#include "ombrisonic/aux/VadManager.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace ombrisonic {

namespace {

constexpr double vadSegmentationRate = 16000.0;

// seconds × 16,000 truncated, or a refusal naming the field.
std::int64_t segmentationSamples(double seconds, const char* field) {
    // 0.25 s gives 4,000 samples, and 0.0001 s gives 1 because 1.6 is cut toward zero. The range
    // check has to come before the cast, since converting an out-of-range double to an integer is
    // undefined behaviour.
    const double product = seconds * vadSegmentationRate;
    // 2^63 is exactly representable; anything at or past it does not fit.
    if (!std::isfinite(product) || product >= 9223372036854775808.0 || product < -9223372036854775808.0) {
        throw std::invalid_argument(std::string(field) + " gives no finite 64-bit sample count");
    }
    return static_cast<std::int64_t>(product);
}

void requireSegmentation(bool condition, const char* message) {
    if (!condition) throw std::invalid_argument(message);
}

// A pause inside an open range after which speech came back, kept as a possible place to split if
// the range grows too long. minProbability is the lowest probability seen during the pause.
struct CandidateSilence {
    std::int64_t start;
    std::int64_t duration;
    float minProbability;
};

}  // namespace

VadSegmentationConfig::VadSegmentationConfig(double minSpeechDuration, double minSilenceDuration,
                                             double maxSpeechDuration, double speechPadding,
                                             float silenceThresholdForSplit, std::optional<float> negativeThreshold,
                                             float negativeThresholdOffset, double minSilenceAtMaxSpeech,
                                             bool useMaxPossibleSilenceAtMaxSpeech)
    : minSpeechDuration_(minSpeechDuration),
      minSilenceDuration_(minSilenceDuration),
      maxSpeechDuration_(maxSpeechDuration),
      speechPadding_(speechPadding),
      silenceThresholdForSplit_(silenceThresholdForSplit),
      negativeThreshold_(negativeThreshold),
      negativeThresholdOffset_(negativeThresholdOffset),
      minSilenceAtMaxSpeech_(minSilenceAtMaxSpeech),
      useMaxPossibleSilenceAtMaxSpeech_(useMaxPossibleSilenceAtMaxSpeech) {
    // Negated comparisons also refuse NaN.
    requireSegmentation(minSpeechDuration >= 0, "minSpeechDuration must be at least 0");
    requireSegmentation(minSilenceDuration >= 0, "minSilenceDuration must be at least 0");
    requireSegmentation(speechPadding >= 0, "speechPadding must be at least 0");
    requireSegmentation(minSilenceAtMaxSpeech >= 0, "minSilenceAtMaxSpeech must be at least 0");
    requireSegmentation(silenceThresholdForSplit >= 0 && silenceThresholdForSplit <= 1,
                        "silenceThresholdForSplit must be within [0, 1]");
    requireSegmentation(negativeThresholdOffset >= 0, "negativeThresholdOffset must be at least 0");
    requireSegmentation(maxSpeechDuration > 0, "maxSpeechDuration must be greater than 0");
    requireSegmentation(!negativeThreshold || (*negativeThreshold >= 0 && *negativeThreshold <= 1),
                        "negativeThreshold must be within [0, 1]");
    // These calls are made only for their exception: an infinite or huge duration passes the
    // comparisons above but is refused here, so the same conversions in speechSampleRanges cannot
    // throw later.
    segmentationSamples(minSpeechDuration, "minSpeechDuration");
    segmentationSamples(minSilenceDuration, "minSilenceDuration");
    segmentationSamples(speechPadding, "speechPadding");
    segmentationSamples(minSilenceAtMaxSpeech, "minSilenceAtMaxSpeech");
    // Positive infinity is accepted and means that there is no length limit; speechSampleRanges
    // then leaves maxSpeech unset.
    if (!std::isinf(maxSpeechDuration)) segmentationSamples(maxSpeechDuration, "maxSpeechDuration");
}

// An explicit threshold is returned as it is. Otherwise the offset is taken from the base with a
// floor of 0.01: base 0.5 with offset 0.15 gives 0.35, while base 0.1 gives 0.01 rather than a
// negative value that no probability could fall below.
float VadSegmentationConfig::effectiveNegativeThreshold(float baseThreshold) const {
    if (negativeThreshold_) return *negativeThreshold_;
    return std::max(0.01F, baseThreshold - negativeThresholdOffset_);
}

// Mirrors effectiveNegativeThreshold: with an explicit silence threshold, the speech threshold is
// derived upward from it, so 0.3 with offset 0.15 gives 0.45. The cap at 1 keeps speech reachable
// for probabilities up to 1.
float VadManager::speechThreshold(const VadSegmentationConfig& config) const {
    if (!config.negativeThreshold()) return config_.defaultThreshold;
    return std::min(1.0F, *config.negativeThreshold() + config.negativeThresholdOffset());
}

// Element i of probabilities covers the samples from i * chunkSize, so the values must be in chunk
// order without gaps. The returned ranges are half-open, ordered, non-empty and inside [0,
// totalSamples].
std::vector<std::pair<std::int64_t, std::int64_t>> VadManager::speechSampleRanges(
    std::span<const float> probabilities, std::int64_t totalSamples, const VadSegmentationConfig& config,
    float threshold) const {
    const float silenceThreshold = config.effectiveNegativeThreshold(threshold);
    const std::int64_t minSpeech = segmentationSamples(config.minSpeechDuration(), "minSpeechDuration");
    const std::int64_t minSilence = segmentationSamples(config.minSilenceDuration(), "minSilenceDuration");
    const std::int64_t pad = segmentationSamples(config.speechPadding(), "speechPadding");
    const std::int64_t minSilenceAtMax = segmentationSamples(config.minSilenceAtMaxSpeech(), "minSilenceAtMaxSpeech");
    std::optional<std::int64_t> maxSpeech;
    if (!std::isinf(config.maxSpeechDuration())) {
        const std::int64_t limit = segmentationSamples(config.maxSpeechDuration(), "maxSpeechDuration");
        // Saturating: limit - chunk - 2 pad cannot overflow for counts that fit.
        maxSpeech = std::max<std::int64_t>(0, limit - chunkSize - 2 * std::min(pad, limit));
    }

    std::vector<std::pair<std::int64_t, std::int64_t>> ranges;
    // The end is clipped first because the last chunk can reach past the real audio. The minimum
    // length is therefore tested on real samples, and before padding, so padding cannot rescue a
    // range that is too short.
    const auto close = [&](std::int64_t start, std::int64_t end) {
        end = std::min(end, totalSamples);
        if (start < end && end - start >= minSpeech) ranges.emplace_back(start, end);
    };

    bool triggered = false;
    std::int64_t speechStart = 0;
    std::optional<std::int64_t> silenceStart;
    float silenceMin = 1.0F;
    std::vector<CandidateSilence> candidates;

    const auto silenceTest = [&](std::int64_t cur, float p) {
        // A probability between the two thresholds neither starts nor cancels a silence; one
        // already pending keeps running.
        if (p >= silenceThreshold) return;
        if (!silenceStart) {
            silenceStart = cur;
            silenceMin = p;
        }
        silenceMin = std::min(silenceMin, p);
        // The silence is measured up to the start of the current chunk, so its first quiet chunk
        // counts as 0 and closes the range only when minSilence is 0. The range ends where the
        // silence began, which leaves the quiet chunks out of it.
        if (cur - *silenceStart >= minSilence) {
            close(speechStart, *silenceStart);
            triggered = false;
            silenceStart.reset();
            candidates.clear();
        }
    };

    for (std::size_t i = 0; i < probabilities.size(); ++i) {
        const std::int64_t cur = static_cast<std::int64_t>(i) * chunkSize;
        const float p = probabilities[i];
        if (p >= threshold) {
            if (silenceStart) {
                const std::int64_t length = cur - *silenceStart;
                // Speech has returned before the silence was long enough to close the range. Only
                // pauses longer than minSilenceAtMax become split points, and a pause still in
                // progress is not among them.
                if (length > minSilenceAtMax) candidates.push_back({*silenceStart, length, silenceMin});
                silenceStart.reset();
            }
            if (!triggered) {
                triggered = true;
                speechStart = cur;
                continue;
            }
        } else if (!triggered) {
            continue;
        }

        // maxSpeech already has one chunk and the padding of both sides taken off. A 10 s limit
        // with 0.1 s padding allows 160,000 - 3,200 samples, less one chunk, before this test
        // fires.
        if (maxSpeech && cur - speechStart > *maxSpeech) {
            if (candidates.empty()) {
                close(speechStart, cur);
                triggered = false;
                silenceStart.reset();
                continue;
            }
            // The strict comparison keeps the earliest of equally long pauses. The result is null
            // when none is accepted.
            const auto longest = [](const std::vector<CandidateSilence>& list, auto&& accept) {
                const CandidateSilence* best = nullptr;
                for (const auto& c : list) {
                    if (accept(c) && (!best || c.duration > best->duration)) best = &c;
                }
                return best;
            };
            const float splitThreshold = config.silenceThresholdForSplit();
            // Pauses that dropped to splitThreshold or below come first. Failing those, the
            // configuration picks the longest pause or the latest one; the list is not empty here,
            // so chosen ends up non-null.
            const CandidateSilence* chosen =
                longest(candidates, [&](const CandidateSilence& c) { return c.minProbability <= splitThreshold; });
            if (!chosen) {
                chosen = config.useMaxPossibleSilenceAtMaxSpeech()
                             ? longest(candidates, [](const CandidateSilence&) { return true; })
                             : &candidates.back();
            }
            // Copied because chosen points into candidates, which is cleared before the split is
            // last used.
            const CandidateSilence split = *chosen;
            close(speechStart, split.start);
            candidates.clear();
            const std::int64_t next = split.start + split.duration;
            if (next >= cur) {
                triggered = false;
                silenceStart.reset();
                continue;
            }
            // The range resumes after the chosen pause, so the pause belongs to neither side. Any
            // pending silence is dropped and, if this chunk is quiet, counted again from cur.
            speechStart = next;
            silenceStart.reset();
            if (p < silenceThreshold) silenceTest(cur, p);
            continue;
        }
        silenceTest(cur, p);
    }
    // Input ended with speech open. A trailing silence too short to close the range stays inside
    // it.
    if (triggered) close(speechStart, totalSamples);

    if (!ranges.empty()) {
        ranges.front().first = std::max<std::int64_t>(0, ranges.front().first - pad);
        // Neighbours share a gap too small for both paddings. With pad 1,600, a gap of 2,000 gives
        // 1,000 to each side, so they touch but do not overlap; a gap of 5,000 gives each the full
        // 1,600.
        for (std::size_t i = 0; i + 1 < ranges.size(); ++i) {
            const std::int64_t gap = ranges[i + 1].first - ranges[i].second;
            const std::int64_t grow = gap < 2 * pad ? gap / 2 : pad;
            ranges[i].second = std::min(ranges[i].second + grow, totalSamples);
            ranges[i + 1].first = std::max<std::int64_t>(0, ranges[i + 1].first - grow);
        }
        ranges.back().second = std::min(ranges.back().second + pad, totalSamples);
    }
    std::vector<std::pair<std::int64_t, std::int64_t>> kept;
    for (auto [start, end] : ranges) {
        start = std::max<std::int64_t>(0, std::min(start, totalSamples));
        end = std::max(start, std::min(end, totalSamples));
        if (start < end) kept.emplace_back(start, end);
    }
    return kept;
}

// Expects one result per chunk from the start of the recording, since only the position in the
// vector gives the time. Sample 8,000 becomes 0.5 s.
std::vector<VadSegment> VadManager::segmentSpeech(const std::vector<VadResult>& results, std::int64_t totalSamples,
                                                  const VadSegmentationConfig& config) const {
    if (results.empty() || totalSamples <= 0) return {};
    std::vector<float> probabilities;
    probabilities.reserve(results.size());
    for (const auto& result : results) probabilities.push_back(result.probability);
    std::vector<VadSegment> segments;
    for (auto [start, end] : speechSampleRanges(probabilities, totalSamples, config, speechThreshold(config))) {
        start = std::max<std::int64_t>(0, std::min(start, totalSamples));
        end = std::max(start, std::min(end, totalSamples));
        segments.push_back({static_cast<double>(start) / vadSegmentationRate,
                            static_cast<double>(end) / vadSegmentationRate});
    }
    return segments;
}

std::vector<VadSegment> VadManager::segmentSpeech(std::span<const float> samples,
                                                  const VadSegmentationConfig& config) {
    const auto results = processSamples(samples);
    return segmentSpeech(results, static_cast<std::int64_t>(samples.size()), config);
}

std::vector<std::vector<float>> VadManager::segmentSpeechAudio(std::span<const float> samples,
                                                               const VadSegmentationConfig& config) {
    const auto count = static_cast<std::int64_t>(samples.size());
    std::vector<std::vector<float>> pieces;
    for (const auto& segment : segmentSpeech(samples, config)) {
        // The positions come back from seconds, so they are clamped to the span before being used
        // as iterator offsets; an offset beyond the end would be undefined behaviour.
        std::int64_t start = std::min(std::max<std::int64_t>(0, segment.startSample(vadSegmentationRate)), count);
        std::int64_t end = std::max(start, std::min(segment.endSample(vadSegmentationRate), count));
        pieces.emplace_back(samples.begin() + start, samples.begin() + end);
    }
    return pieces;
}

}  // namespace ombrisonic
