// The parallel window decoding of the long-audio pipeline on the fixture model
// sets: the worker pool, progress values, window reports, errors and stops.

#include "ChunkTestRecordings.h"
#include "ManagerFixtureSets.h"
#include "ombrisonic/asr/AsrManager.h"
#include "ombrisonic/foundation/Environment.h"
#include "platform/concurrency/CancellationError.h"

#include <gtest/gtest.h>

#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace ombrisonic {
namespace chunk_processor_windows_tests {

// Fields not named here keep the defaults of ASRConfig, so the configurations in these tests
// differ only in the concurrency.
ASRConfig configWith(std::int64_t concurrency, bool seamGapRepair = true) {
    return ASRConfig{.parallelChunkConcurrency = concurrency, .seamGapRepair = seamGapRepair};
}

// Collects the debug and info lines of the "ChunkProcessor" category.
class LogCapture {
public:
    // The sink holds the address of this object, which therefore has to stay in place; the mutex
    // member makes it neither copyable nor movable. Messages arrive as string views and are stored
    // as strings, since a view may not outlive the call.
    LogCapture() {
        AppLogger::setRecordSink([this](AppLogger::Level, std::string_view, std::string_view category,
                                        std::string_view message) {
            if (category != "ChunkProcessor") return;
            std::lock_guard lock(mutex_);
            lines_.emplace_back(message);
        });
    }
    // Without this the logger would go on calling into a destroyed object.
    ~LogCapture() { AppLogger::setRecordSink(nullptr); }
    // Returns a copy made under the lock, so the caller can search it while further lines may
    // still come in.
    std::vector<std::string> lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

// Reads like an array source but fails from a given sample on.
class FailingSource final : public AudioSampleSource {
public:
    FailingSource(std::vector<float> samples, std::int64_t failFrom)
        : inner_(std::move(samples)), failFrom_(failFrom) {}
    // The full length is reported whatever the failing position is, so the error shows up only
    // when samples are read.
    std::int64_t sampleCount() const override { return inner_.sampleCount(); }
    void copySamples(float* destination, std::int64_t offset, std::int64_t count) const override {
        // A read that ends exactly at failFrom_ still succeeds; one that goes a sample further
        // throws before anything is copied. With 0, every non-empty read fails.
        if (offset + count > failFrom_) throw std::runtime_error("disk went away");
        inner_.copySamples(destination, offset, count);
    }

private:
    ArrayAudioSampleSource inner_;
    std::int64_t failFrom_;
};

// The 300,000 samples hold 234 whole frames of 1,280. Window 0 covers frames 0 to 186 and window 1
// frames 161 to 234, so they share 25 frames, or 2 s, and speech there is decoded twice. The
// comparison of ids at the end checks that the merged result has each token once.
TEST(ChunkProcessorWindowsTest, TwoWindowsOfTheSmallModelReportOnceAndNameTheirFrames) {
    const ScopedEnvironment environment{};
    const auto manager = std::make_shared<AsrManager>(
        configWith(4), managertest::loadFixtureSet("parakeet-tdt-ctc-110m", AsrModelVersion::tdtCtc110m));
    chunktest::Recording recording = chunktest::codedRecording(235, 30, 990);
    // Cuts the 300,800 samples of 235 frames, which leaves a partial last frame of 480 samples.
    recording.samples.resize(300000);
    std::vector<double> progress;
    std::vector<AsrManager::WindowProgress> reports;
    // The handler appends without a lock, so the test counts on window reports being made one at a
    // time.
    manager->setWindowHandler([&](const AsrManager::WindowProgress& p) { reports.push_back(p); });
    const LogCapture log;
    const ChunkProcessor processor = chunktest::processorFor(recording.samples);
    const ASRResult result = processor.processWindows(*manager, std::chrono::steady_clock::now(),
                                                      [&](double v) { progress.push_back(v); }, std::nullopt);
    ASSERT_EQ(progress.size(), 1U);
    // 238,080 samples are 186 frames, the end of window 0, which gives about 0.79. The window that
    // reaches the end of the recording adds no value of its own.
    EXPECT_DOUBLE_EQ(progress[0], 238080.0 / 300000.0);
    ASSERT_EQ(reports.size(), 2U);
    // Windows are decoded in parallel, so the order in which their reports arrive is not fixed.
    std::sort(reports.begin(), reports.end(), [](const auto& a, const auto& b) { return a.index < b.index; });
    EXPECT_EQ(reports[0].windowCount, 2);
    // One frame is 1,280 / 16,000 = 0.08 s, so the bounds can be written as frame numbers.
    EXPECT_DOUBLE_EQ(reports[0].startSeconds, 0 * 0.08);
    EXPECT_DOUBLE_EQ(reports[0].endSeconds, 186 * 0.08);
    EXPECT_DOUBLE_EQ(reports[1].startSeconds, 161 * 0.08);
    EXPECT_DOUBLE_EQ(reports[1].endSeconds, 234 * 0.08);
    EXPECT_EQ(reports[0].text.substr(0, 12), "w30 w31 w32 ");
    // One token follows every three frames, so w83, 53 tokens after w30, lies 159 frames later.
    EXPECT_EQ(reports[1].text.substr(0, 4), "w83 ");  // frame 161 is window 1's first frame
    EXPECT_DOUBLE_EQ(result.duration, 300000.0 / 16000.0);
    std::vector<int> ids;
    for (const TokenTiming& t : *result.tokenTimings) ids.push_back(static_cast<int>(t.tokenId));
    EXPECT_EQ(ids, recording.tokens);
    const std::vector<std::string> lines = log.lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "ChunkProcessor using worker pool of size 4"), lines.end());
}

