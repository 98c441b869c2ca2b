/*
 * Wraps ICU and the grapheme splitter for the converter, taking and returning UTF-8 while case
 * mapping passes through UTF-16.
 */
#include "LuxTtsG2pText.h"

#include "ombrisonic/tts/frontend/Graphemes.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <cstdint>

namespace ombrisonic::luxtts_g2p_text {
namespace {

UChar32 firstScalar(std::string_view text) {
    // Empty text gives -1, and U8_NEXT is negative for ill-formed bytes, so the c >= 0 tests below
    // turn down both.
    if (text.empty()) return -1;
    std::int32_t i = 0;
    UChar32 c = 0;
    U8_NEXT(text.data(), i, static_cast<std::int32_t>(text.size()), c);
    return c;
}

icu::UnicodeString utf16Of(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
}

}  // namespace

std::vector<std::string> characters(std::string_view text) { return graphemeClusters(text); }

std::string lower(std::string_view text) {
    std::string out;
    // The root locale keeps results independent of the user's language, such as Turkish with its
    // dotless i. The length can change: "ß" becomes "SS" in upper.
    utf16Of(text).toLower(icu::Locale::getRoot()).toUTF8String(out);
    return out;
}

std::string upper(std::string_view text) {
    std::string out;
    utf16Of(text).toUpper(icu::Locale::getRoot()).toUTF8String(out);
    return out;
}

bool isLetter(std::string_view character) {
    const UChar32 c = firstScalar(character);
    return c >= 0 && u_hasBinaryProperty(c, UCHAR_ALPHABETIC) != 0;
}

bool isUpper(std::string_view character) {
    const UChar32 c = firstScalar(character);
    return c >= 0 && u_hasBinaryProperty(c, UCHAR_UPPERCASE) != 0;
}

bool isLower(std::string_view character) {
    const UChar32 c = firstScalar(character);
    return c >= 0 && u_hasBinaryProperty(c, UCHAR_LOWERCASE) != 0;
}

std::string plainApostrophes(std::string_view text) {
    std::string out;
    std::size_t start = 0;
    while (true) {
        const std::size_t at = text.find("\u2019", start);
        if (at == std::string_view::npos) break;
        out.append(text.substr(start, at - start));
        out += '\'';
        // U+2019 takes three bytes in UTF-8. In "it’s" it is found at byte 2 and the copy resumes
        // at 5.
        start = at + 3;
    }
    out.append(text.substr(start));
    return out;
}

}  // namespace ombrisonic::luxtts_g2p_text
