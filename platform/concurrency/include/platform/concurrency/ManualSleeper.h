#pragma once
// A Sleeper on a manual clock for tests: time moves only when told to.

#include "platform/concurrency/Sleeper.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <stop_token>
#include <vector>

namespace platform {

// Thread-safe.
class ManualSleeper final : public Sleeper {
public:
    enum class Mode {
        held,     // a sleep waits until advance() moves the clock past its deadline
        instant,  // a sleep returns at once, moving the clock to its deadline
    };

    explicit ManualSleeper(Mode mode = Mode::held, Clock::time_point start = Clock::time_point{});

    Clock::time_point now() const override;
    bool sleepUntil(Clock::time_point deadline, std::stop_token stop) override;

    // Moves the clock forward (negative amounts are ignored) and wakes the
    // sleeps whose deadline it reaches.
    void advance(Clock::duration amount);

    // Sleeps currently waiting (held mode).
    std::size_t sleeping() const;

    // Waits, in real time, until at least `count` sleeps are waiting; false
    // when `guard` passes first. The guard only stops a broken test hanging.
    bool waitForSleeping(std::size_t count, std::chrono::milliseconds guard) const;

    // The length of every sleep asked for, in call order (deadline minus the
    // clock at the call; zero for a deadline already past).
    std::vector<Clock::duration> requests() const;

private:
    const Mode mode_;
    mutable std::mutex mutex_;
    std::condition_variable_any clockMoved_;
    mutable std::condition_variable sleepersChanged_;
    Clock::time_point now_;
    std::size_t sleeping_ = 0;
    std::vector<Clock::duration> requests_;
};

}  // namespace platform
