/*
 * Pins down the configuration presets, the sizes derived from them, the initial streaming state
 * and the wording of errors, without loading a model.
 */
#include "ombrisonic/diarization/nemotron3/Nemotron3Config.h"

#include <gtest/gtest.h>

namespace {

using ombrisonic::Nemotron3Config;
using ombrisonic::Nemotron3Error;
using ombrisonic::Nemotron3StreamingState;

TEST(Nemotron3Config, LookupByName) {
    struct Case {
        std::string name;
        std::optional<std::string> file;
        bool split;
    };
    // The cases show that an -int8 suffix adds _int8 to the file name and may be repeated, that it
    // needs a known name in front, and that lookup is case-sensitive.
    const std::vector<Case> cases{
        {"low", "Nemotron3Diarizer_low.mlmodelc", false},
        {"low-int8", "Nemotron3Diarizer_low_int8.mlmodelc", false},
        {"low-int8-int8", "Nemotron3Diarizer_low_int8_int8.mlmodelc", false},
        {"fast32-split-w8a8-int8", "Nemotron3Diarizer_s32_split_w8a8_int8.mlmodelc", true},
        {"verylow", "Nemotron3Diarizer_verylow.mlmodelc", false},
        {"ultra", "Nemotron3Diarizer_ultra.mlmodelc", false},
        {"c256-split", "Nemotron3Diarizer_c256_split.mlmodelc", true},
        {"-int8", std::nullopt, false},
        {"nothing-int8", std::nullopt, false},
        {"", std::nullopt, false},
        {"Low", std::nullopt, false},
        {"veryLow", std::nullopt, false},
    };
    for (const auto& c : cases) {
        const auto config = Nemotron3Config::preset(c.name);
        // Must stop the test on a mismatch, because the lines below dereference both optionals.
        // Names expected to be unknown end at the continue.
        ASSERT_EQ(config.has_value(), c.file.has_value()) << c.name;
        if (!config) continue;
        EXPECT_EQ(config->modelFileName, *c.file) << c.name;
        EXPECT_EQ(config->splitGraph, c.split) << c.name;
    }
    EXPECT_EQ(Nemotron3Config::preset("c128-split")->chunkLen, 128);
    EXPECT_EQ(Nemotron3Config::preset("fast")->fifoLen, 40);
}

TEST(Nemotron3Config, DerivedValues) {
    const auto low = Nemotron3Config::low();
    // The numbers hang together: 13 encoder rows x 8 mel frames = 104, and 264 cache + 264 FIFO +
    // 13 chunk rows = 541. At 0.08 s a row, 13 rows make the 1.04 s latency.
    EXPECT_EQ(low.chunkEncFrames(), 13);
    EXPECT_EQ(low.chunkMelFrames(), 104);
    EXPECT_EQ(low.packedFrames(), 541);
    EXPECT_NEAR(low.chunkSeconds(), 0.72, 1e-12);
    EXPECT_NEAR(low.latencySeconds(), 1.04, 1e-12);
    EXPECT_EQ(low.hubSubdirectory(), "monolithic/v2");
    const auto offline = Nemotron3Config::offline();
    EXPECT_EQ(offline.chunkEncFrames(), 380);
    EXPECT_EQ(offline.chunkMelFrames(), 3040);
    // Of the 684 packed rows 380 belong to the chunk, leaving 304 for cache and FIFO.
    EXPECT_EQ(offline.packedFrames(), 684);
    EXPECT_NEAR(offline.latencySeconds(), 30.4, 1e-9);
    const auto split = *Nemotron3Config::preset("c256-split");
    EXPECT_EQ(split.chunkEncFrames(), 260);
    EXPECT_EQ(split.packedFrames(), 564);
    EXPECT_EQ(split.hubSubdirectory(), "split");
    const Nemotron3Config custom(2, 1, 1, 10, 20, 5, "x.mlmodelc", false);
    EXPECT_FLOAT_EQ(custom.outputFrameSeconds(), 0.01F);
    EXPECT_EQ(custom.spkcacheSilFramesPerSpk, 1);
}

TEST(Nemotron3Config, StateAndErrors) {
    const Nemotron3StreamingState low(Nemotron3Config::low());
    // A new state has its buffers at full capacity, which the updater relies on when it copies
    // rows into place.
    EXPECT_EQ(low.spkcache.size(), 264U * 512U);
    EXPECT_EQ(low.spkcachePreds.size(), 264U * 8U);
    EXPECT_EQ(low.fifo.size(), 264U * 512U);
    EXPECT_EQ(low.fifoPreds.size(), 264U * 8U);
    const Nemotron3StreamingState fast(Nemotron3Config::fast());
    EXPECT_EQ(fast.fifo.size(), 40U * 512U);
    EXPECT_EQ(fast.fifoPreds.size(), 40U * 8U);
    EXPECT_FALSE(fast.spkcacheCompressed);
    EXPECT_STREQ(Nemotron3Error::invalidState("x").what(), "Invalid Nemotron 3 diarization state: x");
    EXPECT_STREQ(Nemotron3Error::modelLoadFailed("y").what(), "Failed to load Nemotron 3 diarization model: y");
}

}  // namespace
