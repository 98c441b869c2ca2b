#pragma once
// Japanese electronic class: e-mail and web addresses spelled character by
// character in romaji ("atto", "dotto", "haifen").
// Any first or last character is accepted and the speller drops what it
// cannot say; a span with white space inside is refused, so the words around
// an address are never swallowed.
// Pure, thread-safe.

#include <optional>
#include <string>
#include <string_view>

namespace textnorm::tn::ja::electronic {

// The spoken address, or nothing when the trimmed span is neither an e-mail
// address nor a web address starting "http://", "https://" or "www.".
std::optional<std::string> parse(std::string_view span);

// Letters in lower case, digits and ":", "_", "~", "-", "/" in words; every
// other character dropped; joined by single spaces.
std::string spell_chars(std::string_view text);

// Cut at every "." and spelled, the pieces joined by the word for the dot.
std::string speak_dotted(std::string_view text);

}  // namespace textnorm::tn::ja::electronic
