/*
 * Turns a span of audio samples into log mel frames, one vector per hop. The audio is padded by
 * half a window on both sides, cut into overlapping frames, windowed, transformed, reduced to
 * magnitudes, projected onto mel bands and put through a floored natural logarithm. The window and
 * the filterbank are built once per process and shared by the extractors, while the FFT belongs to
 * one extractor and the scratch buffers to one call.
 */
#include "ombrisonic/tts/luxtts/LuxTtsMelExtractor.h"

#include "ombrisonic/foundation/RealFft.h"
#include "ombrisonic/tts/luxtts/LuxTtsConstants.h"

#include <cblas.h>

#include <algorithm>
#include <cmath>

namespace ombrisonic {
namespace {

constexpr int kMelFft = static_cast<int>(LuxTtsConstants::nFFT);
// A real transform of N samples has N / 2 + 1 distinct bins, from 0 Hz up to and including
// Nyquist.
constexpr int kMelBins = kMelFft / 2 + 1;
constexpr int kMelBands = static_cast<int>(LuxTtsConstants::nMels);
constexpr std::int64_t kMelHop = LuxTtsConstants::hopLength;
constexpr std::int64_t kMelHalf = LuxTtsConstants::nFFT / 2;

// Periodic Hann window: the divisor is the length, not the length minus one, so the first value is
// 0 but the last is not.
std::vector<float> makeLuxTtsHannWindow() {
    std::vector<float> window(static_cast<std::size_t>(kMelFft));
    // The float nearest 6.283185, not the one nearest 2 pi, as the model was trained with.
    constexpr float twoPi = 6.283185F;
    for (int i = 0; i < kMelFft; ++i) {
        window[static_cast<std::size_t>(i)] =
            (1.0F - std::cos(static_cast<float>(i) * twoPi / static_cast<float>(kMelFft))) * 0.5F;
    }
    return window;
}

double luxTtsMel(double hz) { return 2595.0 * std::log10(1.0 + hz / 700.0); }
double luxTtsHz(double mel) { return 700.0 * (std::pow(10.0, mel / 2595.0) - 1.0); }

// Row-major matrix of kMelBands rows by kMelBins columns, the layout extract() passes to BLAS. The
// kMelBands + 2 edges are evenly spaced in mel from 0 Hz to Nyquist, and band b uses edges b, b +
// 1 and b + 2, so neighbouring triangles overlap. The triangles are not scaled by their width.
std::vector<float> makeLuxTtsMelFilterbank() {
    const double nyquist = static_cast<double>(LuxTtsConstants::melSampleRate) / 2.0;
    const double top = luxTtsMel(nyquist);
    std::vector<double> edges(static_cast<std::size_t>(kMelBands + 2));
    for (std::size_t k = 0; k < edges.size(); ++k) {
        edges[k] = luxTtsHz(top * static_cast<double>(k) / static_cast<double>(kMelBands + 1));
    }
    std::vector<float> bank(static_cast<std::size_t>(kMelBands * kMelBins));
    for (int b = 0; b < kMelBands; ++b) {
        const double lower = edges[static_cast<std::size_t>(b)];
        const double centre = edges[static_cast<std::size_t>(b + 1)];
        const double upper = edges[static_cast<std::size_t>(b + 2)];
        for (int j = 0; j < kMelBins; ++j) {
            const double f = static_cast<double>(j) * nyquist / static_cast<double>(kMelBins - 1);
            const double rising = (f - lower) / (centre - lower);
            const double falling = (upper - f) / (upper - centre);
            // The smaller slope gives the triangle and the clamp zeroes what lies outside it. With
            // edges 100, 200 and 400 Hz, 150 Hz gives min(0.5, 1.25) = 0.5, and 500 Hz gives a
            // falling slope of -0.5, hence 0.
            bank[static_cast<std::size_t>(b * kMelBins + j)] = static_cast<float>(std::max(0.0, std::min(rising, falling)));
        }
    }
    return bank;
}

}  // namespace

const std::vector<float>& LuxTtsMelExtractor::hannWindow() {
    static const std::vector<float> window = makeLuxTtsHannWindow();
    return window;
}

const std::vector<float>& LuxTtsMelExtractor::melFilterbank() {
    static const std::vector<float> bank = makeLuxTtsMelFilterbank();
    return bank;
}

LuxTtsMelExtractor::LuxTtsMelExtractor() : fft_(std::make_unique<RealFft>(kMelFft)) {
    // Touching both tables here builds them during construction instead of in the first extract().
    hannWindow();
    melFilterbank();
}

LuxTtsMelExtractor::~LuxTtsMelExtractor() = default;

// Rounds to the nearest whole hop, half a hop going up. With a hop of 100, 49 samples give 0
// frames, 50 give 1 and 150 give 2.
std::int64_t LuxTtsMelExtractor::frameCount(std::int64_t sampleCount) {
    return (sampleCount + kMelHop / 2) / kMelHop;
}

std::vector<std::vector<float>> LuxTtsMelExtractor::extract(std::span<const float> audio) const {
    const auto n = static_cast<std::int64_t>(audio.size());
    if (n == 0) return {};
    const std::int64_t frames = frameCount(n);
    // Audio shorter than half a hop and an FFT without a plan both end in an empty result, like
    // empty audio.
    if (frames < 1 || !fft_->planned()) return {};

    // Reflected padding of half a window at each end, the edge sample not
    // repeated; indices clamp into the input when it is shorter than that.
    std::vector<float> padded(static_cast<std::size_t>(n + 2 * kMelHalf));
    for (std::int64_t k = 0; k < kMelHalf; ++k) {
        // With a half window of 4 and samples a b c d e f, the left padding is e d c b and so is
        // the right.
        padded[static_cast<std::size_t>(k)] = audio[static_cast<std::size_t>(std::min(n - 1, kMelHalf - k))];
        padded[static_cast<std::size_t>(n + kMelHalf + k)] =
            audio[static_cast<std::size_t>(std::max<std::int64_t>(0, n - 2 - k))];
    }
    std::copy(audio.begin(), audio.end(), padded.begin() + kMelHalf);

    const std::vector<float>& window = hannWindow();
    const std::vector<float>& bank = melFilterbank();
    RealFft::Buffers buffers(kMelFft);
    std::vector<float> magnitude(static_cast<std::size_t>(kMelBins));
    std::vector<std::vector<float>> out(static_cast<std::size_t>(frames));
    const float floorValue = LuxTtsConstants::logMelFloor;
    for (std::int64_t t = 0; t < frames; ++t) {
        // The last read stays inside padded: frames * hop is at most n + hop / 2, so the last
        // start is below n and a whole window still fits into n + 2 * kMelHalf.
        const float* source = padded.data() + t * kMelHop;
        float* frame = buffers.frame();
        for (int i = 0; i < kMelFft; ++i) frame[i] = source[i] * window[static_cast<std::size_t>(i)];
        fft_->transform(buffers);
        const float* spectrum = buffers.spectrum();
        for (int j = 0; j < kMelBins; ++j) {
            // The spectrum holds real and imaginary parts interleaved, two floats per bin.
            const float re = spectrum[2 * j];
            const float im = spectrum[2 * j + 1];
            magnitude[static_cast<std::size_t>(j)] = std::sqrt(re * re + im * im);
        }
        std::vector<float>& mel = out[static_cast<std::size_t>(t)];
        mel.resize(static_cast<std::size_t>(kMelBands));
        // The bands weight magnitudes, not powers. Beta is 0, so mel is overwritten by the
        // product.
        cblas_sgemv(CblasRowMajor, CblasNoTrans, kMelBands, kMelBins, 1.0F, bank.data(), kMelBins, magnitude.data(), 1,
                    0.0F, mel.data(), 1);
        // The floor comes before the logarithm, so a silent band gives log(floorValue) and not
        // minus infinity.
        for (float& value : mel) value = std::log(std::max(value, floorValue));
    }
    return out;
}

}  // namespace ombrisonic
