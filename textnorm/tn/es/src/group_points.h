#pragma once
// Spanish writes thousands with full stops ("1.000.000", "2.500") and decimals
// with a comma, so a full stop before exactly three digits groups, not marks a
// decimal. Private to the Spanish classes.

#include <optional>
#include <string>
#include <string_view>

namespace textnorm::tn::es {

// True for a number (no sign) whose whole part is one to three digits, the first
// not 0, then one or more groups of a full stop and three digits; a comma and
// anything after it may follow: "2.500", "1.000.000", "12.345,6".
bool point_grouped(std::string_view number);

// Three groups of three digits opening with 6 to 9 ("912.345.678"): a
// telephone number's shape, never read as hundreds of millions.
bool telephone_shaped(std::string_view number);

// The trimmed text with the group points of its leading number removed
// ("-1.000.000 km" gives "-1000000 km"), or nothing when the number at its
// start (after an optional "-") is not point grouped.
std::optional<std::string> without_group_points(std::string_view text);

}  // namespace textnorm::tn::es
