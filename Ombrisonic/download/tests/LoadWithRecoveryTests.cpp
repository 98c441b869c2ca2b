/*
 * Exercises loading from a model cache that may be missing, stale, corrupt or in use by another
 * thread. The tests put files into the cache folder, publish others on a fake hub, and pass a
 * callback in place of the real load. The recovery checks the cache, downloads what is missing and
 * calls the callback; when that throws, the kind of error decides whether the cache is kept or
 * deleted for one more attempt. Captured log lines and the files left on disk show which path was
 * taken. The last two tests cover the folder lock that keeps operations on one cache apart.
 */
#include "HubFixture.h"
#include "LogCapture.h"
#include "ombrisonic/download/DownloadError.h"
#include "ombrisonic/download/ErrorClassification.h"
#include "ombrisonic/download/LoadWithRecovery.h"
#include "ombrisonic/download/ModelHub.h"
#include "ombrisonic/download/RepositoryLock.h"
#include "ombrisonic/download/RevisionMarker.h"
#include "ombrisonic/foundation/ModelNames.h"
#include "ombrisonic/foundation/SystemInfo.h"
#include "platform/concurrency/CancellationError.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <thread>

namespace fs = std::filesystem;

namespace ombrisonic {
namespace load_with_recovery_tests {

using dltest::readFile;
using dltest::writeFile;

constexpr const char* kVadRepo = "Glimmerstrands/silero-vad-coreml";
constexpr const char* kVadModel = "silero-vad-unified-256ms-v6.2.1.onnx";

// Joins a standard exception with the marker interface: what() supplies the text for the log,
// while preservesModelCache() tells the recovery that deleting the cache would not cure the
// failure.
struct PreservingError : std::runtime_error, ModelCachePreservingError {
    PreservingError() : std::runtime_error("outside the cache") {}
    bool preservesModelCache() const override { return true; }
};

class LoadWithRecoveryTest : public dltest::HubTest {
protected:
    fs::path folder() const { return models / "silero-vad"; }
    void installModel(const std::string& bytes = "weights") { writeFile(folder() / kVadModel, bytes); }

