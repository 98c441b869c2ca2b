#pragma once
// Spelled-out e-mail and web addresses ("name at host punkt de" ->
// "name@host.de"). Pure and thread-safe.

#include <optional>
#include <string>
#include <string_view>

namespace textnorm::itn::de::electronic {

std::optional<std::string> parse(std::string_view span);

}  // namespace textnorm::itn::de::electronic
