#pragma once
// Every figure of the insights page, from the records (newest first) and one
// calendar whose clock is read once per figure. Nothing is cached. Pure;
// main thread only (records are main-thread objects).

#include "talvero/pages/HomeMetrics.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace talvero::pages {

struct DayWords {
    TimePoint date;          // start of the day in the calendar's zone
    std::int64_t words = 0;
};

struct HeatDay {
    TimePoint date;
    std::int64_t words = 0;
    double intensity = 0;    // words / the busiest day's words (divisor at least 1)
};

struct AppUsage {
    std::string name;        // the application label
    std::int64_t words = 0;
    double fraction = 0;     // words / the busiest row's words (divisor at least 1)
};

struct LanguageCount {
    std::string code;
    std::int64_t count = 0;
};

// "59s", "59m", "1.5h": whole seconds below a minute, whole minutes below an
// hour, else whole minutes / 60 with one decimal. Negative or non-finite: "0s".
std::string formatInsightsDuration(double seconds);

// A range is whole calendar days, today and the `rangeDays` - 1 days before
// it, so the chart's bars and every figure cover the same days.
struct InsightsRange {
    TimePoint first;  // the start of its first day
    TimePoint end;    // the start of the day after today
    bool contains(TimePoint time) const { return time >= first && time < end; }
};
// The range ending on `today` (the start of a day).
InsightsRange insightsRange(const CalendarHelper& calendar, TimePoint today, int rangeDays);
// The records made inside the range ending today, in their order.
RecordList recordsInRange(const RecordList& records, const CalendarHelper& calendar, int rangeDays);

std::int64_t totalWords(const RecordList& records);
double totalDuration(const RecordList& records);
// totalWords / distinct days holding a record; 0 without records.
std::int64_t wordsPerActiveDay(const RecordList& inRange, const CalendarHelper& calendar);
// totalWords / number of records; 0 without records.
std::int64_t wordsPerSession(const RecordList& inRange);
// Sum over records of max(0, words of rawText - words of text).
std::int64_t wordsCleanedOut(const RecordList& inRange);
// "Morning" (5-11), "Afternoon" (12-16), "Evening" (17-21), "Night"; "—"
// without records. Ties keep the earlier slot in that order.
std::string mostProductiveTime(const RecordList& inRange, const CalendarHelper& calendar);
// The hour (0-23) of `time` in the calendar's zone.
int hourOfDay(const CalendarHelper& calendar, TimePoint time);

// One bucket per day of the range (today and the `rangeDays` - 1 before), ascending.
std::vector<DayWords> dailyBuckets(const RecordList& inRange, const CalendarHelper& calendar, int rangeDays);
// Days between x labels: 1 below 7 days, else rangeDays / 7.
int xAxisStride(int rangeDays);
// Y marks at the first 1-2-5 step that gives at most five intervals, from 0
// up to the first mark at or above `maximum` ({0} when it is 0).
std::vector<std::int64_t> yAxisMarks(std::int64_t maximum);

// "iPhone" (contains iphone), "Imported audio" (.wav or .m4a), else the name.
std::string appLabel(const std::string& name);
std::string appSymbol(const std::string& label);
// The symbol of a time of day as mostProductiveTime names it: "sunrise"
// (Morning), "sun.max" (Afternoon), "sunset" (Evening), "moon" (Night);
// "clock" for any other text.
std::string timeOfDaySymbol(const std::string& slot);
// Dictation and live records only (unknown sources count as dictation),
// under their labels, at most five, most words first (ties by label).
std::vector<AppUsage> topApps(const RecordList& inRange);
// The rows topApps gives from words per label (fractions unset).
std::vector<AppUsage> topAppRows(std::vector<AppUsage> totals);

// Today and the 27 days before, oldest first, over every record.
std::vector<HeatDay> heatDays(const RecordList& records, const CalendarHelper& calendar);
// The heat days of words per day (the 28 days seeded).
std::vector<HeatDay> heatDayRows(const std::map<TimePoint, std::int64_t>& days);

// The option list's name, else the code in upper case.
std::string languageName(const std::string& code);
// Records per exact language code, most first (ties by code).
std::vector<LanguageCount> languageCounts(const RecordList& inRange);
// Counts in languageCounts' order.
std::vector<LanguageCount> sortedLanguageCounts(std::vector<LanguageCount> counts);

}  // namespace talvero::pages
