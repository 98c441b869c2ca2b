#pragma once
// Lays the clustered local speakers of every window back onto one timeline:
// windows vote per global frame, the estimated speaker count keeps the
// best-voted clusters, and the per-frame choices become speaker segments,
// merged and filtered. Built per clustering run; synchronous; never throws.

#include "ombrisonic/diarization/DiarizerTypes.h"
#include "ombrisonic/diarization/offline/OfflineDiarizerConfig.h"
#include "ombrisonic/diarization/offline/OfflineRecords.h"
#include "ombrisonic/foundation/AppLogger.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ombrisonic {

struct OfflineReconstruction {
    // Embeds the audio between two times (seconds); nothing when it cannot.
    using ReembedCallback = std::function<std::optional<std::vector<float>>(double start, double end)>;

    // The open segment of one cluster.
    struct Accumulator {
        double start = 0.0;
        double end = 0.0;
        double scoreSum = 0.0;
        std::int64_t frameCount = 0;
    };

    // A run of frames [startFrame, endFrame) that received no vote.
    struct FrameSpan {
        std::int64_t startFrame = 0;
        std::int64_t endFrame = 0;
        bool operator==(const FrameSpan&) const = default;
    };

    struct CentroidMatch {
        std::int64_t cluster = 0;
        std::vector<double> cosines;
    };

    OfflineDiarizerConfig config;
    AppLogger logger{"OfflineReconstruction"};

    // assignments: per window, one cluster per local speaker (−2 or any label
    // outside the cluster range casts no vote). centroids: one row per cluster.
    std::vector<TimedSpeakerSegment> buildSegments(const SegmentationOutput& segmentation,
                                                   const std::vector<std::vector<std::int64_t>>& assignments,
                                                   const std::vector<std::vector<double>>& centroids,
                                                   const ReembedCallback& reembed = {}) const;

    // Spans of frames counted as one speaker with no votes at all, at least
    // zeroVoteReembed.minDurationSeconds long.
    std::vector<FrameSpan> findZeroVoteSpans(const std::vector<std::int64_t>& speakerCounts,
                                             const FlatMatrix<double>& voteSums, double frameDuration) const;
    // Re-embeds every zero-vote span and selects its closest centroid.
    void reembedZeroVoteSpans(std::vector<std::vector<std::int64_t>>& selected,
                              const std::vector<std::int64_t>& speakerCounts, const FlatMatrix<double>& voteSums,
                              double frameDuration, const std::vector<std::vector<double>>& centroids,
                              const ReembedCallback& reembed) const;
    // The first centroid of strictly largest cosine; nothing for unusable input.
    static std::optional<CentroidMatch> bestCentroidMatch(const std::vector<double>& embedding,
                                                          const std::vector<std::vector<double>>& centroids);

    // Same-speaker segments at most `gap` seconds apart (or overlapping) merge.
    std::vector<TimedSpeakerSegment> mergeAdjacentSegments(std::vector<TimedSpeakerSegment> segments,
                                                           double gap) const;
    // Sorts, drops segments shorter than the minimum durations and, when
    // configured, removes overlaps.
    std::vector<TimedSpeakerSegment> postProcess(std::vector<TimedSpeakerSegment> segments) const;
    // Sorted segments in, segments that never overlap out.
    std::vector<TimedSpeakerSegment> makeExclusive(const std::vector<TimedSpeakerSegment>& segments) const;
    // One mean embedding per speaker.
    static std::map<std::string, std::vector<float>> buildSpeakerDatabase(
        const std::vector<TimedSpeakerSegment>& segments);

    // Start, then end, then speaker identifier; NaN never precedes.
    static bool segmentPrecedes(const TimedSpeakerSegment& a, const TimedSpeakerSegment& b);
};

}  // namespace ombrisonic
