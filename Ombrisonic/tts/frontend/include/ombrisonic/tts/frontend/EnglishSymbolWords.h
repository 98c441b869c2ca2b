#pragma once
// Written forms the English voices would otherwise hand their phonemizers as
// symbols: version numbers, vulgar fractions and hashtags, said in words.
// Digits are left for the caller's number rules, which read them its own
// way. Pure; thread-safe.

#include <string>
#include <string_view>

namespace ombrisonic::EnglishSymbolWords {

// "v4.2.1" -> "version 4 point 2 point 1"; "Version 10.15.7" and a bare
// "4.2.1" keep their word or none; "½" -> "one half", "1½" -> "1 and a half",
// "⅔" -> "two thirds", "3/4" -> "3 quarters"; "#TalveroVoice" -> "hashtag Talvero Voice", "#1" ->
// "number 1"; "~50" -> "about 50", "+616" -> "plus 616" (not "+49 30 ..."),
// "−41" -> "-41". Everything else stays as it is.
std::string speak(std::string_view text);

// Signs the number rules leave: "45 €" -> "45 euros", "$0" -> "0 dollars",
// "0.3 %" -> "0.3 percent", "0°C" -> "0 degrees Celsius",
// "2 + 2 = 4" -> "2 plus 2 equals 4", "3&4" -> "3 and 4", a ratio "3:1" ->
// "3 to 1" (clock-shaped "10:30" stays for the time rules), "@anna_k" -> "at
// anna k", and what speakJoins says. Everything else stays as it is.
std::string speakSigns(std::string_view text);

// What joins the pieces of a serial: a slash beside a letter "A four/A five"
// -> "A four slash A five" ("and/or" -> "and or"); between digits in a word
// with letters, a hyphen a pause, "k6-8-3" -> "k6 8 3", and a slash said,
// "x7/200" -> "x7 slash 200". Everything else stays as it is.
std::string speakJoins(std::string_view text);

// "2001:db8::1" -> "two zero zero one colon D B eight colon colon one":
// before any number rule, which would read its first group as a count.
std::string spellIpv6Addresses(std::string_view text);

}  // namespace ombrisonic::EnglishSymbolWords
