/*
 * Crops attention rows to the text columns, follows the spoken position through them and rewrites
 * the logits in place. A step first stores its rows, then moves the position, sums the weight
 * gathered since completion and updates the token history; the logits come last because they
 * depend on all of these. State carries over from step to step, so an object serves one
 * generation.
 */
#include "ChatterboxAlignmentAnalyzer.h"

#include <algorithm>

namespace ombrisonic {

ChatterboxAlignmentAnalyzer::ChatterboxAlignmentAnalyzer(std::int64_t textStart, std::int64_t textEnd,
                                                         std::int64_t eosIndex)
    : textStart_(textStart), textEnd_(textEnd), eosIndex_(eosIndex) {}

void ChatterboxAlignmentAnalyzer::step(std::span<float> logits, const std::vector<std::vector<float>>& rows,
                                       std::optional<std::int64_t> nextToken) {
    const std::int64_t columns = std::max<std::int64_t>(textEnd_ - textStart_, 0);
    const auto s = static_cast<std::size_t>(columns);
    for (const auto& row : rows) {
        std::vector<float> kept(s, 0.0F);
        const auto end = std::min<std::int64_t>(static_cast<std::int64_t>(row.size()), textEnd_);
        for (std::int64_t i = std::max<std::int64_t>(textStart_, 0); i < end; ++i) kept[static_cast<std::size_t>(i - textStart_)] = row[static_cast<std::size_t>(i)];
        // At step n only text columns 0...n can carry weight.
        for (std::int64_t i = currFramePos_ + 1; i < columns; ++i) kept[static_cast<std::size_t>(i)] = 0.0F;
        alignment_.push_back(std::move(kept));
    }
    const auto total = static_cast<std::int64_t>(alignment_.size());

    std::int64_t p = 0;
    if (!alignment_.empty()) {
        float best = 0.0F;
        const auto& last = alignment_.back();
        for (std::size_t i = 0; i < last.size(); ++i) {
            if (last[i] > best) {
                best = last[i];
                p = static_cast<std::int64_t>(i);
            }
        }
    }
    // A peak more than 3 columns back or 6 ahead counts as noise: from 10, a peak at 16 moves the
    // position, one at 17 leaves it at 10.
    if (const auto jump = p - textPosition_; jump >= -3 && jump <= 6) textPosition_ = p;
    complete_ = complete_ || textPosition_ >= columns - 3;

    longTail_ = false;
    alignmentRepetition_ = false;
    if (complete_) {
        // Holds the row count including this step's rows, so the sums below start with the next
        // step's rows.
        if (!completedAt_) completedAt_ = total;
        std::vector<float> tailSums(std::min<std::size_t>(s, 3), 0.0F);
        float repetition = 0.0F;
        for (auto r = *completedAt_; r < total; ++r) {
            const auto& row = alignment_[static_cast<std::size_t>(r)];
            for (std::size_t c = 0; c < tailSums.size(); ++c) tailSums[c] += row[s - tailSums.size() + c];
            if (columns > 5) {
                float rowMax = 0.0F;
                // Written as c + 5 < s because s - 5 would wrap for short texts.
                for (std::size_t c = 0; c + 5 < s; ++c) rowMax = std::max(rowMax, row[c]);
                repetition += rowMax;
            }
        }
        longTail_ = std::any_of(tailSums.begin(), tailSums.end(), [](float sum) { return sum >= 5.0F; });
        alignmentRepetition_ = columns > 5 && repetition > 5.0F;
    }

    if (nextToken) {
        generatedTokens_.push_back(*nextToken);
        if (generatedTokens_.size() > 8) generatedTokens_.erase(generatedTokens_.begin());
    }
    const auto n = generatedTokens_.size();
    // Two equal tokens suffice, but not as the first two: 7, 7 passes, 5, 7, 7 forces the stop.
    tokenRepetition_ = n >= 3 && generatedTokens_[n - 1] == generatedTokens_[n - 2];

    const bool eosInRange = eosIndex_ >= 0 && eosIndex_ < static_cast<std::int64_t>(logits.size());
    // Tests the raw peak p, not the smoothed position. The forced stop below must follow, as it
    // overrides this hold.
    if (columns > 5 && p < columns - 3 && eosInRange) logits[static_cast<std::size_t>(eosIndex_)] = -forcedLogit;
    if (longTail_ || alignmentRepetition_ || tokenRepetition_) {
        std::fill(logits.begin(), logits.end(), -forcedLogit);
        if (eosInRange) logits[static_cast<std::size_t>(eosIndex_)] = forcedLogit;
    }
    ++currFramePos_;
}

}  // namespace ombrisonic
