#pragma once
// Small text helpers the front end's rules share (UTF-8 in and out).

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ombrisonic::detail {

icu::UnicodeString toUnicode(std::string_view text);
std::string toUtf8(const icu::UnicodeString& text);

// The Unicode scalars of UTF-8 text (ill-formed bytes read as U+FFFD).
std::u32string scalarsOf(std::string_view text);
std::string utf8Of(std::u32string_view scalars);
void appendUtf8(std::string& out, char32_t scalar);

// Spaces and tabs: general category Zs and U+0009 (no line breaks).
bool isInlineWhitespace(char32_t scalar);
std::string trimInlineWhitespace(std::string_view text);
// The pieces between single spaces, empty ones dropped.
std::vector<std::string> spaceSeparatedWords(std::string_view text);

// Numeric_Type other than none: digits of every script, fractions, and the like.
bool isNumericScalar(char32_t scalar);
bool containsNumeric(std::string_view text);

// An optional "+" or "-", then ASCII digits only, into a signed 64-bit value.
std::optional<std::int64_t> parseStrictInt64(std::string_view text);

// Full Unicode case mapping (root locale).
std::string lowercased(std::string_view text);
std::string uppercased(std::string_view text);

bool canonicallyEqual(std::string_view a, std::string_view b);

// Compiles an ICU pattern; a bad pattern is a programming error and aborts loudly in tests.
std::unique_ptr<icu::RegexPattern> compilePattern(const char16_t* pattern, std::uint32_t flags = 0);

// An IPv6 address (group 1): eight hexadecimal groups at most, "::" or three
// colons at least. Compiled once; the voices spell it each their own way.
const icu::RegexPattern& ipv6AddressPattern();

// An IPv6 address in brackets (group 1) before its port (group 2):
// "[2001:db8::1]:8080". The brackets only set the port apart.
const icu::RegexPattern& bracketedIpv6PortPattern();

// One match: its UTF-16 range and its groups (group 0 first; "" for a group that took no part).
struct PatternMatch {
    std::int32_t start = 0;
    std::int32_t end = 0;
    std::vector<std::string> groups;
};

std::vector<PatternMatch> findMatches(const icu::RegexPattern& pattern, const icu::UnicodeString& text);

using MatchRule = std::function<std::optional<std::string>(const std::vector<std::string>& groups)>;

// Replaces every match the rule answers, visiting them from the last to the first.
icu::UnicodeString replaceMatches(const icu::RegexPattern& pattern, const icu::UnicodeString& text,
                                  const MatchRule& rule);

}  // namespace ombrisonic::detail
