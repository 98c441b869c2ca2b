/*
 * Checks the plain functions behind the insights page: totals, streaks, chart days, app and
 * language counts, labels and number formats. The fixture fills a store with the standard set,
 * inRange picks the records of the last days before a given moment, and the functions turn that
 * list into figures. The clock is fixed at 31 March, 10:00 in Berlin, two days after the change to
 * summer time, so day arithmetic is tested across a day of 23 hours. The first argument of
 * berlinTime counts days from 28 March, which makes 1 the day of the change and 3 the present day.
 * Other expectations rest on the exact contents of the standard set, so changing it moves many
 * numbers here.
 */
#include "talvero/pages/InsightsFigures.h"

#include "TranscriptFixtures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace pages = talvero::pages;
using tvtest::berlinTime;

namespace {

// The moment is captured by value, so the clock stands still and the results don't depend on when
// or where the tests run.
pages::DateEnvironment insightsDates(pages::TimePoint now) { return {"en_US", "Europe/Berlin", [now] { return now; }}; }

}  // namespace

class InsightsFiguresTest : public ::testing::Test {
protected:
    void SetUp() override { store.addStandardSet(); }

    // Builds its own calendar from the moment passed in. A test that passes another moment must
    // hand the same one to the other functions, as the calendar member stays at 31 March.
    pages::RecordList inRange(int days, pages::TimePoint now = berlinTime(3, 10)) {
        return pages::recordsInRange(store.newestFirst(), pages::CalendarHelper(insightsDates(now)), days);
    }

    tvtest::TranscriptFixtureStore store;
    const pages::CalendarHelper calendar{insightsDates(berlinTime(3, 10))};
};

TEST(InsightsFormatTest, Durations) {
    // Seconds and minutes are cut, so 3599 is "59m", but hours are rounded to one decimal: 5399 /
    // 3600 is 1.4997 and reads "1.5h". Negative values and NaN give "0s".
    const std::vector<std::pair<double, std::string>> cases{
        {0, "0s"},      {59.9, "59s"},    {59.99, "59s"}, {60, "1m"},       {3599, "59m"},  {3600, "1.0h"},
        {3659, "1.0h"}, {5399, "1.5h"},   {5400, "1.5h"}, {36000, "10.0h"}, {-5, "0s"},     {NAN, "0s"},
    };
    for (const auto& [seconds, text] : cases) EXPECT_EQ(pages::formatInsightsDuration(seconds), text) << seconds;
}

TEST(InsightsFormatTest, AxisMarks) {
    // The expected steps equal the number of days divided by 7 in whole numbers, 90 / 7 being 12,
    // with 1 as the least: 3 / 7 would be 0, and a step of 0 never moves along the axis.
    EXPECT_EQ(pages::xAxisStride(7), 1);
    EXPECT_EQ(pages::xAxisStride(30), 4);
    EXPECT_EQ(pages::xAxisStride(90), 12);
    EXPECT_EQ(pages::xAxisStride(3), 1);
    // Marks go in even round steps up to the first one that reaches the maximum: 26 ends at 30,
    // while 10 ends at 10 with no spare mark. A maximum of 0 gives the single mark 0.
    const std::vector<std::pair<std::int64_t, std::vector<std::int64_t>>> cases{
        {0, {0}}, {1, {0, 1}}, {7, {0, 2, 4, 6, 8}}, {10, {0, 2, 4, 6, 8, 10}}, {26, {0, 10, 20, 30}},
        {12345, {0, 5000, 10000, 15000}},
    };
    for (const auto& [maximum, marks] : cases) EXPECT_EQ(pages::yAxisMarks(maximum), marks) << maximum;
}

TEST_F(InsightsFiguresTest, SummaryAndInsightCards) {
    const auto week = inRange(7);
    EXPECT_EQ(week.size(), 7u);
    EXPECT_EQ(pages::totalWords(week), 26);
    EXPECT_EQ(pages::formatInsightsDuration(pages::totalDuration(week)), "55s");
    // The streak takes all records, not just the week's, since it may reach back beyond the chosen
    // range.
    EXPECT_EQ(pages::dayStreak(store.newestFirst(), calendar, berlinTime(3, 10)), 5);
    // The divisor is the 5 days that have words, not the 7 of the range, and the division is
    // whole: 26 / 5 is 5. Per session it is 26 / 7, so 3.
    EXPECT_EQ(pages::wordsPerActiveDay(week, calendar), 26 / 5);
    EXPECT_EQ(pages::wordsPerSession(week), 26 / 7);
    EXPECT_EQ(pages::wordsCleanedOut(week), 2 + 3);
    // Night: 22:00 (3 words) and 04:59 on the change day (10) outweigh the morning's 9.
    EXPECT_EQ(pages::mostProductiveTime(week, calendar), "Night");
}

