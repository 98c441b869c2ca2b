/*
 * Wraps ICU to normalise, classify and trim UTF-8 text. The two classifiers share one decoder for
 * the first code point and answer false when there is none to decode.
 */
#include "StyleTTS2Unicode.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

namespace ombrisonic::styletts2 {

namespace {

// Returns a negative value both for empty text and for a malformed leading sequence, which is how
// U8_NEXT reports one, so callers test the sign before any property lookup.
UChar32 firstScalar(std::string_view text) {
    if (text.empty()) return -1;
    UChar32 c = 0;
    std::int32_t i = 0;
    U8_NEXT(reinterpret_cast<const std::uint8_t*>(text.data()), i, static_cast<std::int32_t>(text.size()), c);
    return c;
}

}  // namespace

std::string nfc(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* normalizer = icu::Normalizer2::getNFCInstance(status);
    const auto input = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
    // The status must be checked before the normalizer is dereferenced, as it is not usable after
    // a failure. On either failure the text comes back unchanged.
    if (U_FAILURE(status)) return std::string(text);
    const icu::UnicodeString normalized = normalizer->normalize(input, status);
    if (U_FAILURE(status)) return std::string(text);
    std::string out;
    normalized.toUTF8String(out);
    return out;
}

bool startsWithWhitespace(std::string_view cluster) {
    const UChar32 c = firstScalar(cluster);
    return c >= 0 && u_isUWhiteSpace(c);
}

bool startsWithLetterOrNumber(std::string_view cluster) {
    const UChar32 c = firstScalar(cluster);
    if (c < 0) return false;
    // The mask has a single bit set, for the character's general category, so one test covers all
    // letter and number categories.
    const auto mask = U_GET_GC_MASK(c);
    return (mask & (U_GC_L_MASK | U_GC_N_MASK)) != 0;
}

// Offsets count UTF-16 units but move by whole code points, so a surrogate pair is not split. Text
// that is all whitespace ends with start equal to end and gives an empty string.
std::string trimWhitespaceAndNewlines(std::string_view text) {
    auto input = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
    std::int32_t start = 0;
    std::int32_t end = input.length();
    while (start < end && u_isUWhiteSpace(input.char32At(start))) start = input.moveIndex32(start, 1);
    while (end > start) {
        // end is exclusive, so the character to test is the one just before it.
        const std::int32_t previous = input.moveIndex32(end, -1);
        if (!u_isUWhiteSpace(input.char32At(previous))) break;
        end = previous;
    }
    std::string out;
    input.tempSubStringBetween(start, end).toUTF8String(out);
    return out;
}

}  // namespace ombrisonic::styletts2
