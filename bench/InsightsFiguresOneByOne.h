/*
 * Filters the records once, then passes that subset to most of the figure functions, each of which
 * walks it again. Every result goes through DoNotOptimize so the compiler cannot drop an unused
 * computation.
 */
#pragma once
// Every Insights figure computed by its own function, one pass each: the
// reference the page's per-day figures are measured against.

#include "talvero/pages/InsightsFigures.h"

#include <benchmark/benchmark.h>

namespace benchsupport {

template <typename Records>
void computeInsightsOneByOne(const Records& records, const talvero::pages::CalendarHelper& calendar,
                             talvero::pages::TimePoint now) {
    namespace pages = talvero::pages;
    // The 90 here must match the 90 given to dailyBuckets, or the buckets and the filtered records
    // would cover different ranges.
    const auto inRange = pages::recordsInRange(records, calendar, 90);
    benchmark::DoNotOptimize(pages::totalWords(inRange));
    benchmark::DoNotOptimize(pages::totalDuration(inRange));
    // Takes the unfiltered records, as heatDays does, so the 90-day cut does not limit its input.
    benchmark::DoNotOptimize(pages::dayStreak(records, calendar, now));
    benchmark::DoNotOptimize(pages::wordsPerActiveDay(inRange, calendar));
    benchmark::DoNotOptimize(pages::dailyBuckets(inRange, calendar, 90));
    benchmark::DoNotOptimize(pages::mostProductiveTime(inRange, calendar));
    benchmark::DoNotOptimize(pages::wordsCleanedOut(inRange));
    benchmark::DoNotOptimize(pages::wordsPerSession(inRange));
    benchmark::DoNotOptimize(pages::topApps(inRange));
    benchmark::DoNotOptimize(pages::heatDays(records, calendar));
    benchmark::DoNotOptimize(pages::languageCounts(inRange));
}

}  // namespace benchsupport