TEST_F(InsightsFiguresTest, EmptyRange) {
    // This is 27 May, so the store still has its records but none falls in the seven days. The
    // averages must give 0 instead of dividing by zero.
    const auto later = berlinTime(60, 10);
    const pages::CalendarHelper laterCalendar(insightsDates(later));
    const auto none = inRange(7, later);
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(pages::totalWords(none), 0);
    EXPECT_EQ(pages::formatInsightsDuration(pages::totalDuration(none)), "0s");
    EXPECT_EQ(pages::dayStreak(store.newestFirst(), laterCalendar, later), 0);
    EXPECT_EQ(pages::wordsPerActiveDay(none, laterCalendar), 0);
    EXPECT_EQ(pages::mostProductiveTime(none, laterCalendar), "—");
    EXPECT_EQ(pages::wordsCleanedOut(none), 0);
    EXPECT_EQ(pages::wordsPerSession(none), 0);
    EXPECT_TRUE(pages::topApps(none).empty());
    EXPECT_TRUE(pages::languageCounts(none).empty());
    // The chart keeps its full width without data: one bucket for each day, all at zero.
    const auto buckets = pages::dailyBuckets(none, laterCalendar, 7);
    ASSERT_EQ(buckets.size(), 7u);
    for (const auto& bucket : buckets) EXPECT_EQ(bucket.words, 0);
    EXPECT_EQ(buckets.back().date, laterCalendar.startOfDay(later));
}

TEST_F(InsightsFiguresTest, TheRangeIsTheChartsCalendarDays) {
    // The first moment of the first day is in; the day before is not, even
    // after the present time of day; nor is a record stamped tomorrow.
    store.addAll({{"first moment", "", berlinTime(-3, 0), 1},
                  {"day before, later hour", "", berlinTime(-4, 11), 1},
                  {"last second before", "", berlinTime(-4, 23, 59), 1},
                  {"tomorrow", "", berlinTime(4, 0), 1}});
    // One of the four added records counts, so 7 becomes 8. Going back seven days from the present
    // moment, time of day included, would start on 24 March at about 10:00 and wrongly let in the
    // records of 11:00 and 23:59.
    const auto week = inRange(7);
    EXPECT_EQ(week.size(), 8u);
    EXPECT_EQ(week.back()->text.get(), "first moment");
    EXPECT_EQ(week.front()->text.get(), "Ship the build today");
    const auto buckets = pages::dailyBuckets(week, calendar, 7);
    ASSERT_EQ(buckets.size(), 7u);
    EXPECT_EQ(buckets.front().date, berlinTime(-3, 0));
    // The standard set has no words on 25 March, so the 2 are those of "first moment".
    EXPECT_EQ(buckets.front().words, 2);
    EXPECT_EQ(buckets.back().date, berlinTime(3, 0));
}

TEST_F(InsightsFiguresTest, DailyBucketsStepCalendarDays) {
    const auto buckets = pages::dailyBuckets(inRange(7), calendar, 7);
    ASSERT_EQ(buckets.size(), 7u);
    std::vector<std::int64_t> words;
    for (const auto& bucket : buckets) words.push_back(bucket.words);
    // From 25 to 31 March, oldest first. Days without words keep their place as zeros, and the sum
    // is the 26 of the summary test.
    EXPECT_EQ(words, (std::vector<std::int64_t>{0, 0, 2, 2, 10, 3, 9}));
    for (std::size_t i = 0; i < buckets.size(); ++i) {
        EXPECT_EQ(buckets[i].date, berlinTime(static_cast<int>(i) - 3, 0)) << i;
    }
    EXPECT_EQ(buckets[4].date - buckets[3].date, std::chrono::hours(24));
    // Stepping by a fixed 24 hours would put the bucket of 30 March at 01:00 instead of midnight.
    EXPECT_EQ(buckets[5].date - buckets[4].date, std::chrono::hours(23));  // 29 March
    EXPECT_EQ(pages::dailyBuckets(inRange(30), calendar, 30).size(), 30u);
    EXPECT_EQ(pages::dailyBuckets(inRange(90), calendar, 90).size(), 90u);
}

