/*
 * Cuts UTF-8 text into user-perceived characters or code points with ICU, and builds
 * classification, case mapping, edit distance and trimming on those two views. Most
 * character-level work goes through characters(), while a plain-ASCII check lets counting and edit
 * distance stay on bytes. The prefix, suffix, split and join helpers work on raw bytes, so callers
 * must bring both sides to the same form first. The only lasting state is one break iterator per
 * thread.
 */
#include "RescorerText.h"

#include "ombrisonic/foundation/StringUtils.h"

#include <fmt/format.h>
#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace ombrisonic::rescorertext {

namespace {

// True means that one byte is one character, so callers can skip ICU. Empty text passes as well.
bool rescorerTextIsPlainAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x80 && byte != '\r';  // CR LF is one character
    });
}

// An iterator carries its text and position, so threads can't share one; each thread builds its
// own on first use and keeps it. Callers must call setText before reading boundaries, and a second
// use on the same thread ends the first.
icu::BreakIterator& rescorerTextBreaks() {
    thread_local std::unique_ptr<icu::BreakIterator> breaks = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> made(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status)) throw std::runtime_error("ICU character break iterator unavailable");
        return made;
    }();
    return *breaks;
}

// ICU owns the returned instance, so it must not be deleted. Null tells the caller to go on
// without composing.
const icu::Normalizer2* rescorerTextNfc() {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    return U_SUCCESS(status) ? nfc : nullptr;
}

}  // namespace

std::vector<std::string> characters(std::string_view text) {
    std::vector<std::string> out;
    if (rescorerTextIsPlainAscii(text)) {
        out.reserve(text.size());
        for (const char c : text) out.emplace_back(1, c);
        return out;
    }
    const auto unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    auto& breaks = rescorerTextBreaks();
    // The iterator refers to this string rather than owning a copy, so the string must stay alive
    // and unchanged until the loop ends.
    breaks.setText(unicode);
    const auto* nfc = rescorerTextNfc();
    for (int32_t start = breaks.first(), end = breaks.next(); end != icu::BreakIterator::DONE;
         start = end, end = breaks.next()) {
        // The piece begins as a view into the whole string. If composing fails, it is still output
        // as it stood.
        icu::UnicodeString piece = unicode.tempSubStringBetween(start, end);
        if (nfc) {
            UErrorCode status = U_ZERO_ERROR;
            auto normalized = nfc->normalize(piece, status);
            if (U_SUCCESS(status)) piece = normalized;
        }
        std::string symbol;
        piece.toUTF8String(symbol);
        out.push_back(std::move(symbol));
    }
    return out;
}

std::size_t characterCount(std::string_view text) {
    if (rescorerTextIsPlainAscii(text)) return text.size();
    return characters(text).size();
}

// U8_NEXT moves the index itself, by one to four bytes. It reports an ill-formed sequence as a
// negative value, which becomes U+FFFD here.
std::vector<Scalar> scalars(std::string_view text) {
    std::vector<Scalar> out;
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    for (int32_t i = 0; i < length;) {
        UChar32 c;
        U8_NEXT(bytes, i, length, c);
        out.push_back(c < 0 ? 0xFFFD : c);
    }
    return out;
}

// Four bytes hold the longest UTF-8 sequence. A value that is no valid code point, such as a
// surrogate, appends nothing.
void appendScalar(std::string& out, Scalar scalar) {
    char buffer[4];
    int32_t length = 0;
    UBool error = false;
    U8_APPEND(reinterpret_cast<uint8_t*>(buffer), length, 4, scalar, error);
    if (!error) out.append(buffer, static_cast<std::size_t>(length));
}

// The root locale keeps the result independent of the user's language: "I" becomes "i" even on a
// Turkish system.
std::string lowercased(std::string_view text) {
    if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        std::string out(text);
        for (auto& c : out)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return out;
    }
    std::string out;
    icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())))
        .toLower(icu::Locale::getRoot())
        .toUTF8String(out);
    return out;
}

// The result can be longer than the input, as "ß" becomes "SS".
std::string uppercased(std::string_view text) {
    std::string out;
    icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())))
        .toUpper(icu::Locale::getRoot())
        .toUTF8String(out);
    return out;
}

