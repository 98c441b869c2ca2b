#pragma once
// One gzip member (RFC 1952) with an optional stored file name.

#include <string>
#include <string_view>

namespace textnorm::grammargen {

// Throws on a zlib failure.
std::string gzip(std::string_view data, const std::string& storedName);

}  // namespace textnorm::grammargen
