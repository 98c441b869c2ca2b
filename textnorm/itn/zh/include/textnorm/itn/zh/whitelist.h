#pragma once
// Chinese whitelist: spelled-out names of common terms become their usual
// abbreviations ("人力资源" -> "HR"), longest names first. Pure function;
// safe on any number of threads.

#include <string>
#include <string_view>

namespace textnorm::itn::zh::whitelist {

// The whole text with every listed name replaced.
std::string process(std::string_view text);

}  // namespace textnorm::itn::zh::whitelist
