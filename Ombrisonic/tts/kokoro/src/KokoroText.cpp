/*
 * Splits UTF-8 text into Unicode scalars that keep their own bytes, and classifies a character by
 * its first scalar. The string predicates all decode through scalars, then ask ICU or the fixed
 * whitespace list; an empty string is in no class.
 */
#include "KokoroText.h"

#include <unicode/uchar.h>

namespace ombrisonic::kokoro_text {

std::vector<Scalar> scalars(std::string_view text) {
    std::vector<Scalar> out;
    // No scalar takes less than one byte, so this bound is enough to avoid regrowth.
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The top bits of the lead byte give the sequence length. Zero marks a stray continuation
        // byte or an impossible lead.
        std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        char32_t value = length == 1 ? lead : length == 2 ? (lead & 0x1F) : length == 3 ? (lead & 0x0F) : (lead & 0x07);
        bool valid = length != 0 && i + length <= text.size();
        for (std::size_t k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) valid = false;
            // Each continuation byte adds six bits: C3 A9 starts as 3 and becomes 3 * 64 + 0x29 =
            // 0xE9.
            value = (value << 6) | (next & 0x3F);
        }
        // Smallest value allowed for each length, which turns down overlong forms: C0 AF decodes
        // to 0x2F, below the 0x80 that two bytes require.
        constexpr char32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
        if (valid && (value < minimum[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))) {
            valid = false;
        }
        if (!valid) {
            out.push_back({0xFFFD, "\xEF\xBF\xBD"});
            // Steps over one byte only, so a good character after a cut sequence survives: E2 41
            // gives U+FFFD and then "A".
            ++i;
            continue;
        }
        out.push_back({value, std::string(text.substr(i, length))});
        i += length;
    }
    return out;
}

bool isWhitespace(char32_t c) noexcept {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

namespace {

char32_t firstScalarOfCharacter(std::string_view character) {
    // Four bytes hold the longest scalar. The cut may split a later one, but only the front is
    // read.
    const auto all = scalars(character.substr(0, 4));
    return all.empty() ? char32_t(0) : all.front().value;
}

}  // namespace

bool isLetter(std::string_view character) {
    return !character.empty() && u_hasBinaryProperty(UChar32(firstScalarOfCharacter(character)), UCHAR_ALPHABETIC);
}

bool isNumber(std::string_view character) {
    return !character.empty() &&
           u_getIntPropertyValue(UChar32(firstScalarOfCharacter(character)), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

bool isWhitespace(std::string_view character) {
    return !character.empty() && isWhitespace(firstScalarOfCharacter(character));
}

}  // namespace ombrisonic::kokoro_text