// Marks count here, so a separate combining accent such as U+0301 passes; isLetterOrNumberScalar
// refuses it.
bool isAlphanumericScalar(Scalar scalar) {
    if (scalar < 0x80) return (scalar >= 'a' && scalar <= 'z') || (scalar >= 'A' && scalar <= 'Z') || (scalar >= '0' && scalar <= '9');
    const auto mask = U_GET_GC_MASK(scalar);
    return (mask & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0;
}

bool isLetterOrNumberScalar(Scalar scalar) {
    if (scalar < 0x80) return (scalar >= 'a' && scalar <= 'z') || (scalar >= 'A' && scalar <= 'Z') || (scalar >= '0' && scalar <= '9');
    const auto mask = U_GET_GC_MASK(scalar);
    return (mask & (U_GC_L_MASK | U_GC_N_MASK)) != 0;
}

// Symbols such as "$" and "+" are outside category P and give false.
bool isPunctuationScalar(Scalar scalar) { return (U_GET_GC_MASK(scalar) & U_GC_P_MASK) != 0; }

// Empty and ill-formed input both give a negative value, so callers test for c >= 0 before
// classifying.
static Scalar rescorerTextFirstScalar(std::string_view character) {
    if (character.empty()) return -1;
    const auto* bytes = reinterpret_cast<const uint8_t*>(character.data());
    int32_t i = 0;
    UChar32 c;
    U8_NEXT(bytes, i, static_cast<int32_t>(character.size()), c);
    return c;
}

bool isLetterOrNumberCharacter(std::string_view character) {
    const auto c = rescorerTextFirstScalar(character);
    return c >= 0 && isLetterOrNumberScalar(c);
}

// Characters without case, such as digits, are neither uppercase nor lowercase.
bool isUppercaseCharacter(std::string_view character) {
    const auto c = rescorerTextFirstScalar(character);
    return c >= 0 && u_isUUppercase(c);
}

bool isLowercaseCharacter(std::string_view character) {
    const auto c = rescorerTextFirstScalar(character);
    return c >= 0 && u_isULowercase(c);
}

// U+2019 takes three bytes in UTF-8: the loop skips two here and the third through its own
// increment.
std::string apostropheNormalized(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text.substr(i, 3) == "\xE2\x80\x99") {
            out.push_back('\'');
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

std::string lettersAndNumbers(std::string_view text) {
    std::string out;
    for (const auto& character : characters(text))
        if (isLetterOrNumberCharacter(character)) out += character;
    return out;
}

// Both sides must be cut into the same units, so a single non-ASCII side sends both through
// characters(). "é" against "e" is then one edit, however many bytes it takes.
std::size_t editDistance(std::string_view a, std::string_view b) {
    if (rescorerTextIsPlainAscii(a) && rescorerTextIsPlainAscii(b))
        return StringUtils::levenshteinDistance(std::vector<char>(a.begin(), a.end()), std::vector<char>(b.begin(), b.end()));
    return StringUtils::levenshteinDistance(characters(a), characters(b));
}

// The size test comes first because the unsigned subtraction would wrap for a suffix longer than
// the text.
bool endsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i) out += separator;
        out += parts[i];
    }
    return out;
}

std::vector<std::string> splitOnSpaces(std::string_view text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= text.size()) {
        const auto end = text.find(' ', start);
        const auto piece = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (!piece.empty()) out.emplace_back(piece);
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return out;
}

// Dropping as many characters as there are, or more, gives an empty string.
std::string droppingLastCharacters(std::string_view text, std::size_t n) {
    auto chars = characters(text);
    chars.resize(chars.size() > n ? chars.size() - n : 0);
    return joined(chars, "");
}

std::string formatFixed(double value, int decimals) { return fmt::format("{:.{}f}", value, decimals); }

// The template keeps float as float: 0.1f prints as "0.1", but widened to double it would print as
// "0.10000000149011612". Whole values gain ".0", while the search for "e" and "n" leaves
// exponents, "inf" and "nan" as they are.
template <typename F>
static std::string rescorerTextShortest(F value) {
    auto text = fmt::format("{}", value);
    if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
    return text;
}
std::string shortestDecimal(float value) { return rescorerTextShortest(value); }
std::string shortestDecimal(double value) { return rescorerTextShortest(value); }

}  // namespace ombrisonic::rescorertext
