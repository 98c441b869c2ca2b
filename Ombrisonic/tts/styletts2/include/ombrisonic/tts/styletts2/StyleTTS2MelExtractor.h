#pragma once
// The log-mel front end of StyleTTS2 reference audio: periodic Hann window,
// reflect padding, complex DFT power spectrum, HTK triangular filters, natural
// log with an epsilon, then (x - mean) / std. Immutable after construction;
// compute may run from several threads at once.

#include <cstddef>
#include <memory>
#include <span>
#include <vector>

namespace ombrisonic {

class StyleTTS2MelExtractor {
public:
    struct Mel {
        // nMels x frames, band-major (band m, frame t at m * frames + t).
        std::vector<float> mel;
        int frames = 0;
    };

    // Throws StyleTTS2Error::invalidTensorShape (stage "mel_extractor") when a
    // size is not positive or the window is longer than the transform.
    StyleTTS2MelExtractor(int nFFT, int winLength, int hopLength, int nMels, int filterSampleRate, float mean,
                          float stdDev, float logEpsilon);
    ~StyleTTS2MelExtractor();
    StyleTTS2MelExtractor(const StyleTTS2MelExtractor&) = delete;
    StyleTTS2MelExtractor& operator=(const StyleTTS2MelExtractor&) = delete;

    // Samples at the rate the filter bank is meant for (any length; empty
    // gives one frame when nFFT is even, none when odd).
    Mel compute(std::span<const float> audio) const;

    // nFFT values: a periodic Hann of winLength samples centred in nFFT.
    static std::vector<float> hannWindow(int winLength, int nFFT);
    // nMels x (nFFT / 2 + 1), band-major, peak 1 per band, 0 Hz to rate / 2.
    static std::vector<float> melFilterbank(int nMels, int nFFT, int sampleRate);
    // Mirror padding without repeating the edge; short inputs clamp.
    static std::vector<float> reflectPad(std::span<const float> samples, int pad);

    int nFreqBins() const noexcept { return nFreqBins_; }
    // False when the transform could not be planned: every power is then 0.
    bool hasTransform() const noexcept { return plan_ != nullptr; }

private:
    int nFFT_;
    int winLength_;
    int hopLength_;
    int nMels_;
    float mean_;
    float std_;
    float logEps_;
    std::vector<float> window_;
    std::vector<float> melFilterbankFlat_;
    int nFreqBins_;
    void* plan_ = nullptr;  // fftwf_plan
};

}  // namespace ombrisonic
