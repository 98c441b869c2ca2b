/*
 * Tests the in-memory fetches of ModelHub, its cache clearing, and AssetDownloader against a local
 * fake hub. Each test scripts the hub's answers, runs a fetch, then checks the result together
 * with the requests the hub saw. Time is injected through a ManualSleeper: in instant mode it
 * records the waits, while the stall tests advance it by hand as a worker thread runs the fetch.
 * In those tests real sleeps only give the other threads time to react, and a stop source ends a
 * fetch that would not finish.
 */
#include "HubFixture.h"
#include "LogCapture.h"
#include "ombrisonic/download/AssetDownloader.h"
#include "ombrisonic/download/DownloadError.h"
#include "ombrisonic/download/HttpHelpers.h"
#include "ombrisonic/download/ModelHub.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace fs = std::filesystem;

namespace ombrisonic {
namespace {

using dltest::HubAnswer;
using dltest::readFile;
using dltest::writeFile;

class AuthorisedFetchTest : public dltest::HubTest {
protected:
    std::string url(const std::string& target) const { return hub.baseURL() + target; }
    // Waits as seconds, in the order they were requested, so a test can compare them with plain
    // numbers.
    std::vector<double> waits() const {
        std::vector<double> out;
        for (auto d : sleeper->requests()) out.push_back(std::chrono::duration<double>(d).count());
        return out;
    }
};

TEST_F(AuthorisedFetchTest, FetchFileOutcomes) {
    struct Case {
        const char* name;
        HubAnswer answer;
        int maxAttempts;
        size_t requests;
        std::vector<double> waits;
        std::string error;  // empty: success
    };
    // A 404 ends after one request although four are allowed. A 500 uses all four, with three
    // waits that double from the base of 1.0. The HTML page is retried as well, and is recognised
    // despite its JSON content type, leading spaces and upper-case DOCTYPE. The empty body is
    // refused on the single attempt it is given.
    const Case cases[] = {
        {"ok", {200, {}, "[\"vocab\"]"}, 4, 1, {}, ""},
        {"404", {404, {}, "{}"}, 4, 1, {},
         "Failed to download vocab.json: The operation couldn't be completed. (HTTP error 404.)"},
        {"500", {500, {}, "{}"}, 4, 4, {1.0, 2.0, 4.0},
         "Failed to download vocab.json: The operation couldn't be completed. (HTTP error 500.)"},
        {"html", {200, {{"Content-Type", "application/json"}}, "  <!DOCTYPE HTML><html></html>"}, 2, 2, {1.0},
         "Downloaded artifact for vocab.json is invalid (response body begins with HTML markup); refusing to cache it."},
        {"empty", {200, {}, ""}, 1, 1, {},
         "Downloaded artifact for vocab.json is invalid (empty file); refusing to cache it."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string target = std::string("/files/") + c.name;
        hub.answer(target, {c.answer});
        // A fresh sleeper for each case keeps the waits of earlier cases out of the comparison.
        sleeper = std::make_shared<platform::ManualSleeper>(platform::ManualSleeper::Mode::instant);
        DownloadUtils::setSleeper(sleeper);
        try {
            // Both wrong outcomes are caught without FAIL: a success where an error is expected
            // fails the check on c.error, and an error in the "ok" case fails because its
            // description is not empty.
            EXPECT_EQ(ModelHub::fetchFile(url(target), "vocab.json", c.maxAttempts, 1.0), c.answer.body);
            EXPECT_TRUE(c.error.empty());
        } catch (const DownloadError& e) {
            EXPECT_EQ(e.errorDescription(), c.error);
        }
        EXPECT_EQ(hub.count(target), c.requests);
        EXPECT_EQ(waits(), c.waits);
    }
}

// Rethrowing is the way to get at the type behind an exception_ptr. Another exception type gives
// false, so a cancellation does not pass for a download error.
bool isDownloadError(const std::exception_ptr& error, DownloadError::Case kind) {
    try {
        std::rethrow_exception(error);
    } catch (const DownloadError& e) {
        return e.kind() == kind;
    } catch (...) {
        return false;
    }
}

TEST_F(AuthorisedFetchTest, InMemoryFetchesThatStopMidBodyEndAsStalled) {
    // Time on this sleeper moves only when the test calls advance.
    auto clock = std::make_shared<platform::ManualSleeper>();
    DownloadUtils::setSleeper(clock);
    auto file = dltest::FakeFile::of(std::string(4096, 'v'));
    file.stallAfter = 2048;
    hub.serveFile("o/r", "main", "vocab.json", file);
    const std::string target = dltest::FakeHub::resolveTarget("o/r", "main", "vocab.json");
    // Both entry points get the same stalling file. fetchFile is limited to one attempt, so the
    // stall is its final result and not the start of a retry.
    const std::function<void(std::stop_token)> fetches[] = {
        [&](std::stop_token stop) { ModelHub::fetchFile(url(target), "vocab.json", 1, 1.0, stop); },
        [&](std::stop_token stop) { ModelHub::fetchWithAuth(url(target), stop); },
    };
    for (const auto& fetch : fetches) {
        // Both fetches use the same target, so the second needs the count so far to recognise its
        // own request.
        const size_t before = hub.count(target);
        std::exception_ptr error;
        std::atomic<bool> done{false};
        std::stop_source guard;  // ends a fetch the watchdog missed, so the test fails instead of hanging
        std::thread worker([&] {
            try {
                fetch(guard.get_token());
            } catch (...) {
                error = std::current_exception();
            }
            done = true;
        });
        while (hub.count(target) == before) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Advanced only after the hub has counted the request, so that the jump of 120 seconds
        // falls within the transfer. The loop below then allows up to 20 real seconds for the
        // worker to end.
        clock->advance(std::chrono::seconds(120));
        for (int i = 0; i < 2000 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // Sampled before request_stop, because a fetch ended by the guard also sets done and would
        // look like a stall that was noticed.
        const bool endedByWatchdog = done;
        guard.request_stop();
        // error is a plain variable written by the worker; join makes reading it here well
        // defined.
        worker.join();
        EXPECT_TRUE(endedByWatchdog);
        EXPECT_TRUE(isDownloadError(error, DownloadError::Case::stalled)) << describeError(error);
    }
}

// A small body that stops half way is noticed within seconds and the retry
// asks for the rest; a server that ignores the range sends it all again.
TEST_F(AuthorisedFetchTest, StalledFetchRetriesSoonFromTheHeldBytes) {
    struct Case {
        const char* name;
        bool honourRange;
        int secondStatus;
    };
    const Case cases[] = {{"resumes", true, 206}, {"server ignores Range", false, 200}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto clock = std::make_shared<platform::ManualSleeper>();
        DownloadUtils::setSleeper(clock);
        std::string content(4096, ' ');
        // The pattern has a period of 23, which does not divide 2048: byte 2048 is 'b' while byte
        // 0 is 'a'. A second half taken from the wrong offset therefore shows up in the
        // comparison.
        for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>('a' + i % 23);
        auto file = dltest::FakeFile::of(content);
        // The first answer stops after half of the 4096 bytes; with one stalling answer, the retry
        // can complete.
        file.stallAfter = 2048;
        file.stallingAnswers = 1;
        file.honourRange = c.honourRange;
        // Each case has its own path, so the request count for the target starts at zero and the
        // loops can wait for exactly two.
        const std::string path = std::string("vocab-") + (c.honourRange ? "a" : "b") + ".json";
        hub.serveFile("o/r", "main", path, file);
        const std::string target = dltest::FakeHub::resolveTarget("o/r", "main", path);
        // The hub's stall counter covers both cases, so the wait below looks for a change and not
        // for a fixed value.
        const size_t stallsBefore = hub.stalls();

        dltest::LogCapture logs;
        std::string fetched;
        std::exception_ptr error;
        std::atomic<bool> done{false};
        std::stop_source guard;  // ends a fetch that never recovers, so the test fails instead of hanging
        std::thread worker([&] {
            try {
                fetched = ModelHub::fetchFile(url(target), path, 4, 1.0, guard.get_token());
            } catch (...) {
                error = std::current_exception();
            }
            done = true;
        });
        // The first half is on the wire once the server hangs; from then on only the injected clock moves.
        for (int i = 0; i < 5000 && hub.stalls() == stallsBefore; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        int secondsToRetry = 0;
        // Moves the clock one second at a time, giving the worker up to 50 real milliseconds to
        // react to each step. secondsToRetry thus covers both noticing the stall and the wait
        // before the retry. The bound of 200 ends the loop if no second request comes.
        while (hub.count(target) < 2 && secondsToRetry < 200) {
            clock->advance(std::chrono::seconds(1));
            ++secondsToRetry;
            for (int i = 0; i < 50 && hub.count(target) < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        for (int i = 0; i < 2000 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        guard.request_stop();
        worker.join();

        // Counts injected seconds, not real ones.
        EXPECT_LE(secondsToRetry, 30);
        EXPECT_FALSE(error) << describeError(error);
        // If the server ignores the range, it sends all 4096 bytes again. Appending them to the
        // 2048 held ones would give 6144, so equality also proves that the held half was dropped.
        EXPECT_EQ(fetched, content);
        // ASSERT stops the test here, since the header checks below make sense only if the last
        // request is the retry.
        ASSERT_EQ(hub.count(target), 2u);
        const auto second = hub.last(target);
        // Offsets count from zero, so with bytes 0 to 2047 held the first missing one is 2048.
        // If-Range carries the validator of the first answer, which lets the server send the whole
        // body if the file has changed.
        EXPECT_EQ(second->header("range"), "bytes=2048-");
        EXPECT_EQ(second->header("if-range"), "\"v1\"");
        EXPECT_TRUE(logs.contains("Resuming " + path + " from byte 2048 (attempt 2)"));
        // No captured message may contain two dots in a row.
        for (const auto& message : logs.messages()) EXPECT_EQ(message.find(".."), std::string::npos) << message;
    }
}

// A range answer that does not continue the held bytes is not spliced on:
// the held bytes go and the next attempt asks for the whole body.
TEST_F(AuthorisedFetchTest, ARangeAnswerFromTheWrongOffsetStartsAgainFromByteZero) {
    auto clock = std::make_shared<platform::ManualSleeper>();
    DownloadUtils::setSleeper(clock);
    std::string content(4096, ' ');
    // Byte 2048 is 'U' and byte 0 is 'A', so a whole body spliced on at the middle cannot equal
    // the content.
    for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>('A' + i % 26);
    auto released = std::make_shared<std::atomic<bool>>(false);
    auto answers = std::make_shared<std::atomic<int>>(0);
    auto stalled = std::make_shared<std::atomic<bool>>(false);
    // The handler runs on a server thread, so it captures by value: the shared pointers keep the
    // flags alive for as long as a handler uses them.
    hub.route("/misplaced.json", [=](const httplib::Request&, httplib::Response& response) {
        // fetch_add returns the old value. Answer 0 stalls half way, answer 1 is the misplaced
        // range, and answer 2 is a plain full body.
        const int answer = answers->fetch_add(1);
        if (answer == 1) {
            // Claims the whole body in answer to "bytes=2048-".
            response.status = 206;
            response.set_header("Content-Range", "bytes 0-4095/4096");
        }
        // All answers carry the same ETag, so the validator gives no hint of a change; only the
        // Content-Range start of 0 instead of 2048 shows that the second answer does not fit.
        response.set_header("ETag", "\"v1\"");
        response.set_content_provider(content.size(), "application/json",
                                      [=](size_t sent, size_t, httplib::DataSink& sink) {
                                          // The first call for answer 0 writes bytes 0 to 2047.
                                          // The next one arrives with sent at 2048 and holds the
                                          // connection open without data until the test releases
                                          // it.
                                          if (answer == 0 && sent >= 2048) {
                                              *stalled = true;
                                              while (!*released) std::this_thread::sleep_for(std::chrono::milliseconds(2));
                                              return false;
                                          }
                                          const size_t end = answer == 0 ? 2048 : content.size();
                                          return sink.write(content.data() + sent, end - sent);
                                      });
    });
    std::string fetched;
    std::exception_ptr error;
    std::atomic<bool> done{false};
    std::stop_source guard;
    std::thread worker([&] {
        try {
            fetched = ModelHub::fetchFile(url("/misplaced.json"), "misplaced.json", 4, 1.0, guard.get_token());
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
    });
    // The clock must not move before the server hangs, or the seconds would pass while the first
    // half is still being sent.
    for (int i = 0; i < 5000 && !*stalled; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Up to 60 injected seconds have to cover the stall and the waits before both retries; the
    // loop ends early once the fetch is done.
    for (int second = 0; second < 60 && !done; ++second) {
        clock->advance(std::chrono::seconds(1));
        for (int i = 0; i < 50 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    for (int i = 0; i < 2000 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The hanging handler leaves its loop only once released is set, so that has to happen even if
    // the fetch failed.
    guard.request_stop();
    *released = true;
    worker.join();

    EXPECT_FALSE(error) << describeError(error);
    EXPECT_EQ(fetched, content);
    const auto requests = hub.requests();
    // The three requests are the stalled one, the resumed one and the fresh start. The last has no
    // range header, which shows that the held bytes were given up.
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[1].header("range"), "bytes=2048-");
    EXPECT_EQ(requests[2].header("range"), std::nullopt);
}

// The shared session keeps 64 MiB; a session capped at 1 MiB shows the same
// refusal without moving 64 MiB over loopback (slow under the sanitizers).
TEST_F(AuthorisedFetchTest, BodiesAboveTheCapAreRefused) {
    EXPECT_EQ(ModelHub::session().configuration().maxBodyBytes, std::size_t{64} << 20);
    SessionConfiguration capped;
    capped.maxBodyBytes = std::size_t{1} << 20;
    const HubSession session(capped);
    // The limit is inclusive: a body of exactly 1048576 bytes passes, and one of 1048577 is
    // refused.
    hub.answer("/fits", {HubAnswer{200, {}, std::string(capped.maxBodyBytes, 'x')}});
    hub.answer("/big", {HubAnswer{200, {}, std::string(capped.maxBodyBytes + 1, 'x')}});
    EXPECT_EQ(session.data(ModelHub::authorisedRequest(url("/fits"), 60)).bytes.size(), capped.maxBodyBytes);
    try {
        session.data(ModelHub::authorisedRequest(url("/big"), 60));
        // FAIL records the failure and returns from the test; it does not throw, so the handler
        // below cannot swallow it.
        FAIL();
    } catch (const DownloadError& e) {
        EXPECT_EQ(e.kind(), DownloadError::Case::downloadFailed);
        EXPECT_EQ(e.errorDescription(), "Failed to download /big: the response body is larger than 1 MiB");
    }
}

TEST_F(AuthorisedFetchTest, OfflineRefusesBothFetches) {
    DownloadUtils::setOfflineMode(true);
    try {
        ModelHub::fetchFile(url("/x"), "vocab.json", 4, 1.0);
        FAIL();
    } catch (const DownloadError& e) {
        // The error names the refused call: fetchFile by the file's name, fetchWithAuth by its
        // URL.
        EXPECT_EQ(e.subject(), "fetchFile(vocab.json)");
    }
    try {
        ModelHub::fetchWithAuth(url("/x"));
        FAIL();
    } catch (const DownloadError& e) {
        EXPECT_EQ(e.subject(), "fetchWithAuth(" + url("/x") + ")");
    }
    // An empty request list shows that the refusal comes before any network traffic.
    EXPECT_TRUE(hub.requests().empty());
}

TEST_F(AuthorisedFetchTest, FetchWithAuthReturnsErrorStatusesUnjudged) {
    // The registry is set to the fake hub's own address, and the token given here is expected back
    // in the authorization header.
    ScopedEnvironment withToken({{"REGISTRY_URL", hub.baseURL()}, {"HUGGING_FACE_HUB_TOKEN", "abc"}});
    hub.answer("/page", {HubAnswer{404, {}, "nope"}});
    const auto body = ModelHub::fetchWithAuth(url("/page"));
    // Unlike fetchFile, which throws on a 404, this call hands status and body to the caller to
    // judge.
    EXPECT_EQ(body.response.statusCode, 404);
    EXPECT_EQ(body.bytes, "nope");
    EXPECT_EQ(hub.last("/page")->header("authorization"), "Bearer abc");
}

TEST_F(AuthorisedFetchTest, ClearingCaches) {
    dltest::LogCapture logs;
    ModelHub::clearCache(Repo::vad, models);  // never downloaded: fine and silent
    EXPECT_TRUE(logs.messages().empty());
    writeFile(models / "silero-vad" / "x.onnx", "x");
    ModelHub::clearCache(Repo::vad, models);
    EXPECT_FALSE(fs::exists(models / "silero-vad"));

    // Data, cache and home folders all point into the scratch directory, so clearAllCaches cannot
    // reach the real caches of whoever runs the test.
    ScopedEnvironment folders({{"XDG_DATA_HOME", (scratch / "data").string()},
                               {"XDG_CACHE_HOME", (scratch / "cache").string()},
                               {"HOME", (scratch / "home").string()}});
    writeFile(scratch / "data" / "Ombrisonic" / "Models" / "r" / "a.onnx", "x");
    writeFile(scratch / "cache" / "ombrisonic" / "lexicon.json", "x");
    // A neighbour under the same data root, which must survive the clearing.
    writeFile(scratch / "data" / "Other" / "keep", "x");
    ModelHub::clearAllCaches();
    EXPECT_FALSE(fs::exists(scratch / "data" / "Ombrisonic" / "Models"));
    EXPECT_FALSE(fs::exists(scratch / "cache" / "ombrisonic"));
    EXPECT_TRUE(fs::exists(scratch / "data" / "Other" / "keep"));
    // Clearing again with nothing left must succeed, and it logs its message again, hence the
    // count of two.
    ModelHub::clearAllCaches();
    EXPECT_EQ(logs.countStartingWith("All model caches cleared"), 2u);
}

class AssetDownloaderTest : public dltest::HubTest {
protected:
    // The destination lies two folders deep below scratch, so a test that does not create it first
    // also exercises making the parent folders.
    AssetDownloader::Descriptor descriptor(const std::string& target, bool skip,
                                           AssetDownloader::TransferMode mode =
                                               AssetDownloader::TransferMode::data(AssetDownloader::defaultDataWriter)) {
        return {"us lexicon", hub.baseURL() + target, scratch / "deep" / "er" / "us_lexicon_cache.json", skip, mode};
    }
    AppLogger logger{"AssetTest"};
    HubSession session{SessionConfiguration{}};
};

TEST_F(AssetDownloaderTest, ExistingFileIsAcceptedWithoutARequest) {
    // With skip set, being present is enough: even an empty file is accepted, with no request and
    // no log line.
    writeFile(scratch / "deep" / "er" / "us_lexicon_cache.json", "");
    dltest::LogCapture logs;
    EXPECT_EQ(AssetDownloader::ensure(descriptor("/lexicon", true), session, logger),
              scratch / "deep" / "er" / "us_lexicon_cache.json");
    EXPECT_TRUE(hub.requests().empty());
    EXPECT_TRUE(logs.messages().empty());
}

TEST_F(AssetDownloaderTest, BothModesFetchAndReplace) {
    hub.answer("/lexicon", {HubAnswer{200, {}, "{\"word\":\"w\"}"}});
    for (const auto& mode : {AssetDownloader::TransferMode::data(AssetDownloader::defaultDataWriter),
                             AssetDownloader::TransferMode::file(AssetDownloader::defaultFileMover)}) {
        // The old content is written again for each mode, so each has to replace an existing file.
        // With skip false, its presence does not prevent the download.
        writeFile(scratch / "deep" / "er" / "us_lexicon_cache.json", "old");
        dltest::LogCapture logs;
        const auto destination = AssetDownloader::ensure(descriptor("/lexicon", false, mode), session, logger);
        EXPECT_EQ(readFile(destination), "{\"word\":\"w\"}");
        EXPECT_TRUE(logs.contains("Downloading us lexicon\u2026"));
        EXPECT_TRUE(logs.contains("Cached us lexicon at " + destination.string()));
        // Exactly one entry in the folder means that no temporary file stays behind.
        EXPECT_EQ(std::distance(fs::directory_iterator(destination.parent_path()), fs::directory_iterator()), 1);
    }
}

TEST_F(AssetDownloaderTest, ErrorStatusAndHtmlPagesAreNotCached) {
    hub.answer("/missing", {HubAnswer{404, {}, "{}"}});
    try {
        AssetDownloader::ensure(descriptor("/missing", true), session, logger);
        FAIL();
    } catch (const AssetDownloader::Error& e) {
        EXPECT_STREQ(e.what(), "Unexpected response (status 404) while downloading us lexicon");
        // A bad status gives AssetDownloader::Error with the code, whereas the HTML page below
        // arrives with status 200 and gives a DownloadError.
        EXPECT_EQ(e.statusCode(), 404);
    }
    EXPECT_TRUE(fs::is_directory(scratch / "deep" / "er"));  // the folder chain came first

    hub.answer("/portal", {HubAnswer{200, {{"Content-Type", "text/html"}}, "<html>login</html>"}});
    for (const auto& mode : {AssetDownloader::TransferMode::data(AssetDownloader::defaultDataWriter),
                             AssetDownloader::TransferMode::file(AssetDownloader::defaultFileMover)}) {
        EXPECT_THROW(AssetDownloader::ensure(descriptor("/portal", true, mode), session, logger), DownloadError);
        EXPECT_FALSE(fs::exists(scratch / "deep" / "er" / "us_lexicon_cache.json"));
        // An empty folder also rules out leftovers under a temporary name, in both transfer modes.
        EXPECT_TRUE(fs::is_empty(scratch / "deep" / "er"));
    }
}

TEST_F(AssetDownloaderTest, FetchDataGivesTheBodyOrTheStatus) {
    hub.answer("/manifest", {HubAnswer{200, {}, "manifest"}});
    EXPECT_EQ(AssetDownloader::fetchData(hub.baseURL() + "/manifest", "manifest", session, logger), "manifest");
    // The body is empty as well, yet the bad status decides the error type.
    hub.answer("/gone", {HubAnswer{410, {}, ""}});
    EXPECT_THROW(AssetDownloader::fetchData(hub.baseURL() + "/gone", "manifest", session, logger),
                 AssetDownloader::Error);
}

}  // namespace
}  // namespace ombrisonic
