#pragma once
// Japanese decimal class: "0.25" is "zero ten ni go", "1,5" (a comma without a
// full stop is the decimal mark) "ichi ten go", "1.5man" "ichi ten go man".
// Pure, thread-safe.

#include <optional>
#include <string>
#include <string_view>

namespace textnorm::tn::ja::decimal {

std::optional<std::string> parse(std::string_view span);

}  // namespace textnorm::tn::ja::decimal
