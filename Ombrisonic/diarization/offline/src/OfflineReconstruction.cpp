/*
 * Turns per-chunk speaker weights and cluster assignments into timed speaker segments on one frame
 * grid that spans all chunks. Chunks vote for clusters frame by frame, their mean activity gives
 * the number of speakers in a frame, and that many top-voted clusters are selected. Spans with one
 * speaker but no votes can then be embedded anew and given to the nearest centroid. A last sweep
 * over the grid joins consecutive frames of a cluster into segments, which are merged and
 * post-processed. Each stage reads what the one before it wrote, so their order matters.
 */
#include "ombrisonic/diarization/offline/OfflineReconstruction.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>

namespace ombrisonic {

namespace {

std::string reconstructionFixed(double value, int digits) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", digits, value);
    return text;
}

std::string reconstructionSpanText(double start, double end) {
    return "Zero-vote re-embed [" + reconstructionFixed(start, 2) + "s\u2013" + reconstructionFixed(end, 2) + "s]";
}

}  // namespace

// Compares by cosine and gives a full match or none: an empty, non-finite or wrongly sized vector,
// or an all-zero one whose cosine is 0 / 0, yields nullopt for the whole call. For {3, 4} against
// the centroids {4, 3} and {3, 4} the cosines are 24 / 25 = 0.96 and 1, so cluster 1 wins.
std::optional<OfflineReconstruction::CentroidMatch> OfflineReconstruction::bestCentroidMatch(
    const std::vector<double>& embedding, const std::vector<std::vector<double>>& centroids) {
    if (embedding.empty() || centroids.empty()) return std::nullopt;
    if (!std::all_of(embedding.begin(), embedding.end(), [](double x) { return std::isfinite(x); })) {
        return std::nullopt;
    }
    const double embeddingSquares = std::inner_product(embedding.begin(), embedding.end(), embedding.begin(), 0.0);
    CentroidMatch match;
    double best = 0.0;
    for (std::size_t c = 0; c < centroids.size(); ++c) {
        const auto& centroid = centroids[c];
        if (centroid.size() != embedding.size()) return std::nullopt;
        const double dot = std::inner_product(embedding.begin(), embedding.end(), centroid.begin(), 0.0);
        const double squares = std::inner_product(centroid.begin(), centroid.end(), centroid.begin(), 0.0);
        const double cosine = dot / std::sqrt(embeddingSquares * squares);
        if (!std::isfinite(cosine)) return std::nullopt;
        match.cosines.push_back(cosine);
        // The first centroid seeds best because cosines can be negative. The strict comparison
        // leaves ties with the lower index.
        if (c == 0 || cosine > best) {
            best = cosine;
            match.cluster = static_cast<std::int64_t>(c);
        }
    }
    return match;
}

// Finds runs of frames where the speaker count is exactly one yet no cluster got a vote, as
// happens when the active local speakers carry no usable label. Spans are half-open: frames 4 to 6
// become {4, 7}, which at 0.5 s per frame lasts 1.5 s and is kept if the minimum is no longer than
// that.
std::vector<OfflineReconstruction::FrameSpan> OfflineReconstruction::findZeroVoteSpans(
    const std::vector<std::int64_t>& speakerCounts, const FlatMatrix<double>& voteSums, double frameDuration) const {
    std::vector<FrameSpan> spans;
    // Written as a negation so that NaN is turned away along with zero and negative values.
    if (!(frameDuration > 0)) return spans;
    const auto frames = static_cast<std::int64_t>(std::min(speakerCounts.size(), voteSums.rows));
    const auto keep = [&](std::int64_t start, std::int64_t end) {
        if (static_cast<double>(end - start) * frameDuration >= config.zeroVoteReembed.minDurationSeconds) {
            spans.push_back({start, end});
        }
    };
    std::int64_t runStart = -1;
    for (std::int64_t g = 0; g < frames; ++g) {
        const auto sums = voteSums.row(static_cast<std::size_t>(g));
        const bool zeroVote = speakerCounts[static_cast<std::size_t>(g)] == 1 &&
                              std::all_of(sums.begin(), sums.end(), [](double x) { return x == 0.0; });
        if (zeroVote && runStart < 0) runStart = g;
        if (!zeroVote && runStart >= 0) {
            keep(runStart, g);
            runStart = -1;
        }
    }
    // A run that reaches the last frame meets no later frame to end it, so it is closed here.
    if (runStart >= 0) keep(runStart, frames);
    return spans;
}

