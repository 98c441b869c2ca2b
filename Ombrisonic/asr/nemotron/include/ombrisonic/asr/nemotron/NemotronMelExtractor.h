#pragma once
// The Nemotron engines' mel front end: 16 kHz samples to the encoder's
// [1, nMels, frames] float32 input. Copies share one spectrogram, whose scratch
// buffers allow one extraction at a time: give each thread its own extractor.

#include "ombrisonic/foundation/AudioMelSpectrogram.h"
#include "platform/ml/MultiArray.h"

#include <cstdint>
#include <memory>
#include <span>

namespace ombrisonic {

class NemotronMelExtractor {
public:
    // The spectrogram's bin count must equal nMels. hopLength is for the
    // engines' sample arithmetic; extraction does not read it.
    NemotronMelExtractor(std::shared_ptr<AudioMelSpectrogram> mel, std::int64_t nMels, std::int64_t hopLength);

    // The Nemotron front end: 16 kHz, nFFT 512, hop 160, window 400 (symmetric),
    // 0 to 8 kHz, pre-emphasis 0.97, additive log floor 2^-24, no padding.
    static AudioMelSpectrogram::Options standardOptions(std::int64_t nMels);
    static NemotronMelExtractor standard(std::int64_t nMels);

    // Centred framing, no previous sample. Throws ModelError when the array
    // cannot be made. Empty audio gives one frame of zeros.
    std::shared_ptr<platform::ml::MultiArray> extract(std::span<const float> samples) const;

    std::int64_t nMels() const { return nMels_; }
    std::int64_t hopLength() const { return hopLength_; }

private:
    std::shared_ptr<AudioMelSpectrogram> mel_;
    std::int64_t nMels_;
    std::int64_t hopLength_;
};

}  // namespace ombrisonic