TEST(ChunkProcessorWindowsTest, WorkerPoolSizesAndSharing) {
    const AsrModels models = managertest::loadFixtureSet("parakeet-tdt-0.6b-v3", AsrModelVersion::v3);
    const auto manager = std::make_shared<AsrManager>(configWith(4), models);
    const ChunkProcessor processor = chunktest::processorFor(std::vector<float>(1000, 0.0f));
    // A pool without workers is refused rather than returned empty.
    EXPECT_FALSE(processor.makeWorkerPool(*manager, 0).has_value());
    const auto one = processor.makeWorkerPool(*manager, 1);
    ASSERT_TRUE(one.has_value());
    ASSERT_EQ(one->size(), 1U);
    // The caller's own manager is the first worker, so a pool of one creates no further
    // recognizer.
    EXPECT_EQ(one->front().get(), manager.get());
    const auto three = processor.makeWorkerPool(*manager, 3);
    ASSERT_TRUE(three.has_value());
    ASSERT_EQ(three->size(), 3U);
    EXPECT_EQ((*three)[0].get(), manager.get());
    for (std::size_t k = 1; k < 3; ++k) {
        EXPECT_NE((*three)[k].get(), manager.get());
        EXPECT_EQ((*three)[k]->encoderOutputModel(), manager->encoderOutputModel());  // nothing loaded again
        EXPECT_EQ((*three)[k]->config(), manager->config());
    }

    // This manager has no models loaded, so a second worker could not be set up and a pool of two
    // is refused. A pool of one needs only the manager itself and is still granted.
    AsrManager bare(configWith(4));
    EXPECT_FALSE(processor.makeWorkerPool(bare, 2).has_value());
    const auto alone = processor.makeWorkerPool(bare, 1);
    ASSERT_TRUE(alone.has_value());
    // The pool entry must not delete this object, which lives on the stack, and may be used only
    // while it exists.
    EXPECT_EQ(alone->front().get(), &bare);  // a recognizer not owned by a shared_ptr is borrowed
}

TEST(ChunkProcessorWindowsTest, WorkersAreKeptForTheNextTranscriptionOfTheSameSet) {
    const AsrModels models = managertest::loadFixtureSet("parakeet-tdt-0.6b-v3", AsrModelVersion::v3);
    const auto manager = std::make_shared<AsrManager>(configWith(4), models);
    const ChunkProcessor processor = chunktest::processorFor(std::vector<float>(1000, 0.0f));
    // The pools stay in variables so that their workers stay alive. A new worker then cannot turn
    // up at the address of an old one, which the pointer comparisons below rely on.
    const auto first = *processor.makeWorkerPool(*manager, 4);
    const auto second = *processor.makeWorkerPool(*manager, 3);
    ASSERT_EQ(second.size(), 3U);
    // The smaller pool gets the workers from the front of the earlier one, in the same places.
    for (std::size_t k = 1; k < 3; ++k) EXPECT_EQ(second[k], first[k]);  // no new recognizer, no new warm-up
    // The models are the same as before, yet the worker is replaced: installing a set is what
    // retires the workers, not a difference in the models.
    manager->loadModels(models);  // a set installed again: workers follow it
    const auto third = *processor.makeWorkerPool(*manager, 2);
    EXPECT_NE(third[1], first[1]);
}

