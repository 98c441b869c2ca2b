// One consensus voice print per speaker from the chunks whose speech no other
// speaker overlaps: a medoid filter over the chunk embeddings, weighted by each
// chunk's share of clean speech.

#include "ombrisonic/diarization/SpeakerUtilities.h"

#include "ombrisonic/diarization/VectorMath.h"
#include "ombrisonic/foundation/AppLogger.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace ombrisonic::SpeakerUtilities {

namespace {
// A stretch of time in seconds; it counts as empty unless end is greater than start.
struct CleanInterval {
    double start = 0.0;
    double end = 0.0;
};

// A chunk that may contribute to a voice print. slot is the position of its interval list among
// all lists of the same speaker, which is also the index of its time share.
struct CleanCandidate {
    std::vector<float> embedding;
    std::size_t slot = 0;
};

// Gives sorted, disjoint intervals. Touching ones are joined as well: [0, 2], [2, 3] and [5, 6]
// become [0, 3] and [5, 6].
std::vector<CleanInterval> normalizedIntervals(std::vector<CleanInterval> intervals) {
    // Written as a negation so that an interval with a NaN bound is dropped too, which would
    // otherwise break the ordering that the sort relies on.
    std::erase_if(intervals, [](const CleanInterval& i) { return !(i.end > i.start); });
    std::sort(intervals.begin(), intervals.end(),
              [](const CleanInterval& a, const CleanInterval& b) { return a.start < b.start; });
    std::vector<CleanInterval> merged;
    for (const auto& interval : intervals) {
        if (!merged.empty() && interval.start <= merged.back().end) {
            // The maximum matters when an interval lies inside the previous one, whose end must
            // not shrink.
            merged.back().end = std::max(merged.back().end, interval.end);
        } else {
            merged.push_back(interval);
        }
    }
    return merged;
}

// Cuts the others' time out of own. The others must be sorted by start, because s only moves
// forward and marks where the uncovered rest begins. Own [0, 10] minus [2, 3] and [5, 12] leaves
// [0, 2] and [3, 5].
std::vector<CleanInterval> subtractIntervals(const std::vector<CleanInterval>& own,
                                             const std::vector<CleanInterval>& others) {
    std::vector<CleanInterval> clean;
    for (const auto& interval : own) {
        double s = interval.start;
        const double e = interval.end;
        for (const auto& other : others) {
            if (other.end <= s || other.start >= e) continue;
            if (s < other.start) clean.push_back({s, other.start});
            s = other.end;
        }
        if (e > s) clean.push_back({s, e});
    }
    return clean;
}

// Each list's seconds, overlapping lists splitting the time they share.
std::vector<float> cleanTimeShares(const std::vector<std::vector<CleanInterval>>& lists) {
    // One boundary of an interval, labelled with the list it belongs to.
    struct Event {
        double time;
        bool isEnd;
        std::size_t list;
    };
    std::vector<Event> events;
    for (std::size_t l = 0; l < lists.size(); ++l) {
        for (const auto& interval : lists[l]) {
            if (!(interval.end > interval.start)) continue;
            events.push_back({interval.start, false, l});
            events.push_back({interval.end, true, l});
        }
    }
    std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
        if (a.time != b.time) return a.time < b.time;
        return a.isEnd && !b.isEnd;
    });
    std::vector<double> shares(lists.size(), 0.0);
    // A multiset, because a list with overlapping intervals of its own can be active more than
    // once and then takes one portion for each.
    std::multiset<std::size_t> active;
    double previous = events.empty() ? 0.0 : events.front().time;
    for (const auto& event : events) {
        const double span = event.time - previous;
        if (span > 0.0 && !active.empty()) {
            // Lists [0, 10] and [5, 15] each get 5 s alone and half of the shared 5 s, so 7.5 s
            // each. The shares add up to the 15 s really covered, and overlapping chunks do not
            // count the same speech twice.
            const double each = span / static_cast<double>(active.size());
            for (const auto list : active) shares[list] += each;
        }
        if (event.isEnd) {
            // Erasing by iterator removes a single entry; erasing by value would drop every entry
            // of that list.
            if (const auto found = active.find(event.list); found != active.end()) active.erase(found);
        } else {
            active.insert(event.list);
        }
        previous = event.time;
    }
    return {shares.begin(), shares.end()};
}
}  // namespace

