#pragma once
// One iCalendar (.ics) file read with libical: its calendars' names and
// colours and the occurrences of its events inside a time window.
// Not thread-safe; move-only.

#include "talvero/CalendarEvent.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace talvero {

class LocalCalendar;

class IcsCalendarFile {
public:
    // A file read, or why it could not be: a clause for the user ("it is
    // empty", "it holds no calendar data ...").
    struct Reading;
    static Reading read(const std::filesystem::path& file);
    // Only what can be told without parsing (there, a file, its size, that
    // it opens): the problem, or nothing when it may read.
    static std::optional<std::string> precheck(const std::filesystem::path& file);
    // Nothing when the file cannot be read, is larger than maxFileBytes or
    // holds no VCALENDAR.
    static std::optional<IcsCalendarFile> open(const std::filesystem::path& file);
    static constexpr std::uintmax_t maxFileBytes = 64u << 20;

    IcsCalendarFile(IcsCalendarFile&&) noexcept;
    IcsCalendarFile& operator=(IcsCalendarFile&&) noexcept;
    ~IcsCalendarFile();

    // The occurrences that overlap [from, to) (an instant event counts when it
    // lies inside), in file order and, per event, ascending. Recurrence rules
    // and dates are expanded only up to `to`; exception dates and overridden
    // instances are left out. Floating times and all-day dates are read in
    // `local`'s zone.
    std::vector<CalendarEvent> occurrences(WallTime from, WallTime to, const LocalCalendar& local) const;

private:
    struct Impl;
    explicit IcsCalendarFile(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

struct IcsCalendarFile::Reading {
    std::optional<IcsCalendarFile> file;
    std::string problem;  // set when there is no file
};

}  // namespace talvero
