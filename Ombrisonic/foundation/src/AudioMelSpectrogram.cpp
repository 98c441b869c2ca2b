/*
 * Computes log-mel features from audio: each frame is windowed, transformed to a power spectrum,
 * weighted by triangular mel bands and logged. The constructor checks the options and prepares the
 * window, filterbank and transform once; the compute methods then differ in padding, frame count
 * and output layout but share the same last two steps. The frame buffer and power spectrum are
 * members that each frame overwrites, so calls on one object must not overlap. The flat variants
 * can also apply pre-emphasis and round the frame count up, which compute does not.
 */
#include "ombrisonic/foundation/AudioMelSpectrogram.h"

#include "ombrisonic/foundation/RealFft.h"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>
#include <stdexcept>
#include <utility>

namespace ombrisonic {
namespace {

// The single-precision constants the features were defined with; models were
// trained on features made with exactly these values.
constexpr float kTwoPi = 6.283185f;       // one unit in the last place below 2 pi
constexpr float kHzPerMel = 66.666664f;   // 200 / 3
constexpr float kLogStep = 0.068751775f;  // ln(6.4) / 27
constexpr float kMinLogMel = 15.000001f;  // 1000 / kHzPerMel
constexpr float kMinLogHz = 1000.0f;
// These checks pin the exact bit patterns, so an edit to a literal that shifts even the last bit
// fails to compile.
static_assert(std::bit_cast<std::uint32_t>(kTwoPi) == 0x40C90FDAu);
static_assert(std::bit_cast<std::uint32_t>(kHzPerMel) == 0x42855555u);
static_assert(std::bit_cast<std::uint32_t>(kLogStep) == 0x3D8CCDBBu);
static_assert(std::bit_cast<std::uint32_t>(kMinLogMel) == 0x41700001u);

// The scale is linear below 1000 Hz and logarithmic from there on: 500 Hz is 7.5 mel, and 6400 Hz
// is about 15 + 27 = 42 mel.
float hzToMel(float hz) {
    if (hz >= kMinLogHz) {
        return kMinLogMel + std::log(hz / kMinLogHz) / kLogStep;
    }
    return hz / kHzPerMel;
}

// Inverse of hzToMel, switching at the same point, so 42 mel comes back as about 6400 Hz. The two
// must change together or the band edges shift.
float melToHz(float mel) {
    if (mel >= kMinLogMel) {
        return kMinLogHz * std::exp((mel - kMinLogMel) * kLogStep);
    }
    return mel * kHzPerMel;
}

[[noreturn]] void invalid(const std::string& what) {
    throw std::invalid_argument("AudioMelSpectrogram: " + what);
}

}  // namespace

// The transform of one frame. buffers.frame() is kept zeroed outside the window.
struct AudioMelSpectrogram::Fft {
    RealFft fft;
    RealFft::Buffers buffers;
    explicit Fft(int n) : fft(n), buffers(n) {}
};

AudioMelSpectrogram::AudioMelSpectrogram() : AudioMelSpectrogram(Options{}) {}

// Takes the options by value so that a supplied window or filterbank can be moved in. fMax_ is
// half the sample rate, and padTo_ is raised to at least 1 because zeroFlatResult divides by it.
AudioMelSpectrogram::AudioMelSpectrogram(Options options)
    : sampleRate_(options.sampleRate),
      nFFT_(options.nFFT),
      hopLength_(options.hopLength),
      winLength_(options.winLength),
      fMax_(static_cast<float>(options.sampleRate) * 0.5f),
      preemph_(options.preemph),
      logFloor_(options.logFloor),
      logFloorMode_(options.logFloorMode),
      nMels_(options.nMels),
      padTo_(std::max(1, options.padTo)),
      windowPeriodic_(options.windowPeriodic) {
    // Checked before any table is built, since the sizes and divisions below rely on these values
    // being positive.
    if (sampleRate_ <= 0) invalid(fmt::format("sampleRate must be above 0 (got {})", sampleRate_));
    if (nFFT_ <= 0) invalid(fmt::format("nFFT must be above 0 (got {})", nFFT_));
    if (hopLength_ <= 0) invalid(fmt::format("hopLength must be above 0 (got {})", hopLength_));
    if (winLength_ < 0 || winLength_ > nFFT_) {
        invalid(fmt::format("winLength must be from 0 to nFFT {} (got {})", nFFT_, winLength_));
    }
    if (nMels_ <= 0) invalid(fmt::format("nMels must be above 0 (got {})", nMels_));

    // A real transform has this many distinct bins: nFFT 512 gives 257.
    const int bins = nFFT_ / 2 + 1;
    if (options.window) {
        if (options.window->size() != static_cast<std::size_t>(winLength_)) {
            invalid(fmt::format("window holds {} values, winLength is {}", options.window->size(), winLength_));
        }
        hannWindow_ = std::move(*options.window);
    } else {
        hannWindow_ = makeHannWindow(winLength_, windowPeriodic_);
    }

    if (options.filterbankFlat) {
        const auto expected = static_cast<std::size_t>(nMels_) * static_cast<std::size_t>(bins);
        if (options.filterbankFlat->size() != expected) {
            invalid(fmt::format("filterbank holds {} values, {} x {} expected", options.filterbankFlat->size(),
                                nMels_, bins));
        }
        melFilterbankFlat_ = std::move(*options.filterbankFlat);
        melFilterbank_.reserve(static_cast<std::size_t>(nMels_));
        for (int m = 0; m < nMels_; ++m) {
            // The flat table holds one band after another, bins values each. Both forms are filled
            // whichever one was supplied, and projectAndLog reads the flat one.
            const auto first = melFilterbankFlat_.begin() + static_cast<std::ptrdiff_t>(m) * bins;
            melFilterbank_.emplace_back(first, first + bins);
        }
    } else {
        melFilterbank_ = makeMelFilterbank(nFFT_, nMels_, sampleRate_, fMin_, fMax_);
        melFilterbankFlat_.reserve(static_cast<std::size_t>(nMels_) * static_cast<std::size_t>(bins));
        for (const auto& row : melFilterbank_) {
            melFilterbankFlat_.insert(melFilterbankFlat_.end(), row.begin(), row.end());
        }
    }

    // Rows are mostly zeros; summing only their non-zero stretch gives the same sums.
    bandFirstBin_.assign(static_cast<std::size_t>(nMels_), 0);
    bandEndBin_.assign(static_cast<std::size_t>(nMels_), 0);
    for (int m = 0; m < nMels_; ++m) {
        const float* row = melFilterbankFlat_.data() + static_cast<std::ptrdiff_t>(m) * bins;
        // For a row 0, 0, 0.5, 1, 0.5, 0 this gives first 2 and end 5, end being exclusive. A row
        // of zeros gives first equal to end, so its sum is 0 and the band comes out as the log of
        // the floor.
        int first = 0;
        while (first < bins && row[first] == 0.0f) ++first;
        int end = bins;
        while (end > first && row[end - 1] == 0.0f) --end;
        bandFirstBin_[static_cast<std::size_t>(m)] = first;
        bandEndBin_[static_cast<std::size_t>(m)] = end;
    }

    fft_ = std::make_unique<Fft>(nFFT_);
    // Its size is also where projectAndLog gets the number of bins, so it must match the
    // filterbank rows.
    powerSpec_.assign(static_cast<std::size_t>(bins), 0.0f);
}

AudioMelSpectrogram::~AudioMelSpectrogram() = default;

std::vector<float> AudioMelSpectrogram::makeHannWindow(int length, bool periodic) {
    if (length <= 0) return {};
    // The symmetric formula divides by length - 1; a one-point window is all pass.
    if (!periodic && length == 1) return {1.0f};
    // A periodic window leaves out the closing zero: length 4 gives 0, 0.5, 1, 0.5, while a
    // symmetric window of length 5 gives 0, 0.5, 1, 0.5, 0.
    const float denominator = static_cast<float>(periodic ? length : length - 1);
    std::vector<float> window(static_cast<std::size_t>(length));
    for (int i = 0; i < length; ++i) {
        window[static_cast<std::size_t>(i)] = (1.0f - std::cos(static_cast<float>(i) * kTwoPi / denominator)) * 0.5f;
    }
    return window;
}

// Builds one row of bin weights per band. The band edges are evenly spaced in mel and converted
// back to Hz, so bands widen as frequency rises.
std::vector<std::vector<float>> AudioMelSpectrogram::makeMelFilterbank(int nFFT, int nMels, int sampleRate,
                                                                       float fMin, float fMax) {
    if (nFFT <= 0 || nMels <= 0) return {};
    const int bins = nFFT / 2 + 1;
    const float melMin = hzToMel(fMin);
    const float melMax = hzToMel(fMax);

    // Neighbouring triangles overlap: band m rises from edge m to m + 1 and falls to m + 2, hence
    // two edges more than bands.
    std::vector<float> edges(static_cast<std::size_t>(nMels) + 2);
    const float bandCount = static_cast<float>(nMels + 1);
    for (std::size_t i = 0; i < edges.size(); ++i) {
        // The order of these float operations affects the last bits of the edges, so rearranging
        // them changes the features slightly.
        edges[i] = melToHz(static_cast<float>(i) * (melMax - melMin) / bandCount + melMin);
    }

    std::vector<float> binHz(static_cast<std::size_t>(bins));
    for (int j = 0; j < bins; ++j) {
        // With 16000 Hz and nFFT 512 the bins are 31.25 Hz apart, so bin 32 sits at 1000 Hz.
        binHz[static_cast<std::size_t>(j)] =
            static_cast<float>(j) * static_cast<float>(sampleRate) / static_cast<float>(nFFT);
    }

    std::vector<std::vector<float>> rows(static_cast<std::size_t>(nMels),
                                         std::vector<float>(static_cast<std::size_t>(bins), 0.0f));
    for (std::size_t m = 0; m < rows.size(); ++m) {
        const float lower = edges[m];
        const float centre = edges[m + 1];
        const float upper = edges[m + 2];
        // Gives each triangle an area of 1, so wide bands do not outweigh narrow ones. For edges
        // 100, 200 and 300 Hz the scale is 0.01: a bin at 150 Hz weighs 0.005 and one at 200 Hz
        // weighs 0.01.
        const float scale = 2.0f / (upper - lower);
        for (std::size_t j = 0; j < binHz.size(); ++j) {
            const float hz = binHz[j];
            if (lower <= hz && hz < centre) {
                rows[m][j] = (hz - lower) * scale / (centre - lower);
            } else if (centre <= hz && hz <= upper) {
                rows[m][j] = (upper - hz) * scale / (upper - centre);
            }
        }
    }
    return rows;
}

void AudioMelSpectrogram::computePowerSpectrum() {
    // Without a plan powerSpec_ keeps its contents, which are the constructor's zeros if no
    // transform has run.
    if (!fft_->fft.planned()) return;
    fft_->fft.powerSpectrum(fft_->buffers, powerSpec_.data());
}

// Writes one frame's bands, stride values apart: 1 places them side by side, the frame count
// places them in separate rows per band.
void AudioMelSpectrogram::projectAndLog(float* out, std::int64_t stride) const {
    const std::ptrdiff_t bins = static_cast<std::ptrdiff_t>(powerSpec_.size());
    for (int m = 0; m < nMels_; ++m) {
        const float* row = melFilterbankFlat_.data() + m * bins;
        float sum = 0.0f;
        for (int j = bandFirstBin_[static_cast<std::size_t>(m)]; j < bandEndBin_[static_cast<std::size_t>(m)]; ++j) {
            sum += row[j] * powerSpec_[static_cast<std::size_t>(j)];
        }
        // Both modes keep the log away from zero and give log(logFloor_) for silence. The additive
        // one shifts every sum a little, while the other leaves sums above the floor untouched.
        const float value = logFloorMode_ == LogFloorMode::additive ? std::log(sum + logFloor_)
                                                                    : std::log(std::max(sum, logFloor_));
        out[m * stride] = value;
    }
}

AudioMelSpectrogram::FlatResult AudioMelSpectrogram::zeroFlatResult(std::int64_t frames) const {
    // Refuse counts whose sizes would wrap; anything below fails at allocation if too big.
    const std::int64_t limit = std::numeric_limits<std::int64_t>::max() / 8 / nMels_ - padTo_;
    if (frames > limit) throw std::length_error(fmt::format("AudioMelSpectrogram: {} frames is too many", frames));
    FlatResult result;
    result.melLength = frames;
    // Rounds up to a multiple of padTo_: 10 frames with padTo_ 8 give 17 / 8 * 8 = 16. The 6 extra
    // frames stay 0.0, and melLength still says 10.
    result.numFrames = (frames + padTo_ - 1) / padTo_ * padTo_;
    result.mel.assign(static_cast<std::size_t>(result.numFrames) * static_cast<std::size_t>(nMels_), 0.0f);
    return result;
}

// Holds one frame of zeros, so mel has nMels_ values even when there is no audio. padTo_ is not
// applied here.
AudioMelSpectrogram::FlatResult AudioMelSpectrogram::emptyFlatResult() const {
    return FlatResult{std::vector<float>(static_cast<std::size_t>(nMels_), 0.0f), 0, 1};
}

// Needs at least one sample, which both callers check, as pre-emphasis reads audio[0]. The two
// strides decide the layout of out.
void AudioMelSpectrogram::computeInto(std::span<const float> audio, float lastAudioSample, PaddingMode padding,
                                      std::int64_t frames, float* out, std::int64_t frameStride,
                                      std::int64_t melStride) {
    const auto n = static_cast<std::int64_t>(audio.size());
    const std::int64_t pad = padding == PaddingMode::center ? nFFT_ / 2 : 0;
    const std::int64_t total = n + 2 * pad;
    std::vector<float> samples(static_cast<std::size_t>(total), 0.0f);
    float* dst = samples.data() + pad;
    if (preemph_ != 0.0f) {
        // lastAudioSample is the sample just before this chunk, so consecutive chunks filter as
        // one signal. With a factor of 0.97, a first sample of 1.0 after 0.5 becomes 0.515.
        dst[0] = audio[0] - preemph_ * lastAudioSample;
        const float factor = -preemph_;
        for (std::size_t i = 1; i < audio.size(); ++i) {
            dst[i] = audio[i - 1] * factor + audio[i];
        }
    } else {
        std::copy(audio.begin(), audio.end(), dst);
    }

    // Centres the window in the transform: nFFT 512 and winLength 400 leave 56 zeros on each side.
    // The same offset is added to start, so frame t still spans the samples from t * hopLength_.
    const int offset = (nFFT_ - winLength_) / 2;
    float* frame = fft_->buffers.frame();
    for (std::int64_t t = 0; t < frames; ++t) {
        // Clears the previous frame, since a frame that runs past the end of the samples fills
        // only part of the window.
        std::fill(frame, frame + nFFT_, 0.0f);
        const std::int64_t start = t * hopLength_ + offset;
        // Zero or negative when expectedFrames asks for frames beyond the audio; the loop then
        // does nothing and the frame is silence.
        const std::int64_t count = std::min<std::int64_t>(winLength_, total - start);
        for (std::int64_t j = 0; j < count; ++j) {
            frame[offset + j] = samples[static_cast<std::size_t>(start + j)] * hannWindow_[static_cast<std::size_t>(j)];
        }
        computePowerSpectrum();
        projectAndLog(out + t * frameStride, melStride);
    }
}

AudioMelSpectrogram::FlatResult AudioMelSpectrogram::computeFlat(std::span<const float> audio, float lastAudioSample,
                                                                 PaddingMode padding,
                                                                 std::optional<std::int64_t> expectedFrames) {
    const auto n = static_cast<std::int64_t>(audio.size());
    std::int64_t frames = 0;
    if (expectedFrames) {
        frames = *expectedFrames;
    } else if (padding == PaddingMode::prePadded) {
        // With nFFT 512 and hop 160, 400 samples give -112 / 160 = 0, so one frame, while 300
        // samples give -1 + 1 = 0 and the empty result.
        frames = std::max<std::int64_t>(0, (n - nFFT_) / hopLength_ + 1);
    } else {
        // Subtracts winLength, not nFFT: the models were trained on this count.
        frames = (n + 2 * (nFFT_ / 2) - winLength_) / hopLength_ + 1;
    }
    if (n == 0 || frames <= 0) return emptyFlatResult();

    FlatResult result = zeroFlatResult(frames);
    // Frame-major layout: the bands of one frame are adjacent, and band m of frame t is at t *
    // nMels_ + m.
    computeInto(audio, lastAudioSample, padding, frames, result.mel.data(), nMels_, 1);
    return result;
}

// Same frames as the centred case of the other overload, but stored band by band.
AudioMelSpectrogram::FlatResult AudioMelSpectrogram::computeFlat(std::span<const float> audio,
                                                                 float lastAudioSample) {
    if (audio.empty()) return emptyFlatResult();
    const auto n = static_cast<std::int64_t>(audio.size());
    const std::int64_t frames = (n + 2 * (nFFT_ / 2) - winLength_) / hopLength_ + 1;
    if (frames <= 0) return emptyFlatResult();
    FlatResult result = zeroFlatResult(frames);
    // Band m of frame t is at m * numFrames + t. The stride is the padded count, so with 104
    // frames band 2 of frame 5 is at 213.
    computeInto(audio, lastAudioSample, PaddingMode::center, frames, result.mel.data(), 1, result.numFrames);
    return result;
}

AudioMelSpectrogram::FlatResult AudioMelSpectrogram::computeFlatFrameMajor(std::span<const float> audio,
                                                                           float lastAudioSample) {
    return computeFlat(audio, lastAudioSample, PaddingMode::center, std::nullopt);
}

// Returns nested rows, indexed mel[0][band][frame]. It adds no centre padding, and the window
// starts at the frame's first slot, not in its middle.
AudioMelSpectrogram::Result AudioMelSpectrogram::compute(std::span<const float> audio) {
    const auto n = static_cast<std::int64_t>(audio.size());
    // Truncates toward zero, so audio a little shorter than one window still makes a frame.
    const std::int64_t q = (n - winLength_) / hopLength_;
    if (q < 0) return {};
    const std::int64_t frames = q + 1;

    Result result;
    result.melLength = frames;
    result.mel.assign(1, std::vector<std::vector<float>>(static_cast<std::size_t>(nMels_),
                                                         std::vector<float>(static_cast<std::size_t>(frames))));
    std::vector<float> bands(static_cast<std::size_t>(nMels_));
    float* frame = fft_->buffers.frame();
    for (std::int64_t t = 0; t < frames; ++t) {
        std::fill(frame, frame + nFFT_, 0.0f);
        const std::int64_t start = t * hopLength_;
        const std::int64_t count = std::min<std::int64_t>(winLength_, n - start);
        for (std::int64_t j = 0; j < count; ++j) {
            frame[j] = audio[static_cast<std::size_t>(start + j)] * hannWindow_[static_cast<std::size_t>(j)];
        }
        computePowerSpectrum();
        // Bands go to a scratch row first, because each one belongs to a separate vector in the
        // result.
        projectAndLog(bands.data(), 1);
        for (std::size_t m = 0; m < bands.size(); ++m) {
            result.mel[0][m][static_cast<std::size_t>(t)] = bands[m];
        }
    }
    return result;
}

}  // namespace ombrisonic
