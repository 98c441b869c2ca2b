#pragma once
// The e-mail and web-address reader that spells every character on its own
// (letters as themselves, digits and a few symbols in the language's words),
// shared by the French, Spanish, Hindi, Japanese and Chinese electronic
// classes. Pure, thread-safe.

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace textnorm::tn {

// The fixed words one language puts into the reader.
struct SpelledElectronicWords {
    std::string_view at_word;      // between local part and domain: "{} <at_word> {}"
    std::string_view dot_joiner;   // between the pieces of a dotted text, spaces included
    std::string_view https_prefix;
    std::string_view http_prefix;
    std::string_view colon;        // ":"
    std::string_view underscore;   // "_"
    std::string_view tilde;        // "~"
    std::string_view dash;         // "-"
    std::string_view slash;        // "/"
    std::array<std::string_view, 10> digits;
    // When set, a span whose first character is not a letter or digit, or
    // whose last is neither that nor "/", is refused. A span with white space
    // inside is always refused.
    bool strict_edges;
};

// Each character in order: symbol words, ASCII letters in lower case, digit
// words; every other character is dropped. Joined by single spaces.
std::string spell_chars(std::string_view text, const SpelledElectronicWords& words);

// The text cut at every "." (empty pieces kept), each piece spelled, joined
// by the dot joiner; a piece that spells to nothing adds no blank, so the
// result has single spaces and none at either end.
std::string speak_dotted(std::string_view text, const SpelledElectronicWords& words);

// An optional "https://" or "http://" prefix (any case) in words, then the
// rest spoken dotted.
std::string speak_url(std::string_view span, const SpelledElectronicWords& words);

// The spoken e-mail address or web address ("http://", "https://" or
// "www." first) of the trimmed span, or nothing. Both sides of the "@" must
// have something to say.
std::optional<std::string> parse_spelled_electronic(std::string_view span, const SpelledElectronicWords& words);

}  // namespace textnorm::tn
