#pragma once
// The pattern passes LuxTTS's English text steps are made of: ICU patterns
// compiled once, and every match of a text replaced by a rule of its groups.

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ombrisonic::luxtts_patterns {

icu::UnicodeString utf16(std::string_view text);
std::string utf8(const icu::UnicodeString& text);

// A pattern of this module; a bad one is a programming error (std::logic_error).
std::unique_ptr<icu::RegexPattern> compile(const char* pattern);

// Groups of one match, group 0 first; "" for a group that took no part.
using Rule = std::function<std::string(const std::vector<std::string>& groups)>;

// Every match of the pass's input replaced by rule(groups), last match first.
std::string replaceMatches(const icu::RegexPattern& pattern, std::string_view text, const Rule& rule);

}  // namespace ombrisonic::luxtts_patterns
