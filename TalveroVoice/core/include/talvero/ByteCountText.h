#pragma once
// Byte counts as the user reads file sizes: decimal units ("Zero KB",
// "512 bytes", "12 KB", "670.6 MB", "1.25 GB"), C-locale digits.

#include <cstdint>
#include <string>

namespace talvero {

// KB without decimals, MB with at most one, GB and larger with at most two
// (trailing zeros dropped). Negative counts read as their magnitude.
std::string fileByteCountText(std::int64_t bytes);

}  // namespace talvero
