#pragma once
// Today's numbers on the home page and the day streak the insights page
// shares. Pure functions of the records and one calendar (whose clock is read
// once per computation). Main thread only (records are main-thread objects).

#include "talvero/ModelContext.h"
#include "talvero/pages/CalendarHelper.h"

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

// The four tiles' value texts: plain integers, the minutes with "%.0f".
std::vector<std::string> homeMetricTexts(const HomeMetrics& metrics);

}  // namespace talvero::pages
