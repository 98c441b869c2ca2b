// The insights page's per-day figures on a real store file, against a full
// recount by the plain reference functions: for each range and several
// moments (one on the day of the clock change), after saves, edits, date
// moves, deletions and "Delete everything"; a range holds its days only.

#include "talvero/pages/InsightsDays.h"
#include "talvero/pages/InsightsFigures.h"

#include "FirstSchemaStore.h"
#include "PostedToMain.h"
#include "VariedStore.h"
#include "WaitForIndex.h"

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
    void expectRecount(const pages::InsightsDays& days) { expectRecount(days, store.newestFirst()); }
    void expectRecount(const pages::InsightsDays& days, const pages::RecordList& records) {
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
    ASSERT_TRUE(pagestest::waitUntil([&] { return days.ready(); }));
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
    ASSERT_TRUE(pagestest::waitUntil([&] { return days.ready(); }));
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
    ASSERT_TRUE(pagestest::waitUntil([&] { return reopened.ready(); }));
    EXPECT_EQ(dayTuples(reopened.summary(90).dailyBuckets), dayTuples(days.summary(90).dailyBuckets));

    // "Delete everything", and a dictation saved while it ran.
    tvtest::PostedToMain main;
    bool ended = false;
    store.context().deleteAllTranscripts(main.poster(), [&](std::optional<talvero::StoreError>) { ended = true; });
    store.add({"said during the deletion", "", berlinTime(3, 9, 58)});
    store.context().save();
    while (!ended) ASSERT_TRUE(main.runNext());
    // Read again after it: until then the page says the figures are being added up.
    EXPECT_FALSE(days.ready());
    ASSERT_TRUE(pagestest::waitUntil([&] { return days.ready(); }));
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
    ASSERT_TRUE(pagestest::waitUntil([&] { return days.ready(); }));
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
    ASSERT_TRUE(pagestest::waitUntil([&] { return days.ready(); }));
    EXPECT_TRUE(days.empty());
    expectRecount(days);
    EXPECT_EQ(days.summary(7).mostProductiveTime, "—");
    store.addAll({{"long ago", "", berlinTime(-60, 9)}});
    EXPECT_FALSE(days.empty());
    expectRecount(days);
    EXPECT_EQ(days.summary(7).sessions, 0);
}

TEST_F(InsightsDaysTest, SavesMadeWhileTheTalliesAreReadCountOnce) {
    tvtest::addVariedSet(store, 200);
    pages::InsightsDays days(store.context(), dates());
    // Before the reading thread's result is taken in: a new record, an edit,
    // a move to another day and a deletion.
    store.addAll({{"four more new words", "um four more new words", berlinTime(3, 9, 59), 3, "en", "live", "Slack"}});
    auto records = store.newestFirst();
    records[3]->text = records[3]->text.get() + " and more";
    records[4]->createdAt = berlinTime(-2, 8);
    store.context().remove(*records[5]);
    store.context().save();
    EXPECT_FALSE(days.ready());
    ASSERT_TRUE(pagestest::waitUntil([&] { return days.ready(); }));
    expectRecount(days);
}

TEST_F(InsightsDaysTest, AStoreOfThePreviousVersionIsAddedUpOnceItsCountsAreWritten) {
    // The previous version's store, opened as at launch: read at once, its
    // word counts written after the check.
    std::vector<talvero::TranscriptRecord::Values> previous;
    for (int i = 0; i < 120; ++i) {
        previous.push_back({talvero::Uuid::random(), "um words said " + std::to_string(i), "Words said " + std::to_string(i),
                            berlinTime(3 - i / 10, 9 + i % 10), 2.0 + i, i % 2 ? "en" : "de", "m",
                            i % 3 ? "dictation" : "live", std::string(i % 4 ? "Mail" : "Slack"), false, std::nullopt});
    }
    tvtest::ScratchDir scratch;
    tvtest::writeFirstSchemaStore(scratch / "Vurer.store", previous);
    auto container = talvero::ModelContainer::open(scratch / "Vurer.store", talvero::IntegrityCheck::whileReading);
    auto& context = container->mainContext();
    pages::InsightsDays days(context, dates());
    int changed = 0;
    QObject::connect(&days, &pages::ViewModel::changed, [&] { ++changed; });
    // Read, but not as the final figures: the words are not counted yet.
    ASSERT_TRUE(pagestest::waitUntil([&] { return changed > 0; }));
    EXPECT_FALSE(days.ready());

    ASSERT_EQ(container->startIntegrityCheck().get(), std::nullopt);
    container->settleIntegrityCheck();
    ASSERT_TRUE(pagestest::waitUntil([&] { return days.ready(); }));
    const auto records = context.transcriptsNewestFirst();
    ASSERT_EQ(records.size(), previous.size());
    expectRecount(days, records);
    EXPECT_GT(days.summary(90).totalWords, 300);
}
