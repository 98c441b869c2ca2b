#pragma once
// Every figure of the insights page in one pass over the records, for large
// stores: word counts and application labels are remembered by text between
// recomputes, so a recompute after a save or a range change counts only new
// and edited texts. Gives exactly what the functions of InsightsFigures.h
// give. Main thread only.

#include "talvero/pages/InsightsFigures.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace talvero::pages {

struct InsightsSummary {
    std::int64_t totalWords = 0;
    double totalDuration = 0;
    std::int64_t sessions = 0;       // records in range
    std::int64_t dayStreak = 0;      // over every record
    std::int64_t wordsPerDay = 0;    // per active day
    std::vector<DayWords> dailyBuckets;
    std::string mostProductiveTime;
    std::int64_t wordsCleanedOut = 0;
    std::int64_t wordsPerSession = 0;
    std::vector<AppUsage> topApps;
    std::vector<HeatDay> heatDays;   // over every record
    std::vector<LanguageCount> languageCounts;
};

class InsightsCalculator {
public:
    InsightsCalculator();
    ~InsightsCalculator();
    InsightsCalculator(const InsightsCalculator&) = delete;
    InsightsCalculator& operator=(const InsightsCalculator&) = delete;

    // The figures for `records` (newest first) over the last `rangeDays` days.
    InsightsSummary compute(const RecordList& records, const CalendarHelper& calendar, int rangeDays);

private:
    struct Memos;
    std::unique_ptr<Memos> memos_;
};

}  // namespace talvero::pages
