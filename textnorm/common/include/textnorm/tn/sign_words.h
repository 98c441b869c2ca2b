#pragma once
// Signs written among numbers that the German and Hindi classes have no
// reading for, said in words before either path runs, so both read the digits
// left in place the same way: IPv4 addresses with a port, IPv6 addresses,
// "&", "+" and "=" between numbers or words, hashtags, "#12", @mentions, "ms",
// and a currency sign after its amount (glued: set apart, which German reads;
// Hindi says its name). Fractions and versions stay as written in these
// languages. Whole-text; pure, thread-safe.

#include <string>
#include <string_view>

namespace textnorm::tn {

// "de": "192.168.0.1:8080" -> "192 Punkt 168 Punkt 0 Punkt 1 Port 8080",
// "#Linux" -> "Hashtag Linux", "8&7" -> "8 und 7", "1$" -> "1 $"; "hi" the
// same in its romanized words ("aur", "barabar", "82 $" -> "82 dollar").
// Any other language: the text as it is.
std::string speak_signs(std::string_view text, std::string_view lang);

}  // namespace textnorm::tn
