#include "talvero/pages/HomeMetrics.h"
#include "talvero/pages/HomeMetricsModel.h"

#include "TranscriptFixtures.h"

#include <gtest/gtest.h>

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
        EXPECT_EQ(pages::homeMetricTexts({0, 0, seconds / 60.0, 0})[2], text) << seconds;
    }
    EXPECT_EQ(pages::homeMetricTexts({12345, 1, 0, 1}), (std::vector<std::string>{"12345", "1", "0", "1"}));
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
