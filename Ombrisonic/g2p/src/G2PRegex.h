#pragma once
// Constant regular expressions over UTF-8 text (ICU syntax: look-ahead,
// look-behind, Unicode classes). Each pattern compiles once per process; a
// pattern that does not compile matches nothing. Thread-safe.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ombrisonic::g2pregex {

// Whether the pattern matches anywhere in the text.
bool contains(std::string_view text, const char* pattern);
// Every match replaced by the template ($1 names a group); the text unchanged
// when the pattern does not compile.
std::string replaceAll(std::string_view text, const char* pattern, std::string_view replacement);
// Only the first match replaced.
std::string replaceFirst(std::string_view text, const char* pattern, std::string_view replacement);
// Every match replaced by rule(groups): group 0 first, "" for a group that took
// no part; the text unchanged when the pattern does not compile.
using MatchRule = std::function<std::string(const std::vector<std::string>& groups)>;
std::string replaceEach(std::string_view text, const char* pattern, const MatchRule& rule);
// Capture group 1 of every match, in order; empty when the pattern does not compile.
std::vector<std::string> captures(std::string_view text, const char* pattern);

}  // namespace ombrisonic::g2pregex
