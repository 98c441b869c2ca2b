#pragma once
// The plain records the vocabulary rescorer works on and hands back. Values;
// safe to copy across threads.

#include "ombrisonic/asr/RescoringResult.h"
#include "ombrisonic/vocabulary/CustomVocabularyTerm.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ombrisonic::rescoring {

// Half-open [lowerBound, upperBound) of word, token, frame or byte indices.
using IndexRange = RescoringResult::Range;

// Tuning of the rescorer's comparison and rescue.
struct Config {
    bool useAdaptiveThresholds = true;
    std::int64_t referenceTokenCount = 3;
    std::int64_t shortTermCbwTaperPivot = 1;  // below 2: no taper
    float shortTermCbwTaperExponent = 2.0f;
    float spotterRescueMinSimilarity = 0.3f;
    float spotterRescueMultiWordMinSimilarity = 0.5f;
    bool spotterRescueEnabled = true;
    bool confidentWordBiasGate = true;

    // Read once per process from the environment overrides, then fixed.
    static const Config& defaultConfig();

    // The boost for a term of tokenCount CTC tokens: tapered below the pivot,
    // growing with log2 of the length above the reference count.
    float adaptiveCbw(float baseCbw, std::int64_t tokenCount) const;

    bool operator==(const Config&) const = default;
};

// One transcript word as the passes see it.
struct WordTiming {
    std::string word;  // without the boundary mark, trimmed
    double startTime = 0;  // seconds
    double endTime = 0;
    std::optional<IndexRange> tokenRange;  // absent when the word's tokens are not contiguous
    std::optional<float> minConfidence;    // over the tokens holding a letter or digit
    bool operator==(const WordTiming&) const = default;
};

struct RescoreOutput {
    std::string text;
    std::vector<RescoringResult> replacements;  // in the order applied
    bool wasModified = false;
    std::vector<std::string> detectedTerms;  // left empty by the passes
    bool operator==(const RescoreOutput&) const = default;
};

enum class CandidateOrigin { wordCentric, termCentricSingleWord, termCentricMultiWord, spotterRescue };
std::string_view toString(CandidateOrigin origin);
std::optional<CandidateOrigin> candidateOriginFromString(std::string_view value);

enum class LegacyApplicationOutcome { applied, rejectedByComparison, unavailableEvidence, supersededByOverlap };
std::string_view toString(LegacyApplicationOutcome outcome);
std::optional<LegacyApplicationOutcome> legacyApplicationOutcomeFromString(std::string_view value);

// The diagnostic record of one compared candidate.
struct CandidateEvidence {
    std::int64_t candidateID = 0;  // position in the evidence list
    CandidateOrigin origin = CandidateOrigin::wordCentric;
    std::string basePhrase;
    std::string canonicalTerm;
    std::optional<std::string> matchedAlias;
    float similarity = 0;
    std::optional<float> rawVocabularyCTCScore;  // finite values only
    std::optional<float> rawOriginalCTCScore;
    std::optional<float> effectiveBoost;
    IndexRange wordRange;
    std::optional<IndexRange> tokenRange;
    std::optional<IndexRange> baseTextUTF8Range;  // bytes of the base text
    std::optional<double> startTime;
    std::optional<double> endTime;
    bool comparisonPassed = false;
    LegacyApplicationOutcome legacyOutcome = LegacyApplicationOutcome::unavailableEvidence;
    std::string reason;
    bool operator==(const CandidateEvidence&) const = default;
};

struct CandidateEvidenceOutput {
    std::string baseText;
    std::vector<std::string> baseWords;
    std::vector<CandidateEvidence> candidates;
    bool operator==(const CandidateEvidenceOutput&) const = default;
};

// Evidence gathered through one pass; the caller owns it.
struct EvidenceCollector {
    std::string baseText;
    std::vector<std::string> baseWords;
    std::vector<std::optional<IndexRange>> wordUTF8Ranges;  // one per word
    std::vector<CandidateEvidence> candidates;
};

// One stretch of transcript words proposed to be replaced by one term.
struct CTCMatchCandidate {
    CandidateOrigin origin = CandidateOrigin::wordCentric;
    std::string originalPhrase;
    std::string vocabTerm;
    std::optional<std::string> matchedAlias;
    std::vector<std::int64_t> vocabTokens;
    float similarity = 0;
    std::int64_t spanLength = 0;
    std::vector<std::int64_t> spanIndices;  // ascending word indices
    std::optional<IndexRange> tokenRange;
    double spanStartTime = 0;  // seconds
    double spanEndTime = 0;
};

// Outcome of one CTC-vs-CTC comparison.
struct CTCMatchResult {
    bool shouldReplace = false;
    bool comparisonWasPerformed = false;
    float originalScore = 0;
    float boostedVocabScore = 0;
    std::optional<float> rawVocabularyCTCScore;
    std::optional<float> rawOriginalCTCScore;
    std::optional<float> effectiveBoost;
    std::string replacement;
    std::string reason;
    std::optional<IndexRange> acousticFrameRange;  // the term's best alignment
    std::optional<IndexRange> sourceFrameRange;    // frames of the span's own times
};

// A candidate whose comparison recommends replacement, awaiting selection.
struct PendingReplacement {
    std::optional<std::int64_t> candidateID;
    CTCMatchCandidate candidate;
    CTCMatchResult result;
    float similarity = 0;  // used for ordering

    // Similarity bucket (0.05 wide) descending, then shorter span, then higher
    // similarity. A NaN similarity sorts after every number.
    static bool precedes(const PendingReplacement& a, const PendingReplacement& b);
};

// One comparable form of a term.
struct NormalizedForm {
    std::string normalized;
    std::int64_t wordCount = 1;
    std::optional<std::string> matchedAlias;  // absent for the term's own text
    bool operator==(const NormalizedForm&) const = default;
};

struct TermFormKey {
    std::string text;
    std::vector<std::string> aliases;  // an absent list counts as empty
    bool operator==(const TermFormKey&) const = default;
};
struct TermFormKeyHash {
    std::size_t operator()(const TermFormKey& key) const noexcept;
};

// A vocabulary term proposed for the words starting at one transcript word.
struct CandidateMatch {
    CustomVocabularyTerm term;
    float similarity = 0;
    std::int64_t spanLength = 1;  // 1 to 4 words
};

}  // namespace ombrisonic::rescoring
