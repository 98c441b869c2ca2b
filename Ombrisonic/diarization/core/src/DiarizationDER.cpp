/*
 * Scores a hypothesis speaker timeline against a reference one by turning both into per-frame
 * speaker flags. Speakers are numbered first, both lists are drawn on grids with the same frame
 * count, and the frames shared by each hypothesis and reference pair are counted. Those counts
 * drive a one-to-one matching of speakers, which must be settled before confusion can be told from
 * correct speech. The last pass adds up miss, false alarm and confusion over the frames that the
 * collar leaves in. No state outlives a call.
 */
#include "ombrisonic/diarization/DiarizationDER.h"

#include "ombrisonic/diarization/VectorMath.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <unordered_map>

namespace ombrisonic {

namespace {
struct DerLabels {
    std::vector<std::string> names;
    std::vector<std::size_t> ofSegment;
};

// Numbers speakers by first appearance: segments of A, B, A give names {A, B} and ofSegment {0, 1,
// 0}. ofSegment must stay parallel to the segments, since derGrid looks up a grid column by
// segment index.
DerLabels derLabelsOf(const std::vector<DERSpeakerSegment>& segments) {
    DerLabels labels;
    std::unordered_map<std::string, std::size_t> index;
    for (const auto& segment : segments) {
        const auto [it, added] = index.try_emplace(segment.speaker, labels.names.size());
        if (added) labels.names.push_back(segment.speaker);
        labels.ofSegment.push_back(it->second);
    }
    return labels;
}

// A frame position clamped into [0, frames]; NaN gives 0.
std::int64_t derClampFrame(double position, std::int64_t frames) {
    if (!(position > 0.0)) return 0;
    // The range is tested before the cast because converting an out-of-range double to an integer
    // is undefined.
    if (position >= static_cast<double>(frames)) return frames;
    return static_cast<std::int64_t>(position);
}

// Speaker flags per frame, frame-major.
std::vector<char> derGrid(const std::vector<DERSpeakerSegment>& segments, const DerLabels& labels,
                          std::int64_t frames, double step) {
    const auto speakers = labels.names.size();
    std::vector<char> grid(static_cast<std::size_t>(frames) * speakers, 0);
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const auto& s = segments[i];
        // Empty, reversed and NaN segments draw nothing, but their speaker still keeps a column.
        if (!(s.start < s.end)) continue;
        // A frame belongs to a segment when its midpoint lies in [start, end). With step 0.5, a
        // segment from 0.5 to 1.6 gives first 1 and last 3, so frames 1 and 2 (midpoints 0.75 and
        // 1.25) are set.
        const auto first = derClampFrame(std::ceil(s.start / step - 0.5), frames);
        const auto last = derClampFrame(std::ceil(s.end / step - 0.5), frames);
        for (auto f = first; f < last; ++f) grid[static_cast<std::size_t>(f) * speakers + labels.ofSegment[i]] = 1;
    }
    return grid;
}
}  // namespace

