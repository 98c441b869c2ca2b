#include "ombrisonic/asr/cohere/CohereMelSpectrogram.h"

#include "ombrisonic/asr/cohere/CohereAsrError.h"
#include "ombrisonic/foundation/FftwPlanner.h"

#include <cblas.h>
#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <new>

namespace ombrisonic {
namespace {

constexpr double kCohereMelLogStep = 0.068751775;

double cohereHzToMel(double hz) { return hz < 1000.0 ? hz / 66.666664 : 15.0 + std::log(hz / 1000.0) / kCohereMelLogStep; }
double cohereMelToHz(double mel) { return mel < 15.0 ? 66.666664 * mel : 1000.0 * std::exp((mel - 15.0) * kCohereMelLogStep); }

struct CohereFftwFloats {
    float* data;
    explicit CohereFftwFloats(size_t n) : data(fftwf_alloc_real(std::max<size_t>(n, 1))) {
        if (!data) throw std::bad_alloc();
        std::fill(data, data + std::max<size_t>(n, 1), 0.0f);
    }
    ~CohereFftwFloats() { fftwf_free(data); }
    CohereFftwFloats(const CohereFftwFloats&) = delete;
    CohereFftwFloats& operator=(const CohereFftwFloats&) = delete;
};

struct CohereFftwComplex {
    fftwf_complex* data;
    explicit CohereFftwComplex(size_t n) : data(fftwf_alloc_complex(std::max<size_t>(n, 1))) {
        if (!data) throw std::bad_alloc();
    }
    ~CohereFftwComplex() { fftwf_free(data); }
    CohereFftwComplex(const CohereFftwComplex&) = delete;
    CohereFftwComplex& operator=(const CohereFftwComplex&) = delete;
};

}  // namespace

// Planned once; compute() runs it on its own aligned buffers (new-array execute).
struct CohereMelSpectrogram::Plan {
    fftwf_plan plan = nullptr;
    ~Plan() {
        std::lock_guard lock(detail::fftwPlannerMutex());
        if (plan) fftwf_destroy_plan(plan);
    }
};

CohereMelSpectrogram::CohereMelSpectrogram(const Config& config) : config_(config) {
    if (config.hopLength <= 0) throw CohereAsrError::invalidInput("Mel hop length must be positive");
    if (config.nMels < 0) throw CohereAsrError::invalidInput("Mel band count must not be negative");
    const int64_t n = config.winLength;
    if (n >= 2) {
        nFFT_ = 2;
        while (nFFT_ < n) {
            if (nFFT_ > (int64_t{1} << 29)) throw CohereAsrError::invalidInput("Mel window length is too large");
            nFFT_ *= 2;
        }
    }
    const auto f = static_cast<size_t>(nFFT_);
    paddedWindow_.assign(f, 0.0f);
    if (n >= 2) {
        const size_t offset = static_cast<size_t>((nFFT_ - n) / 2);
        for (int64_t i = 0; i < n; ++i)
            paddedWindow_[offset + static_cast<size_t>(i)] =
                static_cast<float>(0.5 * (1.0 - std::cos(2.0 * M_PI * static_cast<double>(i) / static_cast<double>(n - 1))));
    }

    const size_t bins = f / 2 + 1;
    const auto bands = static_cast<size_t>(config.nMels);
    melFilterFlat_.assign(bands * bins, 0.0f);
    const double melLow = cohereHzToMel(config.fMin);
    const double step = (cohereHzToMel(config.fMax) - melLow) / static_cast<double>(bands + 1);
    std::vector<double> hz(bands + 2);
    for (size_t k = 0; k < hz.size(); ++k) hz[k] = cohereMelToHz(melLow + static_cast<double>(k) * step);
    for (size_t band = 0; band < bands; ++band) {
        const double lower = hz[band], centre = hz[band + 1], upper = hz[band + 2];
        const double area = upper - lower > 1e-10 ? 2.0 / (upper - lower) : 2e10;
        for (size_t j = 0; j < bins; ++j) {
            const double u = static_cast<double>(j) * static_cast<double>(config.sampleRate) / static_cast<double>(nFFT_);
            if (u < lower || u > upper) continue;
            const double weight = u <= centre ? (u - lower) / std::max(1e-10, centre - lower)
                                              : (upper - u) / std::max(1e-10, upper - centre);
            melFilterFlat_[band * bins + j] = static_cast<float>(weight * area);
        }
    }

    plan_ = std::make_unique<Plan>();
    CohereFftwFloats in(f);
    CohereFftwComplex out(bins);
    {
        std::lock_guard lock(detail::fftwPlannerMutex());
        plan_->plan = fftwf_plan_dft_r2c_1d(static_cast<int>(nFFT_), in.data, out.data, FFTW_ESTIMATE);
    }
    if (!plan_->plan) throw CohereAsrError::invalidInput("Mel window length cannot be transformed");
}

CohereMelSpectrogram::~CohereMelSpectrogram() = default;

int64_t CohereMelSpectrogram::validFrameCount(int64_t sampleCount) const {
    return std::max<int64_t>(0, sampleCount) / config_.hopLength;
}

CohereMelSpectrogram::Output CohereMelSpectrogram::compute(const std::vector<float>& samples) const {
    const auto n = static_cast<int64_t>(samples.size());
    const int64_t hop = config_.hopLength;
    const auto f = static_cast<size_t>(nFFT_);
    const size_t half = f / 2;
    const size_t bins = half + 1;
    const auto bands = static_cast<size_t>(config_.nMels);
    Output output;
    output.validFrames = n / hop;

    // Pre-emphasised signal with nFFT / 2 zeros on each side.
    std::vector<float> padded(static_cast<size_t>(n) + 2 * half, 0.0f);
    const bool emphasise = config_.preemph != 0.0f && n >= 2;
    for (int64_t i = 0; i < n; ++i) {
        const auto index = static_cast<size_t>(i);
        padded[half + index] = emphasise && i > 0 ? samples[index] - config_.preemph * samples[index - 1] : samples[index];
    }
    const auto frames = static_cast<size_t>((static_cast<int64_t>(padded.size()) - nFFT_) / hop + 1);

    // Bin-major power table so that one matrix product applies the filter bank to every frame.
    std::vector<float> power(bins * frames);
    CohereFftwFloats frame(f);
    CohereFftwComplex spectrum(bins);
    const float exponent = config_.magPower / 2.0f;
    for (size_t t = 0; t < frames; ++t) {
        const float* start = padded.data() + t * static_cast<size_t>(hop);
        for (size_t i = 0; i < f; ++i) frame.data[i] = start[i] * paddedWindow_[i];
        fftwf_execute_dft_r2c(plan_->plan, frame.data, spectrum.data);
        for (size_t j = 0; j < bins; ++j) {
            const float re = spectrum.data[j][0], im = spectrum.data[j][1];
            float value = re * re + im * im;
            if (exponent != 1.0f) value = std::pow(value, exponent);
            power[j * frames + t] = value;
        }
    }

    std::vector<float> mel(bands * frames, 0.0f);
    if (bands > 0 && frames > 0)
        cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasNoTrans, static_cast<int>(bands), static_cast<int>(frames),
                    static_cast<int>(bins), 1.0f, melFilterFlat_.data(), static_cast<int>(bins), power.data(),
                    static_cast<int>(frames), 0.0f, mel.data(), static_cast<int>(frames));

