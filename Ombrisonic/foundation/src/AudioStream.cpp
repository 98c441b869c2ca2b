/*
 * Gathers float samples in a fixed-size buffer and cuts them into chunks that may overlap. write()
 * places a block on the stream's timeline, drops the oldest samples when room runs out, and passes
 * finished chunks to the bound callback; with none bound, chunks wait for readChunkIfAvailable().
 * The buffer, its indices, its start time and the callback are guarded by one mutex, which is
 * released before the callback runs. The helpers that shift indices take no lock themselves and
 * need the caller to hold it for writing.
 */
#include "ombrisonic/foundation/AudioStream.h"

#include "ombrisonic/foundation/AudioConverter.h"

#include <platform/audio/AudioPCMBuffer.h>
#include <platform/concurrency/ThreadPool.h>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <stdexcept>

namespace ombrisonic {
namespace {

// Beyond 2^53 samples (over 17,000 years at 16 kHz) doubles no longer hold every
// index, and sums of such indices could leave the 64-bit range.
constexpr double kSampleIndexLimit = 9007199254740992.0;

// Nearest sample count, halves away from zero; nothing when it cannot be represented.
std::optional<std::int64_t> roundedSamples(double seconds, double sampleRate) {
    const double value = std::round(seconds * sampleRate);
    // The test has to precede the cast, because converting NaN or an out-of-range double to an
    // integer is undefined.
    if (!std::isfinite(value) || std::abs(value) > kSampleIndexLimit) return std::nullopt;
    return static_cast<std::int64_t>(value);
}

const char* caseName(AudioStreamError::Code code) {
    switch (code) {
        case AudioStreamError::Code::bufferTooSmall: return "bufferTooSmall";
        case AudioStreamError::Code::invalidChunkSkip: return "invalidChunkSkip";
        case AudioStreamError::Code::invalidChunkDuration: return "invalidChunkDuration";
    }
    return "unknown";
}

}  // namespace

AudioStreamError::AudioStreamError(Code code) : std::runtime_error(caseName(code)), code_(code) {}

AudioStream::AudioStream(double sampleRate, double chunkDuration, std::optional<double> chunkSkip,
                         double streamStartTime, AudioStreamChunkingStrategy chunkingStrategy,
                         AudioStreamStartupStrategy startupStrategy, std::optional<double> bufferCapacity)
    : sampleRate_(sampleRate),
      chunkDuration_(chunkDuration),
      chunkSkip_(chunkSkip.value_or(chunkDuration)),
      chunkSize_(0),
      skipSize_(0),
      chunkingStrategy_(chunkingStrategy) {
    // A rate of 0 passes here, but then every duration rounds to 0 samples and the chunk check
    // below rejects it.
    if (!std::isfinite(sampleRate_) || sampleRate_ < 0.0) {
        throw std::invalid_argument(fmt::format("AudioStream: sample rate {} is not a usable rate", sampleRate_));
    }
    if (!std::isfinite(streamStartTime)) {
        throw std::invalid_argument("AudioStream: the stream start time must be finite");
    }
    const auto chunkSamples = roundedSamples(chunkDuration_, sampleRate_);
    if (!chunkSamples || *chunkSamples < 1) throw AudioStreamError(AudioStreamError::Code::invalidChunkDuration);
    chunkSize_ = *chunkSamples;
    const auto skipSamples = roundedSamples(chunkSkip_, sampleRate_);
    // A skip of 0 would never move the stream forward, and one longer than the chunk would leave
    // samples that no full chunk covers.
    if (!skipSamples || *skipSamples < 1 || *skipSamples > chunkSize_) {
        throw AudioStreamError(AudioStreamError::Code::invalidChunkSkip);
    }
    skipSize_ = *skipSamples;
    // By default there is room for one chunk plus one skip: 3 s and 1 s at 16 kHz give 64000
    // samples.
    const double capacitySeconds = bufferCapacity.value_or(chunkDuration_ + chunkSkip_);
    const auto capacity = roundedSamples(capacitySeconds, sampleRate_);
    if (!capacity) {
        throw std::invalid_argument(
            fmt::format("AudioStream: a buffer capacity of {} s cannot be held", capacitySeconds));
    }
    // A buffer shorter than a chunk could never hold enough samples to complete one.
    if (*capacity < chunkSize_) throw AudioStreamError(AudioStreamError::Code::bufferTooSmall);

    buffer_.assign(static_cast<std::size_t>(*capacity), 0.0f);
    converter_ = std::make_unique<AudioConverter>(sampleRate_, AudioConverter::ResamplerQuality::balanced, false);

    switch (startupStrategy) {
        case AudioStreamStartupStrategy::startSilent:
            // The zeros already in the buffer count as audio heard before the start. With 3 s
            // chunks and a 1 s skip at 16 kHz, writeIndex_ starts at 32000, and the first full
            // chunk is ready after 1 s of input.
            writeIndex_ = chunkSize_ - skipSize_;
            temporaryChunkSize_ = chunkSize_;
            bufferStartTime_ = streamStartTime - (chunkDuration_ - chunkSkip_);
            break;
        case AudioStreamStartupStrategy::rampUpChunkSize:
            writeIndex_ = 0;
            // The first chunk is one skip long and later ones grow by a skip up to the full size:
            // 1 s, 2 s, then 3 s in the same example.
            temporaryChunkSize_ = skipSize_;
            bufferStartTime_ = streamStartTime;
            break;
        case AudioStreamStartupStrategy::waitForFullChunk:
            writeIndex_ = 0;
            temporaryChunkSize_ = chunkSize_;
            bufferStartTime_ = streamStartTime;
            break;
    }
}

AudioStream::~AudioStream() = default;

void AudioStream::bind(ChunkCallback callback) {
    // An empty callback is stored as null, so binding one acts like unbind().
    auto stored = callback ? std::make_shared<const ChunkCallback>(std::move(callback)) : nullptr;
    std::unique_lock lock(mutex_);
    callback_ = std::move(stored);
}

void AudioStream::bind(platform::ThreadPool& executor, ChunkCallback callback) {
    // All queued jobs share this one callback object, so jobs the pool runs in parallel call it
    // concurrently.
    auto shared = std::make_shared<ChunkCallback>(std::move(callback));
    bindQueued(executor, [shared](std::vector<float> chunk, double start) {
        return std::function<void()>([shared, chunk = std::move(chunk), start]() mutable {
            (*shared)(std::move(chunk), start);
        });
    });
}

// The pool is captured by reference and must outlive the binding.
void AudioStream::bindQueued(platform::ThreadPool& executor, JobMaker makeJob) {
    bind(ChunkCallback([&executor, makeJob = std::move(makeJob)](std::vector<float> chunk, double start) {
        // The future is dropped: the job runs on its own and its error goes nowhere.
        (void)executor.submit(makeJob(std::move(chunk), start));
    }));
}

// A write() that has already fetched the callback can still call it once after this returns.
void AudioStream::unbind() {
    std::unique_lock lock(mutex_);
    callback_.reset();
}

// The shared copy keeps the callback alive during a call, even if another thread replaces it
// meanwhile.
std::shared_ptr<const AudioStream::ChunkCallback> AudioStream::currentCallback() const {
    std::shared_lock lock(mutex_);
    return callback_;
}

// The answer can be outdated at once, since another thread may take the chunk; takeChunkIfReady()
// tests and takes under one lock.
bool AudioStream::hasNewChunk() const {
    std::shared_lock lock(mutex_);
    return writeIndex_ >= temporaryChunkSize_;
}

std::optional<std::int64_t> AudioStream::sampleIndex(double seconds) const {
    return roundedSamples(seconds, sampleRate_);
}

// How many samples survive an overflow: the newest chunk's worth for useMostRecent, otherwise a
// full buffer.
std::int64_t AudioStream::limit() const {
    return chunkingStrategy_ == AudioStreamChunkingStrategy::useMostRecent
               ? temporaryChunkSize_
               : static_cast<std::int64_t>(buffer_.size());
}

// count may exceed writeIndex_. The index then turns negative, which tells makeRoom how many
// incoming samples must go too, while the start time moves by the whole count.
void AudioStream::dropFront(std::int64_t count) {
    if (count < writeIndex_) {
        std::copy(buffer_.begin() + count, buffer_.begin() + writeIndex_, buffer_.begin());
    }
    writeIndex_ -= count;
    bufferStartTime_ += static_cast<double>(count) / sampleRate_;
}

// Returns how many of the newest incoming samples to store and leaves writeIndex_ where they go.
// With room and limit 10 and writeIndex_ 8, 5 incoming samples drop 3 old ones and are all kept at
// index 5. With 12 incoming, the index falls to -2, so 10 are kept from index 0.
std::int64_t AudioStream::makeRoom(std::int64_t incoming, std::int64_t room, std::int64_t limit) {
    const std::int64_t end = writeIndex_ + incoming;
    if (end > room) {
        dropFront(end - limit);
        if (limit <= 0) {
            // Reached when appendZeros reserves at least the whole limit. A negative index stays
            // for the following appendSamples, which then skips that many of the block's oldest
            // samples.
            writeIndex_ = limit;
            return 0;
        }
    } else if (end <= 0) {
        writeIndex_ = end;
        return 0;
    }
    if (writeIndex_ >= 0) return incoming;
    // The drop reached into the incoming block: its oldest samples go.
    const std::int64_t kept = incoming + writeIndex_;
    writeIndex_ = 0;
    return kept;
}

void AudioStream::appendSamples(std::span<const float> block) {
    const auto n = static_cast<std::int64_t>(block.size());
    const std::int64_t kept = makeRoom(n, static_cast<std::int64_t>(buffer_.size()), limit());
    if (kept <= 0) return;
    std::copy(block.end() - kept, block.end(), buffer_.begin() + writeIndex_);
    writeIndex_ += kept;
}

// reserved is the length of the block that follows, so the silence leaves space for it. The fill
// is bounded by the buffer, however long the gap is.
void AudioStream::appendZeros(std::int64_t count, std::int64_t reserved) {
    const std::int64_t kept =
        makeRoom(count, static_cast<std::int64_t>(buffer_.size()) - reserved, limit() - reserved);
    if (kept <= 0) return;
    std::fill(buffer_.begin() + writeIndex_, buffer_.begin() + writeIndex_ + kept, 0.0f);
    writeIndex_ += kept;
}

// endSample marks the end of the block, not its start. With the buffer starting at sample 0,
// writeIndex_ 1600 and a block of 1600, an end of 4800 inserts 1600 zeros, while an end of 2400
// rewinds to 800. Without a usable time the block simply follows the last one.
void AudioStream::appendTimed(std::span<const float> block, std::optional<std::int64_t> endSample) {
    const auto bufferStart = roundedSamples(bufferStartTime_, sampleRate_);
    if (endSample && bufferStart) {
        const auto n = static_cast<std::int64_t>(block.size());
        const std::int64_t gap = *endSample - (*bufferStart + writeIndex_ + n);
        if (gap > 0) {
            appendZeros(gap, n);
        } else if (gap < 0) {
            // The block overlaps buffered audio: rewind so it overwrites the overlap.
            writeIndex_ += gap;
            // The block begins before the buffer does, so the buffer's start moves back to meet
            // it: -800 at 16 kHz is 0.05 s earlier.
            if (writeIndex_ < 0) {
                bufferStartTime_ += static_cast<double>(writeIndex_) / sampleRate_;
                writeIndex_ = 0;
            }
        }
    }
    appendSamples(block);
}

// Needs writeIndex_ to be at least temporaryChunkSize_. useFixedSkip cuts the oldest samples, the
// other strategy the newest.
AudioStream::Chunk AudioStream::takeChunk() {
    Chunk result;
    if (chunkingStrategy_ == AudioStreamChunkingStrategy::useFixedSkip) {
        result.chunk.assign(buffer_.begin(), buffer_.begin() + temporaryChunkSize_);
        result.chunkStartTime = bufferStartTime_;
        // While chunks are still growing nothing is dropped, so the next, longer chunk starts at
        // the same sample.
        if (temporaryChunkSize_ == chunkSize_) {
            dropFront(skipSize_);
        } else {
            temporaryChunkSize_ = std::min(chunkSize_, temporaryChunkSize_ + skipSize_);
        }
    } else {
        const std::int64_t start = writeIndex_ - temporaryChunkSize_;
        result.chunk.assign(buffer_.begin() + start, buffer_.begin() + writeIndex_);
        result.chunkStartTime = bufferStartTime_ + static_cast<double>(start) / sampleRate_;
        if (temporaryChunkSize_ == chunkSize_) {
            // Keeps only the overlap. With chunk 48000, skip 16000 and writeIndex_ 60000, 28000 go
            // and 32000 stay, so 16000 new samples complete the next chunk.
            dropFront(writeIndex_ - (chunkSize_ - skipSize_));
        } else {
            temporaryChunkSize_ = std::min(chunkSize_, temporaryChunkSize_ + skipSize_);
        }
    }
    return result;
}

std::optional<AudioStream::Chunk> AudioStream::takeChunkIfReady() {
    std::unique_lock lock(mutex_);
    if (writeIndex_ < temporaryChunkSize_) return std::nullopt;
    return takeChunk();
}

std::optional<AudioStream::Chunk> AudioStream::readChunkIfAvailable() {
    return takeChunkIfReady();
}

void AudioStream::write(std::span<const float> samples, std::optional<double> time) {
    if (samples.empty()) return;
    std::optional<std::int64_t> endSample;
    if (time) {
        // time is the stream time in seconds at the block's end. It is checked before the buffer
        // is touched, so a rejected call changes nothing.
        endSample = sampleIndex(*time);
        if (!endSample) {
            throw std::invalid_argument(fmt::format("AudioStream: time stamp {} is not a usable stream time", *time));
        }
    }
    {
        std::unique_lock lock(mutex_);
        appendTimed(samples, endSample);
    }
    // The callback is fetched again for each chunk, so a rebind or unbind takes effect at the next
    // one. No lock is held during the call, which lets the callback use this stream.
    for (auto callback = currentCallback(); callback; callback = currentCallback()) {
        auto chunk = takeChunkIfReady();
        if (!chunk) break;
        (*callback)(std::move(chunk->chunk), chunk->chunkStartTime);
    }
}

void AudioStream::write(const platform::audio::AudioPCMBuffer& buffer, std::optional<double> time) {
    // Resampling comes first because the other overload counts samples at the stream's own rate.
    const std::vector<float> samples = converter_->resampleBuffer(buffer);
    write(std::span<const float>(samples), time);
}

}  // namespace ombrisonic
