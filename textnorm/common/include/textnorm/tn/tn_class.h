#pragma once
// A written-to-spoken class as the language chains hold it: the class's
// converter and the priority its matches carry. Converters are pure: they trim
// the span themselves and return the spoken form or nothing.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace textnorm::tn {

using ClassParse = std::optional<std::string> (*)(std::string_view span);

struct TnClass {
    ClassParse parse;
    std::uint8_t priority;
};

}  // namespace textnorm::tn
