#pragma once
// Sentence-level French rules: tokens, fixed phrases, acronyms, elision,
// stress, hyphen compounds, liaison and joining, around a per-word lookup
// the caller supplies; plus the adaptation of raw phoneme strings. Pure
// functions over constant tables; callable from any thread. Never fails.

#include "ombrisonic/g2p/KokoroAneLexicon.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ombrisonic::FrenchPhonology {

struct Token {
    std::string text;
    bool isWord = false;
    bool spaceBefore = false;
    bool operator==(const Token&) const = default;
};

enum class StressMode { primary, secondary, none };

struct LookupResult {
    enum class Kind { lexiconEntry, rawPhonemes };
    Kind kind = Kind::lexiconEntry;
    std::string phonemes;
    bool hAspire = false;  // lexicon entries only

    static LookupResult lexiconEntry(std::string phonemes, bool hAspire) {
        return {Kind::lexiconEntry, std::move(phonemes), hAspire};
    }
    static LookupResult rawPhonemes(std::string phonemes) { return {Kind::rawPhonemes, std::move(phonemes), false}; }
};

// Lower-case word -> its entry, or nothing. Must not change during one call.
using Lookup = std::function<std::optional<LookupResult>(const std::string& word)>;

struct Piece {
    bool isWord = false;
    std::string text;
    bool spaceBefore = false;
};

std::string phonemizeText(std::string_view text, const KokoroAneLexicon& lexicon, const Lookup& lookup);

std::vector<Token> tokenize(std::string_view text);
// (tokens consumed, phonemes) of the fixed phrase starting at index.
std::optional<std::pair<std::size_t, std::string>> matchPhrase(const std::vector<Token>& tokens, std::size_t index);
bool isAcronym(std::string_view text);
std::string spellLetters(std::string_view word);
// (phonemes, hAspire).
std::pair<std::string, bool> phonemizeWord(const std::string& word, StressMode mode, const Lookup& lookup);
// Index of the stressed vowel among the scalars, -1 without a vowel.
int stressIndex(const std::u32string& scalars);
std::string applyStress(std::string_view phonemes, StressMode mode);
// The word's phonemes with its liaison consonant appended when it has one.
std::string applyLiaison(std::string_view word, std::string_view phonemes);
std::string joinPieces(const std::vector<Piece>& pieces);

// Normalises raw phonemes (exceptions, the neural fallback, elided prefixes)
// with the help of the lower-case spelling (may be empty).
std::string adaptPhonemes(std::string_view phonemes, std::string_view spelling);
// Capture group 1 of every match; empty when the pattern does not compile.
std::vector<std::string> regexCaptures(std::string_view text, const char* pattern);

bool isVowel(char32_t scalar);
bool isConsonant(char32_t scalar);

}  // namespace ombrisonic::FrenchPhonology
