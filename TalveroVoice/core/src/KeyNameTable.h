#pragma once
// Names of keys by stored key code (the other desktop's positional numbering),
// as a PC keyboard labels them. Pure lookups; any thread.

#include <cstdint>
#include <optional>
#include <string_view>

namespace talvero::detail {

// Keys that type no character (Enter, Esc, F1, Page Up, Keypad 5...), whatever
// the layout; nothing for character keys and unknown codes.
std::optional<std::string_view> fixedKeyName(std::uint32_t keyCode);

// What a character key types on a US layout ("A", "1", "["), for a
// combination recorded without the characters its key typed.
std::optional<std::string_view> usLayoutKeyName(std::uint32_t keyCode);

}  // namespace talvero::detail
