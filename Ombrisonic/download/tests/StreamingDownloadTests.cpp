/*
 * Runs single download attempts against a local fake hub and checks the requests sent, the bytes
 * left on disk and the errors raised. An attempt writes to a partial file and keeps the server's
 * validator in a sidecar beside it; a later attempt uses both to ask for the remaining bytes.
 * Success returns the partial file's path and removes the sidecar, while failures differ in
 * whether they keep the bytes. The watchdog tests run the attempt on a worker thread and move a
 * manual clock to make a stall window pass. Offline mode, cancellation and redirects are covered
 * as well.
 */
#include "FakeHub.h"
#include "LogCapture.h"
#include "TestSupport.h"
#include "ombrisonic/download/DownloadError.h"
#include "ombrisonic/download/DownloadUtils.h"
#include "ombrisonic/download/ErrorClassification.h"
#include "ombrisonic/download/HttpHelpers.h"
#include "ombrisonic/download/StreamingDownload.h"
#include "ombrisonic/foundation/Environment.h"
#include "platform/concurrency/ManualSleeper.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <memory>
#include <thread>

namespace fs = std::filesystem;

namespace ombrisonic {
namespace streaming_download_tests {

// A missing file reads as an empty string, so tests that depend on presence check it separately.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeFile(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Each byte depends on its position, so bytes joined at a wrong offset show up. Byte 500 is 'g',
// since 500 % 26 is 6, whereas a body restarted from zero begins with 'a'.
std::string pattern(size_t size) {
    std::string body(size, '\0');
    for (size_t i = 0; i < size; ++i) body[i] = static_cast<char>('a' + i % 26);
    return body;
}

class StreamingDownloadTest : public ::testing::Test {
protected:
    // The same string forms the request URL and looks up what the hub received, so the two cannot
    // drift apart.
    const std::string target = dltest::FakeHub::resolveTarget("o/r", "main", "m/a.bin");
    HttpRequest request() const {
        HttpRequest r;
        r.url = hub.baseURL() + target;
        r.timeoutSeconds = 30;
        return r;
    }
    fs::path partial() const { return scratch / "a.bin.partial"; }
    fs::path sidecar() const { return scratch / "a.bin.partial.etag"; }
    // Runs one attempt, numbered 1, without the retry loop, so an error reaches the test directly
    // and no second request hides it.
    fs::path attempt(int64_t expected, DownloadConfig config = {}, ByteProgressHandler onProgress = {},
                     std::stop_token stop = {}) {
        return DownloadUtils::downloadFileAttempt(1, "m/a.bin", request(), partial(), sidecar(), expected, config,
                                                  SessionConfiguration{}, onProgress, stop);
    }

