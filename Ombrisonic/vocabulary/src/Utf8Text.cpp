/*
 * Wraps ICU for UTF-8 strings. Trimming walks the bytes from both ends and copies out the middle,
 * while lower-casing and splitting go through UTF-16 and back. Only isValidUtf8 reports malformed
 * input; the conversions to UTF-16 put U+FFFD in its place.
 */
#include "Utf8Text.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include <cstdint>
#include <memory>
#include <stdexcept>

namespace ombrisonic::vocabtext {

bool isValidUtf8(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    // A dry run without a destination: ICU only counts the UTF-16 units. Valid non-empty text
    // therefore ends in the buffer overflow status, which has to count as success, whereas
    // malformed text gives a different error.
    u_strFromUTF8(nullptr, 0, &length, text.data(), static_cast<int32_t>(text.size()), &status);
    return status == U_BUFFER_OVERFLOW_ERROR || status == U_STRING_NOT_TERMINATED_WARNING || U_SUCCESS(status);
}

template <typename Keep>
static std::string trimCodePoints(std::string_view text, Keep isTrimmed) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    int32_t begin = 0;
    while (begin < length) {
        int32_t next = begin;
        UChar32 c;
        U8_NEXT(bytes, next, length, c);
        // A malformed sequence decodes to a negative value and stops the trimming, so its bytes
        // stay in the result.
        if (c < 0 || !isTrimmed(c)) break;
        begin = next;
    }
    int32_t end = length;
    while (end > begin) {
        int32_t previous = end;
        UChar32 c;
        U8_PREV(bytes, begin, previous, c);
        if (c < 0 || !isTrimmed(c)) break;
        end = previous;
    }
    return std::string(text.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin)));
}

std::string trimWhitespace(std::string_view text) {
    return trimCodePoints(text, [](UChar32 c) { return u_isUWhiteSpace(c) != 0; });
}

std::string trimSpacesAndTabs(std::string_view text) {
    // The tab needs its own test because Unicode classes it as a control character, not as a space
    // separator.
    return trimCodePoints(text, [](UChar32 c) { return c == 0x09 || u_charType(c) == U_SPACE_SEPARATOR; });
}

std::string lowercased(std::string_view text) {
    std::string out;
    icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())))
        .toLower(icu::Locale::getRoot())
        .toUTF8String(out);
    return out;
}

std::vector<std::string> graphemeClusters(const std::string& text) {
    std::vector<std::string> symbols;
    const auto unicode = icu::UnicodeString::fromUTF8(text);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> breaks(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) throw std::runtime_error("ICU character break iterator unavailable");
    breaks->setText(unicode);
    // The boundaries are UTF-16 offsets, so the pieces must be cut from the converted string, not
    // from the UTF-8 bytes. An "e" followed by U+0301 comes out as one element.
    for (int32_t start = breaks->first(), end = breaks->next(); end != icu::BreakIterator::DONE;
         start = end, end = breaks->next()) {
        std::string symbol;
        unicode.tempSubStringBetween(start, end).toUTF8String(symbol);
        symbols.push_back(std::move(symbol));
    }
    return symbols;
}

}  // namespace ombrisonic::vocabtext
