#pragma once
// Signs written among numbers that a language's classes have no reading for,
// said in words before either path runs, so both read the digits left in
// place the same way. Every language: IPv4 addresses with a port and IPv6
// addresses, bracketed with a port too ("[2001:db8::1]:8080"). German, French
// and Italian: thousands grouped by apostrophes ("3'000" as 3000). Spanish,
// French, Italian, Mandarin and Japanese: "ms" after a number. German and
// Hindi also "&", "+" and "=" between numbers or words, hashtags, "#12",
// @mentions, "ms", and a currency sign after its amount (glued: set apart,
// which German reads; Hindi says its name). Fractions and versions stay as
// written in these languages. Whole-text; pure, thread-safe.

#include <string>
#include <string_view>

namespace textnorm::tn {

// "de": "192.168.0.1:8080" -> "192 Punkt 168 Punkt 0 Punkt 1 Port 8080",
// "#Linux" -> "Hashtag Linux", "8&7" -> "8 und 7", "1$" -> "1 $"; "hi" the
// same in its romanized words ("aur", "barabar", "82 $" -> "82 dollar").
// "en": "192.168.0.1:8080" -> "192.168.0.1 colon 8 0 8 0" (the address read
// as one alone, the port as a web address's); "zh" "192 点 168 点 0 点 1 端口 8080", "100ms" -> "100 毫秒";
// "es" "4.9.71.75:916" -> "4 punto 9 punto 71 punto 75 puerto 916"; "fr"
// "3'000" -> "3000". Any other language: the text as it is.
std::string speak_signs(std::string_view text, std::string_view lang);

}  // namespace textnorm::tn
