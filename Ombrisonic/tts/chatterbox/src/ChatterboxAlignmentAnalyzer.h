#pragma once
// Watches where the token model attends in the text and edits the next-token
// logits: holds the stop token back until the text is nearly spoken, forces it
// on a long tail, a jump back in the text or a token repeated twice in a row.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace ombrisonic {

class ChatterboxAlignmentAnalyzer {
public:
    static constexpr float forcedLogit = 32768.0F;

    ChatterboxAlignmentAnalyzer(std::int64_t textStart, std::int64_t textEnd, std::int64_t eosIndex);

    // Once per generated token, before sampling. rows: attention rows over key
    // positions for this step's query positions, newest last.
    void step(std::span<float> logits, const std::vector<std::vector<float>>& rows,
              std::optional<std::int64_t> nextToken);

    std::int64_t textPosition() const noexcept { return textPosition_; }
    bool complete() const noexcept { return complete_; }
    std::optional<std::int64_t> completedAt() const noexcept { return completedAt_; }
    std::int64_t currFramePos() const noexcept { return currFramePos_; }
    const std::vector<std::int64_t>& generatedTokens() const noexcept { return generatedTokens_; }
    const std::vector<std::vector<float>>& alignment() const noexcept { return alignment_; }
    // Why the last step forced the stop, for tests and logs.
    bool forcedLongTail() const noexcept { return longTail_; }
    bool forcedAlignmentRepetition() const noexcept { return alignmentRepetition_; }
    bool forcedTokenRepetition() const noexcept { return tokenRepetition_; }

private:
    std::int64_t textStart_;
    std::int64_t textEnd_;
    std::int64_t eosIndex_;
    std::vector<std::vector<float>> alignment_;
    std::int64_t currFramePos_ = 0;
    std::int64_t textPosition_ = 0;
    bool complete_ = false;
    std::optional<std::int64_t> completedAt_;
    std::vector<std::int64_t> generatedTokens_;
    bool longTail_ = false;
    bool alignmentRepetition_ = false;
    bool tokenRepetition_ = false;
};

}  // namespace ombrisonic
