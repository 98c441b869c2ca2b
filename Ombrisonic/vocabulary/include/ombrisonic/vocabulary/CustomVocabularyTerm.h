#pragma once
// One vocabulary entry: the canonical text, its other written forms and the
// optional token sequences and similarity floor. An immutable value.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ombrisonic {

class CustomVocabularyTerm {
public:
    // minSimilarity is clamped to [0, 1] (NaN gives 0); textLowercased is derived from text.
    explicit CustomVocabularyTerm(std::string text, std::optional<float> weight = std::nullopt,
                                  std::optional<std::vector<std::string>> aliases = std::nullopt,
                                  std::optional<std::vector<std::int64_t>> tokenIds = std::nullopt,
                                  std::optional<std::vector<std::int64_t>> ctcTokenIds = std::nullopt,
                                  std::optional<float> minSimilarity = std::nullopt);

    const std::string& text() const { return text_; }
    const std::optional<float>& weight() const { return weight_; }
    const std::optional<std::vector<std::string>>& aliases() const { return aliases_; }
    const std::optional<std::vector<std::int64_t>>& tokenIds() const { return tokenIds_; }
    const std::optional<std::vector<std::int64_t>>& ctcTokenIds() const { return ctcTokenIds_; }
    const std::optional<float>& minSimilarity() const { return minSimilarity_; }
    const std::string& textLowercased() const { return textLowercased_; }

    bool operator==(const CustomVocabularyTerm&) const = default;

private:
    std::string text_;
    std::optional<float> weight_;
    std::optional<std::vector<std::string>> aliases_;
    std::optional<std::vector<std::int64_t>> tokenIds_;
    std::optional<std::vector<std::int64_t>> ctcTokenIds_;
    std::optional<float> minSimilarity_;
    std::string textLowercased_;
};

}  // namespace ombrisonic
