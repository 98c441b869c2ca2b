#pragma once
// A one-shot or repeating timer that runs its callback on its own thread.

#include "platform/concurrency/Sleeper.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>

namespace platform {

// Starts on construction. cancel() and the destructor may be called from any
// thread; cancel() may also be called from the callback. Do not destroy the
// timer from its own callback.
class Timer {
public:
    enum class Mode {
        once,       // fires once, `interval` after construction
        repeating,  // fires every `interval`; ticks missed while busy are skipped
    };

    // `interval` must be positive for a repeating timer and not negative for a
    // one-shot one; `callback` must not be empty (std::invalid_argument).
    // The callback should not throw: an exception escaping it ends the timer.
    Timer(Sleeper::Clock::duration interval, Mode mode, std::function<void()> callback,
          std::shared_ptr<Sleeper> sleeper = Sleeper::real());
    ~Timer();

    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    // No callback starts after this returns. From another thread it also
    // waits for a callback in progress; from the callback it returns at once.
    void cancel();

private:
    void run(std::stop_token stop);

    const Sleeper::Clock::duration interval_;
    const Mode mode_;
    const std::function<void()> callback_;
    const std::shared_ptr<Sleeper> sleeper_;
    std::atomic<std::thread::id> runner_{};  // the timer thread, once it runs
    std::mutex joinMutex_;
    std::jthread thread_;  // last: joins before the members it uses go away
};

}  // namespace platform
