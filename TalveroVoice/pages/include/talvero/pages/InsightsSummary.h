#pragma once
// Every figure of the insights page for one range, as InsightsDays gives
// them; the functions of InsightsFigures.h give the same from the records.

#include "talvero/pages/InsightsFigures.h"

#include <cstdint>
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

}  // namespace talvero::pages
