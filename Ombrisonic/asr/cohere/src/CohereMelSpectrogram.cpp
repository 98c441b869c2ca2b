/*
 * Turns audio samples into log-mel features, normalised per band. The constructor does the one-off
 * work: it checks the configuration, then builds the padded window, the flat filter bank and the
 * FFT plan. computeSlice() reads these and writes to local buffers: it frames the signal, takes
 * the spectra, applies the filter bank in one matrix product and normalises over the valid frames.
 * padOrTruncate() then fits the result to a fixed frame count.
 */
#include "ombrisonic/asr/cohere/CohereMelSpectrogram.h"

#include "ombrisonic/asr/cohere/CohereAsrError.h"
#include "ombrisonic/foundation/AudioMelSpectrogram.h"
#include "ombrisonic/foundation/RealFft.h"

#include <cblas.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace ombrisonic {

// Planned once; compute() transforms on buffers of its own.
struct CohereMelSpectrogram::Plan {
    RealFft fft;
    explicit Plan(int size) : fft(size) {}
};

CohereMelSpectrogram::CohereMelSpectrogram(const Config& config) : config_(config) {
    if (config.hopLength <= 0) throw CohereAsrError::invalidInput("Mel hop length must be positive");
    if (config.nMels < 0) throw CohereAsrError::invalidInput("Mel band count must not be negative");
    if (config.nMels > std::numeric_limits<int>::max()) throw CohereAsrError::invalidInput("Mel band count is too large");
    const int64_t n = config.winLength;
    // The transform size is the window length rounded up to a power of two, so 400 gives 512. The
    // check inside the loop stops growth at 2^30, which keeps the later casts to int in range.
    if (n >= 2) {
        nFFT_ = 2;
        while (nFFT_ < n) {
            if (nFFT_ > (int64_t{1} << 29)) throw CohereAsrError::invalidInput("Mel window length is too large");
            nFFT_ *= 2;
        }
    }
    const auto f = static_cast<size_t>(nFFT_);
    paddedWindow_.assign(f, 0.0f);
    if (n >= 1) {
        const auto window = AudioMelSpectrogram::makeHannWindow(static_cast<int>(n), false);
        // Centres the window in the transform frame: with 400 in 512, 56 zeros come before it and
        // 56 after.
        std::copy(window.begin(), window.end(), paddedWindow_.begin() + (nFFT_ - n) / 2);
    }

    const auto rows = AudioMelSpectrogram::makeMelFilterbank(static_cast<int>(nFFT_), static_cast<int>(config.nMels),
                                                              static_cast<int>(config.sampleRate), config.fMin,
                                                              config.fMax);
    // Bands lie one after another, f / 2 + 1 weights each, which is the row-major layout the
    // matrix product in computeSlice() expects.
    melFilterFlat_.reserve(static_cast<size_t>(config.nMels) * (f / 2 + 1));
    for (const auto& row : rows) melFilterFlat_.insert(melFilterFlat_.end(), row.begin(), row.end());

    plan_ = std::make_unique<Plan>(static_cast<int>(nFFT_));
    if (!plan_->fft.planned()) throw CohereAsrError::invalidInput("Mel window length cannot be transformed");
}

// Defined here because unique_ptr needs the complete Plan type to destroy it.
CohereMelSpectrogram::~CohereMelSpectrogram() = default;

int64_t CohereMelSpectrogram::validFrameCount(int64_t sampleCount) const {
    return std::max<int64_t>(0, sampleCount) / config_.hopLength;
}

CohereMelSpectrogram::Output CohereMelSpectrogram::computeSlice(std::span<const float> samples) const {
    const auto n = static_cast<int64_t>(samples.size());
    const int64_t hop = config_.hopLength;
    const auto f = static_cast<size_t>(nFFT_);
    const size_t half = f / 2;
    const size_t bins = half + 1;
    const auto bands = static_cast<size_t>(config_.nMels);
    Output output;
    // Counts whole hops of real audio. For an even transform size the centred framing below yields
    // one frame more: 16000 samples at hop 160 give 101 frames, of which 100 are valid.
    output.validFrames = n / hop;

    // Pre-emphasised signal with nFFT / 2 zeros on each side.
    std::vector<float> padded(static_cast<size_t>(n) + 2 * half, 0.0f);
    const bool emphasise = config_.preemph != 0.0f && n >= 2;
    for (int64_t i = 0; i < n; ++i) {
        const auto index = static_cast<size_t>(i);
        // Reads the previous value from samples, not from padded, so the filter does not feed on
        // its own output. The first sample has no predecessor and passes unchanged.
        padded[half + index] = emphasise && i > 0 ? samples[index] - config_.preemph * samples[index - 1] : samples[index];
    }
    const auto frames = static_cast<size_t>((static_cast<int64_t>(padded.size()) - nFFT_) / hop + 1);

    // Bin-major power table so that one matrix product applies the filter bank to every frame.
    std::vector<float> power(bins * frames);
    RealFft::Buffers buffers(static_cast<int>(nFFT_));
    std::vector<float> bin(bins);
    // The power spectrum is raised to magPower / 2: a magPower of 2 leaves it as it is and 1 takes
    // the square root.
    const float exponent = config_.magPower / 2.0f;
    for (size_t t = 0; t < frames; ++t) {
        const float* start = padded.data() + t * static_cast<size_t>(hop);
        float* frame = buffers.frame();
        for (size_t i = 0; i < f; ++i) frame[i] = start[i] * paddedWindow_[i];
        plan_->fft.powerSpectrum(buffers, bin.data());
        for (size_t j = 0; j < bins; ++j) {
            float value = bin[j];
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
        // Mean and deviation come from the valid frames alone, so trailing frames cannot shift
        // them. The deviation divides by valid - 1, hence the need for two frames; a single valid
        // frame keeps its plain log value.
        if (valid > 1) {
            double sum = 0;
            for (size_t t = 0; t < valid; ++t) sum += row[t];
            const float mean = static_cast<float>(sum / static_cast<double>(valid));
            double squares = 0;
            for (size_t t = 0; t < valid; ++t) squares += (row[t] - mean) * (row[t] - mean);
            float deviation = static_cast<float>(std::sqrt(squares / static_cast<double>(valid - 1)));
            // With a non-finite deviation the division falls back to cmvnEpsilon alone.
            if (!std::isfinite(deviation)) deviation = 0.0f;
            for (size_t t = 0; t < valid; ++t) row[t] = (row[t] - mean) / (deviation + config_.cmvnEpsilon);
        }
        // Frames past the valid count become zero, the same value padOrTruncate() uses for
        // padding.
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
        // The amount is taken from the first row and added to each one, so the rows must have
        // equal length.
        const size_t extra = fixed - current;
        for (auto& row : mel) row.insert(row.end(), extra, 0.0f);
    }
    // Cutting may remove valid frames, so the count is capped too: 4000 valid frames cut to 3500
    // report 3500.
    return {std::move(mel), std::min(validFrames, fixedFrames)};
}

}  // namespace ombrisonic
