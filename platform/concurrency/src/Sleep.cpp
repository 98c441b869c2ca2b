#include "platform/concurrency/Sleep.h"

#include <condition_variable>
#include <mutex>

namespace platform {

namespace {
using Clock = std::chrono::steady_clock;
}  // namespace

Clock::time_point deadlineAfter(Clock::time_point now, Clock::duration duration) {
    if (duration <= Clock::duration::zero()) {
        return now;
    }
    const Clock::duration sinceEpoch = now.time_since_epoch();
    if (sinceEpoch > Clock::duration::zero() && duration > Clock::duration::max() - sinceEpoch) {
        return Clock::time_point::max();
    }
    return now + duration;
}

bool sleepFor(Clock::duration duration, std::stop_token stop) {
    return sleepUntil(deadlineAfter(Clock::now(), duration), std::move(stop));
}

bool sleepUntil(Clock::time_point deadline, std::stop_token stop) {
    if (stop.stop_requested()) {
        return false;
    }
    // The stop callback inside wait_until notifies this condition; nothing
    // else does, so the predicate only ever needs the token.
    std::mutex mutex;
    std::condition_variable_any wake;
    std::unique_lock lock(mutex);
    wake.wait_until(lock, stop, deadline, [] { return false; });
    return !stop.stop_requested();
}

}  // namespace platform
