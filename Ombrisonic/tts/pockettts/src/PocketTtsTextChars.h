#pragma once
// Character helpers of the PocketTTS text preparation: UTF-32 working text
// and the character classes the chunker asks about (ICU properties).

#include <string>
#include <string_view>

namespace ombrisonic::pockettts_text {

std::u32string toU32(std::string_view text);
std::string toU8(std::u32string_view text);

bool isWhitespace(char32_t c);            // White_Space, newlines included
bool isWhitespaceNotNewline(char32_t c);  // the same without line breaks
bool isLetter(char32_t c);
bool isDigit(char32_t c);    // decimal digits
bool isNumeric(char32_t c);  // any number category
bool isUpper(char32_t c);
bool isClosingMark(char32_t c);
bool isOpeningMark(char32_t c);
// Full case mappings in the root locale (one character may become several).
std::u32string upperCased(char32_t c);
std::string lowerCased(std::u32string_view text);

std::u32string trimmed(std::u32string_view text, bool (*isSpace)(char32_t) = isWhitespace);
// Pieces between single blanks, empty pieces dropped.
std::vector<std::u32string> blankSeparated(std::u32string_view text);

}  // namespace ombrisonic::pockettts_text