    // Members are destroyed in reverse order: the scratch folder goes first, then the hub, and the
    // environment is put back last.
    ScopedEnvironment env{{}};
    dltest::FakeHub hub;
    tvtest::ScratchDir scratch;
};

TEST_F(StreamingDownloadTest, ResumeMatrix) {
    const std::string body = pattern(1000);
    struct Case {
        const char* name;
        std::optional<size_t> partialSize;   // bytes of the body already on disk
        std::optional<std::string> sidecar;  // validator file text
        std::string serverEtag;
        bool expectRange;
        size_t firstProgressAtLeast;  // first reported byte count is above this
    };
    // A range is requested when the partial file has bytes and the sidecar has a non-blank
    // validator. In the second row the range is still sent, but the server's tag has changed, so
    // the whole body comes back and must replace the 500 old bytes instead of following them.
    const Case cases[] = {
        {"validator matches: resume", 500, "\"abc\"\n", "\"abc\"", true, 500},
        {"validator changed: full body", 500, "\"abc\"", "\"xyz\"", true, 0},
        {"no sidecar: restart", 500, std::nullopt, "\"abc\"", false, 0},
        {"empty sidecar: restart", 500, "  \n", "\"abc\"", false, 0},
        {"empty partial with sidecar", 0, "\"abc\"", "\"abc\"", false, 0},
        {"nothing on disk", std::nullopt, std::nullopt, "\"abc\"", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous row left its finished download under this name; without the removal the
        // next row would find a complete file.
        fs::remove(partial());
        fs::remove(sidecar());
        if (c.partialSize) writeFile(partial(), body.substr(0, *c.partialSize));
        if (c.sidecar) writeFile(sidecar(), *c.sidecar);
        hub.serveFile("o/r", "main", "m/a.bin", dltest::FakeFile::of(body, c.serverEtag));
        std::vector<std::pair<int64_t, int64_t>> reports;
        // The first value is the total on disk, including resumed bytes, not the size of the
        // latest chunk.
        const fs::path done = attempt(1000, {}, [&](int64_t written, int64_t total) {
            reports.emplace_back(written, total);
        });
        // The result is still the partial path; giving the file its final name is not part of an
        // attempt.
        EXPECT_EQ(done, partial());
        EXPECT_EQ(readFile(done), body);
        EXPECT_FALSE(fs::exists(sidecar()));
        const auto sent = hub.last(target);
        ASSERT_TRUE(sent);
        EXPECT_EQ(sent->header("range").has_value(), c.expectRange);
        if (c.expectRange) {
            EXPECT_EQ(sent->header("range"), "bytes=500-");
            // The first row's sidecar ends with a newline, which must be trimmed before the text
            // can serve as a header value.
            EXPECT_EQ(sent->header("if-range"), "\"abc\"");
        }
        ASSERT_FALSE(reports.empty());
        // The bound is exclusive: a resumed transfer reports at least 501 first, and a restarted
        // one at least 1.
        EXPECT_GT(reports.front().first, static_cast<int64_t>(c.firstProgressAtLeast));
        if (c.firstProgressAtLeast == 0) {
            EXPECT_LE(reports.front().first, 1000);
        }
        EXPECT_EQ(reports.back(), std::make_pair(int64_t{1000}, int64_t{1000}));
    }
}

// The partial file already has the expected 1000 bytes, so the attempt ends before any network
// use. Nothing is served by the hub here, and the leftover sidecar is still cleaned up.
TEST_F(StreamingDownloadTest, CompletePartialFileIsReturnedWithoutARequest) {
    const std::string body = pattern(1000);
    writeFile(partial(), body);
    writeFile(sidecar(), "\"abc\"");
    EXPECT_EQ(attempt(1000), partial());
    EXPECT_EQ(hub.requests().size(), 0u);
    EXPECT_FALSE(fs::exists(sidecar()));
}

// 1200 bytes cannot be the start of a 1000-byte file. The partial is dropped despite its matching
// validator, which is why the request has no Range header.
TEST_F(StreamingDownloadTest, OversizedPartialIsDiscardedAndFetchedAgain) {
    const std::string body = pattern(1000);
    writeFile(partial(), pattern(1200));
    writeFile(sidecar(), "\"abc\"");
    hub.serveFile("o/r", "main", "m/a.bin", dltest::FakeFile::of(body, "\"abc\""));
    EXPECT_EQ(readFile(attempt(1000)), body);
    EXPECT_FALSE(hub.last(target)->header("range"));
}

// If-Range needs a strong validator, so a W/ tag is of no use for resuming. The Last-Modified date
// is stored in its place.
TEST_F(StreamingDownloadTest, WeakValidatorIsNeverStored) {
    auto file = dltest::FakeFile::of(pattern(100), "W/\"weak\"");
    file.lastModified = "Wed, 21 Oct 2015 07:28:00 GMT";
    hub.serveFile("o/r", "main", "m/a.bin", file);
    std::optional<std::string> stored;
    // The stream function is called directly, and the sidecar is read inside the response
    // callback, because a completed attempt would have deleted it.
    streamDownload(request(), partial(), 0, "m/a.bin", 0, 0, SessionConfiguration{}, {},
                   [&](const HttpResponse& response) {
                       DownloadUtils::storeResumeValidator(response, sidecar());
                       stored = readFile(sidecar());
                   });
    EXPECT_EQ(stored, "Wed, 21 Oct 2015 07:28:00 GMT");
}

TEST_F(StreamingDownloadTest, ResumeAnsweredFromAnotherByteStartsOver) {
    const std::string body = pattern(1000);
    writeFile(partial(), body.substr(0, 500));
    writeFile(sidecar(), "\"abc\"");
    // A broken server: 206 for the whole file instead of the asked range.
    hub.answer(target, {dltest::HubAnswer{206, {{"Content-Range", "bytes 0-999/1000"}, {"ETag", "\"abc\""}}, body}});
    try {
        attempt(1000);
        FAIL();
    } catch (const DownloadError& e) {
        EXPECT_EQ(e.kind(), DownloadError::Case::invalidArtifact);
        // The error counts as transient, and both files are gone, so a retry would begin at byte
        // zero.
        EXPECT_TRUE(isTransientNetworkError(std::current_exception()));
    }
    EXPECT_FALSE(fs::exists(partial()));
    EXPECT_FALSE(fs::exists(sidecar()));
}

TEST_F(StreamingDownloadTest, StatusAndValidationTable) {
    // This body has 1007 bytes, while 1000 are expected. The row still demands the markup message,
    // so that check must come before the size check, and it must look past the leading spaces.
    const std::string html = "  <!DOCTYPE html><html>" + std::string(977, ' ') + "</html>";
    struct Case {
        const char* name;
        dltest::HubAnswer answer;
        int64_t expected;
        DownloadError::Case kind;
        std::string detail;
        bool partialKept;
    };
    // Status errors keep the partial file, since their bodies never belong to it. Bodies that fail
    // validation take the file with them, or the next attempt would build on bad bytes. The
    // Content-Type is reported in lower case, and an empty body is named as such and not as a size
    // mismatch.
    const Case cases[] = {
        {"404", {404, {}, "missing"}, 1000, DownloadError::Case::downloadFailed, "", true},
        {"html body", {200, {}, html}, 1000, DownloadError::Case::invalidArtifact,
         "response body begins with HTML markup", false},
        {"html type", {200, {{"Content-Type", "Text/HTML; charset=UTF-8"}}, pattern(1000)}, 1000,
         DownloadError::Case::invalidArtifact, "server returned Content-Type: text/html; charset=utf-8", false},
        {"size", {200, {}, pattern(999)}, 1000, DownloadError::Case::invalidArtifact,
         "size mismatch (expected 1000 bytes, got 999)", false},
        {"empty", {200, {}, ""}, 1000, DownloadError::Case::invalidArtifact, "empty file", false},
        {"429", {429, {}, "{}"}, 1000, DownloadError::Case::rateLimited, "Rate limited while downloading m/a.bin (HTTP 429)",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty file is put there first so that a kept file can be told from one that was never
        // made. Its size of zero afterwards shows that the text of the error response was not
        // written into it.
        writeFile(partial(), "");
        hub.answer(target, {c.answer});
        try {
            attempt(c.expected);
            FAIL();
        } catch (const DownloadError& e) {
            EXPECT_EQ(e.kind(), c.kind);
            if (!c.detail.empty()) {
                EXPECT_EQ(e.detail(), c.detail);
            }
            if (c.kind == DownloadError::Case::downloadFailed) {
                try {
                    // The status travels as an underlying HTTP error, which lets callers tell a
                    // 404 from other failures.
                    std::rethrow_exception(e.underlying());
                } catch (const DomainError& underlying) {
                    EXPECT_EQ(underlying.domain(), "HTTP");
                    EXPECT_EQ(underlying.code(), 404);
                }
            }
        }
        EXPECT_EQ(fs::exists(partial()), c.partialKept);
        if (c.partialKept) {
            EXPECT_EQ(fs::file_size(partial()), 0u);
        }
    }
}

// With a Retry-After header the rate-limit error is wrapped in a hint of 7 seconds, which the
// retry loop can use as its wait. The status inside stays 503. In the table above, the 429 without
// that header arrives unwrapped.
TEST_F(StreamingDownloadTest, RateLimitWithRetryAfterBecomesAHint) {
    hub.answer(target, {dltest::HubAnswer{503, {{"Retry-After", "7"}}, "busy"}});
    try {
        attempt(10);
        FAIL();
    } catch (const RetryPolicy::RetryAfterHint& hint) {
        EXPECT_EQ(hint.retryAfter(), 7.0);
        try {
            std::rethrow_exception(hint.underlying());
        } catch (const DownloadError& e) {
            EXPECT_EQ(e.kind(), DownloadError::Case::rateLimited);
            EXPECT_EQ(e.statusCode(), 503);
        }
    }
}

TEST_F(StreamingDownloadTest, RejectedRangeRemovesThePartialFile) {
    writeFile(partial(), pattern(900));
    writeFile(sidecar(), "\"v1\"");
    // The hub holds 800 bytes, so a range starting at 900 cannot be met and is answered with 416.
    // The expected size of 2000 matters too: with a smaller one the 900 bytes would be discarded
    // before any request.
    hub.serveFile("o/r", "main", "m/a.bin", dltest::FakeFile::of(pattern(800)));
    try {
        attempt(2000);
        FAIL();
    } catch (const DownloadError& e) {
        EXPECT_EQ(e.detail(), "server rejected resume range (416)");
    }
    EXPECT_FALSE(fs::exists(partial()));
    EXPECT_FALSE(fs::exists(sidecar()));
}

TEST_F(StreamingDownloadTest, ThrowingProgressHandlerEndsTheTransferAndItsErrorComesBack) {
    // 64 KiB in chunks of 4096 gives 16 chunks, so there is plenty left to deliver after the
    // handler has thrown on its first call.
    auto file = dltest::FakeFile::of(pattern(64 * 1024));
    file.chunkSize = 4096;
    hub.serveFile("o/r", "main", "m/a.bin", file);
    int calls = 0;
    const ByteProgressHandler throwing = [&calls](int64_t, int64_t) {
        ++calls;
        throw std::runtime_error("handler gave up");
    };
    for (int round = 0; round < 2; ++round) {  // the transfer was cleaned up: a second one works the same
        try {
            attempt(64 * 1024, {}, throwing);
            FAIL() << "the handler's error was swallowed";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "handler gave up");
        }
    }
    EXPECT_EQ(calls, 2);  // no callback after the first throw of a transfer
    // Without the handler the same target completes, whatever bytes the two broken rounds left on
    // disk.
    EXPECT_EQ(attempt(64 * 1024), partial());
    EXPECT_EQ(readFile(partial()), pattern(64 * 1024));
}

// The watchdog reads DownloadUtils::sleeper()'s clock; here time moves only when the test says so.
class StallWatchdogTest : public StreamingDownloadTest {
protected:
    void SetUp() override { DownloadUtils::setSleeper(clock); }
    void TearDown() override { DownloadUtils::setSleeper(nullptr); }

    // Runs one attempt on a worker thread; the outcome lands in `error`.
    std::thread start(int64_t expected, DownloadConfig config = {}) {
        // The config is copied into the thread, but the fixture is used through its pointer, so
        // the worker must be joined before the test ends. The error is plain shared data and may
        // be read after that join.
        return std::thread([this, expected, config] {
            try {
                attempt(expected, config);
            } catch (...) {
                error = std::current_exception();
            }
            finished = true;
        });
    }
    // Polls in real time for up to about five seconds. The clock must not be advanced before the
    // bytes are on disk, or the window would close on a transfer that has hardly begun.
    void waitForPartialSize(uintmax_t size) {
        for (int i = 0; i < 5000 && (!fs::exists(partial()) || fs::file_size(partial()) < size); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_GE(fs::file_size(partial()), size);
    }
    // The pointer must hold an exception, because rethrowing an empty one is undefined. Any other
    // type of error gives false.
    static bool isStall(const std::exception_ptr& e) {
        try {
            std::rethrow_exception(e);
        } catch (const DownloadError& d) {
            return d.kind() == DownloadError::Case::stalled;
        } catch (...) {
            return false;
        }
    }
    // The order matters: the stalled worker ends because the clock moves, so joining first would
    // wait on a transfer that nothing cancels.
    void joinAfter(std::thread& worker, std::chrono::seconds advance) {
        clock->advance(advance);
        worker.join();
    }

    std::shared_ptr<platform::ManualSleeper> clock = std::make_shared<platform::ManualSleeper>();
    std::exception_ptr error;
    // Atomic because the test reads it while the worker may still be running, unlike the error.
    std::atomic<bool> finished{false};
};

TEST_F(StallWatchdogTest, TooFewBytesInAWindowCancelTheTransferAndKeepItsBytes) {
    auto file = dltest::FakeFile::of(pattern(10000));
    // The hub sends 300 of 10000 bytes and then goes silent. That is below the 1000 bytes demanded
    // for each window of 120 seconds.
    file.stallAfter = 300;
    hub.serveFile("o/r", "main", "m/a.bin", file);
    dltest::LogCapture logs;
    DownloadConfig config;
    config.minStallBytes = 1000;
    config.stallWindow = 120;
    auto worker = start(10000, config);
    waitForPartialSize(300);
    joinAfter(worker, std::chrono::seconds(120));
    EXPECT_TRUE(isStall(error));
    EXPECT_EQ(describeError(error),
              "Download of m/a.bin stalled (no meaningful progress for 120s); cancelled for retry.");
    // The bytes and their validator both stay, which is what a retry needs to continue from byte
    // 300.
    EXPECT_EQ(fs::file_size(partial()), 300u);
    EXPECT_EQ(readFile(sidecar()), "\"v1\"");
    EXPECT_TRUE(logs.contains("Download of m/a.bin stalled (<1000 bytes in 120s); cancelling for retry."));
}

TEST_F(StallWatchdogTest, ServerThatNeverAnswersIsCaughtByTheDefaults) {
    // Shared with the handler: the hub stops (and the handler returns) only after
    // this test body has ended.
    auto release = std::make_shared<std::atomic<bool>>(false);
    hub.route(target, [release](const httplib::Request&, httplib::Response& response) {
        while (!*release) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        response.status = 500;
    });
    // No config is passed, so the default limits apply. The server sends no head at all, which
    // shows that the watchdog covers the wait for a response and not just the body.
    auto worker = start(10);
    while (hub.requests().empty()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    joinAfter(worker, std::chrono::seconds(120));
    *release = true;
    EXPECT_TRUE(isStall(error));
}

TEST_F(StallWatchdogTest, FirstWindowCountsTheResumeOffsetAsProgress) {
    const std::string body = pattern(3000);
    writeFile(partial(), body.substr(0, 2000));
    writeFile(sidecar(), "\"v1\"");
    auto file = dltest::FakeFile::of(body);
    // The resumed request gets a head but no bytes, so the 2000 bytes already on disk are the sole
    // progress that can be counted.
    file.stallAfter = 0;  // head only, then nothing
    hub.serveFile("o/r", "main", "m/a.bin", file);
    DownloadConfig config;
    config.minStallBytes = 1000;
    config.stallWindow = 10;
    auto worker = start(3000, config);
    while (hub.requests().empty()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    clock->advance(std::chrono::seconds(10));
    // This is a real pause, giving the watchdog time to cancel wrongly before the flag is read.
    // After the second window there are no new bytes, 0 being less than 1000, and the stall is
    // due.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(finished.load());  // 2000 resumed bytes count for the first window
    joinAfter(worker, std::chrono::seconds(10));
    EXPECT_TRUE(isStall(error));
}

TEST_F(StreamingDownloadTest, SlowButSteadyTransferWithWatchdogOffCompletes) {
    auto file = dltest::FakeFile::of(pattern(2000), "\"v1\"");
    file.chunkSize = 400;
    file.chunkDelay = std::chrono::milliseconds(60);
    hub.serveFile("o/r", "main", "m/a.bin", file);
    DownloadConfig config;
    // A minimum of zero turns the watchdog off. The five chunks of 400 bytes arrive 60 ms apart,
    // slower than the window of 50 ms, so an active watchdog could find a window without data.
    config.minStallBytes = 0;
    config.stallWindow = 0.05;
    EXPECT_EQ(readFile(attempt(2000, config)), file.body);
}

TEST_F(StreamingDownloadTest, StopTokenCancelsARunningTransfer) {
    auto file = dltest::FakeFile::of(pattern(10000), "\"v1\"");
    // The server stops after 100 bytes, so the transfer cannot finish by itself before the stop
    // arrives.
    file.stallAfter = 100;
    hub.serveFile("o/r", "main", "m/a.bin", file);
    std::stop_source stop;
    // Stop once the first bytes are on disk, however slow the machine: the partial file must stay.
    std::thread canceller([&] {
        // The deadline keeps the helper thread from polling forever if no file appears; the stop
        // is then requested anyway, so the attempt still ends.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!fs::exists(partial()) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        stop.request_stop();
    });
    DownloadConfig config;
    // With the watchdog off, a stall error cannot take the place of the cancellation that the test
    // expects.
    config.minStallBytes = 0;
    try {
        attempt(10000, config, {}, stop.get_token());
        FAIL();
    } catch (...) {
        EXPECT_TRUE(isCancellationError(std::current_exception()));
    }
    // The helper thread must be joined before its local stop source and the fixture go away.
    canceller.join();
    EXPECT_TRUE(fs::exists(partial()));
}

TEST_F(StreamingDownloadTest, OfflineModeSendsNothing) {
    DownloadUtils::setOfflineMode(true);
    try {
        attempt(10);
        FAIL();
    } catch (const DownloadError& e) {
        EXPECT_EQ(e.errorDescription(), "Ombrisonic offline mode: download(m/a.bin) blocked");
    }
    // Offline mode is shared state outside the fixture and has to be switched back, or later tests
    // would be blocked too.
    DownloadUtils::setOfflineMode(false);
    EXPECT_TRUE(hub.requests().empty());
}

TEST(StreamingDownloadRedirectTest, TokenNeverFollowsARedirectToAnotherOrigin) {
    // Two hubs listen on different ports, which makes them different origins even on the same
    // host.
    dltest::FakeHub registry;
    dltest::FakeHub cdn;
    // Both hubs must exist first, as the registry's address is put into the environment here. The
    // request below picks up the token, so it is built while these values are in force.
    ScopedEnvironment env({{"REGISTRY_URL", registry.baseURL()}, {"HF_TOKEN", "secret"}});
    const std::string target = dltest::FakeHub::resolveTarget("o/r", "main", "a.bin");
    registry.answer(target, {dltest::HubAnswer{302, {{"Location", cdn.baseURL() + "/blob/a.bin"}}, ""}});
        cdn.route("/blob/a.bin", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(std::string(64, 'z'), "application/octet-stream");
    });
    tvtest::ScratchDir scratch;
    const auto request = ModelHub::authorisedRequest(registry.baseURL() + target, 30);
    const auto done = DownloadUtils::downloadFileAttempt(1, "a.bin", request, scratch / "a.bin.partial",
                                                         scratch / "a.bin.partial.etag", 64, {},
                                                         SessionConfiguration{}, {});
    EXPECT_EQ(fs::file_size(done), 64u);
    EXPECT_EQ(registry.last(target)->header("authorization"), "Bearer secret");
    // The CDN must have been reached before the missing header means anything; the registry's
    // record has already shown that the token was sent there.
    ASSERT_TRUE(cdn.last("/blob/a.bin"));
    EXPECT_FALSE(cdn.last("/blob/a.bin")->header("authorization"));
}

}  // namespace streaming_download_tests
}  // namespace ombrisonic
