// Installing an export set through the fake hub: a stop ends every step of
// it and keeps what is on disk, the next install resumes, and the progress
// covers the download and the hash check up to 1 when the set is usable.

#include "HubFixture.h"
#include "InstalledExports.h"
#include "ombrisonic/asr/AsrModels.h"
#include "ombrisonic/asr/LocalModelCheck.h"
#include "ombrisonic/download/DownloadError.h"
#include "ombrisonic/download/ErrorClassification.h"
#include "ombrisonic/foundation/PublicModelExports.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

namespace ombrisonic {
namespace public_export_install_tests {

namespace fs = std::filesystem;
namespace exports = PublicModelExports;
using namespace std::chrono_literals;

// SetUp publishes under this pair and serve replaces single files under it. Both have to agree
// with what the installed entries resolve to, or the install would ask for other paths.
const char* const kRepository = "istupakov/parakeet-tdt-0.6b-v3-onnx";
const char* const kRevision = "8f23f0c03c8761650bdb5b40aaf3e40d2c15f1ce";
// Only stops a broken test hanging; nothing here measures speed.
constexpr auto kGuard = 60s;

fs::path exportFixture() { return tvtest::fixturePath("asr/export-v3"); }

// Every report of one install, safe to read while it runs.
class Reports {
public:
    // Called from the install's progress callback, whichever thread that runs on; the lock keeps
    // it apart from a reader in the test.
    void add(const DownloadProgress& report) {
        std::lock_guard lock(mutex_);
        reports_.push_back(report);
    }
    // Returns a copy taken under the lock, so a caller can walk it without holding anything. Later
    // reports do not appear in a copy already taken.
    std::vector<DownloadProgress> all() const {
        std::lock_guard lock(mutex_);
        return reports_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<DownloadProgress> reports_;
};

// Has the signature of StopCase::onReport, so the hash check case passes it directly as its
// trigger.
bool isVerifying(const DownloadProgress& report) {
    return std::holds_alternative<DownloadPhase::Verifying>(report.phase.value);
}

class PublicExportInstallTest : public dltest::HubTest {
protected:
    // The base runs first because publishing needs the hub it prepares. The file map is a member
    // initialiser and therefore already filled here.
    void SetUp() override {
        HubTest::SetUp();
        publish(kRepository, kRevision, files);
    }

    fs::path target() const { return models / "parakeet-tdt-0.6b-v3"; }

    // Serves one file again with changes made to it (throttled, stalling, failing).
    void serve(const std::string& name, const std::function<void(dltest::FakeFile&)>& change) {
        // Starts from the real bytes, so a changed transfer still delivers content that matches
        // its pin. A name outside the fixture makes at() throw. Publishing the whole set again
        // undoes the change.
        dltest::FakeFile file = dltest::FakeFile::of(files.at(name));
        change(file);
        hub.serveFile(kRepository, kRevision, name, file);
    }

    std::string resolveTarget(const std::string& name) const {
        return dltest::FakeHub::resolveTarget(kRepository, kRevision, name);
    }

