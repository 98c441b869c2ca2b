#pragma once
// Unicode helpers of the front ends over UTF-8 strings (ICU underneath).
// Pure and thread-safe. Input that is not valid UTF-8 is read with U+FFFD.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ombrisonic::g2ptext {

// The extended grapheme clusters of the text, in order.
std::vector<std::string> graphemes(std::string_view text);
// Canonical composition: canonically equivalent texts give equal results,
// which is how map keys compare.
std::string nfc(std::string_view text);
// Full Unicode lower-casing (root locale).
std::string lowercased(std::string_view text);
// The Unicode scalars of the text.
std::u32string scalars(std::string_view text);
std::size_t scalarCount(std::string_view text);
void appendScalar(std::string& out, char32_t scalar);
// Strict: no overlongs, surrogates or truncated sequences.
bool isValidUtf8(std::span<const unsigned char> bytes);
// Character tests on a character's first scalar: Alphabetic, White_Space,
// any numeric type.
bool isLetterCharacter(std::string_view character);
bool isWhitespaceCharacter(std::string_view character);
bool isNumberCharacter(std::string_view character);
// Canonical decomposition (NFD).
std::string nfd(std::string_view text);
// Full Unicode upper-casing (root locale).
std::string uppercased(std::string_view text);
// Decodes one scalar at byte offset at; sets length to its byte count.
char32_t decodeScalarAt(std::string_view text, std::size_t at, std::size_t& length);

}  // namespace ombrisonic::g2ptext
