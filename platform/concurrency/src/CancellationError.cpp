#include "platform/concurrency/CancellationError.h"

namespace platform {

CancellationError::CancellationError() : std::runtime_error("cancelled") {}

void checkCancellation(const std::stop_token& stop) {
    if (stop.stop_requested()) {
        throw CancellationError();
    }
}

}  // namespace platform
