#pragma once
// The number part of a written measure or amount: its ASCII digits, commas and
// full stops in order; everything else is dropped.

#include <string>
#include <string_view>

namespace textnorm::tn {

std::string keep_number_chars(std::string_view text);

}  // namespace textnorm::tn