// Replaces the earlier selection for each span whose new embedding matches a centroid; the other
// spans keep what they had. Span frames index selected unchecked, so it needs at least as many
// rows as the shorter of the counts and the votes.
void OfflineReconstruction::reembedZeroVoteSpans(std::vector<std::vector<std::int64_t>>& selected,
                                                 const std::vector<std::int64_t>& speakerCounts,
                                                 const FlatMatrix<double>& voteSums, double frameDuration,
                                                 const std::vector<std::vector<double>>& centroids,
                                                 const ReembedCallback& reembed) const {
    for (const auto& span : findZeroVoteSpans(speakerCounts, voteSums, frameDuration)) {
        const double start = static_cast<double>(span.startFrame) * frameDuration;
        const double end = static_cast<double>(span.endFrame) * frameDuration;
        std::optional<CentroidMatch> match;
        if (auto embedding = reembed(start, end)) {
            match = bestCentroidMatch(std::vector<double>(embedding->begin(), embedding->end()), centroids);
        }
        if (!match) {
            logger.warning(reconstructionSpanText(start, end) + ": embedding failed; keeping tie-break assignment");
            continue;
        }
        for (auto g = span.startFrame; g < span.endFrame; ++g) selected[static_cast<std::size_t>(g)] = {match->cluster};
        std::string cosines;
        for (const double cosine : match->cosines) {
            if (!cosines.empty()) cosines += ", ";
            cosines += reconstructionFixed(cosine, 3);
        }
        logger.info(reconstructionSpanText(start, end) + ": assigned S" + std::to_string(match->cluster + 1) +
                    " (cosines [" + cosines + "])");
    }
}

