/*
 * Runs the diarizer manager from model loading to finished segments, against a model repository
 * published by the test fixture. Models reach a manager in one of two ways: through prepareModels,
 * called directly or on first use by process and embedSpans, or through initialize, which takes
 * models already in memory. The tests follow that path through caching, forced reload, fallback
 * after a broken cache, cancellation and warm-up. They then check what processing leaves behind:
 * temporary files, the span embedder's extractor and the installed models. Log lines and request
 * counts serve as evidence for steps that have no other visible result.
 */
#include "ombrisonic/diarization/offline/OfflineDiarizationError.h"
#include "ombrisonic/diarization/offline/OfflineDiarizerManager.h"
#include "ombrisonic/download/DownloadError.h"
#include "ombrisonic/foundation/ArrayAudioSampleSource.h"
#include "ombrisonic/foundation/AudioSourceError.h"
#include "ombrisonic/foundation/Folders.h"
#include "platform/audio/WAVWriter.h"
#include "platform/concurrency/CancellationError.h"
#include "platform/ml/Model.h"
#include "platform/ml/ModelError.h"

#include "LogCapture.h"
#include "OfflineManagerFixtures.h"

#include <gtest/gtest.h>

#include <regex>
#include <thread>

namespace {

namespace fs = std::filesystem;
using ombrisonic::AppLogger;
using ombrisonic::OfflineDiarizationError;
using ombrisonic::OfflineDiarizerConfig;
using ombrisonic::OfflineDiarizerManager;

// 10 s: the fixture's first speaker (level 0.1) for 4 s, then silence.
std::vector<float> managerRecording() {
    // The length equals one default window of 160,000 samples, so a test can tell exactly how many
    // steps the recording takes.
    std::vector<float> samples(160000, 0.0F);
    std::fill(samples.begin(), samples.begin() + 64000, 0.1F);
    return samples;
}

// Lowers the global log level to debug for as long as the object lives and then puts the earlier
// level back, so one test's setting does not affect the next.
class DebugLevel {
public:
    // The old level is read in the initializer list, before the body changes it. Reading it
    // afterwards would save debug as the level to restore.
    DebugLevel() : previous_(AppLogger::minimumLevel()) { AppLogger::setMinimumLevel(AppLogger::Level::debug); }
    ~DebugLevel() { AppLogger::setMinimumLevel(previous_); }

private:
    AppLogger::Level previous_;
};

// Fixture for the manager tests. It adds the default model folder, a count of leftover temporary
// files and debug logging to the hub fixture.
class OfflineDiarizerManagerTest : public offlinetest::OfflineHubTest {
protected:
    // The folder that models go to when a call names none. It lies below the test's scratch
    // folder.
    fs::path defaultRoot() const { return scratch / "data" / "Ombrisonic" / "Models"; }
    // Temporary files in the runtime folder and the process's folder on disk,
    // named or only held open.
    std::size_t runtimeFiles() const {
        const auto folder = ombrisonic::privateDiskTemporaryDirectory();
        // A default-constructed directory_iterator is the end marker, so each distance is the
        // number of entries directly in that folder.
        std::size_t files = static_cast<std::size_t>(
            std::distance(fs::directory_iterator(runtime), fs::directory_iterator()) +
            std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
        // On Linux each entry here is a symbolic link to something the process has open. A file
        // that was deleted while open still shows its former path, so it is found here although
        // its folder no longer lists it.
        for (const auto& fd : fs::directory_iterator("/proc/self/fd")) {
            // With an error code, a descriptor that cannot be read gives an empty path, which does
            // not count, where the other overload would throw.
            std::error_code error;
            // The added slash limits the match to files inside the folder, leaving out the folder
            // itself and siblings whose names merely begin the same way. A file that is both
            // listed and open counts twice, which does no harm because the callers compare with
            // zero.
            files += fs::read_symlink(fd.path(), error).string().starts_with(folder.string() + "/") ? 1 : 0;
        }
        return files;
    }
    // GoogleTest builds a new fixture for each test, so the level is lowered before the test body
    // and restored after it.
    DebugLevel debug;
};

TEST_F(OfflineDiarizerManagerTest, LoadsWarmsAndInstallsModels) {
    publishRepository();
    // The capture has to exist before the manager loads anything, or the first lines would be
    // missed.
    dltest::LogCapture log;
    OfflineDiarizerManager manager(OfflineDiarizerConfig::defaultConfig());
    EXPECT_FALSE(manager.models());
    EXPECT_FALSE(manager.spanEmbedder());
    // Forced with nothing cached: the purge has nothing to do and says nothing.
    manager.prepareModels(models / "." / "x" / "..", std::nullopt, true);
    ASSERT_TRUE(manager.models());
    EXPECT_EQ(log.countStartingWith("Failed to purge"), 0U);
    ASSERT_TRUE(manager.spanEmbedder());
    EXPECT_EQ(manager.models()->pldaPsi.size(), 128U);
    EXPECT_TRUE(log.contains("Offline diarizer models initialized"));
    EXPECT_EQ(log.countStartingWith("Segmentation model prewarmed in "), 1U);
    EXPECT_EQ(log.countStartingWith("Embedding stack prewarmed in "), 1U);
    // The folder was passed with "." and "x/.." in it, yet the log shows the plain path, so the
    // path is normalized before use.
    EXPECT_TRUE(log.contains("Offline diarizer models loaded from " + models.string()));

    // Present models are kept without touching the disk.
    const auto installed = manager.models();
    // A different folder is passed on purpose: if the manager looked at it, the load would fail or
    // the folder would appear.
    manager.prepareModels(scratch / "nowhere");
    EXPECT_EQ(manager.models(), installed);
    EXPECT_FALSE(fs::exists(scratch / "nowhere"));
    EXPECT_TRUE(log.contains("Offline diarizer models already prepared; skipping load"));

    // A forced reload purges the folder and fetches everything again.
    const auto requests = fileRequests();
    manager.prepareModels(models, std::nullopt, true);
    EXPECT_NE(manager.models(), installed);
    // Five requests, one per file: four models and the PLDA parameters. Fewer would mean that
    // something was still served from the cache.
    EXPECT_EQ(fileRequests(), requests + 5);
    EXPECT_EQ(log.countStartingWith("Failed to purge"), 0U);
}

TEST_F(OfflineDiarizerManagerTest, AFailedFirstLoadFallsBackToAFreshDownload) {
    publishRepository();
    // A throwaway manager fills the cache, so the next one starts with files on disk and has no
    // need to download.
    OfflineDiarizerManager(OfflineDiarizerConfig::defaultConfig()).prepareModels(models);
    // "{}" is valid JSON without any psi values, so the file is found and parsed but decoding it
    // fails. The published copy stays intact, which is why the fallback can succeed.
    dltest::writeFile(repositoryFolder() / "plda-parameters.json", "{}");
    dltest::LogCapture log;
    OfflineDiarizerManager manager(OfflineDiarizerConfig::defaultConfig());
    manager.prepareModels(models);
    ASSERT_TRUE(manager.models());
    EXPECT_TRUE(log.contains("Initial offline diarizer model load failed: Processing failed: Failed to decode PLDA psi "
                             "parameters"));
    EXPECT_TRUE(log.contains("Attempting fallback download and compilation"));
    const auto done = log.find("Fallback download + compile completed in ");
    ASSERT_TRUE(done);
    // The elapsed time differs from run to run, so a pattern checks its form with two decimals.
    // regex_match must cover the whole message, so extra text at either end fails.
    EXPECT_TRUE(std::regex_match(done->message, std::regex("Fallback download \\+ compile completed in [0-9]+\\.[0-9]{2}s at " +
                                                           models.string())))
        << done->message;
}

TEST_F(OfflineDiarizerManagerTest, WhenBothLoadsFailTheSecondErrorIsThrown) {
    publishRepository();
    OfflineDiarizerManager(OfflineDiarizerConfig::defaultConfig()).prepareModels(models);
    dltest::writeFile(repositoryFolder() / "plda-parameters.json", "{}");
    // Offline, the fallback cannot fetch the purged folder again: its error, not the psi one, comes out.
    ombrisonic::DownloadUtils::setOfflineMode(true);
    dltest::LogCapture log;
    OfflineDiarizerManager manager(OfflineDiarizerConfig::defaultConfig());
    // The type tells the two failures apart: the psi failure would be an OfflineDiarizationError,
    // as in the log line checked below.
    EXPECT_THROW(manager.prepareModels(models), ombrisonic::DownloadError);
    EXPECT_FALSE(manager.models());
    EXPECT_TRUE(log.contains("Initial offline diarizer model load failed: Processing failed: Failed to decode PLDA psi "
                             "parameters"));
    EXPECT_EQ(log.countStartingWith("Initial offline diarizer model load failed: "), 1U);
    // Exactly one line for each attempt shows that the fallback is tried once and not in a loop.
    EXPECT_EQ(log.countStartingWith("Fallback offline diarizer model load failed: "), 1U);
    // The purge comes before the second download, so after a failed fallback the broken folder is
    // gone and not left for the next start.
    EXPECT_FALSE(fs::exists(repositoryFolder()));
}

TEST_F(OfflineDiarizerManagerTest, ACancelledLoadKeepsTheCache) {
    publishRepository();
    OfflineDiarizerManager(OfflineDiarizerConfig::defaultConfig()).prepareModels(models);
    std::stop_source stop;
    // Stopping before the call makes the cancellation certain, with no dependence on timing.
    stop.request_stop();
    dltest::LogCapture log;
    OfflineDiarizerManager manager(OfflineDiarizerConfig::defaultConfig());
    // Cancellation must not be treated as a broken cache. If it took the fallback path, a user who
    // stops a load would lose good files and have to download them again.
    EXPECT_THROW(manager.prepareModels(models, std::nullopt, false, stop.get_token()), platform::CancellationError);
    EXPECT_TRUE(fs::exists(repositoryFolder() / "Segmentation.onnx"));
    EXPECT_EQ(log.countStartingWith("Attempting fallback"), 0U);
    EXPECT_FALSE(manager.models());
}

TEST_F(OfflineDiarizerManagerTest, AFailingSegmentationWarmUpStillWarmsTheEmbeddingStack) {
    // A segmentation model without an "audio" input.
    publishRepository({{"Segmentation.onnx", dltest::readFile(offlinetest::fixture("PldaRho.onnx"))}});
    dltest::LogCapture log;
    OfflineDiarizerManager manager(OfflineDiarizerConfig::defaultConfig());
    // The replacement loads as a model and fails only when it is run, so the load succeeds and the
    // warm-up is what goes wrong. Warm-up merely saves time later, so its failure is logged and
    // the models are still installed.
    manager.prepareModels(models);
    EXPECT_TRUE(manager.models());
    EXPECT_EQ(log.countStartingWith("Segmentation prewarm skipped: "), 1U);
    EXPECT_EQ(log.countStartingWith("Embedding stack prewarmed in "), 1U);
}

TEST_F(OfflineDiarizerManagerTest, WarmUpsUseTheConfiguredWindow) {
    const auto local = offlinetest::localModels();
    OfflineDiarizerManager standard(OfflineDiarizerConfig::defaultConfig());
    // Called directly, the warm-up lets errors out; it is prepareModels that turns them into a log
    // line.
    EXPECT_NO_THROW(standard.prewarmSegmentationModel(*local.segmentationModel));
    EXPECT_NO_THROW(standard.prewarmEmbeddingStack(local));
    // The fixture takes 160,000 samples only: a 5 s window is refused.
    auto shortWindow = OfflineDiarizerConfig::defaultConfig();
    // 5 s at 16000 Hz are 80,000 samples, half of what the model accepts.
    shortWindow.segmentation.windowDurationSeconds = 5.0;
    EXPECT_THROW(OfflineDiarizerManager(shortWindow).prewarmSegmentationModel(*local.segmentationModel),
                 platform::ml::ModelError);
}

TEST_F(OfflineDiarizerManagerTest, RemovingTheCachedRepositoryLeavesOtherFolders) {
    EXPECT_NO_THROW(OfflineDiarizerManager::removeCachedRepo(models));  // nothing there
    dltest::writeFile(repositoryFolder() / "sub" / "file", "x");
    // This neighbour's name begins with the repository folder's name, so a removal that matched by
    // prefix would delete it too.
    dltest::writeFile(models / "speaker-diarization-coreml" / "file", "x");
    OfflineDiarizerManager::removeCachedRepo(models);
    EXPECT_FALSE(fs::exists(repositoryFolder()));
    EXPECT_TRUE(fs::exists(models / "speaker-diarization-coreml" / "file"));
}

TEST_F(OfflineDiarizerManagerTest, ProcessLoadsModelsOnFirstUseAndDiarizes) {
    publishRepository();
    OfflineDiarizerManager manager(OfflineDiarizerConfig::defaultConfig());
    std::vector<std::int64_t> done;
    // Steps of 32,000 samples through 160,000 samples give 5 chunks. The callback counts from 1,
    // so the last call reports 5 of 5.
    const auto result = manager.process(managerRecording(), [&](std::int64_t chunk, std::int64_t total) {
        done.push_back(chunk);
        EXPECT_EQ(total, 5);
    });
    EXPECT_TRUE(fs::exists(defaultRoot() / "speaker-diarization" / "Segmentation.onnx"));
    EXPECT_EQ(done, (std::vector<std::int64_t>{1, 2, 3, 4, 5}));
    ASSERT_EQ(result.segments.size(), 1U);
    EXPECT_EQ(result.segments[0].speakerId, "S1");
    // The model works in frames, 589 of them to a 10 s window, or about 17 ms each. The tolerance
    // allows the end to be off by about three frames.
    EXPECT_NEAR(result.segments[0].endTimeSeconds, 4.0, 0.05);
    ASSERT_TRUE(result.timings);
    // Samples already in memory need no conversion, so the loading time is exactly zero and can be
    // compared without a tolerance.
    EXPECT_EQ(result.timings->audioLoadingSeconds, 0.0);
    EXPECT_EQ(result.timings->modelCompilationSeconds, manager.models()->compilationDuration);

    // Loaded once: the second call fetches nothing.
    const auto requests = fileRequests();
    const auto installed = manager.models();
    manager.process(std::make_shared<ombrisonic::ArrayAudioSampleSource>(managerRecording()), 0.5);
    EXPECT_EQ(fileRequests(), requests);
    EXPECT_EQ(manager.models(), installed);
}

TEST_F(OfflineDiarizerManagerTest, AnInvalidConfigurationFailsBeforeAnyModelIsLoaded) {
    // The repository is available, so zero requests at the end prove that no load was tried, not
    // that one failed.
    publishRepository();
    auto config = OfflineDiarizerConfig::defaultConfig();
    config.segmentation.stepRatio = 0.0;
    OfflineDiarizerManager manager(config);
    EXPECT_THROW(manager.process(managerRecording()), OfflineDiarizationError);
    // Span embedding validates the configuration as well, even though this call is about given
    // spans and not about window steps.
    EXPECT_THROW(manager.embedSpans(ombrisonic::ArrayAudioSampleSource(managerRecording()), {{0.0, 1.0}}),
                 OfflineDiarizationError);
    EXPECT_FALSE(manager.models());
    EXPECT_EQ(fileRequests(), 0U);
}

TEST_F(OfflineDiarizerManagerTest, ClusterNeverLoadsModels) {
    publishRepository();
    OfflineDiarizerManager manager(OfflineDiarizerConfig::defaultConfig());
    try {
        // Clustering works on results of an earlier stage, so it reports missing models as an
        // error and does not load them itself, unlike process and embedSpans.
        manager.cluster({});
        FAIL() << "expected an error";
    } catch (const OfflineDiarizationError& error) {
        EXPECT_STREQ(error.what(), "Model not loaded: offline-diarizer");
    }
    EXPECT_EQ(fileRequests(), 0U);
}

TEST_F(OfflineDiarizerManagerTest, FileInputDeletesItsTemporaryFileOnEveryExit) {
    const auto wav = scratch / "recording.wav";
    {
        // 32-bit float at 16 kHz: converted into a temporary file, not mapped in place.
        platform::audio::WAVWriter writer(wav, 16000, 1, platform::audio::WAVSampleFormat::float32);
        const auto samples = managerRecording();
        writer.write(samples.data(), samples.size());
        writer.close();
    }
    OfflineDiarizerManager manager(OfflineDiarizerConfig::defaultConfig());
    // Models are handed over directly, so this test needs no published repository.
    manager.initialize(offlinetest::localModels());
    const auto result = manager.process(wav);
    ASSERT_EQ(result.segments.size(), 1U);
    EXPECT_GT(result.timings->audioLoadingSeconds, 0.0);
    // Zero covers named files and files that are deleted but still open, so the conversion's file
    // must be closed as well as removed.
    EXPECT_EQ(runtimeFiles(), 0U);

    // Clustering fails on the export into a missing folder; the file still goes.
    auto config = OfflineDiarizerConfig::defaultConfig();
    config.exportSettings.embeddingsPath = (scratch / "missing" / "out.json").string();
    OfflineDiarizerManager exporting(config);
    exporting.initialize(offlinetest::localModels());
    // The export is a late step, so this error arises while the converted audio is still in use.
    // It checks clean-up during an exception, not just after a normal return.
    EXPECT_THROW(exporting.process(wav), OfflineDiarizationError);
    EXPECT_EQ(runtimeFiles(), 0U);
    EXPECT_FALSE(fs::exists(scratch / "missing"));

    // A file that cannot be decoded fails in the conversion, before any model work.
    dltest::writeFile(scratch / "noise.wav", "not audio at all");
    OfflineDiarizerManager fresh(OfflineDiarizerConfig::defaultConfig());
    // This manager has no models and nothing is published, so loading them first would have
    // produced a different error. The AudioSourceError shows that conversion comes first.
    EXPECT_THROW(fresh.process(scratch / "noise.wav"), ombrisonic::AudioSourceError);
    EXPECT_FALSE(fresh.models());
}

TEST_F(OfflineDiarizerManagerTest, SpanEmbeddingLoadsModelsOnFirstUseAndKeepsItsExtractor) {
    publishRepository();
    OfflineDiarizerManager manager(OfflineDiarizerConfig::defaultConfig());
    const ombrisonic::ArrayAudioSampleSource source(managerRecording());
    // The first span lies within the 4 s of speech and the second in the silence after it. Results
    // come back in the order of the spans.
    const auto first = manager.embedSpans(source, {{0.0, 2.0}, {5.0, 7.0}});
    ASSERT_EQ(first.size(), 2U);
    ASSERT_EQ(first[0].size(), 256U);
    EXPECT_GT(first[0][0], 0.0F);   // speech
    EXPECT_EQ(first[1][0], 0.0F);   // silence
    // The extractor is created when first needed and then kept. Its address is noted so that the
    // next call can show that the same one is used again.
    const auto* extractor = manager.spanEmbedder()->extractor();
    ASSERT_NE(extractor, nullptr);
    manager.embedSpans(source, {{1.0, 3.0}});
    EXPECT_EQ(manager.spanEmbedder()->extractor(), extractor);

    // New models bring a new span embedder without an extractor.
    manager.initialize(offlinetest::localModels());
    EXPECT_EQ(manager.spanEmbedder()->extractor(), nullptr);
}

TEST_F(OfflineDiarizerManagerTest, NewModelsMayArriveWhileARecordingIsProcessed) {
    OfflineDiarizerManager manager(OfflineDiarizerConfig::defaultConfig());
    manager.initialize(offlinetest::localModels());
    std::vector<ombrisonic::DiarizationResult> results;
    // The worker alone writes to the results until the join, so they need no lock. An exception
    // leaving this lambda would end the whole test program.
    std::thread worker([&] {
        for (int i = 0; i < 2; ++i) results.push_back(manager.process(managerRecording()));
    });
    // Each call keeps the models it started with; the old ones go when it ends.
    for (int i = 0; i < 4; ++i) manager.initialize(offlinetest::localModels());
    // The results may be read only after the join, which makes the worker's writes visible here.
    worker.join();
    ASSERT_EQ(results.size(), 2U);
    for (const auto& result : results) EXPECT_EQ(result.segments.size(), 1U);
}

TEST_F(OfflineDiarizerManagerTest, SpanEmbeddingReportsTheLoadingError) {
    OfflineDiarizerManager manager(OfflineDiarizerConfig::defaultConfig());
    // Nothing is published, so the load on first use fails. Any error type is accepted, as the
    // test is about the failure reaching the caller.
    EXPECT_ANY_THROW(manager.embedSpans(ombrisonic::ArrayAudioSampleSource(managerRecording()), {{0.0, 1.0}}));
    EXPECT_FALSE(manager.models());
}

}  // namespace