    // Runs the recovery with behaviour standing in for the load; it receives the attempt number,
    // starting at 1, and fails an attempt by throwing. The count is returned only when the
    // recovery succeeds, so tests that expect an exception to escape keep a counter of their own.
    int loadWith(std::function<void(int call)> behaviour, std::set<std::string> required = {kVadModel}) {
        int calls = 0;
        ModelHub::loadWithRecovery(Repo::vad, models, required, std::nullopt, DownloadConfig::defaultConfig(), {},
                                   [&] {
                                       behaviour(++calls);
                                       return calls;
                                   });
        return calls;
    }
};

TEST_F(LoadWithRecoveryTest, CompleteCacheLoadsWithoutTheNetwork) {
    installModel();
    dltest::LogCapture logs;
    EXPECT_EQ(loadWith([](int) {}), 1);
    EXPECT_TRUE(logs.contains("Found silero-vad locally, no download needed"));
    EXPECT_TRUE(hub.requests().empty());
    EXPECT_TRUE(SystemInfoReporter::shared().didLog());
    // An upper bound, not an exact count: the reporter is shared, so an earlier test in the same
    // process may already have caused the line.
    EXPECT_LE(logs.countStartingWith("Host environment: "), 1u);
}

TEST_F(LoadWithRecoveryTest, EngineEntryAddsTheStandardRequiredSet) {
    // Offline mode turns the missing names into an exception, which makes the required set
    // visible. Only extra.json is passed in below, yet the model file is reported as well.
    DownloadUtils::setOfflineMode(true);
    try {
        DownloadUtils::loadModelsWithRecovery(Repo::vad, models, {"extra.json"}, std::nullopt,
                                              DownloadConfig::defaultConfig(), {}, [] {});
        FAIL();
    } catch (const DownloadError& e) {
        EXPECT_EQ(e.missing(), (std::vector<std::string>{"extra.json", kVadModel}));
    }
}

TEST_F(LoadWithRecoveryTest, MissingFilesAreDownloadedFirst) {
    publish(kVadRepo, "main", {{kVadModel, "weights"}});
    dltest::LogCapture logs;
    // The check sits inside the load callback, so it proves that the download has finished before
    // the first attempt and not merely by the end.
    EXPECT_EQ(loadWith([&](int) { EXPECT_EQ(readFile(folder() / kVadModel), "weights"); }), 1);
    EXPECT_TRUE(logs.contains("Models missing or incomplete in cache at " + folder().string() + ": [\"" +
                              std::string(kVadModel) + "\"]"));
}

TEST_F(LoadWithRecoveryTest, OfflineWithMissingFilesReportsThemSorted) {
    DownloadUtils::setOfflineMode(true);
    // The model is present, so it must not appear among the missing names even though it is
    // required.
    installModel();
    dltest::LogCapture logs;
    try {
        loadWith([](int) { FAIL() << "must not load"; }, {kVadModel, "b.json", "a.json"});
        FAIL();
    } catch (const DownloadError& e) {
        EXPECT_EQ(e.kind(), DownloadError::Case::modelMissing);
        EXPECT_EQ(e.subject(), "silero-vad");
        EXPECT_EQ(e.missing(), (std::vector<std::string>{"a.json", "b.json"}));
    }
    const auto line = logs.find("Offline mode: required models missing or incomplete at ");
    ASSERT_TRUE(line);
    EXPECT_EQ(line->level, AppLogger::Level::error);
    EXPECT_EQ(line->message, "Offline mode: required models missing or incomplete at " + folder().string() +
                                 ": [\"a.json\", \"b.json\"]");
    EXPECT_TRUE(hub.requests().empty());
}

// The folder of a repository pinned to a revision counts as complete only with a marker naming
// that revision. Every required file is written here, and still all of them are reported missing,
// because nothing ties them to the pinned revision.
TEST_F(LoadWithRecoveryTest, PinnedFolderWithoutMarkerCountsEveryNameAsMissing) {
    DownloadUtils::setOfflineMode(true);
    const auto required = ModelNames::requiredModelNames(Repo::tresko25);
    for (const auto& name : required) writeFile(models / "tresko-2.5" / name, "x");
    try {
        ModelHub::loadWithRecovery(Repo::tresko25, models, required, std::nullopt, DownloadConfig::defaultConfig(),
                                   {}, [] { return 0; });
        FAIL();
    } catch (const DownloadError& e) {
        EXPECT_EQ(e.missing(), std::vector<std::string>(required.begin(), required.end()));
    }
    // A marker naming the revision (with a line end) makes the same folder complete.
    writeFile(models / "tresko-2.5" / DownloadUtils::kRevisionMarkerName, Repo::tresko25.revision() + "\n");
    EXPECT_EQ(ModelHub::loadWithRecovery(Repo::tresko25, models, required, std::nullopt,
                                         DownloadConfig::defaultConfig(), {}, [] { return 7; }),
              7);
}

// Covers the first failures that must keep the cache: one attempt, files untouched, the exception
// passed on and a log line for the reason. The offline row uses a plain runtime_error, which
// online would lead to deletion and a second attempt, so it shows that offline mode decides before
// the kind of error does.
TEST_F(LoadWithRecoveryTest, FirstFailureDecisionTable) {
    struct Case {
        const char* name;
        std::function<std::exception_ptr()> error;
        bool offline;
        std::string line;
        AppLogger::Level level;
    };
    const Case cases[] = {
        {"offline", [] { return std::make_exception_ptr(std::runtime_error("boom")); }, true,
         "Offline mode: load failed and re-download blocked. boom", AppLogger::Level::warning},
        {"cancelled", [] { return std::make_exception_ptr(platform::CancellationError()); }, false,
         "Load cancelled; preserving model cache. cancelled", AppLogger::Level::info},
        {"transient",
         [] { return std::make_exception_ptr(TransportError(TransportError::Code::timedOut, "timed out")); }, false,
         "Load failed with transient network error; preserving model cache for resume. timed out",
         AppLogger::Level::warning},
        {"preserving", [] { return std::make_exception_ptr(PreservingError()); }, false,
         "Load failed for a reason outside the model cache; preserving it. outside the cache",
         AppLogger::Level::warning},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cache has to be complete, or the recovery would stop or download before reaching the
        // load whose failure is under test.
        installModel();
        DownloadUtils::setOfflineMode(c.offline);
        dltest::LogCapture logs;
        int calls = 0;
        EXPECT_ANY_THROW(loadWith([&](int) {
            ++calls;
            std::rethrow_exception(c.error());
        }));
        DownloadUtils::setOfflineMode(false);
        EXPECT_EQ(calls, 1);
        EXPECT_TRUE(fs::exists(folder() / kVadModel));
        const auto line = logs.find(c.line);
        ASSERT_TRUE(line);
        EXPECT_EQ(line->level, c.level);
        // This line opens the delete-and-retry path, so its absence shows that path was not
        // entered.
        EXPECT_EQ(logs.countStartingWith("First load failed"), 0u);
    }
}

TEST_F(LoadWithRecoveryTest, CurableFailureDeletesDownloadsAndLoadsAgain) {
    // "corrupt" and "weights" both have seven bytes, so a comparison of sizes would accept the bad
    // file. Only deleting it first brings the published bytes back.
    installModel("corrupt");
    writeFile(folder() / "stray.bin", "x");
    publish(kVadRepo, "main", {{kVadModel, "weights"}});
    dltest::LogCapture logs;
    const int calls = loadWith([&](int call) {
        if (call == 1) throw std::runtime_error("bad model");
        EXPECT_EQ(readFile(folder() / kVadModel), "weights");
    });
    EXPECT_EQ(calls, 2);
    // The stray file is not part of the required set; its removal shows that the whole folder is
    // deleted, not just the model.
    EXPECT_FALSE(fs::exists(folder() / "stray.bin"));
    EXPECT_TRUE(logs.contains("First load failed: bad model"));
    EXPECT_TRUE(logs.contains("Deleting cache and re-downloading\u2026"));
    EXPECT_TRUE(logs.contains("Successfully deleted corrupted cache at " + folder().string()));
}

// When the second attempt fails too, the caller gets that second exception unchanged. Before it
// leaves, the cached files are compared with the published sizes; they match here, so the log
// points away from a damaged download.
TEST_F(LoadWithRecoveryTest, SecondFailureIsReportedAfterTheDiagnosis) {
    installModel("weights");
    publish(kVadRepo, "main", {{kVadModel, "weights"}});
    dltest::LogCapture logs;
    int calls = 0;
    try {
        loadWith([&](int call) {
            ++calls;
            throw std::runtime_error("failure " + std::to_string(call));
        });
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "failure 2");
    }
    EXPECT_EQ(calls, 2);
    const auto line = logs.find("Load still failing but all 1 required silero-vad files match");
    ASSERT_TRUE(line);
    EXPECT_EQ(line->level, AppLogger::Level::error);
}

// The first error is curable and leads to a second attempt. Cancellation there must reach the
// caller as it is, and a cancelled load says nothing about the files, so no diagnosis is logged.
TEST_F(LoadWithRecoveryTest, CancelledSecondAttemptSkipsTheDiagnosis) {
    installModel("weights");
    publish(kVadRepo, "main", {{kVadModel, "weights"}});
    dltest::LogCapture logs;
    EXPECT_THROW(loadWith([&](int call) {
                     if (call == 1) throw std::runtime_error("bad");
                     throw platform::CancellationError();
                 }),
                 platform::CancellationError);
    EXPECT_EQ(logs.countStartingWith("Load still failing"), 0u);
}

TEST_F(LoadWithRecoveryTest, DiagnosisTellsATruncatedCache) {
    // 100 bytes are published and 40 are on disk, which gives the "(40/100 bytes)" in the message.
    publish(kVadRepo, "main", {{kVadModel, std::string(100, 'w')}});
    installModel(std::string(40, 'w'));
    dltest::LogCapture logs;
    DownloadUtils::diagnoseLoadFailure(Repo::vad, models, {kVadModel});
    EXPECT_TRUE(logs.contains("Load still failing and 1 silero-vad file(s) are smaller than their published "
                              "HuggingFace size \u2014 the cache is truncated; clear it (ModelHub.clearCache) and "
                              "re-download: " +
                              std::string(kVadModel) + " (40/100 bytes)"));
    // The diagnosis needs the published sizes from the hub, so offline it stays silent instead of
    // guessing.
    DownloadUtils::setOfflineMode(true);
    dltest::LogCapture offline;
    DownloadUtils::diagnoseLoadFailure(Repo::vad, models, {kVadModel});
    EXPECT_TRUE(offline.messages().empty());
}

// Loading takes the upper half of the progress range. With three models each one is worth 0.5 / 3,
// so the reports run 0.5, 0.6667, 0.8333 and end at 1.0 with an empty model name. Since the cache
// is complete, the first report shows the download half as done with 0 of 0 files.
TEST_F(LoadWithRecoveryTest, LoadModelsReportsTheCompileHalf) {
    installModel();
    writeFile(folder() / "B.onnx", "b");
    writeFile(folder() / "C.onnx", "c");
    std::vector<DownloadProgress> reports;
    std::vector<std::string> loaded;
    dltest::LogCapture logs;
    const auto result = ModelHub::loadModels(
        Repo::vad, {kVadModel, "B.onnx", "C.onnx"}, models, platform::ml::ComputeUnits::cpuOnly, std::nullopt,
        DownloadConfig::defaultConfig(), [&](const DownloadProgress& p) { reports.push_back(p); },
        [&](const fs::path& path, const platform::ml::ModelConfiguration& configuration) {
            EXPECT_TRUE(configuration.allowLowPrecisionAccumulationOnGPU);
            EXPECT_EQ(configuration.computeUnits, platform::ml::ComputeUnits::cpuOnly);
            loaded.push_back(path.filename().string());
            // A null model is accepted from the loader; the result still gets an entry for each
            // name.
            return std::shared_ptr<platform::ml::Model>();
        });
    EXPECT_EQ(result.size(), 3u);
    // Models load in the order of the names passed in, which here is not alphabetical.
    EXPECT_EQ(loaded, (std::vector<std::string>{kVadModel, "B.onnx", "C.onnx"}));
    ASSERT_EQ(reports.size(), 5u);
    EXPECT_EQ(reports[0], (DownloadProgress{0.5, DownloadPhase::downloading(0, 0)}));
    EXPECT_EQ(reports[1], (DownloadProgress{0.5, DownloadPhase::compiling(kVadModel)}));
    EXPECT_NEAR(reports[2].fractionCompleted, 0.6667, 1e-4);
    EXPECT_NEAR(reports[3].fractionCompleted, 0.8333, 1e-4);
    EXPECT_EQ(reports[4], (DownloadProgress{1.0, DownloadPhase::compiling("")}));
    EXPECT_EQ(logs.countStartingWith("Compiled model B.onnx in "), 1u);
    const auto line = logs.find("Compiled model C.onnx in ");
    ASSERT_TRUE(line);
    EXPECT_NE(line->message.find(" ms :: " + SystemInfo::summary()), std::string::npos);
}

// Even without names to load, the standard required files are fetched and the progress still ends
// at 1.0, so a caller can use this to fill the cache.
TEST_F(LoadWithRecoveryTest, LoadModelsWithNoNamesStillPreparesTheCache) {
    publish(kVadRepo, "main", {{kVadModel, "weights"}});
    std::vector<DownloadProgress> reports;
    const auto result =
        ModelHub::loadModels(Repo::vad, {}, models, platform::ml::ComputeUnits::all, std::nullopt,
                             DownloadConfig::defaultConfig(), [&](const DownloadProgress& p) { reports.push_back(p); });
    EXPECT_TRUE(result.empty());
    EXPECT_TRUE(fs::exists(folder() / kVadModel));
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back(), (DownloadProgress{1.0, DownloadPhase::compiling("")}));
}

