// The insights page's per-day figures on a real store file, against a full
// recount by the plain reference functions: for each range and several
// moments (one on the day of the clock change), after saves, edits, date
// moves, deletions and "Delete everything"; a range holds its days only.

#include "talvero/pages/InsightsDays.h"
#include "talvero/pages/InsightsFigures.h"

#include "PostedToMain.h"
#include "VariedStore.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <tuple>
#include <vector>

namespace pages = talvero::pages;
using tvtest::berlinTime;

namespace {

auto dayTuples(const std::vector<pages::DayWords>& days) {
    std::vector<std::tuple<pages::TimePoint, std::int64_t>> result;
    for (const auto& day : days) result.emplace_back(day.date, day.words);
    return result;
}
auto heatTuples(const std::vector<pages::HeatDay>& days) {
    std::vector<std::tuple<pages::TimePoint, std::int64_t, double>> result;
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

}  // namespace

class InsightsDaysTest : public ::testing::Test {
protected:
    pages::DateEnvironment dates() {
        return {"en_US", "Europe/Berlin", [this] { return now; }};
    }

    // Every figure against the reference functions over the stored records.
    void expectRecount(const pages::InsightsDays& days) {
        const auto records = store.newestFirst();
        const pages::CalendarHelper calendar(dates());
        EXPECT_EQ(days.empty(), records.empty());
        for (const int range : {7, 30, 90}) {
            SCOPED_TRACE("range " + std::to_string(range));
            const auto summary = days.summary(range);
            const auto inRange = pages::recordsInRange(records, calendar, range);
            EXPECT_EQ(summary.totalWords, pages::totalWords(inRange));
            EXPECT_NEAR(summary.totalDuration, pages::totalDuration(inRange), 1e-3);
            EXPECT_EQ(summary.sessions, static_cast<std::int64_t>(inRange.size()));
            EXPECT_EQ(summary.dayStreak, pages::dayStreak(records, calendar, now));
            EXPECT_EQ(summary.wordsPerDay, pages::wordsPerActiveDay(inRange, calendar));
            EXPECT_EQ(dayTuples(summary.dailyBuckets), dayTuples(pages::dailyBuckets(inRange, calendar, range)));
            EXPECT_EQ(summary.dailyBuckets.size(), static_cast<std::size_t>(range));
            EXPECT_EQ(summary.mostProductiveTime, pages::mostProductiveTime(inRange, calendar));
            EXPECT_EQ(summary.wordsCleanedOut, pages::wordsCleanedOut(inRange));
            EXPECT_EQ(summary.wordsPerSession, pages::wordsPerSession(inRange));
            EXPECT_EQ(appTuples(summary.topApps), appTuples(pages::topApps(inRange)));
            EXPECT_EQ(heatTuples(summary.heatDays), heatTuples(pages::heatDays(records, calendar)));
            EXPECT_EQ(languageTuples(summary.languageCounts), languageTuples(pages::languageCounts(inRange)));
        }
    }

