#pragma once
// One occurrence of a calendar event, as read from an iCalendar file. A plain
// value; two events are equal when every field is.

#include "talvero/Clock.h"

#include <optional>
#include <string>

namespace talvero {

struct CalendarEvent {
    // The event's UID, then "@" and the occurrence's start in UTC
    // (yyyymmddThhmmssZ) for occurrences of a recurring event.
    std::string identifier{};
    std::optional<std::string> title{};  // SUMMARY; absent when the event has none
    WallTime startDate{};
    WallTime endDate{};  // not before startDate
    bool isAllDay = false;
    std::string calendarTitle{};  // the file's X-WR-CALNAME, else its file name without extension
    std::string calendarColor{};  // "#rrggbb" from X-APPLE-CALENDAR-COLOR or COLOR; empty: the page's own

    bool operator==(const CalendarEvent&) const = default;
};

}  // namespace talvero
