/*
 * Checks that a diarizer configuration accepts and rejects the right values, derives its sample
 * counts correctly and reports failures with exact texts. Most of the work is table-driven: each
 * row edits a fresh default configuration, validates it and compares the error's kind and complete
 * message with the expected ones. The remaining tests cover the values computed from window, rate
 * and step, the copies made by the speaker shortcuts, and the positional factory. The messages are
 * compared character by character, so a change of wording or number format in the configuration
 * has to be made here too.
 */
#include "ombrisonic/diarization/offline/OfflineDiarizationError.h"
#include "ombrisonic/diarization/offline/OfflineDiarizerConfig.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

using ombrisonic::OfflineDiarizationError;
using ombrisonic::OfflineDiarizerConfig;

namespace {

// One row of the validation table: an edit applied to the default configuration and the outcome
// expected from validate(). A row with an empty message expects no error, and its kind is then
// never read.
struct ValidationCase {
    const char* name;
    // Takes the configuration by reference, because the edit must reach the very object that is
    // validated afterwards.
    std::function<void(OfflineDiarizerConfig&)> change;
    OfflineDiarizationError::Kind kind;
    std::string message;  // empty: passes
};

constexpr auto configKind = OfflineDiarizationError::Kind::invalidConfiguration;
constexpr auto batchKind = OfflineDiarizationError::Kind::invalidBatchSize;
// NaN compares false with every number, so a check that only rejects values below or above the
// limits would let it through. The row using it requires the rejection.
const double configNaN = std::numeric_limits<double>::quiet_NaN();

}  // namespace

TEST(OfflineDiarizerConfigTest, DefaultPassesWithItsSampleCounts) {
    const auto config = OfflineDiarizerConfig::defaultConfig();
    EXPECT_NO_THROW(config.validate());
    // 160000 samples are 10 s at 16000 Hz, and the step of 32000 is a fifth of that window, so
    // neighbouring windows overlap by 80%.
    EXPECT_EQ(config.samplesPerWindow(), 160000);
    EXPECT_EQ(config.samplesPerStep(), 32000);
}

