/*
 * Compares RealFft's power spectrum with a DFT summed directly in double precision, for sizes that
 * include one and non-powers of two, and checks that sizes below one are refused.
 */
#include "ombrisonic/foundation/RealFft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <stdexcept>
#include <vector>

namespace ombrisonic {
namespace {

TEST(RealFft, PowerSpectrumIsTheUnscaledDft) {
    for (int n : {1, 6, 8, 12}) {
        const RealFft fft(n);
        ASSERT_TRUE(fft.planned());
        RealFft::Buffers buffers(n);
        std::vector<double> x(static_cast<size_t>(n));
        // The chained assignment gives x the value as stored in the frame, so both transforms see
        // the same rounded input.
        for (int i = 0; i < n; ++i) x[static_cast<size_t>(i)] = buffers.frame()[i] = std::sin(0.7 * i) + 0.25f * i;
        std::vector<float> power(static_cast<size_t>(fft.bins()));
        fft.powerSpectrum(buffers, power.data());
        for (int k = 0; k < fft.bins(); ++k) {
            std::complex<double> sum;
            for (int i = 0; i < n; ++i) sum += x[static_cast<size_t>(i)] * std::polar(1.0, -2 * M_PI * k * i / n);
            // The tolerance grows with the bin's power; the added 1 keeps it usable near zero.
            EXPECT_NEAR(power[static_cast<size_t>(k)], std::norm(sum), 1e-4 * (1 + std::norm(sum))) << n << ":" << k;
        }
    }
}

TEST(RealFft, RefusesEmptySizes) {
    EXPECT_THROW(RealFft(0), std::invalid_argument);
    EXPECT_THROW(RealFft::Buffers(-2), std::invalid_argument);
}

}  // namespace
}  // namespace ombrisonic
