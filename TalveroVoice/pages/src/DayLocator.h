#pragma once
// The start of the calendar day holding a time, for one computation over many
// records: each day's bounds come from the calendar once, then lookups are a
// binary search. Lives only as long as the computation, so a change of zone
// or date between computations is always seen.

#include "talvero/pages/CalendarHelper.h"

#include <algorithm>
#include <chrono>
#include <utility>
#include <vector>

namespace talvero::pages {

class DayLocator {
public:
    explicit DayLocator(const CalendarHelper& calendar) : calendar_(calendar) {}

    TimePoint startOfDay(TimePoint time) { return dayOf(time).first; }

    // The hour (0-23) from the day's start when that day has 24 hours; -1 on
    // a day with a clock change (callers ask the calendar then).
    int plainHour(TimePoint time) {
        const auto [start, end] = dayOf(time);
        if (end - start != std::chrono::hours(24)) return -1;
        return static_cast<int>(std::chrono::duration_cast<std::chrono::hours>(time - start).count());
    }

private:
    std::pair<TimePoint, TimePoint> dayOf(TimePoint time) {
        auto next = std::upper_bound(starts_.begin(), starts_.end(), time);
        if (next != starts_.begin()) {
            const auto index = static_cast<std::size_t>(next - starts_.begin()) - 1;
            if (time < ends_[index]) return {starts_[index], ends_[index]};
        }
        const TimePoint start = calendar_.startOfDay(time);
        // The next day's first moment, through the calendar (23 or 25 hours
        // across a clock change).
        const TimePoint end = calendar_.startOfDay(calendar_.addingDays(start, 1));
        const auto at = std::upper_bound(starts_.begin(), starts_.end(), start) - starts_.begin();
        const TimePoint safeEnd = end > start ? end : start + std::chrono::hours(24);
        starts_.insert(starts_.begin() + at, start);
        ends_.insert(ends_.begin() + at, safeEnd);
        return {start, safeEnd};
    }

    const CalendarHelper& calendar_;
    std::vector<TimePoint> starts_;  // ascending
    std::vector<TimePoint> ends_;    // the matching next-day starts
};

}  // namespace talvero::pages
