#pragma once
// Wall-clock time for the services, injectable so that tests control it.

#include <chrono>
#include <memory>
#include <mutex>

namespace talvero {

using WallTime = std::chrono::system_clock::time_point;

// Thread-safe.
class Clock {
public:
    virtual ~Clock() = default;
    virtual WallTime now() const = 0;

    // The system's wall clock.
    static std::shared_ptr<const Clock> system();
};

// A clock that moves only when told to. Thread-safe.
class ManualClock final : public Clock {
public:
    explicit ManualClock(WallTime start = WallTime{} + std::chrono::hours(24 * 365 * 50)) : now_(start) {}

    WallTime now() const override {
        std::lock_guard lock(mutex_);
        return now_;
    }
    void advance(std::chrono::system_clock::duration step) {
        std::lock_guard lock(mutex_);
        now_ += step;
    }
    void set(WallTime time) {
        std::lock_guard lock(mutex_);
        now_ = time;
    }

private:
    mutable std::mutex mutex_;
    WallTime now_;
};

// Seconds between two times, as the services report durations.
inline double secondsBetween(WallTime from, WallTime to) {
    return std::chrono::duration<double>(to - from).count();
}

}  // namespace talvero
