#pragma once
// An injectable clock and sleep, so that back-off and stall windows can run
// on a manual clock in tests.

#include <chrono>
#include <memory>
#include <stop_token>

namespace platform {

// Implementations are thread-safe.
class Sleeper {
public:
    using Clock = std::chrono::steady_clock;

    virtual ~Sleeper() = default;

    virtual Clock::time_point now() const = 0;

    // Waits until now() reaches `deadline`. True when it did, false when stop
    // was requested (at once when it already was).
    virtual bool sleepUntil(Clock::time_point deadline, std::stop_token stop) = 0;

    // As sleepUntil(now() + duration, stop); zero or negative returns at once.
    bool sleepFor(Clock::duration duration, std::stop_token stop);

    // The process-wide real sleeper (stateless, steady clock).
    static std::shared_ptr<Sleeper> real();
};

// The steady clock and a real, stop-aware sleep.
class RealSleeper final : public Sleeper {
public:
    Clock::time_point now() const override;
    bool sleepUntil(Clock::time_point deadline, std::stop_token stop) override;
};

}  // namespace platform
