#pragma once
// Rule-based Spanish (Castilian) text -> IPA with stress marks (U+02C8,
// U+02CC). The lexicon overrides the rules for stressed words. Pure functions
// over constant tables; callable from any thread. Never fails.

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace ombrisonic::SpanishG2P {

using PhonemeTable = std::unordered_map<std::string, std::string>;

struct Token {
    std::string text;
    bool isWord = false;
    bool operator==(const Token&) const = default;
};

enum class Stress { primary, secondary, none };

struct OutputPiece {
    bool isPunctuation = false;
    std::string text;
};

// The whole text; lower and caseSensitive are the Spanish lexicon's tables
// (keys composed, as KokoroAneLexicon keeps them).
std::string phonemizeText(std::string_view text, const PhonemeTable& lower, const PhonemeTable& caseSensitive);

// Letter runs are words; other characters are one-character tokens, except
// whitespace, numbers and "_", which only separate words.
std::vector<Token> tokenize(std::string_view text);
// One to five capitals that are spelled by their letter names (see the rules in the source).
bool isAcronym(std::string_view word);
std::string spellAcronym(std::string_view word);
std::string joinPieces(const std::vector<OutputPiece>& pieces);

// --- word level ---

enum class SegmentKind { consonant, vowel, glide };

struct Segment {
    std::string phone;
    SegmentKind kind = SegmentKind::consonant;
    bool accented = false;
};

struct Syllable {
    std::vector<std::size_t> onset;
    std::vector<std::size_t> nucleus;
    std::vector<std::size_t> coda;
};

std::string phonemizeWord(std::string_view word, Stress stress);
// Only Spanish letters: others lose their diacritics or are dropped.
std::u32string normalizeLetters(std::string_view word);
std::vector<Segment> letterSegments(const std::u32string& letters);
// Revises segment kinds in place; nothing when there is no vowel or glide.
std::optional<std::vector<Syllable>> syllabify(std::vector<Segment>& segments);
std::size_t stressedSyllable(std::string_view word, const std::vector<Segment>& segments,
                             const std::vector<Syllable>& syllables);
// (prefix, vowel part) of a nucleus.
std::pair<std::string, std::string> renderNucleus(const std::vector<std::size_t>& nucleus,
                                                  const std::vector<Segment>& segments);
// Stops to approximants and nasal assimilation, with the previous word's last
// sound as context; with onlyFirst only the first sound is adapted.
std::string applyAllophones(std::string_view phonemes, std::optional<char32_t> previous, bool onlyFirst);

}  // namespace ombrisonic::SpanishG2P
