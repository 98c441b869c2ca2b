/*
 * Converts between UTF-8 and Unicode scalars and sorts single scalars into classes, with ICU
 * supplying the character data. Text passes through ICU's UTF-16 strings, whose lengths are int32.
 * The functions keep no state between calls.
 */
#include "MorvaneScalars.h"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace ombrisonic::morvane_detail {

std::u32string scalarsOf(std::string_view text) {
    const auto unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    std::u32string scalars;
    scalars.reserve(static_cast<std::size_t>(unicode.length()));
    for (int32_t i = 0; i < unicode.length();) {
        const UChar32 c = unicode.char32At(i);
        scalars.push_back(static_cast<char32_t>(c));
        // A scalar beyond U+FFFF fills two UTF-16 units. Stepping by one would read it twice.
        i += U16_LENGTH(c);
    }
    return scalars;
}

std::string utf8Of(std::u32string_view scalars) {
    icu::UnicodeString unicode;
    for (const char32_t c : scalars) unicode.append(static_cast<UChar32>(c));
    std::string out;
    unicode.toUTF8String(out);
    return out;
}

std::string utf8Of(char32_t scalar) { return utf8Of(std::u32string_view(&scalar, 1)); }

std::u32string nfcScalars(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    const auto unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    // The status is tested before nfc is used. If ICU cannot provide or apply the normalizer, the
    // text comes back uncomposed instead of raising an error.
    if (U_FAILURE(status)) return scalarsOf(text);
    const auto composed = nfc->normalize(unicode, status);
    if (U_FAILURE(status)) return scalarsOf(text);
    std::string utf8;
    composed.toUTF8String(utf8);
    return scalarsOf(utf8);
}

std::string lowercased(std::string_view text) {
    auto unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    // The root locale keeps the result independent of the system language; Turkish rules would
    // lower "I" to a dotless i.
    unicode.toLower(icu::Locale::getRoot());
    std::string out;
    unicode.toUTF8String(out);
    return out;
}

bool isWordScalar(char32_t c) {
    switch (u_charType(static_cast<UChar32>(c))) {
        case U_UPPERCASE_LETTER:
        case U_LOWERCASE_LETTER:
        case U_TITLECASE_LETTER:
        case U_MODIFIER_LETTER:
        case U_OTHER_LETTER: return true;
        default: break;
    }
    // Takes in fractions such as ½ as well as digits. Combining marks, Devanagari vowel signs
    // among them, have no numeric type and do not count as word scalars.
    return u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

bool isDecimalDigit(char32_t c) { return u_charType(static_cast<UChar32>(c)) == U_DECIMAL_DIGIT_NUMBER; }

bool isSpaceScalar(char32_t c) {
    // U+001C to U+001F are named because White_Space leaves them out.
    return (c >= 0x1C && c <= 0x1F) || u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE);
}

bool isInvisibleScalar(char32_t c) { return c == 0x200B || c == 0x200C || c == 0x200D || c == 0xFEFF; }

bool isEdgeScalar(char32_t c) {
    // These are format characters, which the categories below would miss. Tab and newline are
    // control characters and so are not edges, although isSpaceScalar accepts them.
    if (isInvisibleScalar(c)) return true;
    switch (u_charType(static_cast<UChar32>(c))) {
        case U_CONNECTOR_PUNCTUATION:
        case U_DASH_PUNCTUATION:
        case U_START_PUNCTUATION:
        case U_END_PUNCTUATION:
        case U_INITIAL_PUNCTUATION:
        case U_FINAL_PUNCTUATION:
        case U_OTHER_PUNCTUATION:
        case U_MATH_SYMBOL:
        case U_CURRENCY_SYMBOL:
        case U_MODIFIER_SYMBOL:
        case U_OTHER_SYMBOL:
        case U_SPACE_SEPARATOR:
        case U_LINE_SEPARATOR:
        case U_PARAGRAPH_SEPARATOR: return true;
        default: return false;
    }
}

int digitValue(char32_t c) {
    const int32_t value = u_charDigitValue(static_cast<UChar32>(c));
    // Zero can mean the digit 0 or no digit at all, so callers that care must test isDecimalDigit
    // first.
    return value < 0 ? 0 : value;
}

}  // namespace ombrisonic::morvane_detail
