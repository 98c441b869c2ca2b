/*
 * Joins spelled-out French letter names into capitals, so "a bé cé" becomes "ABC". parse walks the
 * words from left to right, trying two-word names before one-word names, and declines the whole
 * span at the first word that fits neither. reach admits tokens that can be part of a letter name.
 */
#include "textnorm/itn/fr/word.h"

#include "textnorm/text_util.h"

#include <array>
#include <utility>

namespace textnorm::itn::fr::word {

namespace {

// W and Y are absent because their names take two words, listed in kTwoWordLetters.
constexpr std::array<std::pair<std::string_view, char>, 24> kOneWordLetters = {{
    {"a", 'A'},    {"bé", 'B'},    {"cé", 'C'},   {"dé", 'D'},    {"e", 'E'},    {"effe", 'F'},
    {"gé", 'G'},   {"hache", 'H'}, {"i", 'I'},    {"ji", 'J'},    {"ka", 'K'},   {"elle", 'L'},
    {"emme", 'M'}, {"enne", 'N'},  {"o", 'O'},    {"pé", 'P'},    {"ku", 'Q'},   {"erre", 'R'},
    {"esse", 'S'}, {"té", 'T'},    {"u", 'U'},    {"vé", 'V'},    {"ixe", 'X'},  {"zède", 'Z'},
}};

struct TwoWordLetter {
    std::string_view first;
    std::string_view second;
    char letter;
};

constexpr std::array<TwoWordLetter, 2> kTwoWordLetters = {{
    {"double", "vé", 'W'},
    {"i", "grec", 'Y'},
}};

}  // namespace

std::optional<std::string> parse(std::string_view span) {
    const std::string text = text::to_lower(text::trim(span));
    const auto words = text::split_white_space(text);
    // Counts words, not letters: "a" alone is declined, but "double vé" passes and gives the
    // single letter W.
    if (words.size() < 2) return std::nullopt;

    std::string letters;
    for (std::size_t i = 0; i < words.size();) {
        bool matched = false;
        if (i + 1 < words.size()) {
            for (const TwoWordLetter& two : kTwoWordLetters) {
                if (words[i] == two.first && words[i + 1] == two.second) {
                    letters.push_back(two.letter);
                    i += 2;
                    matched = true;
                    break;
                }
            }
        }
        if (matched) continue;
        for (const auto& [name, letter] : kOneWordLetters) {
            if (words[i] == name) {
                letters.push_back(letter);
                matched = true;
                break;
            }
        }
        // One unknown word discards the letters gathered so far, so there is no partial result.
        if (!matched) return std::nullopt;
        ++i;
    }
    return letters;
}

namespace {

bool is_fr_letter_word(std::string_view token_lower) {
    // "double" and "grec" are no letters by themselves and have no entry in the one-word table,
    // yet must be admitted so that a span can hold "double vé" or "i grec". parse still refuses
    // them when they stand alone.
    if (token_lower == "double" || token_lower == "vé" || token_lower == "grec") return true;
    for (const auto& [name, letter] : kOneWordLetters) {
        if (token_lower == name) return true;
    }
    return false;
}

}  // namespace

std::size_t reach(const SentenceText& sentence, std::size_t start, std::size_t limit) {
    return sentence.reach(start, limit, TokenFilter{.all = is_fr_letter_word});
}

}  // namespace textnorm::itn::fr::word
