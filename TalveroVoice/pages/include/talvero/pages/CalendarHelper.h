#pragma once
// Calendar arithmetic in the environment's zone: the start of a day, steps of
// whole calendar days (a day across a daylight-saving change is 23 or 25
// hours), same-day and today tests. Not thread-safe; one per page.

#include "talvero/pages/DateEnvironment.h"

#include <memory>

namespace talvero::pages {

class CalendarHelper {
public:
    // Throws std::invalid_argument for a locale or zone ICU cannot use.
    explicit CalendarHelper(DateEnvironment environment);
    ~CalendarHelper();
    CalendarHelper(CalendarHelper&&) noexcept;
    CalendarHelper& operator=(CalendarHelper&&) noexcept;

    const DateEnvironment& environment() const;

    // Midnight (the first moment, where midnight is skipped) of `time`'s day.
    TimePoint startOfDay(TimePoint time) const;
    // `time` moved by `days` calendar days, keeping the wall-clock time.
    TimePoint addingDays(TimePoint time, int days) const;
    bool isSameDay(TimePoint a, TimePoint b) const;
    bool isToday(TimePoint time) const;
    // Whole calendar days from `from`'s day to `to`'s day (negative when earlier).
    int daysBetween(TimePoint from, TimePoint to) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace talvero::pages
