/*
 * Checks the log-mel front end through its public calls: how it builds its window and filter bank,
 * which hop lengths it refuses, how it counts frames, and the values it computes. The first tests
 * share engineConfig(), while the numeric ones use an 8-sample window so that expected values can
 * be worked out in the test itself. compute() returns rows indexed by band and then by frame, with
 * the frames from validFrames onward held at zero. padOrTruncate() brings such rows to a fixed
 * frame count.
 */
#include "ombrisonic/asr/cohere/CohereAsrError.h"
#include "ombrisonic/asr/cohere/CohereMelSpectrogram.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

namespace ombrisonic {
namespace {

CohereMelSpectrogram::Config engineConfig() { return {16000, 400, 160, 128, 0.0f, 8000.0f, 0.97f, 2.0f, 5.96e-8f, 1e-5f}; }

std::vector<float> sine(size_t n, double hz) {
    std::vector<float> samples(n);
    for (size_t i = 0; i < n; ++i) samples[i] = static_cast<float>(0.3 * std::sin(2 * M_PI * hz * static_cast<double>(i) / 16000));
    return samples;
}

TEST(CohereMelSpectrogram, BuildsWindowAndFilterBank) {
    const CohereMelSpectrogram mel(engineConfig());
    EXPECT_EQ(mel.nFFT(), 512);
    // A 512-point transform of real samples has 512 / 2 + 1 = 257 distinct bins. The bank is flat,
    // one band after another, so bin j of a band sits at band * 257 + j.
    EXPECT_EQ(mel.melFilterFlat().size(), 128u * 257u);
    // The 400-sample window is centred in 512 slots, with (512 - 400) / 2 = 56 zeros on each side,
    // so it covers indexes 56 to 455. Both of its end points are zero as well, and the first
    // positive value is at 57.
    EXPECT_EQ(mel.paddedWindow()[55], 0.0f);
    EXPECT_EQ(mel.paddedWindow()[56], 0.0f);
    EXPECT_GT(mel.paddedWindow()[57], 0.0f);
    EXPECT_NEAR(mel.paddedWindow()[56 + 200], 1.0f, 1e-4);
    EXPECT_EQ(mel.paddedWindow()[455], 0.0f);
    EXPECT_EQ(mel.paddedWindow()[456], 0.0f);
    // The transform size is the smallest power of two that holds the window, so 512 stays 512 and
    // 513 goes up to 1024.
    for (int64_t win : {1, 512, 513}) {
        auto config = engineConfig();
        config.winLength = win;
        EXPECT_EQ(CohereMelSpectrogram(config).nFFT(), win == 1 ? 1 : win == 512 ? 512 : 1024);
    }
    // Every band has some weight and none is negative.
    for (size_t band = 0; band < 128; ++band) {
        float peak = 0;
        for (size_t j = 0; j < 257; ++j) {
            EXPECT_GE(mel.melFilterFlat()[band * 257 + j], 0.0f);
            peak = std::max(peak, mel.melFilterFlat()[band * 257 + j]);
        }
        EXPECT_GT(peak, 0.0f) << band;
    }
}

TEST(CohereMelSpectrogram, RefusesUnusableConfigurations) {
    auto config = engineConfig();
    config.hopLength = 0;
    EXPECT_THROW(CohereMelSpectrogram{config}, CohereAsrError);
    config.hopLength = -1;
    EXPECT_THROW(CohereMelSpectrogram{config}, CohereAsrError);
}

TEST(CohereMelSpectrogram, FramesAndValidFrames) {
    const CohereMelSpectrogram mel(engineConfig());
    const auto out = mel.compute(sine(16000, 440));
    // 16000 samples hold 100 whole hops of 160. Padding at both ends adds one more frame, which is
    // present as column 100 but is not valid and stays zero.
    EXPECT_EQ(out.validFrames, 100);
    ASSERT_EQ(out.mel.size(), 128u);
    ASSERT_EQ(out.mel[0].size(), 101u);
    for (const auto& row : out.mel) EXPECT_EQ(row[100], 0.0f);
    // Normalised rows have mean 0 over the valid frames.
    double sum = 0;
    for (size_t t = 0; t < 100; ++t) sum += out.mel[10][t];
    EXPECT_NEAR(sum / 100, 0.0, 1e-3);

    // Without samples the padding alone still fills one frame, so each row has one zero column and
    // callers need no special case for empty rows.
    const auto empty = mel.compute({});
    EXPECT_EQ(empty.validFrames, 0);
    ASSERT_EQ(empty.mel[0].size(), 1u);
    for (const auto& row : empty.mel) EXPECT_EQ(row[0], 0.0f);
    // Negative counts give 0 and partial hops are dropped: 159 samples make no frame, 160 make
    // one.
    EXPECT_EQ(mel.validFrameCount(-5), 0);
    EXPECT_EQ(mel.validFrameCount(159), 0);
    EXPECT_EQ(mel.validFrameCount(160), 1);
}

// A small transform checked against a direct DFT in double precision.
TEST(CohereMelSpectrogram, MatchesADirectComputation) {
    const CohereMelSpectrogram::Config config{16000, 8, 4, 3, 0.0f, 8000.0f, 0.5f, 2.0f, 1e-3f, 1e-5f};
    const CohereMelSpectrogram mel(config);
    const std::vector<float> x{0.1f, -0.4f, 0.9f, 0.2f, -0.3f, 0.5f, 0.0f, -0.8f, 0.6f};
    const auto out = mel.compute(x);
    ASSERT_EQ(out.validFrames, 2);
    std::vector<double> y(x.size());
    // The first sample has no predecessor and passes unchanged; the second becomes -0.4 - 0.5 *
    // 0.1 = -0.45. This filter runs before the zero padding is added.
    for (size_t i = 0; i < x.size(); ++i) y[i] = i == 0 ? x[0] : x[i] - 0.5 * x[i - 1];
    std::vector<double> padded(4, 0.0);
    padded.insert(padded.end(), y.begin(), y.end());
    padded.insert(padded.end(), 4, 0.0);
    // Nine samples plus 4 zeros on each side make 17, so there are (17 - 8) / 4 + 1 = 3 frames, of
    // which 9 / 4 = 2 are valid.
    const size_t frames = (padded.size() - 8) / 4 + 1;
    ASSERT_EQ(out.mel[0].size(), frames);
    std::vector<std::vector<double>> logMel(3, std::vector<double>(frames));
    for (size_t t = 0; t < frames; ++t) {
        std::vector<double> powerBins(5);
        for (size_t k = 0; k < 5; ++k) {
            std::complex<double> sum;
            for (size_t i = 0; i < 8; ++i)
                sum += padded[t * 4 + i] * mel.paddedWindow()[i] * std::polar(1.0, -2 * M_PI * double(k * i) / 8);
            // std::norm is the squared magnitude, which matches the exponent of 2 in the
            // configuration.
            powerBins[k] = std::norm(sum);
        }
        for (size_t b = 0; b < 3; ++b) {
            double e = 0;
            for (size_t k = 0; k < 5; ++k) e += mel.melFilterFlat()[b * 5 + k] * powerBins[k];
            logMel[b][t] = std::log(e + 1e-3);
        }
    }
    for (size_t b = 0; b < 3; ++b) {
        const double mean = (logMel[b][0] + logMel[b][1]) / 2;
        // The deviation uses n - 1, which is 1 for two valid frames. The third frame must not
        // enter the mean or the deviation.
        const double sd = std::sqrt((std::pow(logMel[b][0] - mean, 2) + std::pow(logMel[b][1] - mean, 2)) / 1);
        for (size_t t = 0; t < 2; ++t)
            EXPECT_NEAR(out.mel[b][t], (logMel[b][t] - mean) / (sd + 1e-5), 2e-3) << b << "," << t;
        for (size_t t = 2; t < frames; ++t) EXPECT_EQ(out.mel[b][t], 0.0f);
    }
}

TEST(CohereMelSpectrogram, SingleValidFrameKeepsItsLogValue) {
    // Five samples hold one whole hop of 4, so there is one valid frame, for which a divisor of n
    // - 1 would be zero.
    const CohereMelSpectrogram::Config config{16000, 8, 4, 2, 0.0f, 8000.0f, 0.0f, 2.0f, 1.0f, 1e-5f};
    const CohereMelSpectrogram mel(config);
    const auto out = mel.compute({0, 0, 0, 0, 0});
    EXPECT_EQ(out.validFrames, 1);
    for (const auto& row : out.mel) {
        EXPECT_FLOAT_EQ(row[0], 0.0f);  // log(0 + 1)
        for (size_t t = 1; t < row.size(); ++t) EXPECT_EQ(row[t], 0.0f);
    }
    // Constant bands normalise to zero.
    auto guarded = config;
    // log(0.5) is not zero, so a zero here has to come from subtracting the mean. The deviation
    // over the 10 valid frames is zero too, and the small constant added to it keeps the division
    // finite.
    guarded.logZeroGuard = 0.5f;
    const auto flat = CohereMelSpectrogram(guarded).compute(std::vector<float>(40, 0.0f));
    for (const auto& row : flat.mel)
        for (float v : row) EXPECT_EQ(v, 0.0f);
}

TEST(CohereMelSpectrogram, PadOrTruncate) {
    // Cutting the rows to 3500 frames also caps the length, which would otherwise point past the
    // data.
    const auto longer = CohereMelSpectrogram::padOrTruncate(std::vector(2, std::vector<float>(3600, 1.0f)), 3550, 3500);
    EXPECT_EQ(longer.mel[1].size(), 3500u);
    EXPECT_EQ(longer.featureLength, 3500);
    // Padding adds zero columns but leaves the length at 100, so the added frames are not counted
    // as audio.
    const auto shorter = CohereMelSpectrogram::padOrTruncate(std::vector(2, std::vector<float>(101, 1.0f)), 100, 3500);
    EXPECT_EQ(shorter.mel[0].size(), 3500u);
    EXPECT_EQ(shorter.mel[0][101], 0.0f);
    EXPECT_EQ(shorter.featureLength, 100);
    EXPECT_EQ(CohereMelSpectrogram::padOrTruncate({}, 5, 3500).featureLength, 0);
}

}  // namespace
}  // namespace ombrisonic
