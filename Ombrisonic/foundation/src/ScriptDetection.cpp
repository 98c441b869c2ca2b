/*
 * Tests whether UTF-8 text holds a character outside what Latin, Cyrillic or Greek text may use.
 * Each test passes a predicate to one scanner that decodes code points and stops at the first
 * refusal, so empty text gives false and malformed bytes give true.
 */
#include "ombrisonic/foundation/ScriptDetection.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdint>

namespace ombrisonic {
namespace {

bool inRange(UChar32 c, UChar32 low, UChar32 high) { return c >= low && c <= high; }

bool isCurrencySymbol(UChar32 c) { return u_charType(c) == U_CURRENCY_SYMBOL; }

bool isAsciiLetter(UChar32 c) { return inRange(c, 'A', 'Z') || inRange(c, 'a', 'z'); }

// True at the first scalar the predicate does not accept; malformed bytes are never accepted.
template <typename Accepts>
bool containsScalarNotAccepted(std::string_view text, Accepts accepts) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    int32_t offset = 0;
    while (offset < length) {
        UChar32 c = 0;
        U8_NEXT(bytes, offset, length, c);
        if (c < 0 || !accepts(c)) return true;
    }
    return false;
}

// Control characters such as newline and tab lie below 0x20 and are refused, as are Latin letters:
// the Cyrillic test is false for "да" and true for "да a".
bool isNonLetterAsciiOrCurrency(UChar32 c) {
    return isCurrencySymbol(c) || (inRange(c, 0x20, 0x7F) && !isAsciiLetter(c));
}

}  // namespace

bool containsNonLatinScalar(std::string_view text) {
    return containsScalarNotAccepted(text, [](UChar32 c) {
        // Accented letters such as U+00E9 are accepted, but the dash U+2014 is in no range and
        // counts as non-Latin.
        return inRange(c, 0x20, 0x7F) || inRange(c, 0xA0, 0x24F) || inRange(c, 0x300, 0x36F) ||
               inRange(c, 0x1E00, 0x1EFF) || isCurrencySymbol(c);
    });
}

bool containsNonCyrillicScalar(std::string_view text) {
    return containsScalarNotAccepted(
        text, [](UChar32 c) { return inRange(c, 0x400, 0x4FF) || isNonLetterAsciiOrCurrency(c); });
}

bool containsNonGreekScalar(std::string_view text) {
    return containsScalarNotAccepted(text, [](UChar32 c) {
        return inRange(c, 0x300, 0x3FF) || inRange(c, 0x1F00, 0x1FFF) || isNonLetterAsciiOrCurrency(c);
    });
}

}  // namespace ombrisonic
