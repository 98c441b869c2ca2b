/*
 * Gives each word a speaker slot from per-frame speaker probabilities. assignSpeakers() runs the
 * chain: average the frames in groups, fit the result to the encoder's row count, blank out
 * speakers that are seldom active, then look up the row at each word's start. Activity is stored
 * row by row with one value per speaker.
 */
#include "ombrisonic/asr/transcribe-lite/TranscribeLiteSpeakers.h"

#include <algorithm>
#include <cmath>

namespace ombrisonic::TranscribeLiteSpeakers {

ActivityRows poolSpeakerActivity(std::span<const float> probabilities, std::size_t frameCount,
                                 std::size_t speakers) {
    if (speakers == 0) return {};
    // Never read past the values actually given.
    const std::size_t frames = std::min(frameCount, probabilities.size() / speakers);
    // Rounds up so leftover frames form a shorter last group, which is averaged over its own
    // length: one frame more than stack gives two groups, the second being that single frame.
    const std::size_t groups = (frames + stack - 1) / stack;
    ActivityRows pooled(groups * speakers, 0.0f);
    for (std::size_t g = 0; g < groups; ++g) {
        const std::size_t first = g * stack;
        const std::size_t end = std::min(first + stack, frames);
        for (std::size_t s = 0; s < speakers; ++s) {
            float sum = 0.0f;
            for (std::size_t f = first; f < end; ++f) sum += probabilities[f * speakers + s];
            pooled[g * speakers + s] = sum / static_cast<float>(end - first);
        }
    }
    return pooled;
}

ActivityRows fitActivityFrames(const ActivityRows& pooled, std::size_t rows, std::size_t speakers) {
    ActivityRows fitted(rows * speakers, 0.0f);
    const std::size_t available = speakers == 0 ? 0 : pooled.size() / speakers;
    if (available == 0) return fitted;
    for (std::size_t r = 0; r < rows; ++r) {
        // Rows past the end repeat the last pooled row: five rows from three use sources 0, 1, 2,
        // 2, 2. Surplus pooled rows are dropped.
        const std::size_t source = std::min(r, available - 1);
        std::copy_n(pooled.begin() + static_cast<std::ptrdiff_t>(source * speakers), speakers,
                    fitted.begin() + static_cast<std::ptrdiff_t>(r * speakers));
    }
    return fitted;
}

// Zeroes the whole column of a speaker who is above the threshold in fewer than minSpeakerFrames
// rows, so that slot can no longer be a candidate.
void suppressRareSpeakers(ActivityRows& rows, std::size_t speakers) {
    if (speakers == 0) return;
    const std::size_t count = rows.size() / speakers;
    for (std::size_t s = 0; s < speakers; ++s) {
        std::size_t active = 0;
        for (std::size_t r = 0; r < count; ++r) active += rows[r * speakers + s] > speakerActivityThreshold ? 1 : 0;
        if (active >= minSpeakerFrames) continue;
        for (std::size_t r = 0; r < count; ++r) rows[r * speakers + s] = 0.0f;
    }
}

namespace {

// The most active slot above the threshold in one row (lower slot on ties), or -1.
int transcribeLiteRowCandidate(const ActivityRows& rows, std::size_t row, std::size_t speakers) {
    int best = -1;
    // Starting at the threshold with a strict comparison means a value equal to it does not count,
    // matching suppressRareSpeakers().
    float bestActivity = speakerActivityThreshold;
    for (std::size_t s = 0; s < speakers; ++s) {
        const float activity = rows[row * speakers + s];
        if (activity > bestActivity) {
            bestActivity = activity;
            best = static_cast<int>(s);
        }
    }
    return best;
}

}  // namespace

std::vector<int> chooseSpeakers(std::span<const double> wordStarts, const ActivityRows& rows, std::size_t speakers) {
    std::vector<int> slots;
    slots.reserve(wordStarts.size());
    const std::size_t count = speakers == 0 ? 0 : rows.size() / speakers;
    // Words before the first one with a candidate fall to slot 0.
    int previous = 0;
    for (double start : wordStarts) {
        int slot = previous;
        if (count > 0) {
            const double position = start / encoderFrameSeconds;
            // Negative or NaN starts count as row 0; huge ones as the last row.
            std::size_t frame = 0;
            if (position >= static_cast<double>(count)) {
                frame = count - 1;
            } else if (position > 0) {
                frame = static_cast<std::size_t>(position);
            }
            // Searches outward from the word's row, the earlier row first at each distance: from
            // row 10 the order is 10, 9, 11, 8, 12. If nothing is found within reach, the word
            // keeps the previous word's slot.
            for (std::size_t k = 0; k <= speakerSearchFrames; ++k) {
                int candidate = -1;
                // The test on frame keeps the unsigned subtraction from wrapping.
                if (frame >= k) candidate = transcribeLiteRowCandidate(rows, frame - k, speakers);
                if (candidate < 0 && frame + k < count)
                    candidate = transcribeLiteRowCandidate(rows, frame + k, speakers);
                if (candidate >= 0) {
                    slot = candidate;
                    break;
                }
            }
        }
        slots.push_back(slot);
        previous = slot;
    }
    return slots;
}

std::vector<int> assignSpeakers(std::span<const double> wordStarts, std::span<const float> probabilities,
                                std::size_t frameCount, std::size_t rows, std::size_t speakers) {
    ActivityRows fitted = fitActivityFrames(poolSpeakerActivity(probabilities, frameCount, speakers), rows, speakers);
    // Runs after fitting, so rows repeated or cut there affect the count, and before choosing, so
    // a suppressed slot cannot win a word.
    suppressRareSpeakers(fitted, speakers);
    return chooseSpeakers(wordStarts, fitted, speakers);
}

}  // namespace ombrisonic::TranscribeLiteSpeakers
