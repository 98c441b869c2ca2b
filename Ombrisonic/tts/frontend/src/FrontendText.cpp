/*
 * Moves text between UTF-8 and ICU's UTF-16 strings, and builds the shared trimming, splitting,
 * case, number and pattern helpers on top. Scalar helpers decode with scalarsOf and encode again
 * with utf8Of, so ill-formed input comes back as U+FFFD wherever a text is rebuilt. Pattern work
 * runs on a UnicodeString: findMatches collects ranges and groups, and replaceMatches hands the
 * groups to a rule and splices in its answers. Those ranges count UTF-16 units, so they must not
 * be used to index the UTF-8 text. The only lasting state is the two address patterns, each
 * compiled on first use.
 */
#include "FrontendText.h"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <limits>
#include <stdexcept>

namespace ombrisonic::detail {

// ICU lengths are signed 32-bit, so the text must stay below 2^31 bytes.
icu::UnicodeString toUnicode(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
}

std::string toUtf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

std::u32string scalarsOf(std::string_view text) {
    std::u32string out;
    // The byte count is an upper bound on the scalars, so the loop does not reallocate.
    out.reserve(text.size());
    const auto length = static_cast<std::int32_t>(text.size());
    for (std::int32_t i = 0; i < length;) {
        UChar32 c = 0;
        // U8_NEXT moves i itself and sets c negative on an ill-formed sequence.
        U8_NEXT(text.data(), i, length, c);
        out.push_back(c < 0 ? U'\uFFFD' : static_cast<char32_t>(c));
    }
    return out;
}

void appendUtf8(std::string& out, char32_t scalar) {
    if (scalar < 0x80) {
        out.push_back(static_cast<char>(scalar));
        return;
    }
    char bytes[4];
    std::int32_t length = 0;
    UBool failed = false;
    U8_APPEND(bytes, length, 4, static_cast<UChar32>(scalar), failed);
    // Surrogates and values above U+10FFFF have no UTF-8 form and become U+FFFD.
    if (failed) {
        out += "\uFFFD";
        return;
    }
    out.append(bytes, static_cast<std::size_t>(length));
}

std::string utf8Of(std::u32string_view scalars) {
    std::string out;
    out.reserve(scalars.size());
    for (const char32_t c : scalars) appendUtf8(out, c);
    return out;
}

bool isInlineWhitespace(char32_t scalar) {
    return scalar == U'\t' || scalar == U' ' || u_charType(static_cast<UChar32>(scalar)) == U_SPACE_SEPARATOR;
}

std::string trimInlineWhitespace(std::string_view text) {
    const auto scalars = scalarsOf(text);
    std::size_t start = 0;
    std::size_t end = scalars.size();
    while (start < end && isInlineWhitespace(scalars[start])) ++start;
    while (end > start && isInlineWhitespace(scalars[end - 1])) --end;
    // With nothing to trim, the original bytes are returned, ill-formed ones included; the path
    // below re-encodes them.
    if (start == 0 && end == scalars.size()) return std::string(text);
    return utf8Of(std::u32string_view(scalars).substr(start, end - start));
}

std::vector<std::string> spaceSeparatedWords(std::string_view text) {
    std::vector<std::string> words;
    std::size_t start = 0;
    // start may equal the size after a trailing space; substr then gives an empty piece, which is
    // dropped. "a  b" yields "a", "", "b" and keeps two words.
    while (start <= text.size()) {
        const auto end = text.find(' ', start);
        const auto piece = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (!piece.empty()) words.emplace_back(piece);
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return words;
}

bool isNumericScalar(char32_t scalar) {
    if (scalar < 0x80) return scalar >= U'0' && scalar <= U'9';
    return u_getIntPropertyValue(static_cast<UChar32>(scalar), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

bool containsNumeric(std::string_view text) {
    for (const char32_t c : scalarsOf(text)) {
        if (isNumericScalar(c)) return true;
    }
    return false;
}

// Returns nullopt for an empty text, a lone sign, any other character, or a value out of range.
std::optional<std::int64_t> parseStrictInt64(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    // Accumulate towards the negative side, which holds the one extra value.
    std::int64_t value = 0;
    constexpr std::int64_t lowest = std::numeric_limits<std::int64_t>::min();
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        const int digit = c - '0';
        // Division truncates towards zero, which makes this the exact limit. With value
        // -922337203685477580, digit 8 passes and reaches the lowest value, while digit 9 gives a
        // limit of -922337203685477579 and is refused.
        if (value < (lowest + digit) / 10) return std::nullopt;
        value = value * 10 - digit;
    }
    if (!negative) {
        // The lowest value has no positive counterpart, so negating it would overflow:
        // "9223372036854775808" is refused, but with "-" in front it parses.
        if (value == lowest) return std::nullopt;
        return -value;
    }
    return value;
}

std::string lowercased(std::string_view text) {
    bool ascii = true;
    for (const char c : text) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii) {
        std::string out(text);
        for (auto& c : out) {
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
        }
        return out;
    }
    // The root locale keeps the result independent of the machine's language settings. The byte
    // length may change.
    auto unicode = toUnicode(text);
    unicode.toLower(icu::Locale::getRoot());
    return toUtf8(unicode);
}

std::string uppercased(std::string_view text) {
    bool ascii = true;
    for (const char c : text) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii) {
        std::string out(text);
        for (auto& c : out) {
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
        }
        return out;
    }
    // Full mapping can lengthen the text: "straße" becomes "STRASSE".
    auto unicode = toUnicode(text);
    unicode.toUpper(icu::Locale::getRoot());
    return toUtf8(unicode);
}

// Equal bytes settle it early; otherwise both sides are compared in NFC, so U+00E9 equals "e"
// followed by U+0301. An ICU failure counts as unequal.
bool canonicallyEqual(std::string_view a, std::string_view b) {
    if (a == b) return true;
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) return false;
    const auto left = nfc->normalize(toUnicode(a), status);
    const auto right = nfc->normalize(toUnicode(b), status);
    return U_SUCCESS(status) && left == right;
}

