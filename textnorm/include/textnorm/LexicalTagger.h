#pragma once
// Lexical-class tagging of a word inside a text, as the normalizer's symbol
// protection needs it. Implementations are immutable and thread-safe.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace textnorm {

enum class LexicalClass {
    noun,
    verb,
    adjective,
    adverb,
    pronoun,
    determiner,
    preposition,
    conjunction,
    number,
};

class LexicalTagger {
public:
    virtual ~LexicalTagger() = default;
    // Class of the word unit that starts at byte `offset` of `text`, or nothing
    // when there is no word there or the tagger cannot tell.
    virtual std::optional<LexicalClass> tag(std::string_view text, std::size_t offset) const = 0;
};

// A small lexicon-and-suffix tagger for English. Closed-class words come from
// the lexicon; a word the lexicon does not know is a noun after a determiner
// (skipping adjectives), a verb after "to" or a modal, and otherwise classed
// by its suffix ("-ly" adverb, "-ness" noun, ...), if any.
class LexiconTagger final : public LexicalTagger {
public:
    LexiconTagger();
    // Replaces the built-in lexicon: lower-case word to class.
    explicit LexiconTagger(std::unordered_map<std::string, LexicalClass> lexicon);

    std::optional<LexicalClass> tag(std::string_view text, std::size_t offset) const override;

private:
    std::optional<LexicalClass> lexiconClass(std::string_view lowerWord) const;
    std::optional<LexicalClass> contextClass(std::string_view text, std::size_t offset) const;

    std::unordered_map<std::string, LexicalClass> lexicon_;
};

}  // namespace textnorm
