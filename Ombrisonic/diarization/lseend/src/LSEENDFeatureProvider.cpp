/*
 * Converts audio into the fixed-size inputs of the model through two sliding queues. Samples are
 * resampled if needed and appended to audioQueue_; preprocessPendingAudio turns complete chunks
 * into mel frames, normalizes them by a running mean and appends them to melQueue_; emitNextChunk
 * loads one chunk of those, with its context and decoder mask, into input_. Both queues keep their
 * context between chunks, so the frames join without gaps. lock_ guards the queues, means and mask
 * position, and a snapshot captures these with the model state for rollback.
 */
#include "ombrisonic/diarization/lseend/LSEENDFeatureProvider.h"

#include <algorithm>

namespace ombrisonic {

namespace {
// Multiplying a natural logarithm by this gives the base 10 one: ln 100 is about 4.605 and becomes
// 2.
constexpr float kLSEENDLog10Scale = 0.43429446F;

AudioMelSpectrogram::Options lseendMelOptions(const LSEENDMetadata& m) {
    AudioMelSpectrogram::Options options;
    options.sampleRate = static_cast<int>(m.sampleRate);
    options.nMels = static_cast<int>(m.nMels);
    options.nFFT = static_cast<int>(m.nFFT());
    options.hopLength = static_cast<int>(m.hopLength);
    options.winLength = static_cast<int>(m.winLength);
    options.padTo = 1;
    options.preemph = 0.0F;
    options.logFloor = 1e-10F;
    options.logFloorMode = AudioMelSpectrogram::LogFloorMode::clamped;
    options.windowPeriodic = true;
    return options;
}

// The two contexts add up to nFFT - hopLength, so a padded chunk yields exactly chunkSize *
// subsampling windows. With hop 80, nFFT 256 and 50 frames it is 4000 + 176 samples, and (4176 -
// 256) / 80 + 1 = 50.
StreamingChunkQueue lseendAudioQueue(const LSEENDMetadata& m) {
    const auto half = m.nFFT() / 2;
    return {m.chunkSize * m.subsampling * m.hopLength, half, half - m.hopLength, 1};
}

// Leaves room for contextSize frames on both sides of each subsampled position. The right context
// may be negative: contextSize 7 and subsampling 10 give -2, and a chunkSize of 5 then takes 50 +
// 7 - 2 = 55 frames.
StreamingChunkQueue lseendMelQueue(const LSEENDMetadata& m) {
    return {m.chunkSize * m.subsampling, m.contextSize, m.contextSize - m.subsampling + 1, m.nMels};
}

// Silence needed to push the last real sample through the right context and the decoder delay. Hop
// 80, contextSize 7, subsampling 10, convDelay 9 and nFFT 256 give 80 * 97 + 128 = 7888 samples. A
// negative count is refused because appendRepeating would silently skip it.
std::int64_t lseendFlushSamples(const LSEENDMetadata& m) {
    const auto count = m.hopLength * (m.contextSize + m.subsampling * m.convDelay) + m.nFFT() / 2;
    if (count < 0) throw LSEENDError::initializationFailed("negative flush length " + std::to_string(count));
    return count;
}
}  // namespace

// Lengths come in steps and are stored in floats, a step being floatsPerStep values. The zeros put
// in front serve as left context for the first chunk, which has no earlier data.
StreamingChunkQueue::StreamingChunkQueue(std::int64_t chunkLength, std::int64_t leftContextLength,
                                         std::int64_t rightContextLength, std::int64_t floatsPerStep)
    : stride(floatsPerStep),
      contextFloats((leftContextLength + rightContextLength) * floatsPerStep),
      chunkFloats(chunkLength * floatsPerStep),
      paddedChunkFloats(chunkLength * floatsPerStep + (leftContextLength + rightContextLength) * floatsPerStep),
      leftContextFloats(leftContextLength * floatsPerStep) {
    buffer.reserve(static_cast<std::size_t>(2 * paddedChunkFloats));
    buffer.assign(static_cast<std::size_t>(leftContextFloats), 0.0F);
}

// Consumed floats are erased only when the append would outgrow the capacity, which keeps the
// moving of data rare. Both this and a reallocation invalidate spans from the pop methods, so a
// span must be used up before the next append.
void StreamingChunkQueue::makeRoom(std::int64_t more) {
    if (static_cast<std::int64_t>(buffer.capacity()) < static_cast<std::int64_t>(buffer.size()) + more && head > 0) {
        buffer.erase(buffer.begin(), buffer.begin() + head);
        head = 0;
    }
}

void StreamingChunkQueue::append(std::span<const float> values) {
    makeRoom(static_cast<std::int64_t>(values.size()));
    buffer.insert(buffer.end(), values.begin(), values.end());
}

void StreamingChunkQueue::appendRepeating(std::int64_t count, float value) {
    if (count <= 0) return;
    makeRoom(count);
    buffer.insert(buffer.end(), static_cast<std::size_t>(count), value);
}

std::optional<std::span<const float>> StreamingChunkQueue::popNextChunk() {
    if (unreadFloats() < paddedChunkFloats) return std::nullopt;
    const std::span<const float> view(buffer.data() + head, static_cast<std::size_t>(paddedChunkFloats));
    // Only the chunk is consumed, not its context, so the last contextFloats of this view open the
    // next one.
    head += chunkFloats;
    return view;
}

std::optional<std::span<const float>> StreamingChunkQueue::popAllChunks() {
    if (unreadFloats() < paddedChunkFloats) return std::nullopt;
    // Adjacent chunks share their context, so n chunks need it once. With chunkFloats 4000,
    // contextFloats 176 and 12500 unread, n is 3, the view has 12176 floats and 500 stay unread.
    const std::int64_t n = (unreadFloats() - contextFloats) / chunkFloats;
    const std::span<const float> view(buffer.data() + head, static_cast<std::size_t>(n * chunkFloats + contextFloats));
    head += n * chunkFloats;
    return view;
}

std::int64_t StreamingChunkQueue::readyChunks() const {
    // Clamped because a queue holding less than its context could give a negative quotient.
    return std::max<std::int64_t>(0, (unreadFloats() - contextFloats) / chunkFloats);
}

void StreamingChunkQueue::reset() {
    head = 0;
    buffer.clear();
    buffer.insert(buffer.end(), static_cast<std::size_t>(leftContextFloats), 0.0F);
}

LSEENDFeatureProvider::LSEENDFeatureProvider(const LSEENDMetadata& metadata, std::optional<Snapshot> restoringFrom)
    : metadata_(metadata),
      melSpectrogram_(lseendMelOptions(metadata)),
      converter_(static_cast<double>(metadata.sampleRate), AudioConverter::ResamplerQuality::balanced, false),
      melQueue_(restoringFrom ? restoringFrom->melQueue : lseendMelQueue(metadata)),
      audioQueue_(restoringFrom ? restoringFrom->audioQueue : lseendAudioQueue(metadata)),
      cmnMean_(restoringFrom ? restoringFrom->cmnMean : std::vector<float>(static_cast<std::size_t>(metadata.nMels), 0.0F)),
      cmnCount_(restoringFrom ? restoringFrom->cmnCount : 0),
      decoderMaskEnd_(restoringFrom ? restoringFrom->decoderMaskEnd : 0),
      flushSampleCount_(lseendFlushSamples(metadata)) {
    // Zeros for the delay, then ones for a chunk; emitNextChunk slides a window of chunkSize along
    // it.
    decoderMask_.assign(static_cast<std::size_t>(metadata.convDelay), 0.0F);
    decoderMask_.insert(decoderMask_.end(), static_cast<std::size_t>(metadata.chunkSize), 1.0F);
    input_ = std::make_unique<LSEENDInput>(metadata, restoringFrom ? std::optional(restoringFrom->state) : std::nullopt);
}

// Samples without a rate are taken to be at the model's rate already. Resampling happens before
// the lock is taken, so it does not hold up other threads. Without eager preprocessing the audio
// waits for emitNextChunk or a flushing drain.
void LSEENDFeatureProvider::enqueueAudio(std::span<const float> samples, std::optional<double> sampleRate,
                                         bool eagerPreprocessing) {
    std::vector<float> converted;
    if (sampleRate) converted = converter_.resample(samples, *sampleRate);
    const std::lock_guard guard(lock_);
    audioQueue_.append(sampleRate ? std::span<const float>(converted) : samples);
    if (eagerPreprocessing) preprocessPendingAudio();
}

// Returns the number of samples after resampling, not the number in the file.
std::int64_t LSEENDFeatureProvider::enqueueAudioFile(const std::filesystem::path& path) {
    const auto samples = converter_.resampleAudioFile(path);
    const std::lock_guard guard(lock_);
    audioQueue_.append(samples);
    preprocessPendingAudio();
    return static_cast<std::int64_t>(samples.size());
}

// The caller must hold lock_. Only complete chunks are handled; the rest stays queued.
void LSEENDFeatureProvider::preprocessPendingAudio() {
    const auto run = audioQueue_.popAllChunks();
    if (!run) return;
    const std::int64_t frames = (static_cast<std::int64_t>(run->size()) - melSpectrogram_.nFFT()) /
                                    melSpectrogram_.hopLength() + 1;
    auto mel = melSpectrogram_.computeFlat(*run, 0.0F, AudioMelSpectrogram::PaddingMode::prePadded, frames);
    const auto bins = static_cast<std::size_t>(metadata_.nMels);
    for (std::int64_t f = 0; f < frames; ++f) {
        float* frame = mel.mel.data() + static_cast<std::size_t>(f) * bins;
        ++cmnCount_;
        const float w = 1.0F / static_cast<float>(cmnCount_);
        for (std::size_t b = 0; b < bins; ++b) {
            const float value = frame[b] * kLSEENDLog10Scale;
            // The mean takes in the current frame before being subtracted and never looks ahead.
            // For a bin with values 2 and 4 the mean goes 2, 3 and the output is 0, 1, so the
            // first frame after a reset is all zeros.
            cmnMean_[b] += w * (value - cmnMean_[b]);
            frame[b] = value - cmnMean_[b];
        }
    }
    melQueue_.append(std::span<const float>(mel.mel.data(), static_cast<std::size_t>(frames) * bins));
}

// Returns null when no full chunk is queued. The pointer is to the provider's single input_, which
// the next call overwrites, so the model must be run before asking again.
LSEENDInput* LSEENDFeatureProvider::emitNextChunk() {
    const std::lock_guard guard(lock_);
    preprocessPendingAudio();
    const auto chunk = melQueue_.popNextChunk();
    if (!chunk) return nullptr;
    const auto maskCount = static_cast<std::int64_t>(decoderMask_.size());
    // With convDelay 9 and chunkSize 5 the mask has 14 entries and end goes 5, 10, 14, then stays.
    // The windows hold five zeros, then four zeros and a one, then only ones, and warmup is 5, 4,
    // 0 to match.
    const std::int64_t end = std::min(maskCount, decoderMaskEnd_ + metadata_.chunkSize);
    decoderMaskEnd_ = end;
    const std::int64_t start = end - metadata_.chunkSize;
    const std::int64_t warmup = std::min(metadata_.chunkSize, maskCount - end);
    input_->loadInputs(*chunk, std::span(decoderMask_).subspan(static_cast<std::size_t>(start),
                                                                 static_cast<std::size_t>(metadata_.chunkSize)),
                       warmup);
    return input_.get();
}

void LSEENDFeatureProvider::drainRightContextWithSilence(bool flush) {
    const std::lock_guard guard(lock_);
    audioQueue_.appendRepeating(flushSampleCount_, 0.0F);
    const auto chunk = audioQueue_.chunkFloats;
    // Pads to a chunk boundary so that popAllChunks consumes all the flushed audio. With chunk
    // 4000, context 176 and 12500 unread, r is 324 and 3676 zeros are added; the outer modulo
    // avoids a whole extra chunk when r is 0.
    const auto r = std::max<std::int64_t>(0, audioQueue_.unreadFloats() - audioQueue_.contextFloats) % chunk;
    audioQueue_.appendRepeating((chunk - r) % chunk, 0.0F);
    if (flush) preprocessPendingAudio();
}

LSEENDFeatureProvider::Snapshot LSEENDFeatureProvider::takeSnapshot() const {
    const std::lock_guard guard(lock_);
    // The state is copied in depth because each prediction writes into its arrays in place.
    return {input_->state().copy(), melQueue_, audioQueue_, cmnMean_, cmnCount_, decoderMaskEnd_};
}

// With keepingState the queues, means and mask position go back but the model state stays as it is
// now.
void LSEENDFeatureProvider::rollback(const Snapshot& snapshot, bool keepingState) {
    const std::lock_guard guard(lock_);
    if (!keepingState) input_->setState(snapshot.state);
    melQueue_ = snapshot.melQueue;
    audioQueue_ = snapshot.audioQueue;
    cmnMean_ = snapshot.cmnMean;
    cmnCount_ = snapshot.cmnCount;
    decoderMaskEnd_ = snapshot.decoderMaskEnd;
}

void LSEENDFeatureProvider::reset() {
    const std::lock_guard guard(lock_);
    std::fill(cmnMean_.begin(), cmnMean_.end(), 0.0F);
    cmnCount_ = 0;
    decoderMaskEnd_ = 0;
    melQueue_.reset();
    audioQueue_.reset();
    input_->resetState();
}

// Counts queued mel frames only; raw audio not yet preprocessed is left out.
std::int64_t LSEENDFeatureProvider::readyChunks() const {
    const std::lock_guard guard(lock_);
    return melQueue_.readyChunks();
}

std::int64_t LSEENDFeatureProvider::unreadAudioFloats() const {
    const std::lock_guard guard(lock_);
    return audioQueue_.unreadFloats();
}

}  // namespace ombrisonic
