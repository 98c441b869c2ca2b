// The insights page's one-pass figures against the reference functions, on a
// varied store file, for each range and several moments (one on the day of
// the clock change); and the remembered word counts follow edited texts.

#include "talvero/pages/InsightsFigures.h"
#include "talvero/pages/InsightsSummary.h"

#include "VariedStore.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace pages = talvero::pages;
using tvtest::berlinTime;

namespace {

// The clock returns the captured copy of `now` on each call, so time can't move on between two
// figures. The zone is fixed, so day boundaries don't follow the machine's own.
pages::DateEnvironment datesAt(pages::TimePoint now) { return {"en_US", "Europe/Berlin", [now] { return now; }}; }

// Tuples let EXPECT_EQ compare whole lists, order included, without DayWords needing an equality
// operator. A field added to DayWords goes unchecked until it is added here too.
auto dayTuples(const std::vector<pages::DayWords>& days) {
    std::vector<std::tuple<pages::TimePoint, std::int64_t>> result;
    for (const auto& day : days) result.emplace_back(day.date, day.words);
    return result;
}
auto heatTuples(const std::vector<pages::HeatDay>& days) {
    std::vector<std::tuple<pages::TimePoint, std::int64_t, double>> result;
    // The intensity is compared as an exact double, so both ways must round alike.
    for (const auto& day : days) result.emplace_back(day.date, day.words, day.intensity);
    return result;
}
auto appTuples(const std::vector<pages::AppUsage>& apps) {
    std::vector<std::tuple<std::string, std::int64_t, double>> result;
    for (const auto& app : apps) result.emplace_back(app.name, app.words, app.fraction);
    return result;
}
auto languageTuples(const std::vector<pages::LanguageCount>& counts) {
    std::vector<std::tuple<std::string, std::int64_t>> result;
    for (const auto& count : counts) result.emplace_back(count.code, count.count);
    return result;
}

// Every figure through the reference functions, as the page computed them before.
void expectSameAsReference(pages::InsightsCalculator& calculator, const pages::RecordList& records,
                           pages::TimePoint now, int days) {
    const pages::CalendarHelper calendar(datesAt(now));
    // The calculator gets the whole store and applies the range itself, while most reference
    // functions are fed the list already cut to it.
    const auto summary = calculator.compute(records, calendar, days);
    const auto inRange = pages::recordsInRange(records, calendar, days);
    SCOPED_TRACE("range " + std::to_string(days));
    EXPECT_EQ(summary.totalWords, pages::totalWords(inRange));
    EXPECT_EQ(summary.totalDuration, pages::totalDuration(inRange));
    EXPECT_EQ(summary.sessions, static_cast<std::int64_t>(inRange.size()));
    // The streak, like the heat days below, is taken from `records`: the cut list could shorten a
    // 40-day streak to the range's 7.
    EXPECT_EQ(summary.dayStreak, pages::dayStreak(records, calendar, now));
    EXPECT_EQ(summary.wordsPerDay, pages::wordsPerActiveDay(inRange, calendar));
    EXPECT_EQ(dayTuples(summary.dailyBuckets), dayTuples(pages::dailyBuckets(inRange, calendar, days)));
    EXPECT_EQ(summary.mostProductiveTime, pages::mostProductiveTime(inRange, calendar));
    EXPECT_EQ(summary.wordsCleanedOut, pages::wordsCleanedOut(inRange));
    EXPECT_EQ(summary.wordsPerSession, pages::wordsPerSession(inRange));
    EXPECT_EQ(appTuples(summary.topApps), appTuples(pages::topApps(inRange)));
    EXPECT_EQ(heatTuples(summary.heatDays), heatTuples(pages::heatDays(records, calendar)));
    EXPECT_EQ(languageTuples(summary.languageCounts), languageTuples(pages::languageCounts(inRange)));
}

}  // namespace

TEST(InsightsSummaryTest, OnePassGivesTheReferenceFiguresForEveryRangeAndMoment) {
    tvtest::TranscriptFixtureStore store;
    tvtest::addVariedSet(store);
    const auto records = store.newestFirst();
    // One calculator serves all nine pairs of moment and range, so nothing it remembers from one
    // call may show in the next.
    pages::InsightsCalculator calculator;
    // 31 March 10:00, the clock-change day at 03:30, and a Sunday night in January.
    for (const auto now : {berlinTime(3, 10), berlinTime(1, 3, 30), berlinTime(-70, 23, 45)}) {
        for (const int days : {7, 30, 90}) expectSameAsReference(calculator, records, now, days);
    }
    // Non-trivial figures: the comparisons above saw real data.
    const auto summary = calculator.compute(records, pages::CalendarHelper(datesAt(berlinTime(3, 10))), 90);
    EXPECT_GT(summary.sessions, 300);
    EXPECT_GT(summary.wordsCleanedOut, 0);
    EXPECT_GE(summary.topApps.size(), 5u);
    EXPECT_GT(summary.languageCounts.size(), 3u);
}

TEST(InsightsSummaryTest, AnEmptyStoreAndOneOutsideTheRange) {
    tvtest::TranscriptFixtureStore store;
    pages::InsightsCalculator calculator;
    expectSameAsReference(calculator, store.newestFirst(), berlinTime(3, 10), 7);
    // With this record the range list is still empty but the store is not, so only the figures
    // taken from all records have input.
    store.addAll({{"long ago", "", berlinTime(-60, 9)}});
    expectSameAsReference(calculator, store.newestFirst(), berlinTime(3, 10), 7);
}

TEST(InsightsSummaryTest, RememberedCountsFollowAnEditedText) {
    tvtest::TranscriptFixtureStore store;
    tvtest::addVariedSet(store, 50);
    const auto records = store.newestFirst();
    pages::InsightsCalculator calculator;
    const pages::CalendarHelper calendar(datesAt(berlinTime(3, 10)));
    // This pass gives the calculator counts to remember; without it a stale count could not show
    // after the edit.
    const auto before = calculator.compute(records, calendar, 90);
    // Taken from the range list, as an edit outside the 90 days would not move the total. It is a
    // handle to a shared record, so `records` sees the edit too.
    const auto edited = pages::recordsInRange(records, calendar, 90).front();
    const auto wordsBefore = before.totalWords;
    // The leading space keeps "and" apart from the last word: and, five, more, words, here make 5,
    // where a joined "and" would add only 4.
    edited->text = edited->text.get() + " and five more words here";
    const auto after = calculator.compute(records, calendar, 90);
    EXPECT_EQ(after.totalWords, wordsBefore + 5);
    expectSameAsReference(calculator, records, berlinTime(3, 10), 90);
}
