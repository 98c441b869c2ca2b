/*
 * Pins down how the model's configuration record is read, checked and used to size the recurrent
 * state. A snake_case JSON record is the common starting point: it is decoded, written back in
 * camelCase and decoded again, or altered by a key or two to see it refused. The state test then
 * builds arrays from the same record and separates copies that share arrays from copies that own
 * them.
 */
#include "ombrisonic/diarization/lseend/LSEENDMetadata.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace {

using ombrisonic::LSEENDError;
using ombrisonic::LSEENDMetadata;
using ombrisonic::LSEENDState;

// The key at the end is unknown to the decoder and must be ignored, not refused.
nlohmann::json snakeConfig() {
    return {{"chunk_size", 10},  {"frame_duration_seconds", 0.1}, {"max_speakers", 4}, {"sample_rate", 8000},
            {"max_nspks", 6},    {"hop_length", 80},              {"win_length", 200}, {"n_mels", 23},
            {"context_size", 7}, {"subsampling", 10},             {"conv_delay", 9},   {"n_units", 16},
            {"n_heads", 4},      {"enc_n_layers", 2},             {"dec_n_layers", 2}, {"conv_kernel_size", 15},
            {"unused_key", "x"}};
}

TEST(LSEENDMetadata, SnakeAndCamelCase) {
    const auto snake = LSEENDMetadata::decode(snakeConfig().dump());
    EXPECT_EQ(snake.chunkSize, 10);
    EXPECT_FLOAT_EQ(snake.frameDurationSeconds, 0.1F);
    EXPECT_EQ(snake.maxNspks, 6);
    EXPECT_EQ(snake.encNLayers, 2);
    // Nine steps of 10 between the chunk's ten frames, seven frames of context on both sides, and
    // one: 90 + 14 + 1 = 105.
    EXPECT_EQ(snake.melFrames(), 9 * 10 + 2 * 7 + 1);
    EXPECT_EQ(snake.headDim(), 4);
    const auto camel = LSEENDMetadata::decode(snake.encode());
    EXPECT_EQ(camel, snake);
    EXPECT_TRUE(snake.encode().starts_with("{\"chunkSize\":10,\"frameDurationSeconds\":"));
}

TEST(LSEENDMetadata, RefusedRecords) {
    // True only for an LSEENDError of the right kind. Any other exception escapes and fails the
    // test, so JSON errors have to arrive already converted.
    const auto refuses = [](nlohmann::json config) {
        try {
            LSEENDMetadata::decode(config.dump());
        } catch (const LSEENDError& error) {
            return error.kind() == LSEENDError::Kind::initializationFailed;
        }
        return false;
    };
    auto missing = snakeConfig();
    missing.erase("conv_kernel_size");
    EXPECT_TRUE(refuses(missing));
    auto mistyped = snakeConfig();
    mistyped["n_heads"] = "four";
    EXPECT_TRUE(refuses(mistyped));
    auto zero = snakeConfig();
    zero["n_heads"] = 0;
    EXPECT_TRUE(refuses(zero));
    auto negativeDelay = snakeConfig();
    negativeDelay["conv_delay"] = -1;
    EXPECT_TRUE(refuses(negativeDelay));
    auto huge = snakeConfig();
    // A valid JSON integer that must be refused for its size; a single head leaves the head size
    // at the full 2^40.
    huge["n_units"] = std::int64_t{1} << 40;
    huge["n_heads"] = 1;
    EXPECT_TRUE(refuses(huge));
    auto noDelay = snakeConfig();
    // Zero is allowed for the delay, unlike for the head count above.
    noDelay["conv_delay"] = 0;
    EXPECT_FALSE(refuses(noDelay));
}

TEST(LSEENDMetadata, DerivedValues) {
    LSEENDMetadata m;
    // The FFT size is the window rounded up to a power of two: 512 stays, 513 goes to 1024, and 0
    // stays 0.
    const std::pair<std::int64_t, std::int64_t> windows[] = {{400, 512}, {512, 512}, {513, 1024}, {1, 1}, {0, 0}};
    for (const auto& [win, fft] : windows) {
        m.winLength = win;
        EXPECT_EQ(m.nFFT(), fft) << win;
    }
    m.chunkSize = 1;
    m.subsampling = 99;
    m.contextSize = 7;
    // With one frame in the chunk there is no step between frames, so the subsampling of 99 drops
    // out: 0 + 14 + 1.
    EXPECT_EQ(m.melFrames(), 15);
    m.nUnits = 100;
    m.nHeads = 3;
    // Integer division: 100 / 3 is cut to 33.
    EXPECT_EQ(m.headDim(), 33);
}

TEST(LSEENDState, ShapesResetAndCopies) {
    const auto m = LSEENDMetadata::decode(snakeConfig().dump());
    LSEENDState state(m);
    EXPECT_EQ(state.encRetKv->shape(), (std::vector<std::int64_t>{2, 1, 4, 4, 4}));
    EXPECT_EQ(state.cnnWindow->shape(), (std::vector<std::int64_t>{1, 16, 18}));
    EXPECT_EQ(state.decRetKv->shape(), (std::vector<std::int64_t>{2, 6, 4, 4, 4}));
    EXPECT_EQ(state.encConvCache->shape(), (std::vector<std::int64_t>{2, 1, 15, 16}));

    state.encRetScale->setValue(std::int64_t{0}, 3.0);
    // Plain assignment shares the arrays, so the later 5.0 shows here; copy() owns its values and
    // keeps 3.0.
    const auto shared = state;
    const auto independent = state.copy();
    state.encRetScale->setValue(std::int64_t{0}, 5.0);
    EXPECT_EQ(shared.encRetScale->value(std::int64_t{0}), 5.0);
    EXPECT_EQ(independent.encRetScale->value(std::int64_t{0}), 3.0);

    const auto array = state.decRetKv;
    array->setValue(std::int64_t{7}, 1.0);
    state.reset();
    // Reset clears the values inside the existing array, so pointers taken earlier remain valid.
    EXPECT_EQ(state.decRetKv, array);
    EXPECT_EQ(array->value(std::int64_t{7}), 0.0);
    // Copies from independent into state, bringing back the 3.0 that the reset had cleared.
    independent.copy(state);
    EXPECT_EQ(state.encRetScale->value(std::int64_t{0}), 3.0);
}

}  // namespace