TEST(ChunkProcessorWindowsTest, LongestWindowsGoFirstSoTheLastRoundIsShort) {
    const auto window = [](std::int64_t index, std::int64_t start, std::int64_t end, std::int64_t context = 0) {
        ChunkProcessor::PlannedWindow w;
        w.index = index;
        w.start = start;
        w.contextSamples = context;
        w.audioEnd = end;
        return w;
    };
    // The windows are 200,000, 120,000, 240,000, 80,000 and 200,000 samples long, and window 2 has
    // 40,000 samples of context on top. Windows 0 and 4 are equally long and keep their recording
    // order, which gives 2, 0, 4, 1, 3.
    const std::vector<ChunkProcessor::PlannedWindow> windows{
        window(0, 0, 200000), window(1, 180000, 300000), window(2, 300000, 540000, 40000), window(3, 520000, 600000),
        window(4, 600000, 800000)};
    EXPECT_EQ(ChunkProcessor::decodeOrder(windows), (std::vector<std::size_t>{2, 0, 4, 1, 3}));
    EXPECT_TRUE(ChunkProcessor::decodeOrder({}).empty());
}

TEST(ChunkProcessorWindowsTest, AnEmptyRecordingGivesTheEmptyResult) {
    const auto manager = std::make_shared<AsrManager>(
        configWith(4), managertest::loadFixtureSet("parakeet-tdt-0.6b-v3", AsrModelVersion::v3));
    const ChunkProcessor processor = chunktest::processorFor({});
    const ASRResult result = processor.processWindows(*manager, std::chrono::steady_clock::now(), {}, std::nullopt);
    EXPECT_EQ(result.text, "");
    EXPECT_FLOAT_EQ(result.confidence, 0.1f);
    // The timings are present but empty, so code that reads them through the optional works here
    // as it does after a normal run.
    ASSERT_TRUE(result.tokenTimings.has_value());
    EXPECT_TRUE(result.tokenTimings->empty());
    EXPECT_EQ(result.duration, 0.0);
}

TEST(ChunkProcessorWindowsTest, AReadErrorEndsTheCallWithThatError) {
    const ScopedEnvironment environment{};
    // The recording has 1,280,000 samples. Failing from 0 breaks the first read, while failing
    // from 600,000 lets windows near the start be read before a later one breaks.
    for (const std::int64_t failFrom : {std::int64_t{0}, std::int64_t{600000}}) {
        SCOPED_TRACE(failFrom);
        const auto manager = std::make_shared<AsrManager>(
            configWith(2), managertest::loadFixtureSet("parakeet-tdt-ctc-110m", AsrModelVersion::tdtCtc110m));
        chunktest::Recording recording = chunktest::codedRecording(1000, 30, 990);
        ChunkProcessor processor;
        // Set by hand together with the source, and it has to match the length which that source
        // reports.
        processor.totalSamples = static_cast<std::int64_t>(recording.samples.size());
        processor.sampleSource = std::make_shared<const FailingSource>(recording.samples, failFrom);
        std::vector<std::int64_t> reported;
        manager->setWindowHandler([&](const AsrManager::WindowProgress& p) { reported.push_back(p.index); });
        try {
            processor.processWindows(*manager, std::chrono::steady_clock::now(), {}, std::nullopt);
            FAIL() << "no error";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "disk went away");
        }
        // With the later failure some windows may have been reported already, depending on timing,
        // so only the first case can demand that there are none.
        if (failFrom == 0) {
            EXPECT_TRUE(reported.empty());
        }
    }
}

TEST(ChunkProcessorWindowsTest, AStoppedCallerGetsTheCancellationError) {
    const auto manager = std::make_shared<AsrManager>(
        configWith(4), managertest::loadFixtureSet("parakeet-tdt-0.6b-v3", AsrModelVersion::v3));
    const chunktest::Recording recording = chunktest::codedRecording(1000, 30, 900);
    const ChunkProcessor processor = chunktest::processorFor(recording.samples);

    std::stop_source before;
    // A token stopped before the call leads to the error, not to an empty or partial result.
    before.request_stop();
    EXPECT_THROW(processor.processWindows(*manager, std::chrono::steady_clock::now(), {}, std::nullopt,
                                          before.get_token()),
                 platform::CancellationError);

    // Stopped from the progress callback while the first windows are decoding.
    std::stop_source during;
    int reports = 0;
    manager->setWindowHandler([&](const AsrManager::WindowProgress&) { ++reports; });
    // The callback runs inside processWindows and stops the very call it belongs to. With no
    // report allowed at all, the first progress value has to come before any window report, and
    // nothing may be reported after the stop.
    EXPECT_THROW(processor.processWindows(*manager, std::chrono::steady_clock::now(),
                                          [&](double) { during.request_stop(); }, std::nullopt, during.get_token()),
                 platform::CancellationError);
    EXPECT_EQ(reports, 0);
}

}  // namespace chunk_processor_windows_tests
}  // namespace ombrisonic
