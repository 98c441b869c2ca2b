/*
 * Checks when the streaming windower issues a window and which samples it covers, as the test
 * passes in a growing total. Each window moves consumedSamples to its end, and a final flush
 * closes the windower until reset. The four expected numbers are start sample, end sample, start
 * frame and look-ahead frames.
 */
#include <gtest/gtest.h>

#include "ombrisonic/asr/unified/UnifiedStreamingWindower.h"

namespace ombrisonic {
namespace {

using Window = UnifiedStreamingWindower::Window;

TEST(UnifiedStreamingWindowerTest, WindowsGrowByOneChunkThenSlideOnFrameBoundaries) {
    UnifiedStreamingWindower windower(UnifiedConfig::standard(2, 2));
    EXPECT_FALSE(windower.nextWindow(5'119, false).has_value());
    // The first window needs chunk plus look-ahead, (2 + 2) * 1280 = 5,120 samples; later ones
    // need only 2 * 1280 = 2,560 more.
    EXPECT_EQ(windower.nextWindow(5'120, false), (Window{0, 5'120, 0, 2}));
    EXPECT_EQ(windower.nextWindow(7'680, false), (Window{0, 7'680, 0, 2}));
    EXPECT_FALSE(windower.nextWindow(10'239, false).has_value());

    // Every window is at most windowSamples long and starts on a frame boundary.
    std::int64_t total = 7'680;
    while (windower.consumedSamples < 94'720) {
        total += 2'560;
        const auto window = windower.nextWindow(total, false);
        ASSERT_TRUE(window.has_value());
        EXPECT_EQ(window->endSample, total);
        EXPECT_LE(window->endSample - window->startSample, 94'720);
    }
    EXPECT_EQ(windower.nextWindow(97'280, false), (Window{2'560, 97'280, 2, 2}));
    EXPECT_EQ(windower.nextWindow(99'840, false), (Window{5'120, 99'840, 4, 2}));
}

TEST(UnifiedStreamingWindowerTest, OffFrameEndsRoundTheStartUp) {
    UnifiedStreamingWindower windower(UnifiedConfig::standard(2, 2));
    // A window holds at most 94,720 samples; rounding the start down to 2,560 would make this one
    // 95,000 long.
    windower.consumedSamples = 95'000;
    // end 97,560: earliest start 2,840 rounds up to 3,840.
    EXPECT_EQ(windower.nextWindow(97'560, false), (Window{3'840, 97'560, 3, 2}));
}

TEST(UnifiedStreamingWindowerTest, FinalWindowFlushesTheLookAheadOnce) {
    UnifiedStreamingWindower windower(UnifiedConfig::standard(2, 2));
    ASSERT_TRUE(windower.nextWindow(5'120, false).has_value());
    // No new audio arrived, yet the same samples are issued again with look-ahead 0, so the last
    // two frames no longer count as look-ahead.
    EXPECT_EQ(windower.nextWindow(5'120, true), (Window{0, 5'120, 0, 0}));
    EXPECT_TRUE(windower.finalFlushEmitted);
    EXPECT_FALSE(windower.nextWindow(5'120, true).has_value());
    EXPECT_FALSE(windower.nextWindow(50'000, false).has_value());

    windower.reset();
    EXPECT_EQ(windower.nextWindow(5'120, false), (Window{0, 5'120, 0, 2}));
}

TEST(UnifiedStreamingWindowerTest, FinalWithAFullChunkStillIssuesTheRestLater) {
    UnifiedStreamingWindower windower(UnifiedConfig::standard(2, 2));
    // 6,000 samples, final: one window covers them all.
    EXPECT_EQ(windower.nextWindow(6'000, true), (Window{0, 5'120, 0, 2}));
    // The 880 samples left are less than a chunk, so the second call flushes them; a caller has to
    // keep asking after a final call.
    EXPECT_FALSE(windower.finalFlushEmitted);
    EXPECT_EQ(windower.nextWindow(6'000, true), (Window{0, 6'000, 0, 0}));
    EXPECT_TRUE(windower.finalFlushEmitted);
}

TEST(UnifiedStreamingWindowerTest, FinalOnNothingIssuesNothing) {
    UnifiedStreamingWindower windower(UnifiedConfig::standard(2, 2));
    EXPECT_FALSE(windower.nextWindow(0, true).has_value());
    // The flag stays clear, so audio that comes later can still be flushed.
    EXPECT_FALSE(windower.finalFlushEmitted);
    // Short audio, final: one window over it.
    EXPECT_EQ(windower.nextWindow(1'000, true), (Window{0, 1'000, 0, 0}));
}

TEST(UnifiedStreamingWindowerTest, FirstWindowOfEachGeometry) {
    struct Row {
        std::int64_t chunk, right, first;
    };
    // The first size is (chunk + right) * 1280, as in (7 + 1) * 1280 = 10,240.
    for (const Row& row : {Row{2, 2, 5'120}, Row{7, 1, 10'240}, Row{7, 7, 17'920}, Row{13, 13, 33'280}}) {
        UnifiedStreamingWindower windower(UnifiedConfig::standard(row.chunk, row.right));
        EXPECT_FALSE(windower.nextWindow(row.first - 1, false).has_value());
        EXPECT_EQ(windower.nextWindow(row.first, false), (Window{0, row.first, 0, row.right}));
    }
}

}  // namespace
}  // namespace ombrisonic
