/*
 * Checks the arithmetic that turns a span in seconds into model windows: conversion to a sample
 * range, splitting of long ranges, repetition of short pieces and averaging of the resulting
 * embeddings. spanFailure fixes the audio at 10 s of 16 kHz samples and returns the error message.
 */
#include "ombrisonic/diarization/offline/OfflineDiarizationError.h"
#include "ombrisonic/diarization/offline/SpanWindows.h"

#include <gtest/gtest.h>

#include <limits>

using ombrisonic::SampleRange;

namespace {

std::string spanFailure(double start, double end) {
    try {
        ombrisonic::spanSampleRange(16000, 160000, start, end);
    } catch (const ombrisonic::OfflineDiarizationError& error) {
        return error.what();
    }
    return "no error";
}

}  // namespace

TEST(SpanWindowsTest, SecondsToSamples) {
    EXPECT_EQ(ombrisonic::spanSampleRange(16000, 160000, 1.0, 2.5), (SampleRange{16000, 40000}));
    // A negative start is likewise raised to 0.
    EXPECT_EQ(ombrisonic::spanSampleRange(16000, 160000, -1.0, 20.0), (SampleRange{0, 160000}));  // cut at the end
}

TEST(SpanWindowsTest, FailureTable) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(spanFailure(nan, 2.0), "Invalid span: span [nans, 2.0s) is not finite");
    EXPECT_EQ(spanFailure(3.0, 2.0), "Invalid span: span [3.0s, 2.0s) ends before it starts");
    // A start exactly at the end of the audio is already refused.
    EXPECT_EQ(spanFailure(10.0, 12.0), "Invalid span: span [10.0s, 12.0s) starts after the audio ends (10.0s)");
    // An empty span has its own error kind, separate from the invalid ones.
    EXPECT_EQ(spanFailure(2.0, 2.0), "Processing failed: embedSpan: empty span [2.0s, 2.0s)");
}

TEST(SpanWindowsTest, TwentyFiveSecondsMakeThreePieces) {
    // 25 s need three windows of at most 10 s, and the pieces are nearly equal instead of 10, 10
    // and 5 s. Inner bounds round down, 400000 / 3 to 133333, and each piece starts where the
    // previous one ends, so no sample is lost.
    const auto pieces = ombrisonic::splitIntoWindows({0, 400000}, 160000);
    ASSERT_EQ(pieces.size(), 3U);
    EXPECT_EQ(pieces[0], (SampleRange{0, 133333}));
    EXPECT_EQ(pieces[1], (SampleRange{133333, 266666}));
    EXPECT_EQ(pieces[2], (SampleRange{266666, 400000}));
    // An empty range or a window size of zero gives no pieces.
    EXPECT_TRUE(ombrisonic::splitIntoWindows({5, 5}, 160000).empty());
    EXPECT_TRUE(ombrisonic::splitIntoWindows({0, 5}, 0).empty());
    EXPECT_EQ(ombrisonic::splitIntoWindows({0, 160000}, 160000).size(), 1U);
}

TEST(SpanWindowsTest, ShortPiecesRepeat) {
    const std::vector<float> piece = {1, 2, 3};
    EXPECT_EQ(ombrisonic::repeatToWindow(piece, 7), (std::vector<float>{1, 2, 3, 1, 2, 3, 1}));
    // With nothing to repeat, the window is filled with zeros.
    EXPECT_EQ(ombrisonic::repeatToWindow({}, 3), (std::vector<float>{0, 0, 0}));
    std::vector<float> half(8000, 0.5F);
    half[0] = 9.0F;
    // The marker at the start of the 8000 samples appears once per repetition, and 160000 / 8000
    // is 20.
    const auto window = ombrisonic::repeatToWindow(half, 160000);
    EXPECT_EQ(std::count(window.begin(), window.end(), 9.0F), 20);  // twenty repetitions
}

TEST(SpanWindowsTest, Averages) {
    // Each sum is divided by its count, so {2, 4} over 2 becomes {1, 2}. An entry with count 0
    // stays empty.
    EXPECT_EQ(ombrisonic::averageEmbeddings({{2, 4}, {}, {3}}, {2, 0, 1}),
              (std::vector<std::vector<float>>{{1, 2}, {}, {3}}));
}
