#pragma once
// The package's object face of the text-normalization library: each method
// calls one flat function and hands back a native string. Sentence inverse
// normalization first hides symbol words used as ordinary words ("a dot on
// the map") behind private-use placeholders. Thread-safe: no mutable state;
// the rule list lives in the library and is shared by every instance.

#include "textnorm/LexicalTagger.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace textnorm {

class TextNormalizer {
public:
    // Uses the built-in LexiconTagger.
    TextNormalizer();
    explicit TextNormalizer(std::shared_ptr<const LexicalTagger> tagger);

    // The process-wide instance.
    static TextNormalizer& shared();

    const bool isNativeAvailable = true;
    bool isTnAvailable() const { return true; }

    // Texts are UTF-8; a NUL ends what the library sees. A failure of the
    // flat function gives the input back unchanged.
    std::string normalize(const std::string& text) const;
    std::string tnNormalize(const std::string& text) const;
    std::string tnNormalizeSentence(const std::string& text) const;
    std::string normalizeSentence(const std::string& text) const;
    // maxSpanTokens 0 means 16.
    std::string normalizeSentence(const std::string& text, std::uint32_t maxSpanTokens) const;
    std::string normalizeSentence(const std::string& text, std::uint32_t maxSpanTokens,
                                  bool smallNumbersAsWords) const;

    // A recognition result with its text normalized as a sentence: the very
    // same result when nothing changes, else a copy with the new text and no
    // performance metrics.
    template <class Result>
        requires requires(Result r) {
            r.text;
            r.performanceMetrics;
        }
    Result normalize(const Result& result) const {
        std::string text = normalizeSentence(result.text);
        if (text == result.text) return result;
        Result changed = result;
        changed.text = std::move(text);
        changed.performanceMetrics = {};
        return changed;
    }

    void addRule(const std::string& spoken, const std::string& written) const;
    bool removeRule(const std::string& spoken) const;
    void clearRules() const;
    std::size_t ruleCount() const;
    std::optional<std::string> version() const;

    // The nine lower-case symbol words: period, dash, colon, pipe, slash, dot,
    // plus, hash, percent.
    static const std::set<std::string, std::less<>>& symbolWords();

    struct Protection {
        std::string text;
        // Placeholder (one private-use character) and the word it hides, as written.
        std::vector<std::pair<std::string, std::string>> placeholders;
    };
    // Hides each symbol word tagged noun, verb, adjective or adverb; the text
    // is then re-joined with single spaces. Placeholders skip private-use
    // characters that the text already holds.
    Protection protectSpans(std::string_view text) const;

private:
    template <class Call>
    std::string protectedCall(const std::string& text, Call&& call) const;

    std::shared_ptr<const LexicalTagger> tagger_;
};

}  // namespace textnorm
