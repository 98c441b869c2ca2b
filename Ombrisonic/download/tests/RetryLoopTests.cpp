/*
 * Drives the download retry loop with prepared errors and checks how often the operation runs, how
 * long the loop asks to wait, what it logs and which error comes out. The fixture installs a
 * manual sleeper in DownloadUtils, so waits are recorded as requests and no real time is spent on
 * backoff. Operations throw from inside the lambda and count their own calls. The cancellation
 * case swaps in a sleeper that holds its waits and runs the loop on a second thread.
 */
#include "LogCapture.h"
#include "ombrisonic/download/DownloadError.h"
#include "ombrisonic/download/DownloadUtils.h"
#include "ombrisonic/download/RetryLoop.h"
#include "platform/concurrency/CancellationError.h"
#include "platform/concurrency/ManualSleeper.h"

#include <gtest/gtest.h>

#include <chrono>

namespace ombrisonic {
namespace {

using namespace std::chrono;

class RetryLoopTest : public ::testing::Test {
protected:
    // The sleeper lives in DownloadUtils, outside the fixture, so TearDown has to reset it;
    // otherwise the next test would go on using this fixture's sleeper.
    void SetUp() override { DownloadUtils::setSleeper(sleeper_); }
    void TearDown() override { DownloadUtils::setSleeper(nullptr); }

    // Turns the recorded durations into seconds so that they compare directly with the tables. The
    // comparison is exact, which whole-second values such as 4.0 allow.
    std::vector<double> waits() const {
        std::vector<double> out;
        for (auto d : sleeper_->requests()) out.push_back(duration<double>(d).count());
        return out;
    }

