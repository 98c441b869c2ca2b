#pragma once
// Log-mel features of one window for the Cohere encoder: pre-emphasis,
// zero-padded STFT with a centred Hann window, Slaney mel bank, natural log and
// per-band normalisation over the frames that carry audio. Immutable after
// construction; compute() allocates its own buffers, so one instance may serve
// concurrent calls.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace ombrisonic {

class CohereMelSpectrogram {
public:
    struct Config {
        int64_t sampleRate = 0;
        int64_t winLength = 0;
        int64_t hopLength = 0;
        int64_t nMels = 0;
        float fMin = 0;
        float fMax = 0;
        float preemph = 0;
        float magPower = 0;
        float logZeroGuard = 0;
        float cmvnEpsilon = 0;
    };

    struct Output {
        std::vector<std::vector<float>> mel;  // nMels rows, one value per frame
        int64_t validFrames = 0;
    };

    struct Fixed {
        std::vector<std::vector<float>> mel;
        int64_t featureLength = 0;
    };

    // CohereAsrError invalidInput for a non-positive hop, a negative band count
    // or a window whose transform cannot be planned.
    explicit CohereMelSpectrogram(const Config& config);
    ~CohereMelSpectrogram();
    CohereMelSpectrogram(const CohereMelSpectrogram&) = delete;
    CohereMelSpectrogram& operator=(const CohereMelSpectrogram&) = delete;

    Output compute(const std::vector<float>& samples) const { return computeSlice(samples); }
    // The same over part of a longer recording, without copying it.
    Output computeSlice(std::span<const float> samples) const;
    int64_t validFrameCount(int64_t sampleCount) const;
    static Fixed padOrTruncate(std::vector<std::vector<float>> mel, int64_t validFrames, int64_t fixedFrames);

    const Config& config() const { return config_; }
    int64_t nFFT() const { return nFFT_; }
    const std::vector<float>& paddedWindow() const { return paddedWindow_; }
    // nMels x (nFFT / 2 + 1), row-major.
    const std::vector<float>& melFilterFlat() const { return melFilterFlat_; }

private:
    struct Plan;

    Config config_;
    int64_t nFFT_ = 1;
    std::vector<float> paddedWindow_;
    std::vector<float> melFilterFlat_;
    std::unique_ptr<Plan> plan_;
};

}  // namespace ombrisonic
