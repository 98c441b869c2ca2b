#pragma once
// Log-mel features of mono float audio: framing, Hann window, power spectrum,
// Slaney-scale mel filterbank and a floored natural logarithm, all in single precision.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace ombrisonic {

// Not safe for concurrent computations: they share the instance's scratch buffers.
// Each engine owns one instance and calls it from one thread at a time.
class AudioMelSpectrogram {
public:
    enum class PaddingMode { center, prePadded };
    enum class LogFloorMode { additive, clamped };

    static constexpr float defaultPreemph = 0.97f;

    // In-class defaults are the package's standard configuration.
    struct Options {
        int sampleRate = 16000;
        int nMels = 128;
        int nFFT = 512;
        int hopLength = 160;  // must be above 0
        int winLength = 400;  // must not exceed nFFT
        int padTo = 1;        // values below 1 count as 1
        float preemph = defaultPreemph;  // 0 switches pre-emphasis off
        float logFloor = 5.9604645e-8f;  // 2^-24
        LogFloorMode logFloorMode = LogFloorMode::additive;
        bool windowPeriodic = false;
        // Exactly winLength values when given; otherwise a Hann window is made.
        std::optional<std::vector<float>> window;
        // Exactly nMels * (nFFT / 2 + 1) values, row after row, when given;
        // otherwise the Slaney filterbank from 0 Hz to sampleRate / 2 is made.
        std::optional<std::vector<float>> filterbankFlat;
    };

    // mel holds nMels * numFrames values; melLength frames are computed, the
    // frames from melLength up to numFrames (padding to padTo) are zeros.
    struct FlatResult {
        std::vector<float> mel;
        std::int64_t melLength = 0;
        std::int64_t numFrames = 0;
    };

    // mel is [1][nMels][melLength].
    struct Result {
        std::vector<std::vector<std::vector<float>>> mel;
        std::int64_t melLength = 0;
    };

    // Throws std::invalid_argument for a configuration outside the limits above.
    // The standard configuration.
    AudioMelSpectrogram();
    explicit AudioMelSpectrogram(Options options);
    ~AudioMelSpectrogram();
    AudioMelSpectrogram(const AudioMelSpectrogram&) = delete;
    AudioMelSpectrogram& operator=(const AudioMelSpectrogram&) = delete;

    // Frame-major: band m of frame t at t * nMels + m. lastAudioSample is the sample
    // before audio[0], used by pre-emphasis. expectedFrames replaces the computed count.
    // Empty audio or no frames gives (nMels zeros, 0, 1).
    FlatResult computeFlat(std::span<const float> audio, float lastAudioSample, PaddingMode padding,
                           std::optional<std::int64_t> expectedFrames);
    // Centre padding, mel-major: band m of frame t at m * numFrames + t.
    FlatResult computeFlat(std::span<const float> audio, float lastAudioSample = 0.0f);
    // Centre padding, frame-major.
    FlatResult computeFlatFrameMajor(std::span<const float> audio, float lastAudioSample = 0.0f);
    // Unpadded frames from the start of the audio, no pre-emphasis, no padTo.
    Result compute(std::span<const float> audio);

    const std::vector<float>& getHannWindow() const { return hannWindow_; }
    const std::vector<std::vector<float>>& getFilterbank() const { return melFilterbank_; }
    int nFFT() const { return nFFT_; }
    int hopLength() const { return hopLength_; }
    int winLength() const { return winLength_; }

    // length values; a symmetric window of length 1 is [1].
    static std::vector<float> makeHannWindow(int length, bool periodic);
    // nMels rows of nFFT / 2 + 1 weights, Slaney mel scale, Slaney area normalisation.
    static std::vector<std::vector<float>> makeMelFilterbank(int nFFT, int nMels, int sampleRate, float fMin,
                                                             float fMax);

private:
    struct Fft;

    void computeInto(std::span<const float> audio, float lastAudioSample, PaddingMode padding, std::int64_t frames,
                     float* out, std::int64_t frameStride, std::int64_t melStride);
    // Transforms frame_ into powerSpec_; leaves powerSpec_ alone without a transform.
    void computePowerSpectrum();
    // One log-mel value per band from powerSpec_, written at out[m * stride].
    void projectAndLog(float* out, std::int64_t stride) const;
    FlatResult emptyFlatResult() const;
    // melLength frames, numFrames rounded up to padTo, all values zero.
    FlatResult zeroFlatResult(std::int64_t frames) const;

    int sampleRate_;
    int nFFT_;
    int hopLength_;
    int winLength_;
    float fMin_ = 0.0f;
    float fMax_;
    float preemph_;
    float logFloor_;
    LogFloorMode logFloorMode_;
    int nMels_;
    int padTo_;
    bool windowPeriodic_;
    std::vector<float> hannWindow_;
    std::vector<std::vector<float>> melFilterbank_;
    std::vector<float> melFilterbankFlat_;
    // Per band, the half-open range of bins whose weights may be non-zero.
    std::vector<int> bandFirstBin_;
    std::vector<int> bandEndBin_;
    std::unique_ptr<Fft> fft_;  // absent transform: power stays as it is
    std::vector<float> powerSpec_;
};

}  // namespace ombrisonic
