#pragma once
// How many connections the process's open-file limit leaves room for.

#include <cstddef>

namespace sembrel {

// Up to `wanted` (at least 8): raises the soft limit toward the hard one when
// it holds fewer, and leaves `kept` descriptors for the rest of the program.
std::size_t openFileRoom(std::size_t wanted, std::size_t kept = 512);

}  // namespace sembrel
