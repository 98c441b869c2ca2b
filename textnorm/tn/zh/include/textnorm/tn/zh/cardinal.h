#pragma once
// Chinese cardinal class: integers, also with digit-group separators
// ("1,234,567", "1 234 567"), in toneless pinyin. Pure, thread-safe.

#include <optional>
#include <string>
#include <string_view>

namespace textnorm::tn::zh::cardinal {

std::optional<std::string> parse(std::string_view span);

}  // namespace textnorm::tn::zh::cardinal
