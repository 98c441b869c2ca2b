#pragma once
// French electronic class: e-mail and web addresses spelled character by
// character in French words ("arobase", "point", "tiret").
// A span with white space inside, or that starts with other than a letter or
// digit, or ends with other than a letter, digit or "/", is no address.
// Pure, thread-safe.

#include <optional>
#include <string>
#include <string_view>

namespace textnorm::tn::fr::electronic {

// The spoken address, or nothing when the trimmed span is neither an e-mail
// address nor a web address starting "http://", "https://" or "www.".
std::optional<std::string> parse(std::string_view span);

// Letters in lower case, digits and ":", "_", "~", "-", "/" in words; every
// other character dropped; joined by single spaces.
std::string spell_chars(std::string_view text);

// Cut at every "." and spelled, the pieces joined by the word for the dot.
std::string speak_dotted(std::string_view text);

// An optional web prefix in words, then the rest spoken dotted.
std::string speak_url(std::string_view span);

}  // namespace textnorm::tn::fr::electronic
