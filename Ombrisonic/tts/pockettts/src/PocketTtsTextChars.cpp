/*
 * Moves text between UTF-8 and UTF-32, so that callers can index whole code points, and answers
 * character questions through stateless ICU lookups.
 */
#include "PocketTtsTextChars.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <vector>

namespace ombrisonic::pockettts_text {

std::u32string toU32(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    std::int32_t i = 0;
    const auto length = static_cast<std::int32_t>(text.size());
    while (i < length) {
        UChar32 c = 0;
        // U8_NEXT always moves i forward and sets c negative for an ill-formed sequence, which
        // then becomes one U+FFFD.
        U8_NEXT(text.data(), i, length, c);
        out.push_back(c < 0 ? U'\uFFFD' : static_cast<char32_t>(c));
    }
    return out;
}

std::string toU8(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char32_t c : text) {
        char buffer[4];
        std::int32_t length = 0;
        UBool error = false;
        U8_APPEND(buffer, length, 4, static_cast<UChar32>(c), error);
        // Surrogates and values above U+10FFFF set error and are dropped; four bytes are enough
        // for any other code point.
        if (!error) out.append(buffer, static_cast<std::size_t>(length));
    }
    return out;
}

bool isWhitespace(char32_t c) { return u_isUWhiteSpace(static_cast<UChar32>(c)); }

bool isWhitespaceNotNewline(char32_t c) {
    switch (c) {
        case U'\n': case U'\r': case U'\v': case U'\f': case U'\u0085': case U'\u2028': case U'\u2029': return false;
        default: return isWhitespace(c);
    }
}

bool isLetter(char32_t c) { return u_isalpha(static_cast<UChar32>(c)); }
bool isDigit(char32_t c) { return u_isdigit(static_cast<UChar32>(c)); }

bool isNumeric(char32_t c) {
    const auto type = u_charType(static_cast<UChar32>(c));
    return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

bool isUpper(char32_t c) { return u_isUUppercase(static_cast<UChar32>(c)); }

bool isClosingMark(char32_t c) {
    switch (c) {
        // The straight quotes are in isOpeningMark too, as their shape doesn't tell the side.
        case U'"': case U'\'': case U')': case U']': case U'\u00BB': case U'\u201D': case U'\u2019': return true;
        default: return false;
    }
}

bool isOpeningMark(char32_t c) {
    switch (c) {
        case U'"': case U'\'': case U'(': case U'[': case U'\u00AB': case U'\u201C': case U'\u2018': return true;
        default: return false;
    }
}

// The root locale keeps the result independent of the system language. U+00DF becomes two
// characters, which is why a string is returned.
std::u32string upperCased(char32_t c) {
    icu::UnicodeString text(static_cast<UChar32>(c));
    text.toUpper(icu::Locale::getRoot());
    std::string utf8;
    text.toUTF8String(utf8);
    return toU32(utf8);
}

std::string lowerCased(std::u32string_view text) {
    auto unicode = icu::UnicodeString::fromUTF8(toU8(text));
    unicode.toLower(icu::Locale::getRoot());
    std::string utf8;
    unicode.toUTF8String(utf8);
    return utf8;
}

std::u32string trimmed(std::u32string_view text, bool (*isSpace)(char32_t)) {
    // For blank-only text begin reaches end, the second loop does nothing and the result is empty.
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && isSpace(text[begin])) ++begin;
    while (end > begin && isSpace(text[end - 1])) --end;
    return std::u32string(text.substr(begin, end - begin));
}

std::vector<std::u32string> blankSeparated(std::u32string_view text) {
    std::vector<std::u32string> pieces;
    std::size_t start = 0;
    // The extra round at text.size() closes the last piece. Only U+0020 separates, so other
    // whitespace stays inside a piece.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == U' ') {
            if (i > start) pieces.emplace_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    return pieces;
}

}  // namespace ombrisonic::pockettts_text
