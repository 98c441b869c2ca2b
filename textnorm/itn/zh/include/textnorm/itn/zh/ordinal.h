#pragma once
// Chinese ordinals: the number after "第" in plain digits ("第一百二十三" ->
// "第123"), before the cardinal rewriter could group it with commas.
// Pure function; safe on any number of threads.

#include <string>
#include <string_view>

namespace textnorm::itn::zh::ordinal {

// The whole text with every ordinal number rewritten.
std::string process(std::string_view text);

}  // namespace textnorm::itn::zh::ordinal
