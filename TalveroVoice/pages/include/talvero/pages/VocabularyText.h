#pragma once
// The text rules of the vocabulary page: its two trims, the duplicate test and
// the search match. UTF-8 in and out; ill-formed input is read leniently
// (ICU's replacement). Thread-safe.

#include <string>
#include <string_view>

namespace talvero::pages {

// Trims white space and line breaks at both ends: space separators, tab, line
// feed, vertical tab, form feed, carriage return, next line, line and
// paragraph separators. What is stored.
std::string trimmedWhitespaceAndNewlines(std::string_view text);
// Trims blanks only (space separators and tab, no line breaks). What enables
// the Add and Save buttons.
std::string trimmedBlanks(std::string_view text);
// Equal under Unicode case folding without locale rules; accents count.
bool sameTermIgnoringCase(std::string_view a, std::string_view b);
// `term` contains `search` (used as typed) under case folding in the given
// locale (empty: the process's; "tr"/"az" fold the dotted and dotless i their way), compared as
// NFC forms; accents count. An empty search matches everything.
bool termMatchesSearch(std::string_view term, std::string_view search, const std::string& locale);

}  // namespace talvero::pages