    // As a member it lives from before SetUp until after TearDown, so it covers every install a
    // test makes.
    const tvtest::InstalledExports installed{exportFixture()};
    const std::map<std::string, std::string> files = dltest::readFolderFiles(exportFixture());
};

// Where a stop arrives: the install runs on its own thread and the stop is
// requested from its progress report that `onReport` picks, or once `reached`
// holds, polled from the test's thread.
struct StopCase {
    const char* where;
    std::string file;  // the file the install is busy with
    std::function<void(dltest::FakeFile&)> serveAs;
    // Each case sets either this or `reached` and leaves the other null. This one is called on the
    // thread that delivers the report.
    std::function<bool(const DownloadProgress&)> onReport;
    std::function<bool(const dltest::FakeHub&, const platform::ManualSleeper&)> reached;
    // True only where the stop cuts a transfer that has delivered bytes. When false, the test
    // merely skips the checks on the partial file; it does not demand that none exists.
    bool keepsPartialBytes;  // the file's partial download stays for a resume
};

TEST_F(PublicExportInstallTest, AStopEndsEveryStepKeepsTheFilesAndTheNextInstallResumes) {
    // Waits hold until the test moves the clock: the watchdog never fires
    // here, and a retry wait lasts until the stop.
    sleeper = std::make_shared<platform::ManualSleeper>(platform::ManualSleeper::Mode::held);
    DownloadUtils::setSleeper(sleeper);
    const std::vector<StopCase> cases{
        {"a throttled transfer", exports::vocabularyFile,
         [](dltest::FakeFile& file) {
             // 512 bytes every 20 ms is at most about 25 KB a second, slow enough for the stop to
             // land in the middle of the file.
             file.chunkSize = 512;
             file.chunkDelay = 20ms;
         },
         [](const DownloadProgress& report) {
             // Null in any other phase. With five files the condition holds once four are
             // complete, so it relies on the vocabulary being fetched last.
             const auto* downloading = std::get_if<DownloadPhase::Downloading>(&report.phase.value);
             // Bytes of the last file, the throttled one, have arrived.
             return downloading && downloading->completedFiles == downloading->totalFiles - 1 &&
                    report.fractionCompleted > 0.05;
         },
         nullptr, true},
        {"a stalled transfer", exports::vocabularyFile, [](dltest::FakeFile& file) { file.stallAfter = 40000; },
         nullptr, [](const dltest::FakeHub& hub, const platform::ManualSleeper&) { return hub.stalls() > 0; }, true},
        {"the wait before a retry", exports::encoderFile, [](dltest::FakeFile& file) { file.failStatus = 500; },
         nullptr, [](const dltest::FakeHub&, const platform::ManualSleeper& clock) { return clock.sleeping() > 0; },
         false},
        {"the hash check", exports::preprocessorFile, [](dltest::FakeFile&) {}, isVerifying, nullptr, false},
    };
    for (const StopCase& c : cases) {
        SCOPED_TRACE(c.where);
        // Every case starts from an empty folder and a plain hub. The changed file has to be
        // served after publishing, which would otherwise replace it with the plain one.
        fs::remove_all(target());
        publish(kRepository, kRevision, files);
        serve(c.file, c.serveAs);
        std::stop_source stop;
        // Atomic because the install's thread may write it while the test's thread reads it.
        std::atomic<size_t> requestsAtStop{0};
        const auto stopNow = [&] {
            // Counted before the stop is requested. The other way round, requests made after the
            // stop could slip into the allowance.
            requestsAtStop = hub.requests().size();
            stop.request_stop();
        };
        std::promise<std::exception_ptr> ended;
        // Declared after everything its lambda refers to, so its destructor joins the thread
        // before those objects go, also when an ASSERT leaves the loop early.
        std::jthread install([&] {
            try {
                AsrModels::download(
                    target(), false, AsrModelVersion::v3, ParakeetEncoderPrecision::int8, std::nullopt,
                    [&](const DownloadProgress& report) {
                        // Once a stop is requested, later reports are ignored; otherwise they
                        // would raise the recorded request count.
                        if (c.onReport && !stop.stop_requested() && c.onReport(report)) stopNow();
                    },
                    stop.get_token());
                ended.set_value(nullptr);
            } catch (...) {
                // An exception leaving the thread function would end the whole program, so it is
                // handed over through the promise. A null pointer stands for a normal return.
                ended.set_value(std::current_exception());
            }
        });
        if (c.reached) {
            const auto deadline = std::chrono::steady_clock::now() + kGuard;
            while (!c.reached(hub, *sleeper) && std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(2ms);
            }
            // Asked again because the loop also ends at the deadline.
            ASSERT_TRUE(c.reached(hub, *sleeper)) << "the install never got there";
            stopNow();
        }
        // The install may have ended already; the shared state keeps its result until the future
        // is taken.
        auto outcome = ended.get_future();
        ASSERT_EQ(outcome.wait_for(kGuard), std::future_status::ready) << "the stop did not end the install";
        const std::exception_ptr error = outcome.get();
        ASSERT_TRUE(error) << "the install finished although it was stopped";
        EXPECT_TRUE(isCancellationError(error)) << describeError(error);
        // One more is allowed for a request that was already starting when the count was taken.
        // With 6 counted at the stop, 7 passes and 8 fails.
        EXPECT_LE(hub.requests().size(), requestsAtStop.load() + 1) << "it went on asking the hub";
        EXPECT_NE(LocalModelCheck::inspect(target(), AsrModelVersion::v3).kind, LocalModelState::Kind::complete);

        const fs::path partial = target() / (c.file + ".partial");
        if (c.keepsPartialBytes) {
            ASSERT_TRUE(fs::exists(partial));
            EXPECT_GT(fs::file_size(partial), 0u);
            EXPECT_TRUE(fs::exists(target() / (c.file + ".partial.etag")));
        }
        // Progress read from disk alone. It cannot exceed the fetched share, even when every byte
        // is there, because the rest of the bar belongs to the hash check.
        const auto resumedFrom = LocalModelCheck::resumedProgress(target(), AsrModelVersion::v3);
        ASSERT_TRUE(resumedFrom.has_value()) << "nothing of the download is seen on disk";
        EXPECT_GT(*resumedFrom, 0.0);
        EXPECT_LE(*resumedFrom, LocalModelCheck::kFetchedShare);

        // The cause is gone: the next install goes on from what is there.
        publish(kRepository, kRevision, files);
        // Read before the next install, which uses up the partial file.
        const auto partialBytes = c.keepsPartialBytes ? fs::file_size(partial) : 0u;
        Reports resumed;
        AsrModels::download(target(), false, AsrModelVersion::v3, ParakeetEncoderPrecision::int8, std::nullopt,
                            [&](const DownloadProgress& report) { resumed.add(report); });
        EXPECT_TRUE(AsrModels::modelsExist(target(), AsrModelVersion::v3));
        EXPECT_EQ(LocalModelCheck::inspect(target(), AsrModelVersion::v3).kind, LocalModelState::Kind::complete);
        ASSERT_FALSE(resumed.all().empty());
        // The small tolerance covers rounding only: the new bar must start no lower than what was
        // on disk.
        EXPECT_GE(resumed.all().front().fractionCompleted, *resumedFrom - 1e-9) << "the bar went back";
        if (c.keepsPartialBytes) {
            const auto request = hub.last(resolveTarget(c.file));
            ASSERT_TRUE(request.has_value());
            // An open-ended range starts at the first byte not yet held: 4096 bytes on disk are
            // offsets 0 to 4095, so the header reads "bytes=4096-". If-Range makes the server send
            // the whole file if its tag has changed, so old and new bytes are not joined.
            EXPECT_EQ(request->header("range"), "bytes=" + std::to_string(partialBytes) + "-");
            EXPECT_EQ(request->header("if-range"), "\"v1\"");
        }
    }
}

TEST_F(PublicExportInstallTest, TheBarCoversTheDownloadAndTheHashCheckAndEndsAtOneWhenUsable) {
    Reports reports;
    bool usableAtEachReport = true;
    double lastFraction = -1;
    AsrModels::download(target(), false, AsrModelVersion::v3, ParakeetEncoderPrecision::int8, std::nullopt,
                        [&](const DownloadProgress& report) {
                            // A report of 1 only once the set is complete on disk.
                            if (report.fractionCompleted >= 1.0) {
                                // Stays true if no report reaches 1, which is why the last report
                                // is separately required to be exactly 1.
                                usableAtEachReport = usableAtEachReport &&
                                                     LocalModelCheck::inspect(target(), AsrModelVersion::v3).kind ==
                                                         LocalModelState::Kind::complete;
                            }
                            lastFraction = report.fractionCompleted;
                            reports.add(report);
                        });
    const auto all = reports.all();
    ASSERT_GE(all.size(), 3u);
    EXPECT_TRUE(std::holds_alternative<DownloadPhase::Listing>(all.front().phase.value));
    EXPECT_EQ(all.back().fractionCompleted, 1.0);
    EXPECT_TRUE(usableAtEachReport);
    double previous = 0;
    double downloadTop = 0;
    bool hashProgressShown = false;
    bool verifyingSeen = false;
    for (const auto& report : all) {
        EXPECT_GE(report.fractionCompleted, previous) << "the bar went back";
        EXPECT_LE(report.fractionCompleted, 1.0);
        previous = report.fractionCompleted;
        if (isVerifying(report)) {
            verifyingSeen = true;
            EXPECT_GE(report.fractionCompleted, LocalModelCheck::kFetchedShare);
            // Strictly between the two ends, so a bar that jumps from the fetched share straight
            // to 1 does not count as showing the hash check.
            if (report.fractionCompleted > LocalModelCheck::kFetchedShare && report.fractionCompleted < 1.0) {
                hashProgressShown = true;
            }
        } else {
            // Once verifying has been seen, no other phase may follow.
            EXPECT_FALSE(verifyingSeen) << "a download report after the check began";
            downloadTop = std::max(downloadTop, report.fractionCompleted);
        }
    }
    // No share of the bar is kept for a step this install never takes.
    EXPECT_DOUBLE_EQ(downloadTop, LocalModelCheck::kFetchedShare);
    EXPECT_TRUE(hashProgressShown) << "the hash check reported nothing between its start and its end";
}

TEST_F(PublicExportInstallTest, FilesCopiedInAreCheckedWithProgressAndNotFetched) {
    fs::create_directories(target());
    // Only the files themselves are written, without any record of a download, so the install has
    // to establish by hashing that they are the pinned ones.
    for (const auto& [name, bytes] : files) dltest::writeFile(target() / name, bytes);
    Reports reports;
    AsrModels::download(target(), false, AsrModelVersion::v3, ParakeetEncoderPrecision::int8, std::nullopt,
                        [&](const DownloadProgress& report) { reports.add(report); });
    EXPECT_EQ(fileRequests(), 0u);
    const auto all = reports.all();
    ASSERT_FALSE(all.empty());
    // With nothing to fetch, not even a listing report may appear, and the hash check still has to
    // show a value between its ends.
    for (const auto& report : all) EXPECT_TRUE(isVerifying(report));
    EXPECT_EQ(all.back().fractionCompleted, 1.0);
    EXPECT_TRUE(std::any_of(all.begin(), all.end(), [](const DownloadProgress& r) {
        return r.fractionCompleted > LocalModelCheck::kFetchedShare && r.fractionCompleted < 1.0;
    }));
}

}  // namespace public_export_install_tests
}  // namespace ombrisonic
