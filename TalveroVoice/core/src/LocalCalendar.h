#pragma once
// Civil dates in one time zone (ICU): the start of a day, calendar-day steps
// and a wall-clock reading made into an instant. Not thread-safe; cheap to make.

#include "talvero/Clock.h"

#include <memory>
#include <string>

namespace talvero {

class LocalCalendar {
public:
    // `zoneID` is an IANA id; empty or unknown: the system's zone.
    explicit LocalCalendar(const std::string& zoneID);
    ~LocalCalendar();
    LocalCalendar(const LocalCalendar&) = delete;
    LocalCalendar& operator=(const LocalCalendar&) = delete;

    // Local midnight of the day `time` falls on.
    WallTime startOfDay(WallTime time) const;
    // `days` calendar days later at the same local time (DST-aware).
    WallTime addingDays(WallTime time, int days) const;
    // The instant a local wall clock shows this reading (month 1...12). In a
    // skipped hour it is taken forward, in a repeated one the first.
    WallTime instant(int year, int month, int day, int hour, int minute, int second) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace talvero
