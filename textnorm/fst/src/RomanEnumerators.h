#pragma once
// English roman-numeral list markers spelled out before grammar normalization.

#include <string>
#include <string_view>

namespace textnorm::fst {

// "(iv)", "II." or "x)" at a list position become "(four)", "two." and "ten)";
// every other character is copied unchanged.
std::string spell_roman_enumerators(std::string_view text);

}  // namespace textnorm::fst
