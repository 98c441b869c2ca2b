#pragma once
// The vocabulary every biasing component takes: the terms and five thresholds,
// with the JSON and line-based loaders. An immutable value.

#include "ombrisonic/vocabulary/ContextBiasingConstants.h"
#include "ombrisonic/vocabulary/CustomVocabularyTerm.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace ombrisonic {

class CtcTokenizer;

class CustomVocabularyContext {
public:
    CustomVocabularyContext(std::vector<CustomVocabularyTerm> terms,
                            float alpha = ContextBiasingConstants::defaultAlpha,
                            float minCtcScore = ContextBiasingConstants::defaultMinVocabCtcScore,
                            float minSimilarity = ContextBiasingConstants::defaultMinSimilarity,
                            float minCombinedConfidence = ContextBiasingConstants::defaultMinCombinedConfidence,
                            std::int64_t minTermLength = ContextBiasingConstants::defaultMinTermLength)
        : terms_(std::move(terms)),
          alpha_(alpha),
          minCtcScore_(minCtcScore),
          minSimilarity_(minSimilarity),
          minCombinedConfidence_(minCombinedConfidence),
          minTermLength_(minTermLength) {}

    const std::vector<CustomVocabularyTerm>& terms() const { return terms_; }
    float alpha() const { return alpha_; }
    float minCtcScore() const { return minCtcScore_; }
    float minSimilarity() const { return minSimilarity_; }
    float minCombinedConfidence() const { return minCombinedConfidence_; }
    std::int64_t minTermLength() const { return minTermLength_; }

    bool operator==(const CustomVocabularyContext&) const = default;

    // A JSON vocabulary document. File, UTF-8 and JSON errors are thrown unchanged.
    static CustomVocabularyContext load(const std::filesystem::path& file);
    // One term per line, "term: alias, alias"; "#" starts a comment line.
    static CustomVocabularyContext loadFromSimpleFormat(const std::filesystem::path& file);
    // JSON when the first non-blank byte is "{", else the line format.
    static CustomVocabularyContext loadVocabularyFile(const std::filesystem::path& file);

    // Control characters other than plain spaces removed; the warnings in check order.
    static std::pair<std::string, std::vector<std::string>> sanitizeTermText(const std::string& text);

    struct TokenizedContext;
    // Terms with CTC ids stay as they are; the others get their encoding with the
    // word boundary, and those that encode to nothing are left out and listed.
    static TokenizedContext withCtcTokens(const CustomVocabularyContext& context, const CtcTokenizer& tokenizer);

private:
    std::vector<CustomVocabularyTerm> terms_;
    float alpha_;
    float minCtcScore_;
    float minSimilarity_;
    float minCombinedConfidence_;
    std::int64_t minTermLength_;
};

struct CustomVocabularyContext::TokenizedContext {
    CustomVocabularyContext context;
    std::int64_t tokenizedCount = 0;
    std::vector<std::string> droppedTerms;
};

}  // namespace ombrisonic
