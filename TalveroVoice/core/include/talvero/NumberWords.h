#pragma once
// Spoken English and German numbers written as digits ("twenty-one" -> "21",
// "zweihundert" -> "200"), the last step of the cleanup when the user asks
// for digits. Values add up word by word ("nineteen eighty four" -> 103); a
// phrase that does not parse stays as spoken. Pure, thread-safe, never throws.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace talvero {

// Every run of number words, joiners ("and", "und") and German compound
// candidates, separated by white space or hyphens, that parses becomes its
// decimal digits. A run whose search reaches the time limit leaves the text unchanged.
std::string convertNumberWords(std::string_view text);

// One matched run: at most 8 words once joiners are dropped, a value below
// 1,000,000,000; "one", "ein" and "eins" alone are no number.
std::optional<std::int64_t> parseNumberPhrase(std::string_view phrase);

// One German word (case is ignored): a table word, "<n>hundert", "<n>tausend"
// (a prefix that is no number word counts as 1), or "<unit>und<tens>".
std::optional<std::int64_t> parseGermanNumberWord(std::string_view word);

}  // namespace talvero
