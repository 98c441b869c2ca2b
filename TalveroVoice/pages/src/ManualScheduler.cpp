/*
 * Runs delayed work on a clock that moves when advance is called, by due time and then by order of
 * scheduling.
 */
#include "talvero/pages/ManualScheduler.h"

#include <algorithm>
#include <utility>

namespace talvero::pages {

void ManualScheduler::after(std::chrono::milliseconds delay, std::function<void()> work) {
    tasks_.push_back({now_ + std::max(delay, std::chrono::milliseconds{0}), nextOrder_++, std::move(work)});
}

void ManualScheduler::advance(std::chrono::milliseconds elapsed) {
    const auto until = now_ + elapsed;
    while (true) {
        auto next = std::min_element(tasks_.begin(), tasks_.end(), [](const Task& a, const Task& b) {
            return a.due != b.due ? a.due < b.due : a.order < b.order;
        });
        if (next == tasks_.end() || next->due > until) break;
        // Taken out of the list before it runs: the work may call after(), and growing the vector
        // would invalidate the iterator.
        Task task = std::move(*next);
        tasks_.erase(next);
        // The clock stands at the due time during the work, so in advance(100) from 0 a task due
        // at 30 that schedules 50 more has that run at 80.
        now_ = task.due;
        if (task.work) task.work();
    }
    now_ = until;
}

}  // namespace talvero::pages
