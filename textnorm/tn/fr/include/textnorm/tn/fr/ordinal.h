#pragma once
// French ordinal class: "1er", "2nde", "21e", "3eme" as ordinal words without
// accents ("premier", "seconde", "vingt et unieme"). Pure, thread-safe.

#include <optional>
#include <string>
#include <string_view>

namespace textnorm::tn::fr::ordinal {

std::optional<std::string> parse(std::string_view span);

}  // namespace textnorm::tn::fr::ordinal
