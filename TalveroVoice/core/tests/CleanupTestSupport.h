#pragma once
// What the text-rule tests share: picks from a fixed seed, so a random text
// is the same on every run, and the rules run one after the other in the
// order the cleanup pipeline runs them.

#include "talvero/NumberWords.h"
#include "talvero/TextCleanup.h"
#include "talvero/VocabularyRule.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace cleanuptest {

class SeededPicks {
public:
    explicit SeededPicks(std::uint64_t seed) : state_(seed) {}
    // A number below `bound`.
    std::size_t operator()(std::size_t bound) {
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<std::size_t>((state_ >> 33) % bound);
    }

private:
    std::uint64_t state_;
};

// The advanced cleanup of an already trimmed text, rule by rule.
inline std::string rulesOneByOne(std::string text, std::span<const talvero::VocabularyRule> vocabulary) {
    text = talvero::removeFillers(text);
    text = talvero::collapseRepeatedWords(text);
    text = talvero::collapseWhitespace(text);
    text = talvero::capitalizeSentences(text);
    text = talvero::addParagraphs(text);
    text = talvero::applyVocabulary(text, vocabulary);
    return talvero::convertNumberWords(text);
}

}  // namespace cleanuptest