std::vector<TimedSpeakerSegment> OfflineReconstruction::buildSegments(
    const SegmentationOutput& segmentation, const std::vector<std::vector<std::int64_t>>& assignments,
    const std::vector<std::vector<double>>& centroids, const ReembedCallback& reembed) const {
    const double frameDuration = segmentation.frameDuration;
    if (segmentation.numChunks < 1 || segmentation.numFrames < 1 || !(frameDuration > 0)) return {};
    const auto chunks = static_cast<std::size_t>(segmentation.numChunks);
    const auto framesPerChunk = static_cast<std::size_t>(segmentation.numFrames);
    const auto localSpeakers = static_cast<std::size_t>(std::max<std::int64_t>(segmentation.numSpeakers, 0));
    const std::size_t K = centroids.size();
    // With no centroids there is still one column, so label 0 can collect votes and its speech
    // comes out as S1.
    const std::size_t clusters = std::max<std::size_t>(K, 1);

    std::vector<double> offsets(chunks);
    double maxEnd = 0.0;
    for (std::size_t j = 0; j < chunks; ++j) {
        // A chunk without a stored offset is placed as if the windows followed each other without
        // overlap.
        offsets[j] = j < segmentation.chunkOffsets.size()
                         ? segmentation.chunkOffsets[j]
                         : static_cast<double>(j) * config.segmentation.windowDurationSeconds;
        maxEnd = std::max(maxEnd, offsets[j] + static_cast<double>(framesPerChunk) * frameDuration);
    }
    // Offsets come from the window grid; anything else has no frame grid.
    const double gridFrames = std::ceil(maxEnd / frameDuration);
    // Checked before the cast below, which is defined only for values that fit, and before the
    // grid size is used for several allocations.
    if (!std::isfinite(gridFrames) || gridFrames > 1e9) {
        logger.error("Reconstruction skipped: no finite frame grid");
        return {};
    }
    const std::size_t G = std::max<std::size_t>(1, static_cast<std::size_t>(gridFrames));
    const double mergeGap =
        std::max(config.segmentation.minDurationOff, config.postProcessing.minGapDurationSeconds);

    FlatMatrix<double> voteSum(G, clusters);
    FlatMatrix<double> voteCount(G, clusters);
    std::vector<double> activity(G, 0.0);
    std::vector<double> contributions(G, 0.0);
    std::vector<double> vote(clusters);
    const std::size_t weightsPerChunk = framesPerChunk * localSpeakers;
    for (std::size_t j = 0; j < chunks; ++j) {
        // Skips a chunk whose weights are not all present, which keeps the pointer arithmetic
        // below inside the table.
        if ((j + 1) * weightsPerChunk > segmentation.speakerWeights.size() || weightsPerChunk == 0) continue;
        const std::vector<std::int64_t> unassigned(localSpeakers, -2);
        const auto& labels = j < assignments.size() ? assignments[j] : unassigned;
        for (std::size_t u = 0; u < framesPerChunk; ++u) {
            // Finds the nearest grid frame: at 0.5 s per frame, frame 3 of a chunk that starts at
            // 1 s lies at 2.5 / 0.5 = 5. The clamp keeps a position rounded past the end on the
            // last frame.
            const double position = (static_cast<double>(u) * frameDuration + offsets[j]) / frameDuration;
            const auto g = static_cast<std::size_t>(
                std::clamp(std::round(position), 0.0, static_cast<double>(G - 1)));
            const float* weights = segmentation.speakerWeights.data() + j * weightsPerChunk + u * localSpeakers;
            std::fill(vote.begin(), vote.end(), 0.0);
            double rowSum = 0.0;
            for (std::size_t k = 0; k < localSpeakers; ++k) {
                // Added before the label checks, so an unassigned speaker raises the activity even
                // though it casts no vote.
                rowSum += static_cast<double>(weights[k]);
                if (k >= labels.size()) continue;
                const auto label = labels[k];
                if (label < 0 || static_cast<std::size_t>(label) >= clusters) continue;
                auto& slot = vote[static_cast<std::size_t>(label)];
                // Two local speakers with the same cluster label cast one vote of the larger
                // weight, not the sum of both.
                slot = std::max(slot, static_cast<double>(weights[k]));
            }
            activity[g] += rowSum;
            contributions[g] += 1.0;
            for (std::size_t c = 0; c < clusters; ++c) {
                if (vote[c] > 0) {
                    voteSum.at(g, c) += vote[c];
                    voteCount.at(g, c) += 1.0;
                }
            }
        }
    }

    FlatMatrix<double> average(G, clusters);
    for (std::size_t i = 0; i < average.data.size(); ++i) {
        // Divides by the number of chunk frames that voted for the cluster, not by all that cover
        // the grid frame. A cluster with two votes of 1 among three chunks therefore still
        // averages 1.
        average.data[i] = voteCount.data[i] == 0.0 ? 0.0 : voteSum.data[i] / voteCount.data[i];
    }

    std::vector<std::int64_t> speakerCount(G, 0);
    std::map<std::int64_t, std::int64_t> histogram;
    const auto countLimit = static_cast<double>(std::min(localSpeakers, clusters));
    for (std::size_t g = 0; g < G; ++g) {
        // Frames that no chunk landed on keep a count of 0 and stay out of the histogram.
        if (!(contributions[g] > 0)) continue;
        // In the default rounding mode halves go to the even number: an activity of 5 over 3
        // contributions is 1.67 and becomes 2, while 1 over 2 is 0.5 and becomes 0.
        const double estimate = std::nearbyint(activity[g] / contributions[g]);
        const auto count = static_cast<std::int64_t>(std::isnan(estimate) ? 0.0 : std::clamp(estimate, 0.0, countLimit));
        speakerCount[g] = count;
        ++histogram[count];
    }
    if (!histogram.empty()) {
        std::string text;
        for (const auto& [count, frames] : histogram) {
            if (!text.empty()) text += ", ";
            text += std::to_string(count) + ":" + std::to_string(frames);
        }
        logger.debug("Speaker-count histogram " + text);
    }

    std::vector<std::vector<std::int64_t>> selected(G);
    std::vector<std::size_t> order(clusters);
    for (std::size_t g = 0; g < G; ++g) {
        if (speakerCount[g] < 1) continue;
        std::iota(order.begin(), order.end(), std::size_t{0});
        const auto sums = voteSum.row(g);
        // A stable sort leaves equal sums in cluster order, so a frame with a count of 1 and no
        // votes at all gets cluster 0.
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return sums[a] > sums[b]; });
        const auto keep = std::min(static_cast<std::size_t>(speakerCount[g]), clusters);
        for (std::size_t i = 0; i < keep; ++i) selected[g].push_back(static_cast<std::int64_t>(order[i]));
    }

    // Has to follow the selection it overwrites and come before the sweep that reads it.
    if (config.zeroVoteReembed.enabled && reembed && K >= 1) {
        reembedZeroVoteSpans(selected, speakerCount, voteSum, frameDuration, centroids, reembed);
    }

    const std::size_t embeddingLength = centroids.empty() ? 0 : centroids.front().size();
    std::vector<TimedSpeakerSegment> segments;
    // Emits one segment. Its quality is the mean of the per-frame vote averages, so scores of 1
    // and 0.5 give 0.75, and its label is one above the cluster index.
    const auto close = [&](std::int64_t cluster, double start, double end, const Accumulator& entry) {
        std::vector<float> embedding(embeddingLength, 0.0F);
        if (cluster >= 0 && static_cast<std::size_t>(cluster) < K) {
            const auto& centroid = centroids[static_cast<std::size_t>(cluster)];
            embedding.assign(centroid.begin(), centroid.end());
        }
        const double quality = entry.frameCount == 0 ? entry.scoreSum
                                                     : entry.scoreSum / static_cast<double>(entry.frameCount);
        segments.emplace_back("S" + std::to_string(cluster + 1), std::move(embedding), static_cast<float>(start),
                              static_cast<float>(end), static_cast<float>(std::clamp(quality, 0.0, 1.0)));
    };
    std::map<std::int64_t, Accumulator> open;
    for (std::size_t g = 0; g < G; ++g) {
        const double t0 = static_cast<double>(g) * frameDuration;
        const double t1 = t0 + frameDuration;
        const auto& active = selected[g];
        const auto isActive = [&](std::int64_t c) { return std::find(active.begin(), active.end(), c) != active.end(); };
        // Ends segments whose cluster is absent from this frame, at the frame's start. The loop
        // continues from the iterator that erase returns, since the erased one is no longer valid.
        for (auto it = open.begin(); it != open.end();) {
            if (isActive(it->first)) {
                ++it;
                continue;
            }
            if (it->second.start < t0) close(it->first, it->second.start, t0, it->second);
            it = open.erase(it);
        }
        for (const auto c : active) {
            const double score = static_cast<std::size_t>(c) < clusters ? average.at(g, static_cast<std::size_t>(c)) : 0.0;
            auto found = open.find(c);
            if (found == open.end()) {
                open.emplace(c, Accumulator{t0, t1, score, 1});
            } else {
                found->second.end = t1;
                found->second.scoreSum += score;
                found->second.frameCount += 1;
            }
        }
    }
    // Clusters active on the last frame were not closed by the sweep, so they end where that frame
    // ends.
    for (const auto& [cluster, entry] : open) {
        if (entry.start < entry.end) close(cluster, entry.start, entry.end, entry);
    }
    return postProcess(mergeAdjacentSegments(std::move(segments), mergeGap));
}

}  // namespace ombrisonic
