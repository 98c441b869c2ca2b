/*
 * Turns 16 kHz samples into the [1, mels, frames] float array the encoder takes as its mel input.
 * A shared spectrogram computes the features frame by frame, and extract() transposes them into a
 * new array on each call.
 */
#include "ombrisonic/asr/nemotron/NemotronMelExtractor.h"

#include "platform/ml/DataType.h"

#include <utility>

namespace ombrisonic {

namespace ml = platform::ml;

NemotronMelExtractor::NemotronMelExtractor(std::shared_ptr<AudioMelSpectrogram> mel, std::int64_t nMels,
                                           std::int64_t hopLength)
    : mel_(std::move(mel)), nMels_(nMels), hopLength_(hopLength) {}

// At 16 kHz a hop of 160 samples is 10 ms and a window of 400 is 25 ms. Changing any of these
// values changes the features the models receive.
AudioMelSpectrogram::Options NemotronMelExtractor::standardOptions(std::int64_t nMels) {
    AudioMelSpectrogram::Options options;
    options.sampleRate = 16000;
    options.nMels = static_cast<int>(nMels);
    options.nFFT = 512;
    options.hopLength = 160;
    options.winLength = 400;
    options.padTo = 1;
    options.preemph = 0.97f;
    options.logFloor = 5.9604645e-8f;
    options.logFloorMode = AudioMelSpectrogram::LogFloorMode::additive;
    options.windowPeriodic = false;
    return options;
}

// The 160 repeats hopLength from the options above, and the two must stay equal.
NemotronMelExtractor NemotronMelExtractor::standard(std::int64_t nMels) {
    return NemotronMelExtractor(std::make_shared<AudioMelSpectrogram>(standardOptions(nMels)), nMels, 160);
}

std::shared_ptr<ml::MultiArray> NemotronMelExtractor::extract(std::span<const float> samples) const {
    const AudioMelSpectrogram::FlatResult flat = mel_->computeFlatFrameMajor(samples, 0.0f);
    const std::int64_t frames = flat.numFrames;
    // The frame count comes from the spectrogram's result, so the last axis varies with the input
    // length.
    auto array = std::make_shared<ml::MultiArray>(std::vector<std::int64_t>{1, nMels_, frames}, ml::DataType::float32);
    float* out = array->data<float>();
    const auto& strides = array->strides();
    const float* in = flat.mel.data();
    // One pass: frame-major in, mel-major out.
    for (std::int64_t t = 0; t < frames; ++t) {
        // With 128 mels, frame 2 and mel 5 are read from in[261]. The array's strides place the
        // value, so padding between rows does no harm.
        for (std::int64_t m = 0; m < nMels_; ++m) out[m * strides[1] + t * strides[2]] = in[t * nMels_ + m];
    }
    return array;
}

}  // namespace ombrisonic
