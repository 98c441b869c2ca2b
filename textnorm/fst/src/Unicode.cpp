/*
 * Classifies characters through ICU and trims text by whole characters: trim decodes the UTF-8,
 * finds the outermost characters that are not white space and maps them back to byte offsets, so
 * the result is a view into the caller's bytes.
 */
#include "Unicode.h"

#include <unicode/uchar.h>

#include "Utf8.h"

namespace textnorm::fst::unicode {

bool isWhitespace(char32_t c) { return u_isUWhiteSpace(static_cast<UChar32>(c)); }

bool isWordChar(char32_t c) {
    auto cp = static_cast<UChar32>(c);
    if (u_hasBinaryProperty(cp, UCHAR_ALPHABETIC) || u_isUWhiteSpace(cp)) return true;
    auto type = u_charType(cp);
    return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

std::string_view trim(std::string_view text) {
    auto decoded = utf8::decode(text);
    std::size_t first = 0, last = decoded.chars.size();
    while (first < last && isWhitespace(decoded.chars[first])) ++first;
    while (last > first && isWhitespace(decoded.chars[last - 1])) --last;
    if (first == last) return text.substr(0, 0);
    std::size_t begin = decoded.offsets[first];
    // offsets has no entry past the last character.
    std::size_t end = last < decoded.offsets.size() ? decoded.offsets[last] : text.size();
    return text.substr(begin, end - begin);
}

}  // namespace textnorm::fst::unicode
