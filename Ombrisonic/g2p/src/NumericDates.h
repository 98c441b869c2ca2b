#pragma once
// Dates of three numbers rewritten with 年, 月 and 日 ("15.03.2024",
// "03/15/2024", "2024.3.15" -> "2024年3月15日"), which the Mandarin and the
// Japanese number readers read as dates. Pure; callable from any thread.

#include <string>
#include <string_view>

namespace ombrisonic::g2pdates {

// Every date of three numbers with one kind of separator ("/", "." or "-"),
// its year of four digits first or last, written as 2024年3月15日. With the
// year last the day comes first ("05.03.2024" is the 5th of March) unless the
// second number is past twelve ("03/15/2024"). A shape no date fits stays as
// written.
std::string datesWithCharacters(std::string_view text);

}  // namespace ombrisonic::g2pdates