TEST_F(InsightsFiguresTest, TimeOfDaySlots) {
    // On 29 March the clock jumps from 02:00 to 03:00, so 03:00 is only two hours after midnight.
    // The hour must come from the wall clock, not from the time elapsed.
    const std::vector<std::pair<pages::TimePoint, int>> hours{
        {berlinTime(1, 4, 59), 4}, {berlinTime(1, 5, 0), 5}, {berlinTime(1, 3, 0), 3}, {berlinTime(0, 16, 59), 16},
        {berlinTime(0, 21, 59), 21}, {berlinTime(0, 22, 0), 22}, {berlinTime(0, 0, 0), 0}};
    for (const auto& [time, hour] : hours) EXPECT_EQ(pages::hourOfDay(calendar, time), hour);

    const std::vector<std::pair<pages::TimePoint, std::string>> slots{
        {berlinTime(1, 4, 59), "Night"},    {berlinTime(1, 5, 0), "Morning"},  {berlinTime(0, 16, 59), "Afternoon"},
        {berlinTime(0, 21, 59), "Evening"}, {berlinTime(0, 22, 0), "Night"},   {berlinTime(0, 12, 0), "Afternoon"},
    };
    for (const auto& [time, slot] : slots) {
        // A new store for each row, so that one record alone decides the slot.
        tvtest::TranscriptFixtureStore single;
        single.addAll({{"", "", time, 1}});  // no words still names a slot
        EXPECT_EQ(pages::mostProductiveTime(single.newestFirst(), calendar), slot);
    }
}

TEST_F(InsightsFiguresTest, TopApps) {
    const auto rows = pages::topApps(inRange(7));
    // A map, because iPhone and slack tie at 2 words and their order is not part of the check.
    // "Slack" and "slack" stay separate apps.
    std::map<std::string, std::int64_t> words;
    for (const auto& row : rows) words[row.name] = row.words;
    EXPECT_EQ(words, (std::map<std::string, std::int64_t>{
                         {"Mail", 5}, {"Slack", 4}, {"iPhone", 2}, {"slack", 2}, {"Talvero Vurer", 0}}));
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0].name, "Mail");
    EXPECT_DOUBLE_EQ(rows[0].fraction, 1.0);
    // Bars are measured against the busiest app, not the total: Slack's 4 words over Mail's 5.
    EXPECT_DOUBLE_EQ(rows[1].fraction, 0.8);
    EXPECT_EQ(rows[4].name, "Talvero Vurer");

    // 90 days: six labels (IPHONE folds into iPhone), the five busiest kept.
    std::map<std::string, std::int64_t> longer;
    // Talvero Vurer, with 0 words, is the label that gives way to Notes.
    for (const auto& row : pages::topApps(inRange(90))) longer[row.name] = row.words;
    EXPECT_EQ(longer, (std::map<std::string, std::int64_t>{
                          {"Mail", 5}, {"Slack", 4}, {"iPhone", 4}, {"slack", 2}, {"Notes", 2}}));

    // Only wordless rows: divisor 1, empty bars.
    tvtest::TranscriptFixtureStore quiet;
    quiet.addAll({{"", "", berlinTime(3, 9), 1, "en", "dictation", "Safari"}});
    const auto empty = pages::topApps(quiet.newestFirst());
    ASSERT_EQ(empty.size(), 1u);
    // Dividing 0 by 0 would give NaN, which fails this comparison.
    EXPECT_DOUBLE_EQ(empty[0].fraction, 0.0);
}

