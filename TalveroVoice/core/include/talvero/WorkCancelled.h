#pragma once
// Thrown by work on a worker that saw its stop requested (a cancel by the
// user, a time-out): whatever it made so far is removed before it throws.

#include <stdexcept>

namespace talvero {

class WorkCancelled : public std::runtime_error {
public:
    WorkCancelled() : std::runtime_error("The work was cancelled.") {}
};

}  // namespace talvero