std::map<std::string, std::vector<float>> cleanEmbeddingsBySpeaker(const DiarizationResult& result,
                                                                   double minChunkCleanSpeech,
                                                                   double minTotalCleanSpeech,
                                                                   float maxDistanceToMedoid, double minConsensus,
                                                                   std::int64_t minChunks) {
    static const AppLogger logger("SpeakerUtilities");
    if (!result.chunkEmbeddings) {
        logger.warning("cleanEmbeddingsBySpeaker needs chunk embeddings; set exposeChunkEmbeddings = true");
        return {};
    }
    const auto& chunks = *result.chunkEmbeddings;

    std::map<std::string, std::vector<CleanInterval>> speech;
    for (const auto& segment : result.segments) {
        if (segment.endTimeSeconds > segment.startTimeSeconds) {
            speech[segment.speakerId].push_back({segment.startTimeSeconds, segment.endTimeSeconds});
        }
    }

    std::map<std::string, std::vector<CleanInterval>> clean;
    for (const auto& chunk : chunks) {
        // The clean time is worked out once per speaker, at the first chunk that carries the id.
        if (chunk.speakerId.empty() || clean.contains(chunk.speakerId)) continue;
        std::vector<CleanInterval> others;
        for (const auto& [id, intervals] : speech) {
            if (id != chunk.speakerId) others.insert(others.end(), intervals.begin(), intervals.end());
        }
        const auto own = speech.find(chunk.speakerId);
        // A speaker with chunks but no segments gets an empty list, so its chunks have zero clean
        // seconds.
        clean[chunk.speakerId] = subtractIntervals(
            normalizedIntervals(own == speech.end() ? std::vector<CleanInterval>{} : own->second),
            normalizedIntervals(std::move(others)));
    }

    std::map<std::string, std::vector<std::vector<CleanInterval>>> chunkLists;
    std::map<std::string, std::vector<CleanCandidate>> candidates;
    for (const auto& chunk : chunks) {
        if (chunk.speakerId.empty()) continue;
        const auto& values = chunk.embedding256;
        if (std::any_of(values.begin(), values.end(), [](float x) { return !std::isfinite(x); })) continue;
        if (!validateEmbedding(values, minimumMagnitude)) continue;
        std::vector<CleanInterval> inChunk;
        double seconds = 0.0;
        for (const auto& interval : clean[chunk.speakerId]) {
            const double start = std::max(interval.start, chunk.startTimeSeconds);
            const double end = std::min(interval.end, chunk.endTimeSeconds);
            if (end > start) {
                inChunk.push_back({start, end});
                seconds += end - start;
            }
        }
        auto& lists = chunkLists[chunk.speakerId];
        // The list is stored even when the chunk is too short to be a candidate, so its time still
        // counts towards the total in the consensus test.
        lists.push_back(std::move(inChunk));
        if (seconds >= minChunkCleanSpeech) {
            // The list was just appended, so its index is the last one.
            candidates[chunk.speakerId].push_back({l2Normalize(values), lists.size() - 1});
        }
    }

    std::map<std::string, std::vector<float>> prints;
    for (const auto& [id, list] : candidates) {
        const auto size = list.front().embedding.size();
        if (std::any_of(list.begin(), list.end(), [&](const CleanCandidate& c) { return c.embedding.size() != size; })) {
            logger.warning("Mixed embedding sizes for speaker " + id + "; skipping");
            continue;
        }
        const auto n = list.size();
        std::vector<float> distances(n * n, 0.0F);
        for (std::size_t i = 0; i < n; ++i) {
            for (std::size_t j = i + 1; j < n; ++j) {
                distances[i * n + j] = distances[j * n + i] = cosineDistance(list[i].embedding, list[j].embedding);
            }
        }
        std::vector<std::size_t> selected;
        if (n == 1) {
            selected = {0};
        } else if (n == 2) {
            // Two chunks have no majority to pick a medoid from, so they must agree with each
            // other or the speaker gets no print.
            if (!(distances[1] <= maxDistanceToMedoid)) continue;
            selected = {0, 1};
        } else {
            // The medoid is the chunk with the smallest sum of distances to the others; the strict
            // comparison keeps the first one on a tie.
            std::size_t medoid = 0;
            float bestSum = std::numeric_limits<float>::infinity();
            for (std::size_t i = 0; i < n; ++i) {
                float sum = 0.0F;
                for (std::size_t j = 0; j < n; ++j) sum += distances[i * n + j];
                if (sum < bestSum) {
                    bestSum = sum;
                    medoid = i;
                }
            }
            for (std::size_t i = 0; i < n; ++i) {
                // The medoid is kept whatever the limit is; the others stay only when close enough
                // to it.
                if (i == medoid || distances[medoid * n + i] <= maxDistanceToMedoid) selected.push_back(i);
            }
        }
        // Counts the chunks left after the outlier filter, not all candidates.
        if (static_cast<std::int64_t>(selected.size()) < minChunks) continue;

        // Shares are split over all usable chunks of the speaker, so a selected chunk shares time
        // even with rejected neighbours.
        const auto shares = cleanTimeShares(chunkLists[id]);
        float total = 0.0F;
        for (const float share : shares) total += share;
        std::vector<float> weights;
        float selectedShare = 0.0F;
        for (const auto index : selected) {
            weights.push_back(shares[list[index].slot]);
            selectedShare += weights.back();
        }
        // The selected chunks need enough clean seconds and a large enough part of the total. With
        // a total of 20 s and minConsensus 0.6 they need at least 12 s.
        if (!(static_cast<double>(selectedShare) >= minTotalCleanSpeech &&
              static_cast<double>(selectedShare) >= static_cast<double>(total) * minConsensus)) {
            continue;
        }
        std::vector<float> sum(size, 0.0F);
        for (std::size_t k = 0; k < selected.size(); ++k) {
            const auto& embedding = list[selected[k]].embedding;
            for (std::size_t e = 0; e < size; ++e) sum[e] += weights[k] * embedding[e];
        }
        // The weighted sum is not divided by the total weight, since normalising removes any
        // common scale.
        prints[id] = l2Normalize(sum);
    }
    return prints;
}

}  // namespace ombrisonic::SpeakerUtilities
