/*
 * Tidies speaker segments and derives one mean embedding per speaker. Merging and post-processing
 * both sort by the same ordering first; post-processing then drops short segments and, if
 * configured, passes the rest to makeExclusive, which relies on that order to trim overlaps.
 * Qualities recomputed on the way are clamped to 0 to 1.
 */
#include "ombrisonic/diarization/offline/OfflineReconstruction.h"

#include <algorithm>

namespace ombrisonic {

namespace {

float postClampQuality(double value) { return static_cast<float>(std::clamp(value, 0.0, 1.0)); }

}  // namespace

// Speaker ID breaks ties after start and end, so the stable sorts keep input order only for
// segments equal in all three.
bool OfflineReconstruction::segmentPrecedes(const TimedSpeakerSegment& a, const TimedSpeakerSegment& b) {
    if (a.startTimeSeconds != b.startTimeSeconds) return a.startTimeSeconds < b.startTimeSeconds;
    if (a.endTimeSeconds != b.endTimeSeconds) return a.endTimeSeconds < b.endTimeSeconds;
    return a.speakerId < b.speakerId;
}

std::vector<TimedSpeakerSegment> OfflineReconstruction::mergeAdjacentSegments(
    std::vector<TimedSpeakerSegment> segments, double gap) const {
    if (segments.empty()) return {};
    std::stable_sort(segments.begin(), segments.end(), segmentPrecedes);
    std::vector<TimedSpeakerSegment> merged;
    TimedSpeakerSegment current = segments.front();
    for (std::size_t i = 1; i < segments.size(); ++i) {
        const auto& next = segments[i];
        // Only the running segment is compared, so another speaker sorted in between ends the run.
        // Overlap gives a negative difference, which also passes a gap of zero.
        if (next.speakerId == current.speakerId &&
            static_cast<double>(next.startTimeSeconds) - static_cast<double>(current.endTimeSeconds) <= gap) {
            const float da = current.endTimeSeconds - current.startTimeSeconds;
            const float db = next.endTimeSeconds - next.startTimeSeconds;
            // Quality is weighted by duration: 2 s at 0.9 and 1 s at 0.6 give (1.8 + 0.6) / 3 =
            // 0.8. Two zero-length segments fall back to the plain mean.
            const double total = static_cast<double>(da) + static_cast<double>(db);
            const double quality =
                total > 0 ? (static_cast<double>(da) * current.qualityScore + static_cast<double>(db) * next.qualityScore) /
                                total
                          : (static_cast<double>(current.qualityScore) + next.qualityScore) * 0.5;
            // The merged segment keeps the embedding of the earliest one; embeddings are not
            // averaged here.
            current = TimedSpeakerSegment(current.speakerId, current.embedding, current.startTimeSeconds,
                                          std::max(current.endTimeSeconds, next.endTimeSeconds),
                                          postClampQuality(quality));
        } else {
            merged.push_back(std::move(current));
            current = next;
        }
    }
    // The last run is still open when the loop ends.
    merged.push_back(std::move(current));
    return merged;
}

std::vector<TimedSpeakerSegment> OfflineReconstruction::postProcess(std::vector<TimedSpeakerSegment> segments) const {
    std::stable_sort(segments.begin(), segments.end(), segmentPrecedes);
    // Both configured minimums apply, so the larger one decides.
    const float minimum = std::max(static_cast<float>(config.segmentation.minDurationOn),
                                   static_cast<float>(config.embedding.minSegmentDurationSeconds));
    std::vector<TimedSpeakerSegment> kept;
    for (auto& segment : segments) {
        if (segment.endTimeSeconds - segment.startTimeSeconds >= minimum) kept.push_back(std::move(segment));
    }
    return config.postProcessing.exclusiveSegments ? makeExclusive(kept) : kept;
}

std::vector<TimedSpeakerSegment> OfflineReconstruction::makeExclusive(
    const std::vector<TimedSpeakerSegment>& segments) const {
    const auto minimum = static_cast<float>(config.embedding.minSegmentDurationSeconds);
    std::vector<TimedSpeakerSegment> out;
    for (const auto& segment : segments) {
        const float start =
            out.empty() ? segment.startTimeSeconds : std::max(out.back().endTimeSeconds, segment.startTimeSeconds);
        const float end = segment.endTimeSeconds;
        // A skipped segment leaves out.back() unchanged, so it does not push back the start of
        // those after it.
        if (start >= end || end - start < minimum) continue;
        const float duration = end - segment.startTimeSeconds;
        // Quality shrinks with the share that is left: after a segment ending at 5 s, one from 4
        // to 8 s at 0.8 becomes 5 to 8 s at 0.8 * 3 / 4 = 0.6.
        const double quality = duration > 0 ? static_cast<double>(segment.qualityScore) * (end - start) / duration
                                            : static_cast<double>(segment.qualityScore);
        out.emplace_back(segment.speakerId, segment.embedding, start, end, postClampQuality(quality));
    }
    return out;
}

std::map<std::string, std::vector<float>> OfflineReconstruction::buildSpeakerDatabase(
    const std::vector<TimedSpeakerSegment>& segments) {
    std::map<std::string, std::pair<std::vector<float>, std::size_t>> sums;
    for (const auto& segment : segments) {
        // The first segment of a speaker seeds the sum with a count of 1, so it must not be added
        // again.
        auto [it, inserted] = sums.try_emplace(segment.speakerId, segment.embedding, 1);
        if (inserted) continue;
        auto& [sum, count] = it->second;
        // Lengths always agree; a shorter one adds over its own length only.
        for (std::size_t i = 0; i < sum.size() && i < segment.embedding.size(); ++i) sum[i] += segment.embedding[i];
        ++count;
    }
    std::map<std::string, std::vector<float>> database;
    for (auto& [speaker, entry] : sums) {
        auto& [sum, count] = entry;
        const float scale = 1.0F / static_cast<float>(count);
        for (auto& x : sum) x *= scale;
        database.emplace(speaker, std::move(sum));
    }
    return database;
}

}  // namespace ombrisonic
