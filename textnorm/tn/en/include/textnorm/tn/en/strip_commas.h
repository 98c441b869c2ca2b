#pragma once
// Digit-group commas removed before a number is read ("1,000" -> "1000").

#include <string>
#include <string_view>

namespace textnorm::tn::en {

// A copy of the text without any ","; every other byte kept in order.
std::string strip_commas(std::string_view text);

}  // namespace textnorm::tn::en
