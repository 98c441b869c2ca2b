#pragma once
// The error a cancelled operation throws, so callers can tell "stopped on
// request" apart from a real failure.

#include <stdexcept>
#include <stop_token>

namespace platform {

// Thrown by blocking calls whose stop token was triggered. what() is "cancelled".
class CancellationError : public std::runtime_error {
public:
    CancellationError();
};

// Throws CancellationError when stop has been requested on `stop`.
void checkCancellation(const std::stop_token& stop);

}  // namespace platform
