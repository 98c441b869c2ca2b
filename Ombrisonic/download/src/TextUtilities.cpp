/*
 * Trims, splits, lower-cases, validates and shortens UTF-8 text held in plain byte strings. The
 * two whitespace trimmers step through the text with decodeAt and test each scalar with
 * isUnicodeWhitespace, while isValidUtf8 has its own stricter decoding. Only prefixCharacters uses
 * ICU, because user-perceived characters can span several scalars. No function keeps state between
 * calls.
 */
#include "TextUtilities.h"

#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include <memory>

namespace ombrisonic::detail {

namespace {

// Decodes one scalar at `pos` (lenient: a bad byte reads as U+FFFD of length 1).
char32_t decodeAt(std::string_view text, size_t pos, size_t& length) {
    // pos must be below text.size(). The lead byte's high bits give the number of continuation
    // bytes, its low bits the top of the value. E2 80 89 starts with 2, grows to 0x80, then to
    // 0x2009, with length 3.
    const auto byte = static_cast<unsigned char>(text[pos]);
    size_t needed = 0;
    char32_t value = 0;
    if (byte < 0x80) {
        length = 1;
        return byte;
    } else if ((byte & 0xE0) == 0xC0) {
        needed = 1;
        value = byte & 0x1F;
    } else if ((byte & 0xF0) == 0xE0) {
        needed = 2;
        value = byte & 0x0F;
    } else if ((byte & 0xF8) == 0xF0) {
        needed = 3;
        value = byte & 0x07;
    } else {
        length = 1;
        return 0xFFFD;
    }
    // The sequence is cut off by the end of the text. Length 1 keeps callers moving forward and
    // lets them look at the following bytes afresh.
    if (pos + needed >= text.size()) {
        length = 1;
        return 0xFFFD;
    }
    for (size_t i = 1; i <= needed; ++i) {
        const auto next = static_cast<unsigned char>(text[pos + i]);
        if ((next & 0xC0) != 0x80) {
            length = 1;
            return 0xFFFD;
        }
        value = (value << 6) | (next & 0x3F);
    }
    length = needed + 1;
    return value;
}

bool isUnicodeWhitespace(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

}  // namespace

std::string asciiLowerCased(std::string text) {
    for (auto& c : text) {
        // Bytes from 0x80 up are left alone, so multi-byte UTF-8 sequences survive, and the result
        // does not depend on the locale.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

std::string trimmingCharacters(std::string_view text, std::string_view set) {
    const auto begin = text.find_first_not_of(set);
    // Text made up entirely of set characters, or empty text, ends here, so the search from the
    // back must find something. For "--a-b--" and "-", begin is 2 and end is 4, which gives "a-b".
    if (begin == std::string_view::npos) return {};
    const auto end = text.find_last_not_of(set);
    return std::string(text.substr(begin, end - begin + 1));
}

std::vector<std::string> splitOnBlanks(std::string_view text) {
    std::vector<std::string> pieces;
    std::string current;
    for (char c : text) {
        if (c == ' ' || c == '\t') {
            if (!current.empty()) pieces.push_back(std::move(current));
            // A moved-from string has an unspecified value, so it is cleared before reuse.
            current.clear();
        } else {
            current.push_back(c);
        }
    }
    if (!current.empty()) pieces.push_back(std::move(current));
    return pieces;
}

std::string_view trimmingLeadingWhitespace(std::string_view text) {
    size_t pos = 0;
    while (pos < text.size()) {
        size_t length = 0;
        const char32_t c = decodeAt(text, pos, length);
        if (!isUnicodeWhitespace(c)) break;
        pos += length;
    }
    // The result is a view into the caller's bytes and is valid only as long as they are.
    return text.substr(pos);
}

std::string trimmingWhitespace(std::string_view text) {
    text = trimmingLeadingWhitespace(text);
    // Walk scalars forward, remembering the end of the last non-space one.
    size_t pos = 0;
    size_t end = 0;
    while (pos < text.size()) {
        size_t length = 0;
        const char32_t c = decodeAt(text, pos, length);
        pos += length;
        // Inner spaces are kept once a later scalar moves end past them: "a b " ends at 3. Text of
        // white space only leaves end at 0 and gives an empty string.
        if (!isUnicodeWhitespace(c)) end = pos;
    }
    return std::string(text.substr(0, end));
}

bool isValidUtf8(std::string_view text) {
    size_t pos = 0;
    while (pos < text.size()) {
        const auto byte = static_cast<unsigned char>(text[pos]);
        size_t needed = 0;
        char32_t value = 0;
        if (byte < 0x80) {
            ++pos;
            // C0 and C1 are excluded because they could only start overlong forms of ASCII, so
            // two-byte sequences need no check below. F4 still does: F4 90 80 80 decodes to
            // 0x110000.
            continue;
        } else if (byte >= 0xC2 && byte <= 0xDF) {
            needed = 1;
            value = byte & 0x1F;
        } else if ((byte & 0xF0) == 0xE0) {
            needed = 2;
            value = byte & 0x0F;
        } else if (byte >= 0xF0 && byte <= 0xF4) {
            needed = 3;
            value = byte & 0x07;
        } else {
            return false;
        }
        if (pos + needed >= text.size()) return false;
        for (size_t i = 1; i <= needed; ++i) {
            const auto next = static_cast<unsigned char>(text[pos + i]);
            if ((next & 0xC0) != 0x80) return false;
            value = (value << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are invalid.
        if ((needed == 2 && value < 0x800) || (needed == 3 && (value < 0x10000 || value > 0x10FFFF)) ||
            (value >= 0xD800 && value <= 0xDFFF)) {
            return false;
        }
        pos += needed + 1;
    }
    return true;
}

std::string prefixCharacters(const std::string& text, size_t count) {
    const icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(text);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> characters(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    // Without a break iterator the text comes back whole, not shortened.
    if (U_FAILURE(status) || !characters) return text;
    characters->setText(unicode);
    int32_t end = characters->first();
    for (size_t i = 0; i < count; ++i) {
        const int32_t next = characters->next();
        // DONE is not a position, so it must not reach end; a count beyond the text returns all of
        // it. Positions are UTF-16 units: "e", U+0301, "x" with count 1 stops at 2 and keeps the
        // accent.
        if (next == icu::BreakIterator::DONE) break;
        end = next;
    }
    std::string out;
    unicode.tempSubString(0, end).toUTF8String(out);
    return out;
}

}  // namespace ombrisonic::detail
