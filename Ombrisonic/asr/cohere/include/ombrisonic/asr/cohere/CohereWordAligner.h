#pragma once
// Word timings of one window from the alignment head's scores: the units of the
// transcript are encoded with the alignment tokenizer, forced-aligned to the CTC
// scores by Viterbi, and their edges optionally moved to the most likely word
// boundaries nearby. Problems are reported in the result, never thrown.

#include "ombrisonic/asr/TokenTiming.h"
#include "ombrisonic/asr/WordTiming.h"
#include "ombrisonic/asr/cohere/CohereAlignmentTokenizer.h"
#include "ombrisonic/asr/cohere/CohereAsrConfig.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ombrisonic::CohereWordAligner {

struct Config {
    int64_t subsamplingFactor = 8;  // mel frames per CTC frame, at least 1
    double hopDuration = 0.01;      // seconds per mel frame
    int64_t wordBoundaryWindowFrames = 48;
    double wordBoundaryPenalty = 0.05;  // score per mel frame of movement
    int64_t wordBoundaryMinDurationFrames = 6;
    bool operator==(const Config&) const = default;
};

struct UnalignedWord {
    std::string text;
    int64_t index = 0;  // among the units that have at least one label
    bool operator==(const UnalignedWord&) const = default;
};

struct AlignmentResult {
    std::vector<WordTiming> wordTimings;
    std::vector<TokenTiming> tokenTimings;     // parallel to wordTimings
    std::vector<int64_t> timedUnitIndices;     // parallel to wordTimings: positions in the unit list
    std::vector<UnalignedWord> unalignedWords;  // only when the whole window could not be aligned
    std::optional<std::string> alignmentError;
};

struct LabelSpan {
    int64_t label = 0;
    int64_t start = 0;  // first alignment step
    int64_t end = 0;    // one past the last step
    bool operator==(const LabelSpan&) const = default;
};

struct ForcedAlignment {
    std::vector<int64_t> path;     // one label per step, the blank where none is emitted
    std::vector<float> stepScores;  // the log probability taken at each step
};

// CJK ideographs and kana (the scripts written without spaces).
bool isCjkOrKana(char32_t scalar);
// Japanese and Chinese: true; other languages: false; no language: more than
// half of the text's letters are CJK or kana.
bool usesCharacterUnits(std::string_view text, std::optional<CohereAsrConfig::Language> language);
// Whitespace-separated words, or runs of other characters with every CJK or
// kana scalar a unit of its own.
std::vector<std::string> splitIntoUnits(std::string_view text, bool characterUnits);

// wordTimestampLogits: frame-major, vocabSize per CTC frame; wordBoundaryLogits:
// frame-major, start and end score per mel frame.
AlignmentResult alignWindow(std::string_view text, const std::optional<std::vector<std::string>>& units,
                            std::span<const float> wordTimestampLogits, int64_t vocabSize, int64_t validMelFrames,
                            std::optional<std::span<const float>> wordBoundaryLogits,
                            const CohereAlignmentTokenizer& tokenizer,
                            std::optional<CohereAsrConfig::Language> language, double timeOffsetSeconds,
                            const Config& config);

// Steps of alignWindow, public for their own tests.
std::vector<float> logSoftmax(std::span<const float> logits, int64_t rows, int64_t classes);
// CTC Viterbi over the labels with a blank between them; repeat steps per CTC
// frame. None when the labels cannot fit or the inputs do not match.
std::optional<ForcedAlignment> forcedAlign(std::span<const float> logProbs, int64_t steps, int64_t classes,
                                           const std::vector<int64_t>& labels, int64_t blank, int64_t repeat);
std::vector<LabelSpan> labelSpans(const std::vector<int64_t>& path, int64_t blank);
// Start and end mel frame of every word, in order, each word at least
// minDuration long and starting no earlier than the previous one ended. None
// when no placement within the window exists.
std::optional<std::vector<std::pair<int64_t, int64_t>>> refineWordBoundaries(
    const std::vector<double>& startScore, const std::vector<double>& endScore,
    const std::vector<std::pair<int64_t, int64_t>>& words, int64_t minDuration, int64_t window, double penalty);

}  // namespace ombrisonic::CohereWordAligner
