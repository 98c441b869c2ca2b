/*
 * Guesses the lexical class of one English word from a word list, its neighbours to the left and
 * its ending. The public entry is tag, which reads the word at a byte offset, lower-cases it and
 * tries those three sources in that order, stopping at the first answer. The context step walks
 * back over adjectives and uses the same list and endings to classify the words it passes. An
 * empty optional means that no source could tell.
 */
#include "textnorm/LexicalTagger.h"

#include "textnorm/text_util.h"

#include <unicode/uchar.h>

#include <array>
#include <utility>

namespace textnorm {

namespace {

// Keys must be lower case, because words are lower-cased before the lookup. emplace leaves an
// existing key alone, so a word added to two lists keeps the class of the earlier one.
std::unordered_map<std::string, LexicalClass> builtinLexicon() {
    std::unordered_map<std::string, LexicalClass> lexicon;
    for (const char* w : {"a", "an", "the", "this", "that", "these", "those", "each", "every", "no",
                          "any", "some", "my", "your", "his", "her", "its", "our", "their", "another",
                          "which", "what", "whose"}) {
        lexicon.emplace(w, LexicalClass::determiner);
    }
    for (const char* w : {"i", "you", "he", "she", "it", "we", "they", "me", "him", "us", "them",
                          "mine", "yours", "hers", "ours", "theirs", "who", "whom"}) {
        lexicon.emplace(w, LexicalClass::pronoun);
    }
    for (const char* w : {"in", "on", "at", "by", "for", "with", "from", "of", "into", "onto",
                          "over", "under", "about", "after", "before", "between", "through",
                          "per", "without", "within", "across", "near"}) {
        lexicon.emplace(w, LexicalClass::preposition);
    }
    for (const char* w : {"and", "or", "but", "nor", "so", "yet", "if", "because", "while", "than"}) {
        lexicon.emplace(w, LexicalClass::conjunction);
    }
    for (const char* w : {"is", "are", "was", "were", "be", "been", "am", "have", "has", "had", "do",
                          "does", "did", "go", "put", "draw", "type", "add", "press", "write"}) {
        lexicon.emplace(w, LexicalClass::verb);
    }
    for (const char* w : {"big", "small", "little", "large", "tiny", "red", "blue", "green", "black",
                          "white", "long", "short", "final", "new", "old", "single", "first", "last",
                          "next", "bright", "dark", "good", "bad"}) {
        lexicon.emplace(w, LexicalClass::adjective);
    }
    for (const char* w : {"very", "too", "also", "not", "just", "then", "now", "here", "there"}) {
        lexicon.emplace(w, LexicalClass::adverb);
    }
    for (const char* w : {"zero", "one", "two", "three", "four", "five", "six", "seven", "eight",
                          "nine", "ten", "hundred", "thousand", "million"}) {
        lexicon.emplace(w, LexicalClass::number);
    }
    return lexicon;
}

// Words that make the word directly after them a verb, as in "to dot".
constexpr std::array<std::string_view, 10> kVerbCues = {
    "to", "will", "would", "can", "could", "shall", "should", "may", "might", "must"};

// The apostrophe counts as part of a word, so "don't" is one word; a hyphen ends it.
bool isWordChar(char32_t c) {
    return u_isalnum(static_cast<UChar32>(c)) != 0 || c == U'\'';
}

// The run of word characters starting at `offset`.
std::string_view wordAt(std::string_view text, std::size_t offset) {
    // Reads forward only: an offset inside a word yields its tail, and one on a space or mark
    // yields an empty view. Offsets are bytes, so the end is taken from the offset and length of
    // the last code point.
    const auto cps = text::code_points(text.substr(offset));
    std::size_t end = 0;
    for (const auto& c : cps) {
        if (!isWordChar(c.cp)) break;
        end = c.offset + c.length;
    }
    return text.substr(offset, end);
}

// The word directly before `offset`, separated from it by spaces only.
std::string_view wordBefore(std::string_view text, std::size_t offset) {
    std::size_t end = offset;
    while (end > 0 && text[end - 1] == ' ') --end;
    // At least one space is required, so the start of the text or a mark right before the offset
    // gives no word. In "big, dot" the comma stops the backward scan at once and the result is
    // empty too.
    if (end == offset) return {};
    const auto cps = text::code_points(text.substr(0, end));
    std::size_t start = end;
    for (auto it = cps.rbegin(); it != cps.rend() && isWordChar(it->cp); ++it) start = it->offset;
    return text.substr(start, end - start);
}

// Rules are tried in table order and the first match wins, so an ending placed earlier takes
// precedence.
std::optional<LexicalClass> suffixClass(std::string_view w) {
    struct Rule {
        std::string_view suffix;
        LexicalClass cls;
    };
    static constexpr Rule kRules[] = {
        {"ly", LexicalClass::adverb},       {"ness", LexicalClass::noun},
        {"ment", LexicalClass::noun},       {"tion", LexicalClass::noun},
        {"sion", LexicalClass::noun},       {"ity", LexicalClass::noun},
        {"ship", LexicalClass::noun},       {"ize", LexicalClass::verb},
        {"ise", LexicalClass::verb},        {"ify", LexicalClass::verb},
        {"ous", LexicalClass::adjective},   {"ful", LexicalClass::adjective},
        {"able", LexicalClass::adjective},  {"ible", LexicalClass::adjective},
        {"ive", LexicalClass::adjective},   {"less", LexicalClass::adjective},
    };
    for (const auto& rule : kRules) {
        // The stem must have at least three bytes: "badly" (5 > 4) is an adverb, while "ugly" (4 >
        // 4 fails) matches nothing.
        if (w.size() > rule.suffix.size() + 2 && w.ends_with(rule.suffix)) return rule.cls;
    }
    return std::nullopt;
}

}  // namespace

LexiconTagger::LexiconTagger() : lexicon_(builtinLexicon()) {}

LexiconTagger::LexiconTagger(std::unordered_map<std::string, LexicalClass> lexicon)
    : lexicon_(std::move(lexicon)) {}

// Expects a word that is already lower-cased; the lookup itself is case-sensitive.
std::optional<LexicalClass> LexiconTagger::lexiconClass(std::string_view lowerWord) const {
    const auto it = lexicon_.find(std::string(lowerWord));
    if (it == lexicon_.end()) return std::nullopt;
    return it->second;
}

// For "dot" in "a small dot", the first hop meets the adjective "small" and moves back, and the
// second meets the determiner "a", so the answer is noun. Three hops allow at most two adjectives
// between determiner and word.
std::optional<LexicalClass> LexiconTagger::contextClass(std::string_view text, std::size_t offset) const {
    std::size_t at = offset;
    // Skip adjectives back to a determiner: "a small dot".
    for (int hops = 0; hops < 3; ++hops) {
        const std::string_view before = wordBefore(text, at);
        if (before.empty()) return std::nullopt;
        const std::string lower = text::to_lower(before);
        for (const auto cue : kVerbCues) {
            // A verb cue counts only directly before the word, not across skipped adjectives.
            if (hops == 0 && lower == cue) return LexicalClass::verb;
        }
        const auto cls = lexiconClass(lower);
        if (cls == LexicalClass::determiner) return LexicalClass::noun;
        // The ending is checked as well, so an adjective absent from the lexicon, such as
        // "colorful", can be skipped too.
        if (cls != LexicalClass::adjective && suffixClass(lower) != LexicalClass::adjective) {
            return std::nullopt;
        }
        // wordBefore returns a view into text, so the pointer difference is the byte offset for
        // the next hop. Returning a copy there would break this.
        at = static_cast<std::size_t>(before.data() - text.data());
    }
    return std::nullopt;
}

std::optional<LexicalClass> LexiconTagger::tag(std::string_view text, std::size_t offset) const {
    if (offset >= text.size()) return std::nullopt;
    const std::string_view word = wordAt(text, offset);
    if (word.empty()) return std::nullopt;
    const std::string lower = text::to_lower(word);
    // The lexicon outranks context: "type" is listed as a verb and stays one even after "the".
    if (const auto cls = lexiconClass(lower)) return cls;
    if (const auto cls = contextClass(text, offset)) return cls;
    return suffixClass(lower);
}

}  // namespace textnorm
