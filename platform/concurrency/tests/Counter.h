#pragma once
// A thread-safe counter a test can wait on; the wait's time limit only stops
// a broken test from hanging.

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace concurrencytest {

inline constexpr std::chrono::seconds failureGuard{30};

class Counter {
public:
    void increment() {
        std::lock_guard lock(mutex_);
        ++value_;
        changed_.notify_all();
    }

    int value() const {
        std::lock_guard lock(mutex_);
        return value_;
    }

    // True once the count reaches `target`; false if the guard passes first.
    bool waitFor(int target) const {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, failureGuard, [&] { return value_ >= target; });
    }

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    int value_ = 0;
};

}  // namespace concurrencytest
