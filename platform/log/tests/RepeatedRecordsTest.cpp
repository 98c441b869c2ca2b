// A flood of one record costs a few lines and then one line per interval
// with its count; other records pass as they come.
#include "platform/log/RepeatedRecords.h"
#include "platform/log/SystemLog.h"

#include "TerminalCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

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
        // "a" was held back when its interval ended: still counted.
        {10'001, "a", {}},
        {10'002, "a", {}},
        {20'001, "d", {"a (repeated 2 more times)", "d"}},
        // "b" never held anything back: it goes without a summary.
        {30'000, "b", {"b"}},
        // "a" was quiet for a whole interval: a new burst.
        {30'002, "a", {"a"}},
    };
    for (const auto& step : steps) {
        feed.written.clear();
        feed.at(std::chrono::milliseconds(step.ms), step.text);
        EXPECT_EQ(feed.written, step.written) << step.ms << " ms, " << step.text;
    }
}

// Texts flooding at once, however they interleave: each is written in its
// burst once, then one line per interval with its count, and every record is
// either written or counted once (the last counts come with the flush).
TEST(RepeatedRecordsTest, TextsFloodingTogetherEachKeepOneCountPerInterval) {
    struct Flood {
        std::string text;
        int startMs;
        int everyMs;
    };
    struct Case {
        const char* name;
        std::vector<Flood> floods;
        int blockMs;  // > 0: each text in turn for this long
    };
    const Case cases[] = {
        {"two every millisecond", {{"a", 0, 1}, {"b", 0, 1}}, 0},
        {"two in blocks", {{"a", 0, 1}, {"b", 0, 1}}, 50},
        {"one late and slower", {{"a", 0, 1}, {"b", 3'700, 3}}, 0},
        {"three", {{"a", 0, 2}, {"b", 1, 2}, {"c", 0, 5}}, 0},
        {"long blocks", {{"a", 0, 1}, {"b", 0, 1}}, 4'000},
    };
    constexpr int kEndMs = 45'000;
    constexpr auto kInterval = 10s;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RepeatedRecords records{kInterval, 3, 64};
        std::map<std::string, long long> sent, plain, counted;
        std::map<std::string, std::vector<int>> countedAt;
        const auto take = [&](const std::vector<RepeatedRecords::Record>& lines, int ms) {
            for (const auto& line : lines) {
                const auto open = line.text.find(" (repeated ");
                if (open == std::string::npos) {
                    ++plain[line.text];
                    continue;
                }
                const std::string text = line.text.substr(0, open);
                counted[text] += std::stoll(line.text.substr(open + 11));
                countedAt[text].push_back(ms);
            }
        };
        for (int ms = 0; ms < kEndMs; ++ms) {
            for (std::size_t i = 0; i < c.floods.size(); ++i) {
                const Flood& flood = c.floods[i];
                if (c.blockMs > 0 && static_cast<std::size_t>(ms / c.blockMs) % c.floods.size() != i) continue;
                if (ms < flood.startMs || (ms - flood.startMs) % flood.everyMs != 0) continue;
                ++sent[flood.text];
                take(records.admit(record(flood.text), start + std::chrono::milliseconds(ms)), ms);
            }
        }
        take(records.flush(start + std::chrono::milliseconds(kEndMs)), kEndMs);
        for (const auto& flood : c.floods) {
            SCOPED_TRACE(flood.text);
            EXPECT_EQ(plain[flood.text], 3) << "one burst, never another";
            EXPECT_EQ(plain[flood.text] + counted[flood.text], sent[flood.text]) << "every record once";
            const auto& at = countedAt[flood.text];
            ASSERT_FALSE(at.empty());
            for (std::size_t i = 1; i + 1 < at.size(); ++i) EXPECT_GE(at[i] - at[i - 1], 10'000) << "one line per interval";
            EXPECT_LE(at.size(), static_cast<std::size_t>(kEndMs / 10'000 + 1));
        }
    }
}

// A flood that stopped: its count comes with the first record of any text
// after its interval, or with a flush (at exit) before that.
TEST(RepeatedRecordsTest, AFloodThatStoppedIsCountedAtTheNextRecordOrTheFlush) {
    struct Case {
        const char* name;
        std::chrono::milliseconds at;
        bool flush;
        std::vector<std::string> written;
    };
    const Case cases[] = {
        {"another text within the interval", 9'000ms, false, {"other"}},
        {"another text after it", 12'000ms, false, {"table full (repeated 97 more times)", "other"}},
        {"a flush within the interval", 4'000ms, true, {"table full (repeated 97 more times)"}},
        {"a flush long after it", 600'000ms, true, {"table full (repeated 97 more times)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Feed feed;
        for (int ms = 0; ms < 100; ++ms) feed.at(std::chrono::milliseconds(ms), "table full");
        feed.written.clear();
        if (c.flush) {
            for (const auto& line : feed.records.flush(start + c.at)) feed.written.push_back(line.text);
            EXPECT_TRUE(feed.records.flush(start + c.at + 1ms).empty()) << "counted once";
        } else {
            feed.at(c.at, "other");
        }
        EXPECT_EQ(feed.written, c.written);
    }
}

// At exit the counts still held reach the terminal, and at a flush asked for.
TEST(RepeatedRecordsTest, ThroughTheLogTheLastCountsAreWrittenAtAFlushAndAtExit) {
    platform::log::forgetRepeatedRecords();  // nothing of other tests' floods
    for (const bool atExit : {false, true}) {
        SCOPED_TRACE(atExit ? "at exit" : "at a flush");
        tvtest::TerminalCapture terminal;
        const std::string text = std::string("a flood that stops ") + (atExit ? "at exit" : "at a flush");
        const auto flood = [&] {
            for (int i = 0; i < 50; ++i) platform::log::writeRecord(Priority::notice, text, text, terminal.terminal());
        };
        std::string shown;
        if (atExit) {
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                flood();
                std::exit(0);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFEXITED(status));
        } else {
            flood();
            EXPECT_TRUE(platform::log::flushRepeatedRecords());
        }
        shown = terminal.drain();
        EXPECT_EQ(shown.substr(shown.rfind(text)), text + " (repeated 45 more times)\n");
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
