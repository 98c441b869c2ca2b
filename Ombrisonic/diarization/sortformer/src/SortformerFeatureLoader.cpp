/*
 * Turns a whole audio buffer into mel features once, in the constructor, and hands them out as
 * successive windows, one per next() call. Each window holds a core stretch of frames plus
 * whatever context exists on either side. The start position is kept between calls, so a loader
 * makes a single forward pass.
 */
#include "ombrisonic/diarization/sortformer/SortformerFeatureLoader.h"

#include <algorithm>

namespace ombrisonic {

AudioMelSpectrogram::Options sortformerMelOptions() {
    AudioMelSpectrogram::Options options;  // 16 kHz, 128 bands, 512-point FFT, 400 / 160, 0.97, 2^-24 additive
    options.padTo = 1;
    options.windowPeriodic = false;
    return options;
}

SortformerFeatureLoader::SortformerFeatureLoader(const SortformerConfig& config, std::span<const float> audio)
    : lc_(config.chunkLeftContext * config.subsamplingFactor),
      rc_(config.chunkRightContext * config.subsamplingFactor),
      chunkLen_(config.coreFrames()),
      melFeatures_(config.melFeatures) {
    if (!audio.empty()) {
        AudioMelSpectrogram mel(sortformerMelOptions());
        auto result = mel.computeFlat(audio, 0.0F, AudioMelSpectrogram::PaddingMode::center, std::nullopt);
        featLength_ = result.melLength;
        featSeqLength_ = result.numFrames;
        featSeq_ = std::move(result.mel);
    }
    numChunks_ = chunkLen_ > 0 ? (featLength_ + chunkLen_ - 1) / chunkLen_ : 0;
}

std::optional<SortformerChunkWindow> SortformerFeatureLoader::next() {
    endFeat_ = std::min(featLength_, startFeat_ + chunkLen_);
    if (startFeat_ >= endFeat_) return std::nullopt;
    SortformerChunkWindow window;
    // Context shrinks at the ends of the audio. With lc_ 8, rc_ 56, chunkLen_ 48 and 100 frames,
    // the window starting at 48 covers frames 40 to 100, with offsets 8 and 4.
    window.leftOffset = std::min(lc_, startFeat_);
    window.rightOffset = std::min(featLength_ - endFeat_, rc_);
    const std::int64_t first = startFeat_ - window.leftOffset;
    const std::int64_t last = endFeat_ + window.rightOffset;
    window.features.assign(featSeq_.begin() + first * melFeatures_, featSeq_.begin() + last * melFeatures_);
    window.chunkLength = std::max<std::int64_t>(0, std::min(last - first, featSeqLength_ - startFeat_ + window.leftOffset));
    startFeat_ = endFeat_;
    return window;
}

}  // namespace ombrisonic
