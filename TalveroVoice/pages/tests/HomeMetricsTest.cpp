#include "talvero/pages/HomeMetrics.h"
#include "talvero/pages/HomeMetricsModel.h"

#include "TranscriptFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace pages = talvero::pages;
using tvtest::berlinTime;

namespace {

pages::DateEnvironment metricsDates(pages::TimePoint now) { return {"en_US", "Europe/Berlin", [now] { return now; }}; }

pages::HomeMetrics metricsAt(tvtest::TranscriptFixtureStore& store, pages::TimePoint now) {
    const pages::CalendarHelper calendar(metricsDates(now));
    return pages::computeHomeMetrics(store.newestFirst(), calendar);
}

}  // namespace

TEST(HomeMetricsTest, MinutesAreRoundedOnlyForShowing) {
    const std::vector<std::pair<double, std::string>> cases{{29, "0"}, {89, "1"}, {90, "2"}, {150, "2"}, {0, "0"}};
    for (const auto& [seconds, text] : cases) {
        EXPECT_EQ(pages::homeMetricTexts({0, 0, seconds / 60.0, 0}, "en_US")[2], text) << seconds;
    }
}

TEST(HomeMetricsTest, TheTilesGroupTheirDigitsAsTheLocaleDoes) {
    EXPECT_EQ(pages::homeMetricTexts({12345, 1, 1500, 1}, "en_US"),
              (std::vector<std::string>{"12,345", "1", "1,500", "1"}));
    EXPECT_EQ(pages::homeMetricTexts({12345, 1, 1500, 1}, "de_DE"),
              (std::vector<std::string>{"12.345", "1", "1.500", "1"}));
}

TEST(HomeMetricsTest, TodayAndTheStreakAcrossDaylightSaving) {
    tvtest::TranscriptFixtureStore store;
    EXPECT_EQ(metricsAt(store, berlinTime(3, 10)), pages::HomeMetrics{});
    store.addStandardSet();
    // Today (31 March): two records, 4 + 5 words, 7.5 s. Days 31 back to 27
    // March hold records, 26 March none: 5 days, one of them 23 hours long.
    const pages::HomeMetrics today = metricsAt(store, berlinTime(3, 10));
    EXPECT_EQ(today.wordCount, 9);
    EXPECT_EQ(today.sessionCount, 2);
    EXPECT_DOUBLE_EQ(today.minutes, 7.5 / 60.0);
    EXPECT_EQ(today.streakDays, 5);
    // A day with nothing yet: the streak is 0 even though yesterday has records.
    EXPECT_EQ(metricsAt(store, berlinTime(4, 10)), pages::HomeMetrics{});
    // Just before midnight of the change day and just after it.
    EXPECT_EQ(metricsAt(store, berlinTime(1, 23, 59)).sessionCount, 1);
    EXPECT_EQ(metricsAt(store, berlinTime(1, 23, 59)).streakDays, 3);
    // An empty text adds a session and its minutes, but no words.
    const pages::HomeMetrics march28 = metricsAt(store, berlinTime(0, 23));
    EXPECT_EQ(march28.sessionCount, 2);
    EXPECT_EQ(march28.wordCount, 2);
    EXPECT_DOUBLE_EQ(march28.minutes, 11.0 / 60.0);
    EXPECT_EQ(march28.streakDays, 2);
}

TEST(HomeMetricsTest, RecomputesOnCountAndLatestRecordNotOnEdits) {
    tvtest::TranscriptFixtureStore store;
    store.addStandardSet();
    platform::Observable<std::optional<talvero::Uuid>> lastRecordID;
    pages::HomeMetricsModel model(store.context(), lastRecordID, metricsDates(berlinTime(3, 10)));
    EXPECT_EQ(model.metrics(), pages::HomeMetrics{});  // until the page appears
    model.appeared();
    EXPECT_EQ(model.metrics().wordCount, 9);

    // An edit of today's text changes the record, not the tiles.
    auto newest = store.newestFirst().front();
    newest->text.set("one");
    store.context().save();
    EXPECT_EQ(model.metrics().wordCount, 9);
    EXPECT_EQ(model.records().front()->text.get(), "one");

    // A new record changes the count.
    store.addAll({{"two more", "", berlinTime(3, 9, 45), 1.0}});
    EXPECT_EQ(model.metrics().wordCount, 1 + 5 + 2);
    EXPECT_EQ(model.metrics().sessionCount, 3);

    // The latest record's id refreshes too, even without a count change.
    newest->text.set("now four words here");
    store.context().save();
    EXPECT_EQ(model.metrics().wordCount, 8);
    lastRecordID.set(newest->id.get());
    EXPECT_EQ(model.metrics().wordCount, 4 + 5 + 2);
}

