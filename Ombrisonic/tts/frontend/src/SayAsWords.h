#pragma once
// The number words the say-as interpreter is built from, shared with the
// English normalizer's rules.

#include <cstdint>
#include <string>

namespace ombrisonic::SayAsInterpreter {

// English spell-out ("forty-two", "minus seventeen").
std::string cardinalWords(std::int64_t n);
std::string ordinalWords(std::int64_t n);
std::string ordinalFromCardinal(const std::string& words, std::int64_t n);
std::string yearWords(std::int64_t year);

}  // namespace ombrisonic::SayAsInterpreter
