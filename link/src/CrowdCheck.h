#pragma once
// When the watchdog's thread next has the main thread look whether a crowd
// has ended, and the nudge that wakes it early to see a sooner time.

#include "sembrel/LinkServer.h"

#include <atomic>
#include <mutex>
#include <stop_token>

namespace sembrel {

struct CrowdCheck {
    using TimePoint = LinkServer::TimePoint;
    static constexpr TimePoint none = TimePoint::max();

    // Main thread: a check at `at`; the watchdog wakes for it if it sleeps past it.
    void arm(TimePoint at) {
        const TimePoint before = due.exchange(at);
        if (at < before) {
            std::lock_guard lock(mutex);
            nudge.request_stop();
        }
    }

    // Watchdog thread: true (and disarmed) when the check is due by `current`.
    bool take(TimePoint current) {
        TimePoint at = due.load();
        return at != none && at <= current && due.compare_exchange_strong(at, none);
    }

    // Watchdog thread: the nudge its next sleep ends on, fresh once used.
    std::stop_source nextNudge() {
        std::lock_guard lock(mutex);
        if (nudge.stop_requested()) nudge = std::stop_source();
        return nudge;
    }

    std::atomic<TimePoint> due{none};
    std::mutex mutex;
    std::stop_source nudge;
};

}  // namespace sembrel
