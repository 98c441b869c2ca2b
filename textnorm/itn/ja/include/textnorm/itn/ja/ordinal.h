#pragma once
// Japanese ordinals: the numeral run before "番目" and the one after "第"
// become plain digits; both markers stay. Pure function, thread-safe.

#include <string>
#include <string_view>

namespace textnorm::itn::ja::ordinal {

// The text with ordinal numerals in plain digits; never fails.
std::string process(std::string_view text);

}  // namespace textnorm::itn::ja::ordinal
