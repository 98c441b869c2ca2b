/*
 * Gives recognised tokens start and end times and joins them into segments. buildSegments replays
 * the weights on a finer time grid to get rough fire times, then moves each piece onto a nearby
 * stretch of audible sound. Pieces are placed left to right, each search starting from where the
 * previous piece ended, so the order of the loop matters. Where no stretch fits, the piece is laid
 * directly after the previous one. joinPieces finally merges pieces split with "@@".
 */
#include "ombrisonic/asr/paraformer/ParaformerTimestamps.h"

#include "ombrisonic/asr/sensevoice/SenseVoiceConfig.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numeric>

namespace ombrisonic::ParaformerTimestamps {

namespace {

constexpr const char* paraformerWordMark = "\xE2\x96\x81";  // "▁"
// Lower bound for a divisor: all-zero weights would otherwise divide by zero when the grid is
// rescaled.
constexpr float paraformerMinWeightSum = 1e-6f;
// Lowest energy that can count as voiced, so digital silence is not taken for speech when the
// measured background is 0.
constexpr float paraformerMinVoicing = 1e-4f;
// Shorter voiced stretches, such as clicks, are ignored when a piece is placed.
constexpr int paraformerMinStretchFrames = 3;
constexpr double paraformerMinPlacedSpan = 0.1;
constexpr double paraformerLastSpanFloor = 0.4;

// Removes a single mark, and only at the start; marks further inside stay.
void paraformerDropWordMark(std::string& piece) {
    const std::string mark = paraformerWordMark;
    if (piece.starts_with(mark)) piece.erase(0, mark.size());
}

}  // namespace

// Merges each piece ending in "@@" with the one after it: "ab@@" and "c" become "abc", with the
// start of the first and the end of the second. The chain goes on as long as the joined text still
// ends in "@@".
std::vector<TimestampedSegment> joinPieces(std::vector<TimedPiece> records) {
    std::vector<TimestampedSegment> segments;
    std::size_t i = 0;
    while (i < records.size()) {
        std::string piece = std::move(records[i].piece);
        const double start = records[i].start;
        double end = records[i].end;
        while (piece.ends_with("@@")) {
            piece.resize(piece.size() - 2);
            // A "@@" on the last piece has nothing to join; it is cut off and the text before it
            // is kept.
            if (i + 1 >= records.size()) break;
            ++i;
            std::string next = std::move(records[i].piece);
            paraformerDropWordMark(next);
            piece += next;
            end = records[i].end;
        }
        paraformerDropWordMark(piece);
        // A piece that was only a mark or "@@" is empty by now and gives no segment.
        if (!piece.empty()) segments.emplace_back(std::max(start, 0.0), end, std::move(piece));
        ++i;
    }
    return segments;
}

// Same counting as integrateAndFire, but without a tail, which the caller must append. With
// threshold 1, weights 0.5, 0.5, 1.0 fire at 1 and 2. The excess is carried over, and each entry
// fires at most once.
std::vector<std::int64_t> firePositions(const std::vector<float>& weights, float threshold) {
    std::vector<std::int64_t> positions;
    float sum = 0.0f;
    for (std::size_t i = 0; i < weights.size(); ++i) {
        sum += weights[i];
        if (sum >= threshold) {
            positions.push_back(static_cast<std::int64_t>(i));
            sum -= 1.0f;
        }
    }
    return positions;
}

// Root mean square per whole frame; an incomplete last frame is dropped. At 16000 Hz and 0.01 s a
// frame has 160 samples, so 500 samples give 3 values. Audio no longer than one frame gives an
// empty list, which callers must expect.
std::vector<float> frameRms(const std::vector<float>& samples, int rate, double frameSeconds) {
    auto length = static_cast<std::size_t>(std::max(0.0, std::trunc(rate * frameSeconds)));
    if (length < 2) length = 1;
    if (length >= samples.size()) return {};
    std::vector<float> rms;
    rms.reserve(samples.size() / length);
    for (std::size_t begin = 0; begin + length <= samples.size(); begin += length) {
        double squares = 0.0;
        for (std::size_t j = begin; j < begin + length; ++j) squares += double(samples[j]) * samples[j];
        rms.push_back(static_cast<float>(std::sqrt(squares / double(length))));
    }
    return rms;
}

// Centred average that shrinks at the ends: with window 3, {0, 3, 6, 9} becomes {1.5, 3, 6, 7.5}.
// The radius is window / 2, so an even window of 4 covers 5 values. Lists no longer than the
// window come back unsmoothed.
std::vector<float> movingAverage(const std::vector<float>& values, int window) {
    if (window < 2 || static_cast<std::size_t>(window) >= values.size()) return values;
    const std::size_t radius = static_cast<std::size_t>(window / 2);
    const std::size_t last = values.size() - 1;
    std::vector<float> smoothed(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        // The test comes before the subtraction because an unsigned index would wrap around below
        // 0.
        const std::size_t lo = i >= radius ? i - radius : 0;
        const std::size_t hi = std::min(i + radius, last);
        double sum = 0.0;
        for (std::size_t j = lo; j <= hi; ++j) sum += values[j];
        smoothed[i] = static_cast<float>(sum / double(hi - lo + 1));
    }
    return smoothed;
}

// Takes an existing value without interpolating, rounding the rank down: the 0.5 percentile of
// four values is the second smallest. The list is taken by value because it gets sorted.
float percentile(std::vector<float> values, float fraction) {
    if (values.empty()) return 0.0f;
    // NaN (from broken audio) sorts last; a plain < would break the sort's ordering contract.
    std::sort(values.begin(), values.end(), [](float a, float b) {
        if (std::isnan(a)) return false;
        return std::isnan(b) || a < b;
    });
    const float position = std::trunc(fraction * static_cast<float>(values.size() - 1));
    // NaN or out-of-range fractions land on an end instead of outside the list.
    const auto count = static_cast<std::int64_t>(values.size());
    // The tests precede the cast, as converting NaN or a value too large for the integer type is
    // undefined.
    std::int64_t index = std::isnan(position) ? 0
                         : position <= 0.0f   ? 0
                         : position >= float(count - 1) ? count - 1
                                                        : static_cast<std::int64_t>(position);
    return values[static_cast<std::size_t>(index)];
}

std::vector<TimestampedSegment> buildSegments(const std::vector<std::int32_t>& tokenIds,
                                              const std::map<std::int64_t, std::string>& vocabulary,
                                              const std::vector<float>& cifWeights,
                                              const std::vector<float>& samples) {
    std::vector<std::string> pieces;
    for (std::int32_t id : tokenIds) {
        // The same three special ids that decodeIds leaves out; they have no text to time.
        if (id >= 0 && id <= 2) continue;
        auto it = vocabulary.find(id);
        if (it == vocabulary.end() || it->second.empty()) continue;
        pieces.push_back(it->second);
    }
    if (pieces.empty()) return {};

    // Each weight is repeated undivided, which refines the time steps but also multiplies the
    // total weight. The rescaling below corrects the sum when the fires do not match the pieces.
    std::vector<float> grid;
    grid.reserve(cifWeights.size() * gridPointsPerWeight + 1);
    for (float w : cifWeights)
        for (int k = 0; k < gridPointsPerWeight; ++k) grid.push_back(w);
    grid.push_back(cifTailThreshold);

    std::vector<std::int64_t> fires = firePositions(grid, gridFireThreshold);
    // n pieces need n + 1 fires, since each piece lies between two of them. Otherwise the grid is
    // scaled to a total of n + 1: three pieces on a sum of 8 give a factor of 0.5.
    if (fires.size() != pieces.size() + 1) {
        const float sum = std::accumulate(grid.begin(), grid.end(), 0.0f);
        const float factor = static_cast<float>(pieces.size() + 1) / std::max(sum, paraformerMinWeightSum);
        for (float& w : grid) w *= factor;
        fires = firePositions(grid, gridFireThreshold);
    }
    if (fires.size() < 2) return {};

    std::vector<double> fireTimes;
    fireTimes.reserve(fires.size());
    for (std::int64_t f : fires) fireTimes.push_back(double(f) * gridStepSeconds);

    const std::vector<float> energy =
        movingAverage(frameRms(samples, sampleRate, energyFrameSeconds), energySmoothingWindow);
    // The quietest tenth of the frames stands for the background, and speech must exceed 2.5 times
    // that level: 0.002 gives a limit of 0.005.
    const float voicing =
        energy.empty() ? paraformerMinVoicing : std::max(paraformerMinVoicing, 2.5f * percentile(energy, 0.1f));

    // Even after rescaling the count may be off, so only pieces that have both a fire and a
    // following one are placed; the rest are dropped.
    const std::size_t placed = std::min(fireTimes.size() - 1, pieces.size());
    // Bound for the last piece, which has no next piece to end it: about 0.6 s for a single piece,
    // otherwise twice the median gap between fires.
    double spanBound = 2.0 * double(0.3f);
    if (placed >= 2) {
        std::vector<float> gaps;
        for (std::size_t k = 1; k < placed; ++k) gaps.push_back(static_cast<float>(fireTimes[k] - fireTimes[k - 1]));
        spanBound = 2.0 * double(percentile(gaps, 0.5f));
    }

    const double duration = double(samples.size()) / double(sampleRate);
    const auto energyCount = static_cast<std::int64_t>(energy.size());
    double previousEnd = 0.0;
    std::vector<TimedPiece> records;
    records.reserve(placed);
    for (std::size_t k = 0; k < placed; ++k) {
        const double t = fireTimes[k];
        const double span =
            k + 1 < placed ? fireTimes[k + 1] - t : std::min(std::max(paraformerLastSpanFloor, spanBound), duration - t);
        // The search may run past the piece's own span: t = 1.0 and span = 0.4 reach to 1.75 s,
        // but not beyond the audio.
        const double windowEnd = std::min(t + 1.5 * span + 0.15, duration);

        bool snapped = false;
        if (!energy.empty() && windowEnd > previousEnd) {
            const auto first = std::max<std::int64_t>(0, static_cast<std::int64_t>(std::trunc(previousEnd / energyFrameSeconds)));
            const auto last = std::min(
                std::max(static_cast<std::int64_t>(std::trunc(windowEnd / energyFrameSeconds)), first), energyCount - 1);
            // The previous piece may have ended at or past the last energy frame; `last` would
            // then lie before `first`, so there is nothing to search.
            if (first < energyCount) {
                const auto centre = static_cast<std::int64_t>(std::trunc(t / energyFrameSeconds));
                std::int64_t bestFirst = -1;
                std::int64_t bestLast = -1;
                std::int64_t bestDistance = 0;
                std::int64_t f = first;
                while (f <= last) {
                    // Written as a negated comparison so that a NaN energy counts as unvoiced.
                    if (!(energy[std::size_t(f)] > voicing)) {
                        ++f;
                        continue;
                    }
                    std::int64_t g = f;
                    while (g + 1 <= last && energy[std::size_t(g + 1)] > voicing) ++g;
                    if (g - f + 1 >= paraformerMinStretchFrames) {
                        // Twice the distance from the stretch's middle to the fire, which avoids
                        // half frames: frames 10 to 13 against centre 12 give |23 - 24| = 1. On a
                        // tie the earlier stretch stays.
                        const std::int64_t distance = std::llabs(f + g - 2 * centre);
                        if (bestFirst < 0 || distance < bestDistance) {
                            bestFirst = f;
                            bestLast = g;
                            bestDistance = distance;
                        }
                    }
                    f = g + 1;
                }
                if (bestFirst >= 0) {
                    // The end is the time at which the stretch's last frame begins, and the next
                    // search starts from there.
                    records.push_back({pieces[k], double(bestFirst) * energyFrameSeconds, double(bestLast) * energyFrameSeconds});
                    previousEnd = double(bestLast) * energyFrameSeconds;
                    snapped = true;
                }
            }
        }
        if (!snapped) {
            // Also catches a negative span, which arises when the last fire lies beyond the end of
            // the audio.
            const double length = span <= paraformerMinPlacedSpan ? paraformerMinPlacedSpan : span;
            const double end = std::min(previousEnd + length, duration);
            records.push_back({pieces[k], previousEnd, end});
            previousEnd = end;
        }
    }
    return joinPieces(std::move(records));
}

std::vector<TimestampedSegment> buildSegments(const platform::ml::MultiArray& logits, std::int64_t tokenCount,
                                              const std::map<std::int64_t, std::string>& vocabulary,
                                              const std::vector<float>& cifWeights,
                                              const std::vector<float>& samples) {
    // Logits of another rank or fewer rows than asked give what they hold, never an error.
    if (logits.shape().size() != 3) return {};
    const std::int64_t rows = std::min(tokenCount, logits.shape()[1]);
    return buildSegments(argmaxPerFrame(logits, rows), vocabulary, cifWeights, samples);
}

}  // namespace ombrisonic::ParaformerTimestamps