// Unlike loadWithRecovery, which clears the whole folder, loadModels deletes only the entries it
// was asked to load. The unrelated keep.json must therefore survive the repair.
TEST_F(LoadWithRecoveryTest, LoadModelsRepairsOnlyTheNamedEntries) {
    installModel();
    writeFile(folder() / "Extra.onnx", "");  // empty: fails validation on the first attempt
    writeFile(folder() / "Extra.onnx.partial", "x");
    writeFile(folder() / "keep.json", "{}");
    publish(kVadRepo, "main", {{kVadModel, "weights"}, {"Extra.onnx", "extra"}});
    dltest::LogCapture logs;
    int calls = 0;
    const auto result = ModelHub::loadModels(
        Repo::vad, {"Extra.onnx"}, models, platform::ml::ComputeUnits::all, std::nullopt,
        DownloadConfig::defaultConfig(), {}, [&](const fs::path& path, const platform::ml::ModelConfiguration&) {
            ++calls;
            if (calls == 1) throw PreservingError();  // treated like any other error here
            EXPECT_EQ(readFile(path), "extra");
            return std::shared_ptr<platform::ml::Model>();
        });
    EXPECT_EQ(result.count("Extra.onnx"), 1u);
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(fs::exists(folder() / "keep.json"));
    EXPECT_TRUE(logs.contains("Deleting Extra.onnx and re-downloading\u2026"));
}