// Never returns null: a failed compile throws, so callers dereference the result without a check.
std::unique_ptr<icu::RegexPattern> compilePattern(const char16_t* pattern, std::uint32_t flags) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError{};
    std::unique_ptr<icu::RegexPattern> compiled(
        icu::RegexPattern::compile(icu::UnicodeString(pattern), flags, parseError, status));
    if (U_FAILURE(status) || !compiled) throw std::logic_error("bad built-in pattern");
    return compiled;
}

// The lookahead keeps clock times out: "12:30:45" has two colons and no "::", so it does not
// match, while "::1" does.
const icu::RegexPattern& ipv6AddressPattern() {
    static const std::unique_ptr<icu::RegexPattern> compiled = compilePattern(
        uR"((?<![0-9A-Za-z:.])(?=[0-9A-Fa-f:]*::|(?:[0-9A-Fa-f]{1,4}:){3})((?:[0-9A-Fa-f]{1,4}|:)(?:[0-9A-Fa-f]{0,4}:){1,7}[0-9A-Fa-f]{1,4})(?![0-9A-Za-z:]))");
    return *compiled;
}

const icu::RegexPattern& bracketedIpv6PortPattern() {
    static const std::unique_ptr<icu::RegexPattern> compiled = compilePattern(
        uR"(\[((?:[0-9A-Fa-f]{1,4}|:)(?:[0-9A-Fa-f]{0,4}:){1,7}[0-9A-Fa-f]{1,4})\]:([0-9]{1,5})(?![0-9]))");
    return *compiled;
}

// An ICU error ends the search and returns what was found so far, so a failure to create the
// matcher looks like no match.
std::vector<PatternMatch> findMatches(const icu::RegexPattern& pattern, const icu::UnicodeString& text) {
    std::vector<PatternMatch> matches;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(pattern.matcher(text, status));
    if (U_FAILURE(status) || !matcher) return matches;
    const std::int32_t groupCount = matcher->groupCount();
    while (matcher->find(status) && U_SUCCESS(status)) {
        PatternMatch match;
        match.start = matcher->start(status);
        match.end = matcher->end(status);
        match.groups.reserve(static_cast<std::size_t>(groupCount) + 1);
        for (std::int32_t g = 0; g <= groupCount; ++g) {
            const std::int32_t start = matcher->start(g, status);
            // A start of -1 marks a group that took no part; the empty string keeps later group
            // numbers in place.
            if (start < 0) {
                match.groups.emplace_back();
                continue;
            }
            match.groups.push_back(toUtf8(text.tempSubStringBetween(start, matcher->end(g, status))));
        }
        matches.push_back(std::move(match));
    }
    return matches;
}

icu::UnicodeString replaceMatches(const icu::RegexPattern& pattern, const icu::UnicodeString& text,
                                  const MatchRule& rule) {
    const auto matches = findMatches(pattern, text);
    if (matches.empty()) return text;
    icu::UnicodeString out(text);
    // Going backwards keeps the earlier ranges valid when a replacement changes the length. The
    // matches were all found in the original text, so replacements are not searched again.
    for (auto match = matches.rbegin(); match != matches.rend(); ++match) {
        // A rule that answers nullopt leaves its match as it stands.
        if (auto replacement = rule(match->groups)) {
            out.replaceBetween(match->start, match->end, toUnicode(*replacement));
        }
    }
    return out;
}

}  // namespace ombrisonic::detail
