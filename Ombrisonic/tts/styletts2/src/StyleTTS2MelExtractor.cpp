/*
 * Turns audio samples into a normalised log-mel matrix. The constructor does the costly setup
 * once: a centred Hann window, a triangular mel filterbank and an FFTW plan. compute() then pads
 * the signal, slides the window over it, takes the power spectrum of each frame and projects it
 * onto the filterbank before the log and the mean/std scaling. compute() only reads the members
 * and allocates its own FFT buffers, while plan creation and destruction go through the shared
 * planner mutex.
 */
#include "ombrisonic/tts/styletts2/StyleTTS2MelExtractor.h"

#include "ombrisonic/foundation/FftwPlanner.h"
#include "ombrisonic/tts/styletts2/StyleTTS2Error.h"

#include <fftw3.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <complex>
#include <mutex>
#include <string>

namespace ombrisonic {

namespace {

struct FftwFloatDeleter {
    void operator()(fftwf_complex* p) const noexcept { fftwf_free(p); }
};
using FftwBuffer = std::unique_ptr<fftwf_complex, FftwFloatDeleter>;

// fftwf_malloc returns SIMD-aligned memory, which lets a plan made on one pair of buffers run on
// another pair. It returns null on failure, so callers test the pointer before use.
FftwBuffer fftwBuffer(int n) {
    return FftwBuffer(static_cast<fftwf_complex*>(fftwf_malloc(sizeof(fftwf_complex) * static_cast<std::size_t>(n))));
}

// HTK mel scale and its inverse; 1000 Hz maps to about 1000 mel.
float htkMel(float hz) { return 2595.0f * std::log10(1.0f + hz / 700.0f); }
float htkHz(float mel) { return (std::pow(10.0f, mel / 2595.0f) - 1.0f) * 700.0f; }

}  // namespace

StyleTTS2MelExtractor::StyleTTS2MelExtractor(int nFFT, int winLength, int hopLength, int nMels, int filterSampleRate,
                                             float mean, float stdDev, float logEpsilon)
    : nFFT_(nFFT), winLength_(winLength), hopLength_(hopLength), nMels_(nMels), mean_(mean), std_(stdDev),
      logEps_(logEpsilon), nFreqBins_(nFFT / 2 + 1) {
    // winLength may not exceed nFFT because the window is centred inside an nFFT-long frame.
    if (nFFT <= 0 || winLength <= 0 || winLength > nFFT || hopLength <= 0 || nMels <= 0 || filterSampleRate <= 0) {
        throw StyleTTS2Error::invalidTensorShape(
            "mel_extractor", "positive sizes with winLength <= nFFT",
            "nFFT " + std::to_string(nFFT) + ", winLength " + std::to_string(winLength) + ", hopLength " +
                std::to_string(hopLength) + ", nMels " + std::to_string(nMels) + ", rate " +
                std::to_string(filterSampleRate));
    }
    window_ = hannWindow(winLength, nFFT);
    melFilterbankFlat_ = melFilterbank(nMels, nFFT, filterSampleRate);
    // These buffers exist only for planning and are freed when the constructor returns; compute()
    // supplies its own. The plan is out of place, so later executions must also use two distinct
    // buffers.
    auto in = fftwBuffer(nFFT);
    auto out = fftwBuffer(nFFT);
    if (in && out) {
        // The FFTW planner keeps global state and is not thread-safe, so every plan creation and
        // destruction here takes this lock.
        std::lock_guard lock(detail::fftwPlannerMutex());
        plan_ = fftwf_plan_dft_1d(nFFT, in.get(), out.get(), FFTW_FORWARD, FFTW_ESTIMATE);
    }
}

StyleTTS2MelExtractor::~StyleTTS2MelExtractor() {
    if (plan_ == nullptr) return;
    std::lock_guard lock(detail::fftwPlannerMutex());
    fftwf_destroy_plan(static_cast<fftwf_plan>(plan_));
}

// Builds a periodic Hann window (divisor winLength, not winLength - 1), centred in nFFT values
// with zeros around it. For winLength 4 and nFFT 8 the offset is 2 and indices 2 to 5 hold 0, 0.5,
// 1, 0.5. Lengths that do not fit give an all-zero window.
std::vector<float> StyleTTS2MelExtractor::hannWindow(int winLength, int nFFT) {
    std::vector<float> window(static_cast<std::size_t>(std::max(nFFT, 0)), 0.0f);
    if (winLength <= 0 || winLength > nFFT) return window;
    // One step below the float nearest to 2π; a library constant in its place could change the
    // last bits of the window.
    const float twoPi = std::bit_cast<float>(0x40C90FDAU);
    const int offset = (nFFT - winLength) / 2;
    for (int i = 0; i < winLength; ++i) {
        window[static_cast<std::size_t>(offset + i)] =
            (1.0f - std::cos(static_cast<float>(i) * twoPi / static_cast<float>(winLength))) * 0.5f;
    }
    return window;
}

// Returns nMels rows of nFFT / 2 + 1 weights, row by row. The nMels + 2 edge points are evenly
// spaced in mel, and filter m spans points m to m + 2, so neighbouring triangles overlap. Weights
// peak at 1 at most, with no scaling by filter area.
std::vector<float> StyleTTS2MelExtractor::melFilterbank(int nMels, int nFFT, int sampleRate) {
    const int bins = nFFT / 2 + 1;
    std::vector<float> bank(static_cast<std::size_t>(nMels) * static_cast<std::size_t>(bins), 0.0f);
    const float binWidth = static_cast<float>(sampleRate) / static_cast<float>(nFFT);
    std::vector<float> freqs(static_cast<std::size_t>(bins));
    for (int k = 0; k < bins; ++k) freqs[static_cast<std::size_t>(k)] = static_cast<float>(k) * binWidth;
    const float melMin = htkMel(0.0f);
    const float melMax = htkMel(static_cast<float>(sampleRate) * 0.5f);
    std::vector<float> hz(static_cast<std::size_t>(nMels) + 2);
    for (int i = 0; i < nMels + 2; ++i) {
        const float point = static_cast<float>(i) / static_cast<float>(nMels + 1) * (melMax - melMin) + melMin;
        hz[static_cast<std::size_t>(i)] = htkHz(point);
    }
    for (int m = 0; m < nMels; ++m) {
        const float left = hz[static_cast<std::size_t>(m)];
        const float centre = hz[static_cast<std::size_t>(m) + 1];
        const float right = hz[static_cast<std::size_t>(m) + 2];
        for (int k = 0; k < bins; ++k) {
            const float f = freqs[static_cast<std::size_t>(k)];
            if (f < left || f > right) continue;
            float weight = 0.0f;
            // With edges 100, 200 and 400 Hz, a bin at 150 Hz gets 50 / 100 = 0.5 and one at 300
            // Hz gets 100 / 200 = 0.5. The width tests avoid dividing by zero when edges coincide.
            if (f <= centre) {
                weight = centre - left > 0.0f ? (f - left) / (centre - left) : 0.0f;
            } else {
                weight = right - centre > 0.0f ? (right - f) / (right - centre) : 0.0f;
            }
            bank[static_cast<std::size_t>(m) * static_cast<std::size_t>(bins) + static_cast<std::size_t>(k)] =
                weight > 0.0f ? weight : 0.0f;
        }
    }
    return bank;
}

// Mirrors the signal at both ends without repeating the edge sample: 1 2 3 4 with pad 2 becomes 3
// 2 1 2 3 4 3 2. Indices are clamped, so input too short to mirror repeats its last sample on the
// left and its first on the right. Empty input gives 2 * pad zeros.
std::vector<float> StyleTTS2MelExtractor::reflectPad(std::span<const float> x, int pad) {
    if (pad <= 0) return {x.begin(), x.end()};
    const auto p = static_cast<std::size_t>(pad);
    const std::size_t n = x.size();
    if (n == 0) return std::vector<float>(2 * p, 0.0f);
    std::vector<float> out(n + 2 * p);
    for (std::size_t j = 0; j < p; ++j) out[j] = x[std::min(p - j, n - 1)];
    std::copy(x.begin(), x.end(), out.begin() + static_cast<std::ptrdiff_t>(p));
    for (std::size_t t = 0; t < p; ++t) {
        const std::ptrdiff_t source = static_cast<std::ptrdiff_t>(n) - 2 - static_cast<std::ptrdiff_t>(t);
        out[p + n + t] = x[static_cast<std::size_t>(std::max<std::ptrdiff_t>(source, 0))];
    }
    return out;
}

StyleTTS2MelExtractor::Mel StyleTTS2MelExtractor::compute(std::span<const float> audio) const {
    const auto padded = reflectPad(audio, nFFT_ / 2);
    if (padded.size() < static_cast<std::size_t>(nFFT_)) return {};
    // With nFFT 2048, hop 300 and 3000 samples, the padded length is 5048 and this gives 3000 /
    // 300 + 1 = 11 frames.
    const auto frames = (padded.size() - static_cast<std::size_t>(nFFT_)) / static_cast<std::size_t>(hopLength_) + 1;
    const auto bins = static_cast<std::size_t>(nFreqBins_);
    Mel result;
    result.frames = static_cast<int>(frames);
    result.mel.assign(static_cast<std::size_t>(nMels_) * frames, 0.0f);

    auto in = fftwBuffer(nFFT_);
    auto out = fftwBuffer(nFFT_);
    std::vector<float> power(bins, 0.0f);
    const bool transform = plan_ != nullptr && in && out;
    for (std::size_t t = 0; t < frames; ++t) {
        if (transform) {
            const float* frame = padded.data() + t * static_cast<std::size_t>(hopLength_);
            for (int i = 0; i < nFFT_; ++i) {
                in.get()[i][0] = frame[i] * window_[static_cast<std::size_t>(i)];
                in.get()[i][1] = 0.0f;
            }
            // Executing a shared plan on caller-owned arrays is thread-safe in FFTW, so no lock is
            // needed here.
            fftwf_execute_dft(static_cast<fftwf_plan>(plan_), in.get(), out.get());
            // Real input has a mirrored spectrum, so the first nFFT / 2 + 1 bins carry all the
            // information.
            for (std::size_t k = 0; k < bins; ++k) {
                const float re = out.get()[k][0];
                const float im = out.get()[k][1];
                power[k] = re * re + im * im;
            }
        }
        for (int m = 0; m < nMels_; ++m) {
            const float* row = melFilterbankFlat_.data() + static_cast<std::size_t>(m) * bins;
            float energy = 0.0f;
            for (std::size_t k = 0; k < bins; ++k) energy += row[k] * power[k];
            // The layout is band-major: all frames of band 0 come first, then band 1. A positive
            // logEps_ keeps the log finite for a silent band.
            result.mel[static_cast<std::size_t>(m) * frames + t] = (std::log(energy + logEps_) - mean_) / std_;
        }
    }
    return result;
}

}  // namespace ombrisonic
