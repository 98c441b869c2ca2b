#pragma once
// English serial-code class of the rule-based normalizer: model numbers, codes
// and rates ("A300", "QRX-320i", "5/s"). Letters pass through with their case,
// digits and symbols become words. Pure, thread-safe.

#include <optional>
#include <string>
#include <string_view>

namespace textnorm::tn::en::serial {

std::optional<std::string> parse(std::string_view span);

// Appends the spoken pieces of one segment (text between "-" and "/");
// false when it holds a character no piece covers or a number too large.
bool say_segment(std::string_view segment, std::string& out);

}  // namespace textnorm::tn::en::serial