TEST(InsightsLabelTest, LabelsAndSymbols) {
    // The match ignores case and may sit anywhere in the name, as "my IPHONE" shows; audio files
    // are known by their ending. Other names pass through unchanged.
    const std::vector<std::pair<std::string, std::string>> labels{
        {"iPhone companion", "iPhone"}, {"my IPHONE", "iPhone"}, {"Memo.M4A", "Imported audio"},
        {"take.wav", "Imported audio"}, {"Slack", "Slack"},      {"", ""}};
    for (const auto& [name, label] : labels) EXPECT_EQ(pages::appLabel(name), label) << name;
    // The order of the checks matters: "Mailcode" holds both mail and code and gets the envelope,
    // and "Xcode" gets its hammer before the general code symbol. Unknown apps such as "Kate" get
    // a plain window.
    const std::vector<std::pair<std::string, std::string>> symbols{
        {"Talvero Vurer", "waveform"},      {"iPhone", "iphone"},     {"Imported audio", "doc"},
        {"Slack", "number"},                {"Mail", "envelope"},     {"Notes", "note.text"},
        {"Xcode", "hammer"},                {"VS Code", "chevron.left.forwardslash.chevron.right"},
        {"Cursor", "chevron.left.forwardslash.chevron.right"},       {"Mailcode", "envelope"},
        {"Terminal", "terminal"},           {"Safari", "safari"},     {"Google Chrome", "globe"},
        {"Kate", "macwindow"}};
    for (const auto& [label, symbol] : symbols) EXPECT_EQ(pages::appSymbol(label), symbol) << label;
}

TEST(InsightsLabelTest, EachTimeOfDayHasItsOwnSymbolAndNightTheMoon) {
    // The dash is what mostProductiveTime returns for an empty range, so it needs a symbol too.
    const std::vector<std::pair<std::string, std::string>> symbols{
        {"Morning", "sunrise"}, {"Afternoon", "sun.max"}, {"Evening", "sunset"}, {"Night", "moon"}, {"\u2014", "clock"}};
    for (const auto& [slot, symbol] : symbols) EXPECT_EQ(pages::timeOfDaySymbol(slot), symbol) << slot;
}

TEST_F(InsightsFiguresTest, HeatDaysOverDaylightSavingIgnoreTheFuture) {
    store.addAll({{"from the future", "", berlinTime(5, 9), 1}});
    const auto days = pages::heatDays(store.newestFirst(), calendar);
    ASSERT_EQ(days.size(), 28u);
    EXPECT_EQ(days.front().date, berlinTime(-24, 0));
    EXPECT_EQ(days.back().date, berlinTime(3, 0));
    std::int64_t sum = 0;
    for (std::size_t i = 1; i < days.size(); ++i) {
        const auto step = days[i].date - days[i - 1].date;
        EXPECT_TRUE(step == std::chrono::hours(24) || step == std::chrono::hours(23)) << i;
    }
    for (const auto& day : days) sum += day.words;
    // The sum is 28; the three words stamped 2 April would make it 31.
    EXPECT_EQ(sum, 9 + 3 + 10 + 2 + 2 + 2);
    EXPECT_DOUBLE_EQ(days[25].intensity, 1.0);  // 29 March, 10 words
    // Intensity is relative to the busiest day: 9 words on 31 March against 10 on 29 March.
    EXPECT_DOUBLE_EQ(days[27].intensity, 0.9);
    EXPECT_DOUBLE_EQ(days[0].intensity, 0.0);
}

TEST_F(InsightsFiguresTest, LanguageChips) {
    std::map<std::string, std::int64_t> counts;
    for (const auto& entry : pages::languageCounts(inRange(7))) counts[entry.code] = entry.count;
    // Codes are counted as stored, so "EN", "en" and the empty code each have an entry, and the
    // counts add up to the week's 7 sessions.
    EXPECT_EQ(counts, (std::map<std::string, std::int64_t>{{"auto", 3}, {"de", 1}, {"", 1}, {"EN", 1}, {"en", 1}}));
    EXPECT_EQ(pages::languageCounts(inRange(7)).front().code, "auto");
    EXPECT_EQ(pages::languageName("auto"), "Automatic");
    EXPECT_EQ(pages::languageName("de"), "German");
    EXPECT_EQ(pages::languageName("en"), "English");
    // The lookup is case-sensitive, and a code without a known name is shown in capitals, as "ja"
    // becomes "JA".
    EXPECT_EQ(pages::languageName("EN"), "EN");
    EXPECT_EQ(pages::languageName("ja"), "JA");
    EXPECT_EQ(pages::languageName(""), "");
}
