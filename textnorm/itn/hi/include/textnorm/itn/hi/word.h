#pragma once
// Hindi word rewriter: not part of the chain, returns its input unchanged.

#include <string>
#include <string_view>

namespace textnorm::itn::hi::word {

// An exact copy of the text.
std::string process(std::string_view text);

}  // namespace textnorm::itn::hi::word