TEST(OfflineDiarizerConfigTest, ValidationTable) {
    // Rows sit on both sides of a limit where the limit is inclusive: threshold 2.0, step ratio
    // 1.0 and segmentation batches 1 and 32 pass, while 0 and 33 fail. The "threshold first" row
    // breaks two settings at once and expects the threshold's error, which fixes the order of the
    // checks. In "huge window", 1e300 s times 16000 Hz is 1.6e304, which a double can hold but no
    // 64-bit integer can, so it must be refused before any conversion. The offset threshold may
    // equal the onset threshold of 0.5, but 0.6 lies above it.
    const std::vector<ValidationCase> cases = {
        {"threshold 2 passes", [](auto& c) { c.clustering.threshold = 2.0; }, configKind, ""},
        {"threshold 0", [](auto& c) { c.clustering.threshold = 0.0; }, configKind,
         "Invalid configuration: clustering.threshold must be within (0, 2], got 0.0"},
        {"threshold nan", [](auto& c) { c.clustering.threshold = configNaN; }, configKind,
         "Invalid configuration: clustering.threshold must be within (0, 2], got nan"},
        {"threshold first", [](auto& c) { c.clustering.threshold = 0.0; c.embedding.batchSize = 0; }, configKind,
         "Invalid configuration: clustering.threshold must be within (0, 2], got 0.0"},
        {"Fa 0", [](auto& c) { c.clustering.warmStartFa = 0.0; }, configKind,
         "Invalid configuration: clustering warm-start Fa/Fb must be positive (Fa=0.0, Fb=0.8)"},
        {"window 0", [](auto& c) { c.segmentation.windowDurationSeconds = 0; }, configKind,
         "Invalid configuration: segmentation.windowDurationSeconds must be positive, got 0.0"},
        {"rate 0", [](auto& c) { c.segmentation.sampleRate = 0; }, configKind,
         "Invalid configuration: sampleRate must be positive"},
        {"step 1 passes", [](auto& c) { c.segmentation.stepRatio = 1.0; }, configKind, ""},
        {"step 0", [](auto& c) { c.segmentation.stepRatio = 0.0; }, configKind,
         "Invalid configuration: segmentation.stepRatio must be within (0, 1], got 0.0"},
        {"huge window", [](auto& c) { c.segmentation.windowDurationSeconds = 1e300; }, configKind,
         "Invalid configuration: segmentation window of 1e+300 s at 16000 Hz has no whole sample count"},
        {"seg batch 1 passes", [](auto& c) { c.segmentation.batchSize = 1; }, batchKind, ""},
        {"seg batch 32 passes", [](auto& c) { c.segmentation.batchSize = 32; }, batchKind, ""},
        {"seg batch 0", [](auto& c) { c.segmentation.batchSize = 0; }, batchKind,
         "Invalid batch size: segmentation.batchSize must be within 1...32 (the segmentation model's batch range), "
         "got 0"},
        {"seg batch 33", [](auto& c) { c.segmentation.batchSize = 33; }, batchKind,
         "Invalid batch size: segmentation.batchSize must be within 1...32 (the segmentation model's batch range), "
         "got 33"},
        {"emb batch 0", [](auto& c) { c.embedding.batchSize = 0; }, batchKind,
         "Invalid batch size: embeddingBatchSize must be > 0"},
        {"emb batch 33", [](auto& c) { c.embedding.batchSize = 33; }, batchKind,
         "Invalid batch size: embeddingBatchSize must be <= 32 to fit PLDA batch limits"},
        {"iterations 0", [](auto& c) { c.vbx.maxIterations = 0; }, configKind,
         "Invalid configuration: maxVBxIterations must be > 0, got 0"},
        {"tolerance 0", [](auto& c) { c.vbx.convergenceTolerance = 0; }, configKind,
         "Invalid configuration: convergenceTolerance must be positive"},
        {"min segment", [](auto& c) { c.embedding.minSegmentDurationSeconds = -1; }, configKind,
         "Invalid configuration: embedding.minSegmentDuration must be >= 0"},
        {"min gap", [](auto& c) { c.postProcessing.minGapDurationSeconds = -0.5; }, configKind,
         "Invalid configuration: minGapDuration must be >= 0"},
        {"reembed", [](auto& c) { c.zeroVoteReembed.minDurationSeconds = -1; }, configKind,
         "Invalid configuration: zeroVoteReembed.minDurationSeconds must be >= 0, got -1.0"},
        {"on", [](auto& c) { c.segmentation.minDurationOn = -1; }, configKind,
         "Invalid configuration: segmentation.minDurationOn must be >= 0"},
        {"off", [](auto& c) { c.segmentation.minDurationOff = -1; }, configKind,
         "Invalid configuration: segmentation.minDurationOff must be >= 0"},
        {"onset 1.5 first", [](auto& c) { c.segmentation.speechOnsetThreshold = 1.5F; }, configKind,
         "Invalid configuration: speechOnsetThreshold must be within [0, 1], got 1.5"},
        {"equal thresholds pass", [](auto& c) { c.segmentation.speechOffsetThreshold = 0.5F; }, configKind, ""},
        {"offset 0.6", [](auto& c) { c.segmentation.speechOffsetThreshold = 0.6F; }, configKind,
         "Invalid configuration: speechOffsetThreshold must be within [0, speechOnsetThreshold], got 0.6"},
    };
    for (const auto& item : cases) {
        // A new default for every row keeps one row's edit from leaking into the next and hiding
        // or causing an error there.
        auto config = OfflineDiarizerConfig::defaultConfig();
        item.change(config);
        // Rows that must pass finish here. Without the continue they would run into the block
        // below, which reports a row that does not throw as a failure.
        if (item.message.empty()) {
            EXPECT_NO_THROW(config.validate()) << item.name;
            continue;
        }
        try {
            config.validate();
            // Reached only when validate() returned normally. ADD_FAILURE is not fatal, so the
            // rows after this one still run and one test run shows all the wrong rows.
            ADD_FAILURE() << item.name << " passed";
        } catch (const OfflineDiarizationError& error) {
            // The kind is checked apart from the text, since callers can branch on it. The row's
            // name is added because the line number is the same for every row.
            EXPECT_EQ(error.kind(), item.kind) << item.name;
            EXPECT_EQ(std::string(error.what()), item.message) << item.name;
        }
    }
}

