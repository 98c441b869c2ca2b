/*
 * Checks how byte counts from several downloads are merged into one overall fraction, scaled by
 * the weight given with the handler. A Recorder collects the reports that ConcurrentProgress
 * sends, and the tests compare their order and values. The cases cover unknown sizes, restarted
 * files, an empty job, parallel writers and a handler that calls back into the object.
 */
#include "ombrisonic/download/ConcurrentProgress.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

namespace ombrisonic {
namespace {

// The handler captures this, so a Recorder must outlive the ConcurrentProgress that holds its
// handler. The tests ensure that by declaring the recorder first.
struct Recorder {
    std::mutex mutex;
    std::vector<DownloadProgress> reports;
    ProgressHandler handler() {
        return [this](const DownloadProgress& p) {
            std::lock_guard lock(mutex);
            reports.push_back(p);
        };
    }
    // Copies the values under the lock, in arrival order. Tests that read reports directly do so
    // when no other thread is reporting.
    std::vector<double> fractions() {
        std::lock_guard lock(mutex);
        std::vector<double> out;
        for (const auto& r : reports) out.push_back(r.fractionCompleted);
        return out;
    }
};

TEST(ConcurrentProgressTest, CountsFilesWhenSizesAreUnknown) {
    Recorder recorder;
    ConcurrentProgress progress({recorder.handler(), 0.5}, 0, 4);
    progress.updateFileBytes(0, 100);  // ignored without sizes
    // completeFile returns how many files are done so far. With a byte total of 0 the fraction is
    // files done over file count times the weight, so the first is 1/4 * 0.5 = 0.125.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(progress.completeFile(i, 10), i + 1);
    EXPECT_EQ(recorder.fractions(), (std::vector<double>{0.125, 0.25, 0.375, 0.5}));
    EXPECT_EQ(recorder.reports.back().phase, DownloadPhase::downloading(4, 4));
}

TEST(ConcurrentProgressTest, NeverGoesBackWhenAFileRestarts) {
    Recorder recorder;
    ConcurrentProgress progress({recorder.handler(), 1.0}, 1000, 1);
    progress.updateFileBytes(0, 600);
    // The restarted file drops from 600 to 100 bytes, yet the reported fraction stays at 0.6. A
    // report is still sent, hence the repeated value.
    progress.updateFileBytes(0, 100);
    progress.completeFile(0, 1000);
    EXPECT_EQ(recorder.fractions(), (std::vector<double>{0.6, 0.6, 1.0}));
}

TEST(ConcurrentProgressTest, NoFilesReportsTheFullWeightAndNegativeSizesCountNothing) {
    Recorder recorder;
    ConcurrentProgress empty({recorder.handler(), 0.5}, 0, 0);
    // With zero files there is no ratio to form, so the full weight of 0.5 is reported.
    empty.completeFile(0, 0);
    EXPECT_EQ(recorder.fractions(), (std::vector<double>{0.5}));

    Recorder second;
    ConcurrentProgress progress({second.handler(), 1.0}, 100, 2);
    // A size of -1 adds no bytes, leaving 0 of 100, but the file still counts as finished and the
    // phase moves to 1 of 2.
    progress.completeFile(0, -1);
    EXPECT_EQ(second.fractions(), (std::vector<double>{0.0}));
    EXPECT_EQ(second.reports.back().phase, DownloadPhase::downloading(1, 2));
}

TEST(ConcurrentProgressTest, ConcurrentUpdatesReachTheHandlerInIncreasingOrder) {
    Recorder recorder;
    constexpr int kFiles = 8;
    ConcurrentProgress progress({recorder.handler(), 1.0}, kFiles * 1000, kFiles);
    std::vector<std::thread> threads;
    for (int f = 0; f < kFiles; ++f) {
        threads.emplace_back([&progress, f] {
            for (int b = 100; b <= 1000; b += 100) progress.updateFileBytes(f, b);
            progress.completeFile(f, 1000);
        });
    }
    // Joining first guarantees that the last report has arrived before the fractions are read.
    for (auto& t : threads) t.join();
    const auto fractions = recorder.fractions();
    ASSERT_FALSE(fractions.empty());
    EXPECT_DOUBLE_EQ(fractions.back(), 1.0);
    // Equal neighbours are allowed; a report delivered after a larger one would fail here.
    EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
}

TEST(ConcurrentProgressTest, HandlerRunsOutsideTheLockAndMayCallBack) {
    std::vector<double> seen;
    // Declared before the object exists so that the handler can capture it by reference and use it
    // once the assignment is done.
    std::shared_ptr<ConcurrentProgress> progress;
    progress = std::make_shared<ConcurrentProgress>(
        ProgressReporter{[&](const DownloadProgress& p) {
                             seen.push_back(p.fractionCompleted);
                             // Would deadlock if the handler ran under the counters lock.
                             if (seen.size() == 1) progress->updateFileBytes(1, 50);
                         },
                         1.0},
        100, 2);
    // 25 of 100 bytes gives 0.25. The handler then adds 50 for file 1, and the nested report
    // carries 75 of 100, or 0.75.
    progress->updateFileBytes(0, 25);
    EXPECT_EQ(seen, (std::vector<double>{0.25, 0.75}));
}

}  // namespace
}  // namespace ombrisonic
