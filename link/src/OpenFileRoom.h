#pragma once
// How many connections the process's open-file limit leaves room for.

#include <cstddef>

namespace sembrel {

// Up to `wanted` (at least 8): raises the soft limit toward the hard one when
// it holds fewer, and leaves free, beside those the process holds already,
// `inFlight` descriptors and `forTheProgram` for the rest of the program, or
// an eighth of the limit when that is fewer: under a low limit most of what
// is free holds connections.
std::size_t openFileRoom(std::size_t wanted, std::size_t forTheProgram, std::size_t inFlight);
// Descriptors free for more connections now, counted as above but with no
// least and no raising: 0 when none.
std::size_t openFileRoomLeft(std::size_t forTheProgram, std::size_t inFlight);

}  // namespace sembrel
