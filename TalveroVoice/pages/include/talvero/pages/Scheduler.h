#pragma once
// Runs work after a delay on the main thread: short confirmations ("Copied")
// that clear themselves, the wait for a held key. Injectable so tests advance
// time by hand. Main thread only.

#include <chrono>
#include <functional>

namespace talvero::pages {

class Scheduler {
public:
    virtual ~Scheduler() = default;
    // Runs `work` once, `delay` from now. Scheduled work is never cancelled.
    virtual void after(std::chrono::milliseconds delay, std::function<void()> work) = 0;
};

}  // namespace talvero::pages
