/*
 * Produces fixed-size mel chunks in two ways: from audio arriving in pieces, or from a finished
 * feature sequence. The streaming side turns buffered samples into mel frames, then cuts chunks
 * from a mel cache and drops what no later chunk can need. Sample and frame positions are counted
 * from the start of the stream, and audioStart_ and melCacheStart_ say which position each
 * buffer's first entry holds. Every index into a buffer must subtract that start.
 */
#include "ombrisonic/diarization/nemotron3/Nemotron3Frontend.h"

#include <algorithm>

namespace ombrisonic {

AudioMelSpectrogram::Options nemotron3MelOptions() {
    AudioMelSpectrogram::Options options;
    // Left to computeMel, which can reach back to the sample before the current block.
    options.preemph = 0.0F;
    options.windowPeriodic = false;
    options.padTo = 1;
    return options;
}

Nemotron3StreamingFrontend::Nemotron3StreamingFrontend(Nemotron3Config config)
    : config_(std::move(config)), mel_(nemotron3MelOptions()) {}

// Keeps samplesReceived_ equal to audioStart_ plus the buffer size, which computeMel relies on
// when it indexes.
void Nemotron3StreamingFrontend::appendAudio(std::span<const float> samples) {
    audio_.insert(audio_.end(), samples.begin(), samples.end());
    samplesReceived_ += static_cast<std::int64_t>(samples.size());
}

void Nemotron3StreamingFrontend::reset() {
    audio_.clear();
    melCache_.clear();
    audioStart_ = 0;
    samplesReceived_ = 0;
    melCacheStart_ = 0;
    melFramesComputed_ = 0;
    nextCoreMel_ = 0;
}

void Nemotron3StreamingFrontend::computeMel(bool flush) {
    const std::int64_t hop = mel_.hopLength();
    const std::int64_t half = mel_.nFFT() / 2;
    const std::int64_t win = mel_.winLength();
    const std::int64_t n = samplesReceived_;
    std::int64_t E = 0;
    // Frame k is centred on sample k × hop. Without flush its whole FFT span must have arrived;
    // with flush, half an FFT of padding is assumed at both ends. If hop is 160, the FFT 512 and
    // the window 400, 16000 samples give 15744 / 160 + 1 = 99 frames, or 16112 / 160 + 1 = 101 on
    // flush.
    if (flush) {
        E = n >= 1 ? (n + 2 * half - win) / hop + 1 : 0;
    } else {
        E = n >= half ? (n - half) / hop + 1 : 0;
    }
    const std::int64_t F = melFramesComputed_;
    if (F >= E) return;
    const std::int64_t g = F * hop - half;
    const std::int64_t l = (E - 1) * hop + half;
    // Positions before the first sample or after the last stay zero and serve as the padding.
    std::vector<float> buffer(static_cast<std::size_t>(l - g), 0.0F);
    for (std::int64_t i = std::max<std::int64_t>(g, 0); i < std::min(n, l); ++i) {
        const float x = audio_[static_cast<std::size_t>(i - audioStart_)];
        const float previous = i > 0 ? audio_[static_cast<std::size_t>(i - 1 - audioStart_)] : 0.0F;
        buffer[static_cast<std::size_t>(i - g)] = i > 0 ? x - preemph_ * previous : x;
    }
    const auto frames = mel_.computeFlat(buffer, 0.0F, AudioMelSpectrogram::PaddingMode::prePadded, E - F);
    melCache_.insert(melCache_.end(), frames.mel.begin(), frames.mel.begin() + (E - F) * config_.melFeatures);
    melFramesComputed_ = E;
    // The next frame starts at E × hop - half, and its pre-emphasis needs one sample more. In the
    // example above, 99 frames done means keeping audio from 15840 - 256 - 1 = 15583.
    const std::int64_t keep = std::min(n, std::max<std::int64_t>(E * hop - half - 1, 0));
    if (keep > audioStart_) {
        audio_.erase(audio_.begin(), audio_.begin() + (keep - audioStart_));
        audioStart_ = keep;
    }
}

std::optional<Nemotron3Chunk> Nemotron3StreamingFrontend::nextChunk(bool flush) {
    computeMel(flush);
    const std::int64_t sub = config_.subsamplingFactor;
    const std::int64_t lcMel = sub * config_.chunkLeftContext;
    const std::int64_t rcMel = sub * config_.chunkRightContext;
    const std::int64_t coreMel = sub * config_.chunkLen;
    const std::int64_t bins = config_.melFeatures;
    const std::int64_t M = melFramesComputed_;
    const std::int64_t c = nextCoreMel_;
    std::int64_t coreEnd = c + coreMel;
    // If sub is 8, a core of 9 and a look-ahead of 4 encoder frames need 72 + 32 = 104 mel frames
    // for the first chunk and 176 for the second.
    if (!flush && M < coreEnd + rcMel) return std::nullopt;
    if (flush && c >= M) return std::nullopt;
    coreEnd = std::min(coreEnd, M);
    Nemotron3Chunk chunk;
    chunk.rightOffset = std::min(M - coreEnd, rcMel);
    chunk.leftOffset = std::min(c, lcMel);
    const std::int64_t start = c - chunk.leftOffset;
    chunk.length = coreEnd + chunk.rightOffset - start;
    chunk.features.assign(static_cast<std::size_t>(config_.chunkMelFrames() * bins), 0.0F);
    const auto from = melCache_.begin() + (start - melCacheStart_) * bins;
    std::copy(from, from + chunk.length * bins, chunk.features.begin());
    nextCoreMel_ = coreEnd;
    // Only left context is kept behind the next core. Look-ahead frames stay cached because they
    // are the next chunk's core; early on this value can be negative, and then nothing is dropped.
    const std::int64_t keepFrom = coreEnd - lcMel;
    if (keepFrom > melCacheStart_) {
        melCache_.erase(melCache_.begin(), melCache_.begin() + (keepFrom - melCacheStart_) * bins);
        melCacheStart_ = keepFrom;
    }
    return chunk;
}

Nemotron3FeatureLoader::Nemotron3FeatureLoader(const Nemotron3Config& config, std::vector<float> featSeq,
                                               std::int64_t featLength, std::int64_t featSeqLength)
    : lcMel_(config.subsamplingFactor * config.chunkLeftContext),
      rcMel_(config.subsamplingFactor * config.chunkRightContext),
      coreMel_(config.subsamplingFactor * config.chunkLen),
      melFeatures_(config.melFeatures),
      capacityMel_(config.chunkMelFrames()),
      featSeq_(std::move(featSeq)),
      featLength_(featLength),
      featSeqLength_(featSeqLength) {}

std::optional<Nemotron3Chunk> Nemotron3FeatureLoader::next() {
    if (startFeat_ >= featLength_) return std::nullopt;
    const std::int64_t end = std::min(featLength_, startFeat_ + coreMel_);
    Nemotron3Chunk chunk;
    chunk.leftOffset = std::min(startFeat_, lcMel_);
    chunk.rightOffset = std::min(featLength_ - end, rcMel_);
    const std::int64_t sliceStart = startFeat_ - chunk.leftOffset;
    const std::int64_t sliceEnd = end + chunk.rightOffset;
    chunk.features.assign(static_cast<std::size_t>(capacityMel_ * melFeatures_), 0.0F);
    std::copy(featSeq_.begin() + sliceStart * melFeatures_, featSeq_.begin() + sliceEnd * melFeatures_,
              chunk.features.begin());
    // Counts only frames inside the real sequence, possibly none, although the whole slice was
    // copied. featSeq_ must hold at least featLength_ frames.
    chunk.length = std::max<std::int64_t>(0, std::min(sliceEnd, featSeqLength_) - sliceStart);
    startFeat_ = end;
    return chunk;
}

}  // namespace ombrisonic
