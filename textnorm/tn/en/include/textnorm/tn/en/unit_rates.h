#pragma once
// English numbers and ranges before "/" and a unit ("5-1108/l", "1,108/l",
// "2.5/kg", "5 - 8/h", "5-8 /l"), said in words as the rule path reads them,
// before the grammars run: their classes read a plain number per a unit but
// no range, grouping or decimal before one. Whole-text; pure, thread-safe.

#include <string>
#include <string_view>

namespace textnorm::tn::en {

// "Is it 5-1108/l?" -> "Is it five to one thousand one hundred and eight per
// liter?"; a text without such a rate comes back as it is.
std::string speak_unit_rates(std::string_view text);

}  // namespace textnorm::tn::en
