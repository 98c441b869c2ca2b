#pragma once
// Unicode scalars of UTF-8 phoneme strings, each with its own UTF-8 bytes
// (the form vocabulary and pause-table keys take).

#include <string>
#include <string_view>
#include <vector>

namespace ombrisonic::kokoro_text {

struct Scalar {
    char32_t value;
    std::string utf8;
};

// Ill-formed bytes read as U+FFFD, one per bad byte.
std::vector<Scalar> scalars(std::string_view text);

// Character.isWhitespace for one scalar.
bool isWhitespace(char32_t scalar) noexcept;

// By the first scalar of a Character (grapheme cluster): alphabetic, has a
// numeric value, whitespace.
bool isLetter(std::string_view character);
bool isNumber(std::string_view character);
bool isWhitespace(std::string_view character);

}  // namespace ombrisonic::kokoro_text
