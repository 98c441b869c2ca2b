#pragma once
// Today's numbers on the home page and the day streak the insights page
// shares. Pure functions of the records and one calendar (whose clock is read
// once per computation). The home page reads only what they need
// (HomeSnapshot), never every record. Main thread only (records are
// main-thread objects).

#include "talvero/ModelContext.h"
#include "talvero/pages/CalendarHelper.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace talvero::pages {

using RecordList = std::vector<ModelContext::RecordPtr>;

struct HomeMetrics {
    std::int64_t wordCount = 0;     // words of today's cleaned texts
    std::int64_t sessionCount = 0;  // today's records
    double minutes = 0;             // today's audio, in minutes
    std::int64_t streakDays = 0;    // consecutive days with a record, ending today

    friend bool operator==(const HomeMetrics&, const HomeMetrics&) = default;
};

// Consecutive calendar days ending today (`now`'s day) that each hold a
// record; 0 when today holds none.
std::int64_t dayStreak(const RecordList& records, const CalendarHelper& calendar, TimePoint now);

HomeMetrics computeHomeMetrics(const RecordList& records, const CalendarHelper& calendar);

// What the home page reads from the store: the records of the read's day
// and later, the streak up to the day before, the newest records and the
// count. Enough for the figures on that day or any later one, so a page left
// open past midnight needs no new read to count the new day.
struct HomeSnapshot {
    TimePoint since{};              // the start of the read's day
    TimePoint dayBefore{};          // the start of the day before it
    RecordList recordsSince;        // createdAt at `since` or later, newest first
    std::int64_t streakBefore = 0;  // consecutive days with a record ending on `dayBefore`
    RecordList newest;              // the newest records (at most `newestLimit`), newest first
    std::int64_t count = 0;         // every record
};

// Reads a snapshot at the calendar's current time: a few rows and one
// indexed probe per streak day. Throws StoreError when the store cannot be read.
HomeSnapshot readHomeSnapshot(ModelContext& context, const CalendarHelper& calendar, std::size_t newestLimit = 5);

// The figures computeHomeMetrics gives over every record, from a snapshot
// read on the calendar's current day or an earlier one.
HomeMetrics computeHomeMetrics(const HomeSnapshot& snapshot, const CalendarHelper& calendar);

// The four tiles' value texts as `locale` writes counts (CountText.h), the
// minutes whole (halves to even).
std::vector<std::string> homeMetricTexts(const HomeMetrics& metrics, const std::string& locale);

}  // namespace talvero::pages
