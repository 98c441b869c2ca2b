#include "platform/concurrency/ManualSleeper.h"

#include "platform/concurrency/Sleep.h"

#include <algorithm>

namespace platform {

ManualSleeper::ManualSleeper(Mode mode, Clock::time_point start) : mode_(mode), now_(start) {}

Sleeper::Clock::time_point ManualSleeper::now() const {
    std::lock_guard lock(mutex_);
    return now_;
}

bool ManualSleeper::sleepUntil(Clock::time_point deadline, std::stop_token stop) {
    std::unique_lock lock(mutex_);
    requests_.push_back(std::max(deadline - now_, Clock::duration::zero()));
    if (stop.stop_requested()) {
        return false;
    }
    if (mode_ == Mode::instant) {
        now_ = std::max(now_, deadline);
        return true;
    }
    ++sleeping_;
    sleepersChanged_.notify_all();
    clockMoved_.wait(lock, stop, [&] { return now_ >= deadline; });
    --sleeping_;
    sleepersChanged_.notify_all();
    return !stop.stop_requested();
}

void ManualSleeper::advance(Clock::duration amount) {
    std::lock_guard lock(mutex_);
    now_ = deadlineAfter(now_, amount);
    clockMoved_.notify_all();
}

std::size_t ManualSleeper::sleeping() const {
    std::lock_guard lock(mutex_);
    return sleeping_;
}

bool ManualSleeper::waitForSleeping(std::size_t count, std::chrono::milliseconds guard) const {
    std::unique_lock lock(mutex_);
    return sleepersChanged_.wait_for(lock, guard, [&] { return sleeping_ >= count; });
}

std::vector<Sleeper::Clock::duration> ManualSleeper::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

}  // namespace platform
