#pragma once
// Raw bytes as they travel on the link: payloads, salts, sealed boxes.

#include <cstdint>
#include <string_view>
#include <vector>

namespace sembrel {

using Bytes = std::vector<std::uint8_t>;

inline Bytes bytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

}  // namespace sembrel