DERResult DiarizationDER::compute(const std::vector<DERSpeakerSegment>& ref, const std::vector<DERSpeakerSegment>& hyp,
                                  double frameStep, double collar) {
    // Written as a negated comparison so that NaN is refused too.
    if (!(frameStep > 0.0)) throw std::invalid_argument("frameStep must be greater than 0");
    if (!(collar >= 0.0)) throw std::invalid_argument("collar must be at least 0");

    const auto refLabels = derLabelsOf(ref);
    const auto hypLabels = derLabelsOf(hyp);
    const auto r = refLabels.names.size();
    const auto h = hypLabels.names.size();

    double latest = 0.0;
    for (const auto* list : {&ref, &hyp}) {
        for (const auto& s : *list) {
            if (s.end > latest) latest = s.end;  // NaN never is
        }
    }
    // Rounding up and adding one keeps the last segment end inside the grid: an end of 1.6 at step
    // 0.5 gives 5 frames.
    const double frameCount = std::ceil(latest / frameStep) + 1.0;
    // Far below the int64 range, and bounded by what the grids can hold.
    if (!(frameCount < 4.0e18) ||
        frameCount * static_cast<double>(std::max<std::size_t>(r + h, 1)) > 1.0e12) {
        throw std::invalid_argument("The segments span more scoring frames than can be held");
    }
    const auto frames = static_cast<std::int64_t>(frameCount);
    if (r == 0 && h == 0) return {};

    const auto refGrid = derGrid(ref, refLabels, frames, frameStep);
    const auto hypGrid = derGrid(hyp, hypLabels, frames, frameStep);

    // Rows are hypothesis speakers and columns reference speakers; a cell counts the frames where
    // both are active.
    std::vector<std::int64_t> overlap(h * r, 0);
    std::vector<std::size_t> activeRef;
    std::vector<std::size_t> activeHyp;
    for (std::int64_t f = 0; f < frames; ++f) {
        const auto frame = static_cast<std::size_t>(f);
        activeRef.clear();
        activeHyp.clear();
        for (std::size_t j = 0; j < r; ++j) {
            if (refGrid[frame * r + j]) activeRef.push_back(j);
        }
        if (activeRef.empty()) continue;
        for (std::size_t i = 0; i < h; ++i) {
            if (hypGrid[frame * h + i]) activeHyp.push_back(i);
        }
        for (const auto i : activeHyp) {
            for (const auto j : activeRef) ++overlap[i * r + j];
        }
    }

    // The matching needs a square table, so the smaller side is padded. Subtracting from the
    // largest overlap turns "most shared frames" into "lowest cost": overlaps of 30 and 5 cost 0
    // and 25, while padding costs 30, the same as sharing nothing.
    const auto n = std::max(h, r);
    const std::int64_t most = overlap.empty() ? 0 : *std::max_element(overlap.begin(), overlap.end());
    std::vector<std::int64_t> costs(n * n, most);
    for (std::size_t i = 0; i < h; ++i) {
        for (std::size_t j = 0; j < r; ++j) costs[i * n + j] = most - overlap[i * r + j];
    }
    const auto assignment = hungarianAssignment(costs, static_cast<std::int64_t>(n));
    std::vector<std::int64_t> mapped(h, -1);
    DERResult result;
    for (std::size_t i = 0; i < h; ++i) {
        const auto j = assignment[i];
        // Padding columns and pairs that share no frame stay at -1, so such a hypothesis speaker
        // can never count as correct.
        if (j >= 0 && static_cast<std::size_t>(j) < r && overlap[i * r + static_cast<std::size_t>(j)] > 0) {
            mapped[i] = j;
            result.mapping[hypLabels.names[i]] = refLabels.names[static_cast<std::size_t>(j)];
        }
    }

    // The mapping above used all frames; the collar only takes frames out of the counts below.
    std::vector<char> scored(static_cast<std::size_t>(frames), 1);
    if (collar > 0.0) {
        // The collar is the full width around a reference boundary, half on each side, widened to
        // whole frames. With collar 1.0, step 0.25 and a boundary at 2.0, frames 6 to 9 are left
        // out.
        const double half = collar * 0.5;
        for (const auto& s : ref) {
            if (!(s.start < s.end)) continue;
            for (const double boundary : {s.start, s.end}) {
                const auto first = derClampFrame(std::floor((boundary - half) / frameStep), frames);
                const auto last = derClampFrame(std::ceil((boundary + half) / frameStep), frames);
                std::fill(scored.begin() + first, scored.begin() + last, 0);
            }
        }
    }

    std::int64_t miss = 0;
    std::int64_t falseAlarm = 0;
    std::int64_t confusion = 0;
    std::int64_t total = 0;
    for (std::int64_t f = 0; f < frames; ++f) {
        const auto frame = static_cast<std::size_t>(f);
        if (!scored[frame]) continue;
        std::int64_t nRef = 0;
        for (std::size_t j = 0; j < r; ++j) nRef += refGrid[frame * r + j];
        std::int64_t nHyp = 0;
        std::int64_t correct = 0;
        for (std::size_t i = 0; i < h; ++i) {
            if (!hypGrid[frame * h + i]) continue;
            ++nHyp;
            if (mapped[i] >= 0 && refGrid[frame * r + static_cast<std::size_t>(mapped[i])]) ++correct;
        }
        miss += std::max<std::int64_t>(0, nRef - nHyp);
        falseAlarm += std::max<std::int64_t>(0, nHyp - nRef);
        // Of the speakers that can be paired in this frame, those not matched correctly are
        // confusion. With 2 reference and 3 hypothesis speakers and 1 correct, the frame adds 1
        // false alarm and 1 confusion.
        confusion += std::min(nRef, nHyp) - correct;
        total += nRef;
    }
    result.miss = static_cast<double>(miss) * frameStep;
    result.falseAlarm = static_cast<double>(falseAlarm) * frameStep;
    result.confusion = static_cast<double>(confusion) * frameStep;
    result.totalRefSpeech = static_cast<double>(total) * frameStep;
    // Without scored reference speech the rate is 0, even when falseAlarm is above 0.
    result.der = total > 0 ? (result.falseAlarm + result.miss + result.confusion) / result.totalRefSpeech : 0.0;
    return result;
}

}  // namespace ombrisonic
