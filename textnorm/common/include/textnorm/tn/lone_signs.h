#pragma once
// Signs beside numbers and letters that no language's classes read, said in
// the language's words before either path runs, so both read what is left
// alike: the minus sign U+2212 as "-", "&" between letters ("R&D",
// "Tom & Jerry"), a leading "+" before a number that is no telephone number
// ("+616"; "+49 30 ..." stays for the telephone readers) and "~" before a
// number ("~50": about fifty). Whole-text; pure, thread-safe.

#include <string>
#include <string_view>

namespace textnorm::tn {

// "en": "R&D" -> "R and D", "+616" -> "plus 616", "~50" -> "about 50",
// "−41" -> "-41"; "de", "es", "fr", "it", "hi", "zh", "ja" in their words.
// Any other language: only the minus sign folded.
std::string speak_lone_signs(std::string_view text, std::string_view lang);

}  // namespace textnorm::tn
