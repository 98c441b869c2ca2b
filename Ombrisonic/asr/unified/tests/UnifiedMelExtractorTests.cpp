/*
 * Checks the mel features of a fixed-size window of which only the first samples may be valid. The
 * extractor takes the whole window plus the valid count, and returns an array of constant shape
 * with the number of valid frames beside it. Frames past that number must be zero, whatever the
 * padding holds.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "ombrisonic/asr/unified/UnifiedMelExtractor.h"

namespace ombrisonic {
namespace {

std::vector<float> unifiedTestWindow(std::int64_t size, std::int64_t validSamples, float padding) {
    std::vector<float> samples(static_cast<std::size_t>(size), padding);
    // A 440 Hz tone plus a small pattern that repeats every 13 samples. The valid count must not
    // exceed the size, as the loop writes by index without a check.
    for (std::int64_t i = 0; i < validSamples; ++i) {
        samples[static_cast<std::size_t>(i)] =
            0.3f * static_cast<float>(std::sin(2.0 * std::numbers::pi * 440.0 * static_cast<double>(i) / 16000.0)) +
            0.05f * static_cast<float>((i * 7919) % 13) / 13.0f;
    }
    return samples;
}

TEST(UnifiedMelExtractorTest, GeometryOfEachConfiguration) {
    struct Row {
        std::int64_t chunk, right, totalFrames;
    };
    // Totals follow from 160 samples per mel frame plus one: the 2 and 2 window has 94,720
    // samples, so 592 + 1 = 593.
    for (const Row& row : {Row{2, 2, 593}, Row{7, 1, 625}, Row{7, 7, 673}, Row{13, 13, 769}}) {
        UnifiedMelExtractor extractor(UnifiedConfig::standard(row.chunk, row.right));
        EXPECT_EQ(extractor.totalFrames(), row.totalFrames);
        EXPECT_EQ(extractor.nMels(), 128);
    }
}

TEST(UnifiedMelExtractorTest, ValidFramesAreNormalisedPerBinAndTheRestIsZero) {
    UnifiedMelExtractor extractor(UnifiedConfig::standard(2, 2));
    const std::int64_t valid = 16'000;  // 100 mel frames
    // Loud padding must not leak into the result.
    const auto samples = unifiedTestWindow(extractor.windowSamples(), valid, 0.9f);
    const auto features = extractor.extract(samples, valid);

    ASSERT_EQ(features.mel->shape(), (std::vector<std::int64_t>{1, 128, 593}));
    EXPECT_EQ(features.mel->dataType(), platform::ml::DataType::float32);
    ASSERT_EQ(features.melLength->dataType(), platform::ml::DataType::int32);
    EXPECT_EQ(features.melLength->data<std::int32_t>()[0], 100);

    // The bins sampled include the first and last. Dividing by 99 below, one less than the frame
    // count, matches the unbiased variance.
    for (const std::int64_t m : {0, 20, 64, 127}) {
        double sum = 0, squares = 0;
        for (std::int64_t f = 0; f < 100; ++f) {
            const double v = features.mel->value({0, m, f});
            sum += v;
            squares += v * v;
        }
        EXPECT_NEAR(sum / 100.0, 0.0, 1e-4) << m;
        // Unbiased variance of a normalised bin is just under 1 (the epsilon).
        EXPECT_NEAR(squares / 99.0, 1.0, 1e-2) << m;
        for (std::int64_t f = 100; f < 593; ++f) ASSERT_EQ(features.mel->value({0, m, f}), 0.0) << m << " " << f;
    }
}

TEST(UnifiedMelExtractorTest, NoValidSamplesGiveZeros) {
    UnifiedMelExtractor extractor(UnifiedConfig::standard(2, 2));
    const auto samples = unifiedTestWindow(extractor.windowSamples(), 0, 0.5f);
    const auto features = extractor.extract(samples, 0);
    EXPECT_EQ(features.melLength->data<std::int32_t>()[0], 0);
    const float* data = features.mel->data<float>();
    // Walks the flat buffer, so each bin and frame is checked. A NaN from normalising over no
    // frames would fail too.
    for (std::int64_t i = 0; i < features.mel->count(); ++i) ASSERT_EQ(data[i], 0.0f) << i;
}

TEST(UnifiedMelExtractorTest, OneValidFrameBecomesZero) {
    UnifiedMelExtractor extractor(UnifiedConfig::standard(2, 2));
    // 200 samples hold one whole step of 160, hence one valid frame. Its mean is the value itself,
    // so it becomes zero, and the unbiased divisor of 1 - 1 = 0 must not turn it into NaN.
    const auto samples = unifiedTestWindow(extractor.windowSamples(), 200, 0.0f);
    const auto features = extractor.extract(samples, 200);
    EXPECT_EQ(features.melLength->data<std::int32_t>()[0], 1);
    for (std::int64_t m = 0; m < 128; ++m) ASSERT_EQ(features.mel->value({0, m, 0}), 0.0) << m;
}

}  // namespace
}  // namespace ombrisonic