// The load holds the folder for its whole duration, so clearing the cache has to wait for it.
// Without that exclusion "cleared" could land between the two load events, or the model could
// vanish during the load.
TEST_F(LoadWithRecoveryTest, CallsOnOneFolderNeverOverlap) {
    installModel();
    std::mutex mutex;
    std::vector<std::string> events;
    auto record = [&](const std::string& e) {
        std::lock_guard lock(mutex);
        events.push_back(e);
    };
    std::atomic<bool> loading{false};
    std::thread loader([&] {
        loadWith([&](int) {
            record("load-start");
            loading = true;
            // Keeps the load running long enough for clearCache on the main thread to reach the
            // folder and be made to wait.
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            EXPECT_TRUE(fs::exists(folder() / kVadModel));
            record("load-end");
        });
    });
    while (!loading) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The loop above has seen the flag set, so this call starts after the load has begun.
    ModelHub::clearCache(Repo::vad, models);
    record("cleared");
    loader.join();
    // The loader is joined by now, so the events can be read without the mutex.
    EXPECT_EQ(events, (std::vector<std::string>{"load-start", "load-end", "cleared"}));
    EXPECT_FALSE(fs::exists(folder()));
}

TEST_F(LoadWithRecoveryTest, WaitForTheFolderLockEndsOnStop) {
    installModel();
    std::optional<RepositoryLock> held;
    held.emplace(folder());  // another operation works on the folder
    std::stop_source stop;
    // A plain variable is enough, since it is read only after the join.
    std::exception_ptr error;
    std::atomic<bool> done{false};
    std::atomic<bool> loaded{false};
    std::thread waiter([&] {
        try {
            ModelHub::loadWithRecovery(
                Repo::vad, models, {kVadModel}, std::nullopt, DownloadConfig::defaultConfig(), {},
                [&] { loaded = true; }, stop.get_token());
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
    });
    // Gives the waiter time to reach the lock, so that the stop arrives during the wait.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    stop.request_stop();
    // Polls for at most 1000 times 10 ms, about ten seconds, so a wait that ignores the stop fails
    // the test instead of hanging it.
    for (int i = 0; i < 1000 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Sampled before the lock is released; afterwards the waiter could also finish by getting the
    // lock, which would prove nothing about the stop.
    const bool endedWhileHeld = done;
    // Has to come before the join: a waiter still blocked on the lock would never end otherwise.
    held.reset();
    waiter.join();
    EXPECT_TRUE(endedWhileHeld);
    EXPECT_TRUE(isCancellationError(error));
    EXPECT_FALSE(loaded);
}

}  // namespace load_with_recovery_tests
}  // namespace ombrisonic
