#pragma once
// A number with small letters glued after it that no other class reads
// ("52115a", "2000000b"): the number said as the language says it alone, then
// the letters as written, so no letter is lost. Capitals make serials ("12B"),
// left as written. Pure, thread-safe.

#include <optional>
#include <string>
#include <string_view>

namespace textnorm::tn {

using NumberReading = std::optional<std::string> (*)(std::string_view digits);

// A number the cardinal class reads (`number`), then one or more small ASCII
// letters glued to its last digit, as the grammars' cardinal classes read them.
std::optional<std::string> read_lettered_number(std::string_view span, NumberReading number);

}  // namespace textnorm::tn
