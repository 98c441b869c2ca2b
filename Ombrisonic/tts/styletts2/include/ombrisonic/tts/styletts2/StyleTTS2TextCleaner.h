#pragma once
// The StyleTTS2 symbol table (177 user-perceived characters) and the encoder
// from a phoneme string to token ids. Tables are built once; thread-safe.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace ombrisonic::StyleTTS2TextCleaner {

inline constexpr const char* padSymbol = "$";
// The 16 punctuation symbols, ids 1 to 16 (the last one a plain space).
const std::string& punctuation();
const std::string& letters();
// 109 code points; apostrophe + U+0329 near the end is one character.
const std::string& ipaLetters();

// Pad, punctuation, letters, IPA letters, each split into grapheme clusters.
const std::vector<std::string>& symbols();
// Symbol (NFC) -> index in symbols().
const std::unordered_map<std::string, std::int32_t>& dictionary();
// 177.
std::size_t vocabularySize();

// The id of every character (grapheme cluster, compared in NFC) the table
// holds, in order, after a leading 0 when prependPad; others are dropped.
std::vector<std::int32_t> encode(std::string_view text, bool prependPad);

}  // namespace ombrisonic::StyleTTS2TextCleaner