    std::shared_ptr<platform::ManualSleeper> sleeper_ =
        std::make_shared<platform::ManualSleeper>(platform::ManualSleeper::Mode::instant);
};

// An HTTP 500 wrapped as the underlying cause of a download failure, which the loop retries.
std::exception_ptr serverError() {
    return std::make_exception_ptr(
        DownloadError::downloadFailed("f", std::make_exception_ptr(DomainError::httpStatus(500))));
}

// A rate-limit error inside a hint that carries the server's wait in seconds. The loop must read
// the hint for the wait and the inner error for the final report.
std::exception_ptr hinted(double seconds) {
    return std::make_exception_ptr(RetryPolicy::RetryAfterHint(
        std::make_exception_ptr(DownloadError::rateLimited(429, "Rate limited while downloading f (HTTP 429)")),
        seconds));
}

TEST_F(RetryLoopTest, WaitTable) {
    struct Case {
        std::vector<std::exception_ptr> failures;  // one per attempt before success (or all, when final)
        std::vector<double> waits;
        std::vector<std::string> suffixes;
    };
    // The base wait is 1.0 and doubles: 1, 2, 4. A hint of 10 replaces the first wait of 1, and a
    // hint of 45 is cut to 30. In the last row the hint of 2 equals the backoff already due on
    // attempt two, so the log line carries no Retry-After suffix.
    const Case cases[] = {
        {{serverError(), serverError(), serverError()}, {1.0, 2.0, 4.0}, {"", "", ""}},
        {{hinted(10)}, {10.0}, {" (server Retry-After)"}},
        {{hinted(45)}, {30.0}, {" (server Retry-After)"}},
        {{serverError(), hinted(2)}, {1.0, 2.0}, {"", ""}},
    };
    for (const auto& c : cases) {
        // Each row needs a new sleeper, since the recorded requests of the previous row would
        // otherwise be counted again.
        sleeper_ = std::make_shared<platform::ManualSleeper>(platform::ManualSleeper::Mode::instant);
        DownloadUtils::setSleeper(sleeper_);
        dltest::LogCapture logs;
        int calls = 0;
        const int value = DownloadUtils::withRetry("f", 4, DownloadUtils::logger(), 1.0, [&](int attempt) {
            // Attempts are numbered from one, while calls still holds the number of earlier calls
            // here.
            EXPECT_EQ(attempt, calls + 1);
            // The counter moves inside the throwing expression because nothing after the throw
            // runs.
            if (static_cast<size_t>(calls) < c.failures.size()) std::rethrow_exception(c.failures[calls++]);
            ++calls;
            return 42;
        });
        EXPECT_EQ(value, 42);
        EXPECT_EQ(waits(), c.waits);
        const auto lines = logs.messages();
        // This must stop the test on a mismatch, as the loop below uses the line index to read the
        // row's waits and suffixes.
        ASSERT_EQ(lines.size(), c.suffixes.size());
        for (size_t i = 0; i < lines.size(); ++i) {
            char expected[32];
            // For a wait of 10 with a hint this builds "10.0s (server Retry-After)." as the
            // expected end of the line.
            std::snprintf(expected, sizeof expected, "%.1fs%s.", c.waits[i], c.suffixes[i].c_str());
            EXPECT_EQ(lines[i].rfind("Download attempt " + std::to_string(i + 1) + " for f failed: ", 0), 0u);
            EXPECT_TRUE(lines[i].size() >= strlen(expected) &&
                        lines[i].compare(lines[i].size() - strlen(expected), strlen(expected), expected) == 0)
                << lines[i];
        }
    }
}

// All four attempts throw a hint. The caller must receive the rate-limit error that was inside it,
// not the hint itself.
TEST_F(RetryLoopTest, LastAttemptReportsTheUnwrappedError) {
    int calls = 0;
    try {
        DownloadUtils::withRetryLoop("f", 4, DownloadUtils::logger(), 1.0, [&](int) {
            ++calls;
            std::rethrow_exception(hinted(1));
        });
        FAIL();
    } catch (const DownloadError& e) {
        EXPECT_EQ(e.kind(), DownloadError::Case::rateLimited);
    }
    EXPECT_EQ(calls, 4);
}

// A 404 is treated as final: one call, no log line and no wait, although four attempts were
// allowed.
TEST_F(RetryLoopTest, NonTransientErrorEndsAtOnceWithoutAWarning) {
    dltest::LogCapture logs;
    int calls = 0;
    EXPECT_THROW(DownloadUtils::withRetryLoop("f", 4, DownloadUtils::logger(), 1.0,
                                              [&](int) {
                                                  ++calls;
                                                  throw DownloadError::downloadFailed(
                                                      "f", std::make_exception_ptr(DomainError::httpStatus(404)));
                                              }),
                 DownloadError);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(logs.messages().empty());
    EXPECT_TRUE(sleeper_->requests().empty());
}

// With one attempt the first failure is also the last, so no wait is requested. An attempt count
// of zero is a caller's mistake and is reported as an invalid argument.
TEST_F(RetryLoopTest, OneAttemptNeverWaitsAndZeroIsRefused) {
    EXPECT_THROW(DownloadUtils::withRetryLoop("f", 1, DownloadUtils::logger(), 1.0,
                                              [](int) { std::rethrow_exception(serverError()); }),
                 DownloadError);
    EXPECT_TRUE(sleeper_->requests().empty());
    EXPECT_THROW(DownloadUtils::withRetryLoop("f", 0, DownloadUtils::logger(), 1.0, [](int) {}),
                 std::invalid_argument);
}

TEST_F(RetryLoopTest, CancellationDuringTheWaitEndsTheLoop) {
    auto held = std::make_shared<platform::ManualSleeper>(platform::ManualSleeper::Mode::held);
    DownloadUtils::setSleeper(held);
    std::stop_source stop;
    std::exception_ptr outcome;
    int calls = 0;
    std::thread worker([&] {
        try {
            DownloadUtils::withRetryLoop(
                "f", 4, DownloadUtils::logger(), 1.0,
                [&](int) {
                    ++calls;
                    std::rethrow_exception(serverError());
                },
                stop.get_token());
        } catch (...) {
            outcome = std::current_exception();
        }
    });
    // Stopping before the worker has entered its wait would exercise a different path, so the test
    // first sees one sleeper waiting.
    ASSERT_TRUE(held->waitForSleeping(1, milliseconds(5000)));
    stop.request_stop();
    worker.join();
    // The worker writes calls and outcome without a lock; reading them is sound because join has
    // already returned.
    EXPECT_EQ(calls, 1);
    EXPECT_THROW(std::rethrow_exception(outcome), platform::CancellationError);
}

}  // namespace
}  // namespace ombrisonic
