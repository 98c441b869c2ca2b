#pragma once
// A scheduler whose clock moves only when told: tests schedule, advance and
// see the work run, in the order it falls due. Main thread only.

#include "talvero/pages/Scheduler.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace talvero::pages {

class ManualScheduler final : public Scheduler {
public:
    void after(std::chrono::milliseconds delay, std::function<void()> work) override;

    // Moves the clock on by `elapsed` and runs everything due by then, in due
    // order (ties in scheduling order), including work scheduled meanwhile.
    void advance(std::chrono::milliseconds elapsed);

    std::size_t pending() const { return tasks_.size(); }
    std::chrono::milliseconds now() const { return now_; }

private:
    struct Task {
        std::chrono::milliseconds due;
        std::uint64_t order;
        std::function<void()> work;
    };
    std::vector<Task> tasks_;
    std::chrono::milliseconds now_{0};
    std::uint64_t nextOrder_ = 0;
};

}  // namespace talvero::pages
