#pragma once
// How many connections the process's open-file limit leaves room for.

#include <cstddef>

namespace sembrel {

// Up to `wanted` (at least 8): raises the soft limit toward the hard one when
// it holds fewer, and leaves `kept` descriptors free beside those the
// process holds already.
std::size_t openFileRoom(std::size_t wanted, std::size_t kept);

}  // namespace sembrel
