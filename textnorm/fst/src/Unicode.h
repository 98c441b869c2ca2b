#pragma once
// Unicode properties the driver needs (through ICU).

#include <string_view>

namespace textnorm::fst::unicode {

bool isWhitespace(char32_t c);  // White_Space
bool isWordChar(char32_t c);    // Alphabetic, Numeric or White_Space

// Text without leading and trailing White_Space characters (valid UTF-8 in).
std::string_view trim(std::string_view text);

}  // namespace textnorm::fst::unicode
