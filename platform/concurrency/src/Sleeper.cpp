#include "platform/concurrency/Sleeper.h"

#include "platform/concurrency/Sleep.h"

#include <utility>

namespace platform {

bool Sleeper::sleepFor(Clock::duration duration, std::stop_token stop) {
    return sleepUntil(deadlineAfter(now(), duration), std::move(stop));
}

std::shared_ptr<Sleeper> Sleeper::real() {
    static const std::shared_ptr<Sleeper> instance = std::make_shared<RealSleeper>();
    return instance;
}

Sleeper::Clock::time_point RealSleeper::now() const {
    return Clock::now();
}

bool RealSleeper::sleepUntil(Clock::time_point deadline, std::stop_token stop) {
    return platform::sleepUntil(deadline, std::move(stop));
}

}  // namespace platform
