/*
 * Exercises the model wrapper with fixtures whose output can be worked out by hand. An input
 * object carries the mel frames, the warm-up mask and the recurrent state; each prediction reads
 * it and updates that state in place, so two calls on one input are two steps of a stream. Other
 * cases cover snapshots, inputs of the wrong size, a model without a config, and loading from a
 * local cache.
 */
#include "ombrisonic/diarization/lseend/LSEENDModel.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <numeric>

namespace {

using ombrisonic::LSEENDError;
using ombrisonic::LSEENDInput;
using ombrisonic::LSEENDModel;
using ombrisonic::LSEENDState;
namespace ml = platform::ml;

std::filesystem::path lseendFixture(const std::string& name) {
    return tvtest::fixturePath("diarization/streaming/lseend/" + name);
}

TEST(LSEENDModel, ReadsItsConfigAndCarriesStateInPlace) {
    const LSEENDModel model(lseendFixture("state_step.onnx"), ml::ComputeUnits::cpuOnly);
    const auto& m = model.metadata();
    EXPECT_EQ(m.chunkSize, 4);
    EXPECT_EQ(m.melFrames(), 9);
    LSEENDInput input(m);
    const auto scale = input.state().encRetScale;
    std::vector<float> mel(9 * 3);
    // Mel frame r holds 3r, 3r + 1 and 3r + 2, so an expected value shows which frame and band it
    // came from.
    std::iota(mel.begin(), mel.end(), 0.0F);
    input.loadInputs(mel, std::vector<float>{0, 0, 1, 1});
    // The two leading zeros of the mask are the warm-up frames, and predict leaves their rows out
    // of its result.
    EXPECT_EQ(input.warmupFrames(), 2);
    const auto probs = model.predict(input);
    // Frames 2 and 3 of the chunk, bands 0 and 1.
    EXPECT_EQ(probs, (std::vector<float>{6, 7, 9, 10}));
    model.predict(input);
    EXPECT_EQ(input.state().encRetScale, scale);  // the same array, updated in place
    // The fixture adds one per prediction, so this value counts the steps taken on the current
    // state.
    EXPECT_EQ(scale->value(std::int64_t{0}), 2.0);

    // A snapshot keeps its values; a fresh state assigned is the one updated next.
    const auto snapshot = input.state().copy();
    input.setState(LSEENDState(m));
    model.predict(input);
    EXPECT_EQ(input.state().encRetScale->value(std::int64_t{0}), 1.0);
    EXPECT_EQ(snapshot.encRetScale->value(std::int64_t{0}), 2.0);
    input.resetState();
    EXPECT_EQ(input.state().decRetKv->value(std::int64_t{3}), 0.0);

    input.setWarmupFrames(4);
    // All four frames of the chunk are warm-up, which leaves no row to return.
    EXPECT_TRUE(model.predict(input).empty());
}

TEST(LSEENDModel, InputChecksAndFailures) {
    const LSEENDModel model(lseendFixture("state_step.onnx"), ml::ComputeUnits::cpuOnly);
    LSEENDInput input(model.metadata());
    // "probs" is an output of the model, so the input must not offer it.
    EXPECT_FALSE(input.featureValue("probs").has_value());
    EXPECT_EQ(input.featureNames().size(), 8U);
    input.loadInputs(std::vector<float>(27), std::vector<float>{1, 1, 1, 1});
    EXPECT_EQ(input.warmupFrames(), 0);
    try {
        // One value short of 9 frames by 3 bands.
        input.loadInputs(std::vector<float>(26), std::vector<float>{0, 1, 1, 1});
        FAIL();
    } catch (const LSEENDError& error) {
        EXPECT_STREQ(error.what(), "Input size mismatch: new=26 expected=27");
    }
    try {
        LSEENDModel unconfigured(lseendFixture("state_step_no_config.onnx"), ml::ComputeUnits::cpuOnly);
        FAIL();
    } catch (const LSEENDError& error) {
        EXPECT_STREQ(error.what(), "No `config` found in model metadata");
    }
    // A cached model is loaded without any download.
    const auto root = std::filesystem::temp_directory_path() / ("lseend_cache_" + std::to_string(::getpid()));
    // The process id keeps parallel runs apart. The path below the root must match the layout the
    // loader looks up for this variant and step size, otherwise the cached file is not found.
    const auto path = root / "ls-eend/dih3/optimized/dih3/100ms/ls_eend_dih3_100ms.onnx";
    std::filesystem::create_directories(path.parent_path());
    std::filesystem::copy_file(lseendFixture("state_step.onnx"), path);
    const auto cached = LSEENDModel::loadFromHuggingFace(ombrisonic::ModelNames::LSEEND::Variant::dihard3,
                                                         ombrisonic::ModelNames::LSEEND::StepSize::step100ms, root,
                                                         ml::ComputeUnits::cpuOnly);
    // Two speakers is the fixture's own value, which shows that the copied file was the one
    // loaded.
    EXPECT_EQ(cached->metadata().maxSpeakers, 2);
    std::filesystem::remove_all(root);
}

}  // namespace
