/*
 * Hands out one shared clock that reads the system time, created on the first call and reused
 * afterwards.
 */
#include "talvero/Clock.h"

namespace talvero {

namespace {

class SystemClock final : public Clock {
public:
    WallTime now() const override { return std::chrono::system_clock::now(); }
};

}  // namespace

std::shared_ptr<const Clock> Clock::system() {
    static const auto clock = std::make_shared<const SystemClock>();
    return clock;
}

}  // namespace talvero
