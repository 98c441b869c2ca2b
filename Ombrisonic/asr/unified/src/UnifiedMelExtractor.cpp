/*
 * Turns a window of audio into the encoder's mel input: a float array shaped 1 x mel bands x
 * frames, normalized band by band, and a one-element int32 array with the valid frame count. The
 * constructor fixes the frame count, so each window gives arrays of the same shape however little
 * of it is real audio. Mean and deviation come from the valid frames alone, so padding can't shift
 * them.
 */
#include "ombrisonic/asr/unified/UnifiedMelExtractor.h"

#include <algorithm>
#include <cmath>

namespace ombrisonic {

namespace {

AudioMelSpectrogram::Options unifiedMelOptions(std::int64_t melFeatures) {
    AudioMelSpectrogram::Options options;
    options.sampleRate = 16000;
    options.nFFT = 512;
    options.hopLength = 160;
    options.winLength = 400;
    options.preemph = 0.97f;
    options.logFloor = 5.9604645e-8f;
    options.logFloorMode = AudioMelSpectrogram::LogFloorMode::additive;
    options.nMels = static_cast<int>(melFeatures);
    options.padTo = 1;
    options.windowPeriodic = false;
    return options;
}

}  // namespace

UnifiedMelExtractor::UnifiedMelExtractor(const UnifiedConfig& config)
    : UnifiedMelExtractor(config, config.windowSamples()) {}

// The divisor 160 has to match the hop length set in unifiedMelOptions. Centered framing adds one
// frame, so 94,720 samples give 592 + 1 = 593 frames.
UnifiedMelExtractor::UnifiedMelExtractor(const UnifiedConfig& config, std::int64_t windowSamples)
    : mel_(unifiedMelOptions(config.melFeatures)),
      nMels_(config.melFeatures),
      windowSamples_(windowSamples),
      totalFrames_(windowSamples / 160 + 1) {}

UnifiedMelExtractor::Features UnifiedMelExtractor::extract(std::span<const float> samples, std::int64_t validSamples) {
    namespace ml = platform::ml;
    AudioMelSpectrogram::FlatResult flat =
        mel_.computeFlat(samples, 0.0f, AudioMelSpectrogram::PaddingMode::center, totalFrames_);
    // Clamped at both ends: a negative sample count gives 0 frames, and one beyond the window
    // can't index past totalFrames_.
    const std::int64_t validFrames = std::min(totalFrames_, std::max<std::int64_t>(0, validSamples / hopLength_));

    auto melArray = std::make_shared<ml::MultiArray>(std::vector<std::int64_t>{1, nMels_, totalFrames_},
                                                     ml::DataType::float32);
    float* out = melArray->data<float>();
    // computeFlat gives fewer frames only for empty audio; those windows stay all zero.
    if (validFrames > 0 && flat.numFrames >= totalFrames_) {
        const float* in = flat.mel.data();
        // The sample deviation divides by n - 1; a lone frame divides by 1 instead of 0.
        const float divisor = validFrames > 1 ? static_cast<float>(validFrames - 1) : 1.0f;
        for (std::int64_t m = 0; m < nMels_; ++m) {
            float sum = 0.0f;
            for (std::int64_t f = 0; f < validFrames; ++f) sum += in[f * nMels_ + m];
            const float mean = sum / static_cast<float>(validFrames);
            float squares = 0.0f;
            for (std::int64_t f = 0; f < validFrames; ++f) {
                const float d = in[f * nMels_ + m] - mean;
                squares += d * d;
            }
            // The small addend keeps a band of constant value from dividing by zero.
            const float std = std::sqrt(squares / divisor) + 0.00001f;
            // The input is stored frame by frame and the output band by band, so this step
            // transposes while it scales.
            float* row = out + m * totalFrames_;
            for (std::int64_t f = 0; f < validFrames; ++f) row[f] = (in[f * nMels_ + m] - mean) / std;
            // Frames from validFrames on stay at the array's zero fill.
        }
    }

    auto lengthArray = std::make_shared<ml::MultiArray>(std::vector<std::int64_t>{1}, ml::DataType::int32);
    lengthArray->data<std::int32_t>()[0] = static_cast<std::int32_t>(validFrames);
    return {std::move(melArray), std::move(lengthArray)};
}

}  // namespace ombrisonic
