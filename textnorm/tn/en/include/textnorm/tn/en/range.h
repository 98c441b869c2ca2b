#pragma once
// English ranges and joined amounts of the rule-based normalizer: "mid-1990s",
// "5+3", "4x4", "$5-$10", "9am-5pm", "5-10 kg", "1990-95". Each side is read by
// the class it belongs to. Pure, thread-safe.

#include <optional>
#include <string>
#include <string_view>

namespace textnorm::tn::en::range {

// The span trimmed and spoken, or nothing.
std::optional<std::string> parse(std::string_view span);

}  // namespace textnorm::tn::en::range
