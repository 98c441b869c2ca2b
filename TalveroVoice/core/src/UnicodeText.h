#pragma once
// Unicode helpers of the text rules, over ICU. "Characters" are extended
// grapheme clusters; white space, line breaks, letters and punctuation are
// tested by Unicode properties. Pure and thread-safe.

#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace talvero::detail {

// Malformed UTF-8 becomes U+FFFD.
icu::UnicodeString toUnicode(std::string_view utf8);
std::string toUtf8(const icu::UnicodeString& text);

// The classes of the ASCII characters, written out: the rules test nearly
// every character of a text, and most are ASCII. A test holds them to ICU.
namespace ascii {
inline constexpr uint8_t kWhiteSpace = 1;  // U+0009 to U+000D and the space
inline constexpr uint8_t kPunctuation = 2;  // general category P*
inline constexpr uint8_t kLetter = 4;       // A to Z, a to z
inline constexpr std::array<uint8_t, 128> kClasses = [] {
    std::array<uint8_t, 128> classes{};
    for (char c = 0x09; c <= 0x0D; ++c) classes[static_cast<std::size_t>(c)] = kWhiteSpace;
    classes[' '] = kWhiteSpace;
    for (const char c : std::string_view("!\"#%&'()*,-./:;?@[\\]_{}")) classes[static_cast<std::size_t>(c)] = kPunctuation;
    for (char c = 'A'; c <= 'Z'; ++c) classes[static_cast<std::size_t>(c)] = classes[static_cast<std::size_t>(c + 32)] = kLetter;
    return classes;
}();
inline bool is(UChar32 c, uint8_t classBit) {
    return (kClasses[static_cast<std::size_t>(c)] & classBit) != 0;
}
}  // namespace ascii

// The White_Space property (spaces, tabs, line breaks and the other separators).
inline bool isWhiteSpace(UChar32 c) {
    return static_cast<uint32_t>(c) < 0x80 ? ascii::is(c, ascii::kWhiteSpace) : u_isUWhiteSpace(c) != 0;
}
// A line break: U+000A to U+000D, U+0085, U+2028, U+2029.
inline bool isNewline(UChar32 c) { return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029; }
// General category P*.
inline bool isPunctuation(UChar32 c) {
    return static_cast<uint32_t>(c) < 0x80 ? ascii::is(c, ascii::kPunctuation) : u_ispunct(c) != 0;
}
// General category L*.
inline bool isLetter(UChar32 c) {
    return static_cast<uint32_t>(c) < 0x80 ? ascii::is(c, ascii::kLetter) : u_isalpha(c) != 0;
}

// The UTF-16 units of `text`, without a copy.
inline std::u16string_view view(const icu::UnicodeString& text) {
    const char16_t* units = text.getBuffer();
    return units ? std::u16string_view(units, static_cast<std::size_t>(text.length())) : std::u16string_view();
}
// An ASCII letter, digit or "_": a word unit of a pattern's \b among ASCII.
inline bool isAsciiWordUnit(char16_t unit) {
    return ((unit | 0x20) >= u'a' && (unit | 0x20) <= u'z') || (unit >= u'0' && unit <= u'9') || unit == u'_';
}

// A copy of [start, end). (ICU's temporary substrings alias the source, even
// through copies, so none is used here.)
inline icu::UnicodeString substring(const icu::UnicodeString& text, int32_t start, int32_t end) {
    return icu::UnicodeString(text, start, end - start);
}

// The text without code points matching `drop` at either end.
template <typename Predicate>
icu::UnicodeString trimmedWhere(const icu::UnicodeString& text, Predicate drop) {
    int32_t start = 0;
    int32_t end = text.length();
    while (start < end && drop(text.char32At(start))) start = text.moveIndex32(start, 1);
    while (end > start) {
        const int32_t previous = text.moveIndex32(end, -1);
        if (!drop(text.char32At(previous))) break;
        end = previous;
    }
    if (start == 0 && end == text.length()) return text;  // shares the buffer: no copy of a long text
    return substring(text, start, end);
}

// Without white space and line breaks at either end.
icu::UnicodeString trimmed(const icu::UnicodeString& text);
std::string trimmedUtf8(std::string_view text);

// Full lower and upper case mappings of the root locale.
icu::UnicodeString lowercased(const icu::UnicodeString& text);
icu::UnicodeString uppercased(const icu::UnicodeString& text);

// NFC form; the input itself if normalization fails.
icu::UnicodeString nfc(const icu::UnicodeString& text);
// Same NFC form.
bool canonicallyEqual(std::string_view a, std::string_view b);
bool canonicallyEqual(const icu::UnicodeString& a, const icu::UnicodeString& b);
// Default full case folding: a case-insensitive match of a literal is a
// substring of the folded text, so this serves as a cheap pre-check.
icu::UnicodeString folded(const icu::UnicodeString& text);

// Equal after NFC and default case folding.
bool equalIgnoringCase(const icu::UnicodeString& a, const icu::UnicodeString& b);

// Boundaries of the extended grapheme clusters: 0, ..., length (only 0 for the empty text).
std::vector<int32_t> graphemeBoundaries(const icu::UnicodeString& text);
std::size_t graphemeCount(const icu::UnicodeString& text);

}  // namespace talvero::detail
