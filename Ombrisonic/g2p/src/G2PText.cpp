/*
 * Normalizes, case-maps, classifies and decodes UTF-8 text. Normalization and case mapping go
 * through a UTF-16 ICU string and back, while scalar decoding works directly on the bytes. The
 * character tests decode the first scalar and then ask ICU for one of its properties. No state is
 * kept between calls.
 */
#include "G2PText.h"

#include "ombrisonic/tts/frontend/Graphemes.h"

#include <unicode/uchar.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <memory>

namespace ombrisonic::g2ptext {

namespace {

icu::UnicodeString toUnicode(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string toUtf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

}  // namespace

std::vector<std::string> graphemes(std::string_view text) { return graphemeClusters(text); }

std::string nfc(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    // The instance belongs to ICU and must not be deleted here.
    const icu::Normalizer2* normalizer = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) return std::string(text);
    const icu::UnicodeString unicode = toUnicode(text);
    if (normalizer->isNormalized(unicode, status) && U_SUCCESS(status)) return std::string(text);
    // The check above may have left a failing status, and ICU functions do nothing when handed
    // one, so it is cleared before normalizing.
    status = U_ZERO_ERROR;
    const icu::UnicodeString normalized = normalizer->normalize(unicode, status);
    return U_FAILURE(status) ? std::string(text) : toUtf8(normalized);
}

std::string nfd(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* normalizer = icu::Normalizer2::getNFDInstance(status);
    if (U_FAILURE(status)) return std::string(text);
    const icu::UnicodeString normalized = normalizer->normalize(toUnicode(text), status);
    return U_FAILURE(status) ? std::string(text) : toUtf8(normalized);
}

std::string uppercased(std::string_view text) {
    icu::UnicodeString unicode = toUnicode(text);
    // The root locale keeps the result independent of the device language; Turkish rules would map
    // "i" to a dotted capital. The text can grow: "ß" becomes "SS".
    unicode.toUpper(icu::Locale::getRoot());
    return toUtf8(unicode);
}

namespace {

std::optional<UChar32> firstScalarOf(std::string_view character) {
    // Empty input has no scalar, so the three character tests answer false for it.
    if (character.empty()) return std::nullopt;
    std::size_t length = 0;
    return static_cast<UChar32>(decodeScalarAt(character, 0, length));
}

}  // namespace

bool isLetterCharacter(std::string_view character) {
    const auto scalar = firstScalarOf(character);
    return scalar && u_hasBinaryProperty(*scalar, UCHAR_ALPHABETIC);
}

bool isWhitespaceCharacter(std::string_view character) {
    const auto scalar = firstScalarOf(character);
    return scalar && u_hasBinaryProperty(*scalar, UCHAR_WHITE_SPACE);
}

bool isNumberCharacter(std::string_view character) {
    const auto scalar = firstScalarOf(character);
    // Any numeric type counts, so "½" and "Ⅷ" pass as well as decimal digits.
    return scalar && u_getIntPropertyValue(*scalar, UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

std::string lowercased(std::string_view text) {
    icu::UnicodeString unicode = toUnicode(text);
    unicode.toLower(icu::Locale::getRoot());
    return toUtf8(unicode);
}

// The offset must be less than text.size(), because the macro reads a byte before checking bounds.
// It advances by at least one byte even on ill-formed input, which lets scalars() terminate. For
// the bytes C3 A9 at offset 0 it returns U+00E9 and sets length to 2.
char32_t decodeScalarAt(std::string_view text, std::size_t at, std::size_t& length) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    int32_t offset = static_cast<int32_t>(at);
    UChar32 c = 0;
    U8_NEXT_OR_FFFD(bytes, offset, static_cast<int32_t>(text.size()), c);
    length = static_cast<std::size_t>(offset) - at;
    return static_cast<char32_t>(c);
}

std::u32string scalars(std::string_view text) {
    std::u32string out;
    // A scalar takes at least one byte, so the byte count is an upper bound and the loop does not
    // reallocate.
    out.reserve(text.size());
    std::size_t length = 0;
    for (std::size_t at = 0; at < text.size(); at += length) out.push_back(decodeScalarAt(text, at, length));
    return out;
}

std::size_t scalarCount(std::string_view text) { return unicodeScalarCount(text); }

void appendScalar(std::string& out, char32_t scalar) {
    char buffer[4];
    int32_t length = 0;
    UBool failed = false;
    U8_APPEND(reinterpret_cast<uint8_t*>(buffer), length, 4, static_cast<UChar32>(scalar), failed);
    // A surrogate or a value above U+10FFFF sets failed, and out is left unchanged.
    if (!failed) out.append(buffer, static_cast<std::size_t>(length));
}

bool isValidUtf8(std::span<const unsigned char> bytes) {
    int32_t offset = 0;
    const auto size = static_cast<int32_t>(bytes.size());
    while (offset < size) {
        UChar32 c = 0;
        U8_NEXT(bytes.data(), offset, size, c);
        // U8_NEXT yields a negative value for an ill-formed sequence. Empty input skips the loop
        // and is valid.
        if (c < 0) return false;
    }
    return true;
}

}  // namespace ombrisonic::g2ptext