    pages::TimePoint now = berlinTime(3, 10);
    tvtest::TranscriptFixtureStore store;
};

TEST_F(InsightsDaysTest, DaysGiveTheReferenceFiguresForEveryRangeAndMoment) {
    tvtest::addVariedSet(store);
    pages::InsightsDays days(store.context(), dates());
    // 31 March 10:00, the clock-change day at 03:30, a Sunday night in January.
    for (const auto moment : {berlinTime(3, 10), berlinTime(1, 3, 30), berlinTime(-70, 23, 45)}) {
        now = moment;
        expectRecount(days);
    }
    // Non-trivial figures: the comparisons above saw real data.
    now = berlinTime(3, 10);
    const auto summary = days.summary(90);
    EXPECT_GT(summary.sessions, 300);
    EXPECT_GT(summary.wordsCleanedOut, 0);
    EXPECT_GE(summary.topApps.size(), 5u);
    EXPECT_GT(summary.languageCounts.size(), 3u);
}

TEST_F(InsightsDaysTest, FiguresFollowSavesEditsDateMovesAndDeletesAsAFullRecount) {
    tvtest::addVariedSet(store, 200);
    pages::InsightsDays days(store.context(), dates());
    int changed = 0;
    QObject::connect(&days, &pages::ViewModel::changed, [&] { ++changed; });
    expectRecount(days);

    // New records, one on the clock-change night.
    store.addAll({{"three new words", "um three new words", berlinTime(3, 9, 59), 12.25, "en", "live", "Slack"},
                  {"night owl", "", berlinTime(1, 2, 30), 3, "de", "dictation"}});
    EXPECT_EQ(changed, 1);
    expectRecount(days);

    // Every counted field edited, records moved to other days (the clock-change
    // day, the future, outside every range) and deleted, in one save.
    auto records = store.newestFirst();
    records[0]->text = records[0]->text.get() + " and five more words here";
    records[1]->rawText = "a much longer raw text than the cleaned one ever was";
    records[2]->duration = 1234.5;
    records[3]->language = "fr";
    records[4]->sourceRaw = "note";
    records[5]->appName = std::string("Terminal");
    records[6]->createdAt = berlinTime(1, 3, 15);
    records[7]->createdAt = berlinTime(4, 8);
    records[8]->createdAt = berlinTime(-200, 12);
    records[9]->createdAt = records[100]->createdAt.get();
    store.context().remove(*records[10]);
    store.context().remove(*records[11]);
    store.context().save();
    EXPECT_EQ(changed, 2);
    expectRecount(days);
    // The same as a page opened now, which reads every stored tally.
    pages::InsightsDays reopened(store.context(), dates());
    EXPECT_EQ(dayTuples(reopened.summary(90).dailyBuckets), dayTuples(days.summary(90).dailyBuckets));

    // "Delete everything", and a dictation saved while it ran.
    tvtest::PostedToMain main;
    bool ended = false;
    store.context().deleteAllTranscripts(main.poster(), [&](std::optional<talvero::StoreError>) { ended = true; });
    store.add({"said during the deletion", "", berlinTime(3, 9, 58)});
    store.context().save();
    while (!ended) ASSERT_TRUE(main.runNext());
    expectRecount(days);
    EXPECT_EQ(days.summary(7).sessions, 1);

    store.context().remove(*store.newestFirst().front());
    store.context().save();
    EXPECT_TRUE(days.empty());
    expectRecount(days);
}

TEST_F(InsightsDaysTest, ASevenDayRangeHoldsSevenDays) {
    store.addStandardSet();
    // After 10:00 on the day before the seven (inside the old cut-off that
    // kept the time of day), and one stamped tomorrow.
    store.addAll({{"the day before", "", berlinTime(-4, 11), 60}, {"tomorrow", "", berlinTime(4, 9), 60}});
    pages::InsightsDays days(store.context(), dates());
    const auto week = days.summary(7);
    ASSERT_EQ(week.dailyBuckets.size(), 7u);
    EXPECT_EQ(week.dailyBuckets.front().date, berlinTime(-3, 0));
    EXPECT_EQ(week.dailyBuckets.back().date, berlinTime(3, 0));
    EXPECT_EQ(week.sessions, 7);
    EXPECT_EQ(week.totalWords, 26);
    expectRecount(days);
}

TEST_F(InsightsDaysTest, AnEmptyStoreAndOneOutsideTheRange) {
    pages::InsightsDays days(store.context(), dates());
    EXPECT_TRUE(days.empty());
    expectRecount(days);
    EXPECT_EQ(days.summary(7).mostProductiveTime, "—");
    store.addAll({{"long ago", "", berlinTime(-60, 9)}});
    EXPECT_FALSE(days.empty());
    expectRecount(days);
    EXPECT_EQ(days.summary(7).sessions, 0);
}