// The first appearance right after construction reuses the construction's
// read; what changed in between (unsaved, or saved) still counts.
TEST(HomeMetricsTest, TheFirstAppearanceCountsWhatChangedSinceConstruction) {
    struct Case {
        const char* name;
        bool save;
    };
    for (const Case& c : {Case{"unsaved", false}, Case{"saved", true}}) {
        SCOPED_TRACE(c.name);
        tvtest::TranscriptFixtureStore store;
        store.addStandardSet();
        platform::Observable<std::optional<talvero::Uuid>> lastRecordID;
        pages::HomeMetricsModel model(store.context(), lastRecordID, metricsDates(berlinTime(3, 10)));
        store.add({"two more", "", berlinTime(3, 9, 45), 1.0});
        if (c.save) store.context().save();
        model.appeared();
        EXPECT_EQ(model.metrics().wordCount, 9 + 2);
        EXPECT_EQ(model.metrics().sessionCount, 3);
        EXPECT_EQ(model.records().front()->text.get(), "two more");
        // Shown again with nothing changed: the same numbers.
        model.appeared();
        EXPECT_EQ(model.metrics().sessionCount, 3);
    }
}

// What the home page reads (today's records, the newest five, the count and
// one probe per streak day) gives the figures of the full read: over weeks
// with gaps, a streak across the spring change or a gap on its short day,
// records on the first and last minute of a day and one in the future, at
// many times of many days, in two zones; a snapshot also serves the days
// after its read.
TEST(HomeMetricsTest, TheSnapshotGivesTheFullReadsFiguresOnEveryDay) {
    struct Case {
        const char* name;
        std::vector<int> emptyDays;
        std::int64_t streakOn31March;
    };
    for (const Case& c : {Case{"a streak across the change", {-33, -20, -19, -9}, 12},
                          Case{"the change's day empty", {-33, 1}, 2}}) {
        SCOPED_TRACE(c.name);
        tvtest::TranscriptFixtureStore store;
        std::vector<tvtest::FixtureRecord> fixtures;
        for (int day = -40; day <= 4; ++day) {
            if (std::find(c.emptyDays.begin(), c.emptyDays.end(), day) != c.emptyDays.end()) continue;
            fixtures.push_back({"first minute of the day", "", berlinTime(day, 0, 0), 2.0});
            if (day % 3 == 0) fixtures.push_back({"two words", "", berlinTime(day, 12, 30), 4.5});
            if (day % 4 == 0) fixtures.push_back({"", "said but cleaned away", berlinTime(day, 23, 59), 1.0});
        }
        fixtures.push_back({"from the future", "", berlinTime(9, 8, 0), 3.0});
        store.addAll(fixtures);
        const auto all = store.newestFirst();

        for (const char* zone : {"Europe/Berlin", "America/St_Johns"}) {
            SCOPED_TRACE(zone);
            pages::TimePoint now{};
            const pages::CalendarHelper calendar({"en_US", zone, [&now] { return now; }});
            for (int day = -42; day <= 6; ++day) {
                for (const auto& [hour, minute] : {std::pair{0, 0}, std::pair{5, 30}, std::pair{23, 59}}) {
                    now = berlinTime(day, hour, minute);
                    SCOPED_TRACE(::testing::Message() << "day " << day << " " << hour << ":" << minute);
                    const pages::HomeSnapshot snapshot = pages::readHomeSnapshot(store.context(), calendar);
                    EXPECT_EQ(pages::computeHomeMetrics(snapshot, calendar), pages::computeHomeMetrics(all, calendar));
                    EXPECT_EQ(snapshot.newest, pages::RecordList(all.begin(), all.begin() + 5));
                    EXPECT_EQ(snapshot.count, static_cast<std::int64_t>(all.size()));
                    for (const int later : {1, 2, 9}) {
                        now = berlinTime(day + later, hour, minute);
                        EXPECT_EQ(pages::computeHomeMetrics(snapshot, calendar),
                                  pages::computeHomeMetrics(all, calendar))
                            << later << " days after the read";
                    }
                }
            }
        }
        const pages::CalendarHelper berlin(metricsDates(berlinTime(3, 10)));
        EXPECT_EQ(pages::computeHomeMetrics(pages::readHomeSnapshot(store.context(), berlin), berlin).streakDays,
                  c.streakOn31March);
    }
}

// A saved deletion reaches the tiles and the recent rows, as a saved insert does.
TEST(HomeMetricsTest, ASavedDeletionRecomputes) {
    tvtest::TranscriptFixtureStore store;
    store.addStandardSet();
    platform::Observable<std::optional<talvero::Uuid>> lastRecordID;
    pages::HomeMetricsModel model(store.context(), lastRecordID, metricsDates(berlinTime(3, 10)));
    model.appeared();
    ASSERT_EQ(model.metrics().sessionCount, 2);
    ASSERT_EQ(model.records().size(), 5u);
    const auto newest = model.records().front();
    const auto second = model.records()[1];
    store.context().remove(*newest);
    store.context().save();
    EXPECT_EQ(model.metrics().sessionCount, 1);
    EXPECT_EQ(model.metrics().wordCount, 5);
    EXPECT_EQ(model.records().front(), second);
    store.context().remove(*second);
    store.context().save();
    // Today is empty now: no streak, though yesterday holds records.
    EXPECT_EQ(model.metrics(), pages::HomeMetrics{});
    EXPECT_EQ(model.records().front()->text.get(), "Note to self");
}
