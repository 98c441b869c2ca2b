// A flood of one record costs a few lines and then one line per interval
// with its count; other records pass as they come.
#include "platform/log/RepeatedRecords.h"
#include "platform/log/SystemLog.h"

#include "TerminalCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using platform::log::Priority;
using platform::log::RepeatedRecords;

const RepeatedRecords::Clock::time_point start{};

RepeatedRecords::Record record(const std::string& text) { return {Priority::notice, text, "> " + text, 7}; }

// Feeds `text` at each time and collects the journal texts written.
struct Feed {
    RepeatedRecords records{10s, 3, 64};
    std::vector<std::string> written;

    void at(std::chrono::milliseconds when, const std::string& text) {
        for (const auto& line : records.admit(record(text), start + when)) {
            EXPECT_EQ(line.terminalLine, "> " + line.text) << "the terminal gets the same summary";
            EXPECT_EQ(line.terminalFd, 7);
            written.push_back(line.text);
        }
    }
};

TEST(RepeatedRecordsTest, ASteadyFloodIsItsBurstThenOneCountedLinePerInterval) {
    Feed feed;
    // One record a millisecond for 35 s, then something else 10 s later.
    for (int ms = 0; ms < 35'000; ++ms) feed.at(std::chrono::milliseconds(ms), "table full");
    feed.at(45s, "listener failed");
    const std::vector<std::string> expected{
        "table full",
        "table full",
        "table full",
        "table full (repeated 9998 more times)",   // 3 ms ... 10 000 ms
        "table full (repeated 10000 more times)",  // 10 001 ms ... 20 000 ms
        "table full (repeated 10000 more times)",  // 20 001 ms ... 30 000 ms
        "table full (repeated 4999 more times)",   // 30 001 ms ... 34 999 ms, told by the next record
        "listener failed",
    };
    EXPECT_EQ(feed.written, expected);
}

TEST(RepeatedRecordsTest, AfterForgettingAFloodTheTextPassesAgainAndItsCountIsDropped) {
    Feed feed;
    for (int ms = 0; ms < 10; ++ms) feed.at(std::chrono::milliseconds(ms), "table full");
    feed.records.forget();
    feed.at(20ms, "table full");
    feed.at(11s, "listener failed");
    EXPECT_EQ(feed.written, (std::vector<std::string>{"table full", "table full", "table full", "table full",
                                                      "listener failed"}));
}

TEST(RepeatedRecordsTest, RecordsThatDoNotFloodPassAsTheyCome) {
    struct Step {
        int ms;
        const char* text;
        std::vector<std::string> written;
    };
    Feed feed;
    const std::vector<Step> steps{
        {0, "a", {"a"}},
        {1, "b", {"b"}},
        {2, "a", {"a"}},
        {3, "a", {"a"}},
        {4, "a", {}},  // the fourth within 10 s
        {5, "b", {"b"}},
        // The interval of "a" is over: its count comes first, then the record.
        {10'000, "c", {"a (repeated 1 more times)", "c"}},
        // "a" was quiet for an interval: a new burst.
        {10'001, "a", {"a"}},
        {10'002, "a", {"a"}},
        // "b" never held anything back: it goes without a summary.
        {30'000, "b", {"b"}},
    };
    for (const auto& step : steps) {
        feed.written.clear();
        feed.at(std::chrono::milliseconds(step.ms), step.text);
        EXPECT_EQ(feed.written, step.written) << step.ms << " ms, " << step.text;
    }
}

TEST(RepeatedRecordsTest, TheCountStaysOnTheLineOfARecordEndingInALineFeed) {
    RepeatedRecords records{10s, 1, 64};
    const RepeatedRecords::Record ending{Priority::error, "ends itself\n", "ends itself\n", 7};
    EXPECT_EQ(records.admit(ending, start).size(), 1u);
    EXPECT_TRUE(records.admit(ending, start + 1s).empty());
    const auto due = records.admit(record("next"), start + 10s);
    ASSERT_EQ(due.size(), 2u);
    EXPECT_EQ(due[0], (RepeatedRecords::Record{Priority::error, "ends itself (repeated 1 more times)",
                                               "ends itself (repeated 1 more times)", 7}));
}

TEST(RepeatedRecordsTest, TextsBeyondItsCapacityPassUnsummarised) {
    RepeatedRecords records{10s, 1, 2};
    std::vector<std::string> written;
    for (const char* text : {"a", "b", "c", "c", "c", "a"}) {
        for (const auto& line : records.admit(record(text), start)) written.push_back(line.text);
    }
    EXPECT_EQ(written, (std::vector<std::string>{"a", "b", "c", "c", "c"}));
}

TEST(RepeatedRecordsTest, AFloodThroughTheLogReachesTheTerminalAsAFewLines) {
    tvtest::TerminalCapture terminal;
    const auto began = std::chrono::steady_clock::now();
    std::string shown;
    for (int i = 0; i < 100'000; ++i) {
        platform::log::writeRecord(Priority::notice, "a flood test record", "a flood test record", terminal.terminal());
        if (i % 64 == 0) shown += terminal.drain();  // a terminal that is read, as a user's is
    }
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - began);
    shown += terminal.drain();
    const auto lines = std::count(shown.begin(), shown.end(), '\n');
    // Five lines, and one more for each 10 s a slow machine took.
    EXPECT_GE(lines, 5);
    EXPECT_LE(lines, 5 + seconds.count() / 10 + 1) << shown.substr(0, 400);
    EXPECT_EQ(shown.substr(0, 20), "a flood test record\n");
}

}  // namespace