    const auto valid = static_cast<size_t>(std::min<int64_t>(output.validFrames, static_cast<int64_t>(frames)));
    output.mel.resize(bands);
    for (size_t band = 0; band < bands; ++band) {
        auto& row = output.mel[band];
        row.assign(mel.begin() + static_cast<std::ptrdiff_t>(band * frames),
                   mel.begin() + static_cast<std::ptrdiff_t>((band + 1) * frames));
        for (float& value : row) value = std::log(value + config_.logZeroGuard);
        if (valid > 1) {
            double sum = 0;
            for (size_t t = 0; t < valid; ++t) sum += row[t];
            const float mean = static_cast<float>(sum / static_cast<double>(valid));
            double squares = 0;
            for (size_t t = 0; t < valid; ++t) squares += (row[t] - mean) * (row[t] - mean);
            float deviation = static_cast<float>(std::sqrt(squares / static_cast<double>(valid - 1)));
            if (!std::isfinite(deviation)) deviation = 0.0f;
            for (size_t t = 0; t < valid; ++t) row[t] = (row[t] - mean) / (deviation + config_.cmvnEpsilon);
        }
        std::fill(row.begin() + static_cast<std::ptrdiff_t>(valid), row.end(), 0.0f);
    }
    return output;
}

CohereMelSpectrogram::Fixed CohereMelSpectrogram::padOrTruncate(std::vector<std::vector<float>> mel,
                                                                 int64_t validFrames, int64_t fixedFrames) {
    if (mel.empty()) return {std::move(mel), 0};
    const auto fixed = static_cast<size_t>(std::max<int64_t>(0, fixedFrames));
    const size_t current = mel.front().size();
    if (current > fixed) {
        for (auto& row : mel) row.resize(std::min(row.size(), fixed));
    } else if (current < fixed) {
        const size_t extra = fixed - current;
        for (auto& row : mel) row.insert(row.end(), extra, 0.0f);
    }
    return {std::move(mel), std::min(validFrames, fixedFrames)};
}

}  // namespace ombrisonic