TEST(OfflineDiarizerConfigTest, TinyStepRatioStillStepsOneSample) {
    auto config = OfflineDiarizerConfig::defaultConfig();
    // 1e-9 of 160000 samples is 0.00016, which would become a step of 0 as a whole number. The
    // count is held at 1 or more, because windows advancing by 0 samples would never reach the end
    // of a recording.
    config.segmentation.stepRatio = 1e-9;
    EXPECT_EQ(config.samplesPerStep(), 1);
}

// An exact count and a minimum/maximum pair exclude each other: setting either form clears the
// other. The calls return a changed copy, so the chain goes from 2 to 5 speakers, to exactly 3,
// and back to at least 2 with no upper limit.
TEST(OfflineDiarizerConfigTest, SpeakerShortcutsReplaceTheCounts) {
    auto bounded = OfflineDiarizerConfig::defaultConfig().withSpeakers(2, 5);
    const auto exact = bounded.withSpeakers(3);
    // The counts are optionals, so EXPECT_FALSE tests that no value is present. A stored 0 would
    // count as present and fail here.
    EXPECT_FALSE(exact.clustering.minSpeakers);
    EXPECT_FALSE(exact.clustering.maxSpeakers);
    EXPECT_EQ(exact.clustering.numSpeakers, 3);
    EXPECT_EQ(bounded.clustering.minSpeakers, 2);  // receiver unchanged
    // An explicit nullopt selects the two-argument form, which also drops the exact count of 3
    // carried by the receiver.
    const auto back = exact.withSpeakers(2, std::nullopt);
    EXPECT_EQ(back.clustering.minSpeakers, 2);
    EXPECT_FALSE(back.clustering.maxSpeakers);
    EXPECT_FALSE(back.clustering.numSpeakers);
}

TEST(OfflineDiarizerConfigTest, FlatFormFixesTheFieldsItDoesNotTake) {
    // The arguments are positional and several neighbours share a type, so swapping two of them
    // can still compile. The checks below pick out values that reveal where some of the arguments
    // ended up.
    const auto config = OfflineDiarizerConfig::flat(
        0.7, 0.1, 0.9, 5.0, 8000, 0.5, 8, false, OfflineDiarizerConfig::EmbeddingSkipStrategy::maskSimilarity(0.9F),
        0.5, 0.2, true, 0.6F, 0.4F, 0.1, 0.2, 10, 1e-3, std::string("out.json"));
    // The batch of 32, the constrained assignment and the disabled re-embedding are fixed by the
    // factory and are not among its arguments.
    EXPECT_EQ(config.segmentation.batchSize, 32);
    EXPECT_TRUE(config.clustering.constrainedAssignment);
    EXPECT_FALSE(config.zeroVoteReembed.enabled);
    // 5.0 s at 8000 Hz gives 40000 samples, which shows that both the window and the rate were
    // taken from the arguments.
    EXPECT_EQ(config.samplesPerWindow(), 40000);
    EXPECT_EQ(config.embedding.skipStrategy.kind, OfflineDiarizerConfig::EmbeddingSkipStrategy::Kind::maskSimilarity);
    EXPECT_EQ(config.exportSettings.embeddingsPath, "out.json");
    EXPECT_NO_THROW(config.validate());
}

TEST(OfflineDiarizationErrorTest, Descriptions) {
    // EXPECT_STREQ compares the characters; EXPECT_EQ on what() would compare pointers. The
    // temporary error lives until the comparison is done, so its text is still valid then.
    EXPECT_STREQ(OfflineDiarizationError::noSpeechDetected().what(), "No speech detected in audio");
    EXPECT_STREQ(OfflineDiarizationError::processingFailed("abc").what(), "Processing failed: abc");
    EXPECT_STREQ(OfflineDiarizationError::exportFailed("x").what(), "Failed to export data: x");
}
