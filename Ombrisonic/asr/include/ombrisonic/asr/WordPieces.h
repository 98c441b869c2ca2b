#pragma once
// Words made of vocabulary pieces. A piece that begins with U+2581 or a space
// ("prefixed") starts a new word; "'", "’" and "-" between pieces keep a word
// together. Pure functions, safe on any thread.

#include "ombrisonic/asr/AsrModelVersion.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ombrisonic {

// One word of a piece list.
struct SeamWord {
    std::string text;            // normalizedWordText of the word's pieces
    std::int64_t timestamp = 0;  // value given for the word's first piece (a frame)
    std::int64_t index = 0;      // position of the word's first piece
    bool operator==(const SeamWord&) const = default;
};

// Some scalar is not punctuation (general category P); false for "".
bool containsNonPunctuation(std::string_view text);
// Starts with U+2581 or U+0020.
bool isPrefixedPiece(std::string_view piece);
// The piece without one leading U+2581, white space trimmed.
std::string pieceContent(std::string_view piece);
// Non-empty content made only of punctuation.
bool isPunctuationOnlyPiece(std::string_view piece);
// The piece at index opens a word (false for an index outside the list).
bool isWordStartPiece(std::span<const std::string> pieces, std::int64_t index);
// One past the last piece of the word starting at `start`.
std::int64_t wordEndIndex(std::span<const std::string> pieces, std::int64_t start);
// The pieces of the first word; pieces before it are skipped.
std::vector<std::string> firstWordPieces(std::span<const std::string> pieces);
// Joined, U+2581 -> space, "’" -> "'", lower-cased, white space and
// punctuation trimmed from both ends.
std::string normalizedWordText(std::span<const std::string> pieces);
// The words starting below min(limit, pieces, values).
std::vector<SeamWord> collectWords(std::span<const std::string> pieces, std::span<const std::int64_t> values,
                                   std::int64_t limit);
// Prefix rule (shorter has 2+ characters) or 2 x edit distance <= longer length.
bool wordsAreSimilar(std::string_view first, std::string_view second);
// First character after the leading U+2581s and spaces; none for "<unk>".
std::optional<std::string> firstContentCharacter(std::string_view piece);
// Index of the last prefixed piece when it is at least 1.
std::optional<std::int64_t> lastWordStartIndex(std::span<const std::string> pieces);
// Where the last word begins: lastWordStartIndex (or 0); for tdtJa the first
// token within 12 frames of the largest timestamp (0 unless the lists match).
std::int64_t trailingWordStartIndex(std::span<const std::string> pieces, std::span<const std::int64_t> timestamps,
                                    std::optional<AsrModelVersion> version);
// The pieces begin inside a word (empty and "<unk>" pieces skipped); always false for tdtJa.
bool startsWithWordContinuation(std::span<const std::string> pieces, std::optional<AsrModelVersion> version);

}  // namespace ombrisonic
