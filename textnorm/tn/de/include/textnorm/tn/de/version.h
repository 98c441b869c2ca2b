#pragma once
// German version numbers: after "Version", "Release", "Update"... ("Version
// 4.2.1") or glued to "v" ("v4.2.1"), numbers joined by full stops are said
// part by part with "Punkt" ("Version vier Punkt zwei Punkt eins"), never as
// a date. The word stays as written; "v" is said "Version". Pure,
// thread-safe.

#include "textnorm/tn/tn_class.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace textnorm::tn::de::version {

// The words a version number follows, lower case; a capital first letter is read too.
extern const std::span<const std::string_view> VERSION_WORDS;

// "4.2.1" -> "vier Punkt zwei Punkt eins": two to four parts of one to four
// digits; a part with a leading zero is said digit by digit.
std::optional<std::string> read_number(std::string_view text);

std::optional<std::string> parse(std::string_view span);

// A version word and the number after it, or one word opening with "v".
std::size_t reach(const SpanTokens& tokens, std::size_t start, std::size_t last);

}  // namespace textnorm::tn::de::version
