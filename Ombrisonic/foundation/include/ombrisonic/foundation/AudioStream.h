#pragma once
// Turns audio arriving in pieces of any size into fixed-length, overlapping
// chunks for a streaming recognizer or detector.

#include "ombrisonic/foundation/AudioStreamError.h"
#include "ombrisonic/foundation/AudioStreamStrategy.h"

#include <concepts>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <ranges>
#include <shared_mutex>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

namespace platform {
class ThreadPool;
}

namespace platform::audio {
class AudioPCMBuffer;
}

namespace ombrisonic {

class AudioConverter;

// Thread-safe: producers and consumers may call from different threads; every
// change of the buffer or the callback is serialised. Callbacks run on the
// writing thread outside the lock, so they may call back into the stream.
class AudioStream {
public:
    // Receives the chunk (mono float at sampleRate) and the stream time in seconds
    // of its first sample. An exception ends the delivery loop of that write.
    using ChunkCallback = std::function<void(std::vector<float> chunk, double chunkStartTime)>;

    struct Chunk {
        std::vector<float> chunk;
        double chunkStartTime = 0.0;
    };

    // Durations and times in seconds; chunkSkip defaults to chunkDuration and
    // bufferCapacity to chunkDuration + chunkSkip. streamStartTime is the stream
    // time of the first written sample.
    // Throws AudioStreamError (invalidChunkDuration, invalidChunkSkip,
    // bufferTooSmall, tested in that order) and std::invalid_argument for a sample
    // rate that is not finite and positive or a capacity that is not finite.
    AudioStream(double sampleRate, double chunkDuration, std::optional<double> chunkSkip, double streamStartTime,
                AudioStreamChunkingStrategy chunkingStrategy, AudioStreamStartupStrategy startupStrategy,
                std::optional<double> bufferCapacity = std::nullopt);
    ~AudioStream();
    AudioStream(const AudioStream&) = delete;
    AudioStream& operator=(const AudioStream&) = delete;

    // Replaces the callback; takes effect from the next chunk.
    void bind(ChunkCallback callback);

    // As bind, handing the chunk over as the caller's collection type.
    template <typename Collection, typename F>
        requires std::invocable<F&, Collection, double>
    void bind(F callback) {
        bind(ChunkCallback([callback = std::move(callback)](std::vector<float> chunk, double start) mutable {
            callback(Collection(chunk.begin(), chunk.end()), start);
        }));
    }

    // Asynchronous form: each chunk's call is queued on `executor` and the write goes
    // on at once; calls are not ordered among themselves and their errors are dropped.
    // The executor must outlive every write made while this callback is bound.
    void bind(platform::ThreadPool& executor, ChunkCallback callback);

    // As above, with the caller's collection type built before the job is queued.
    template <typename Collection, typename F>
        requires std::invocable<F&, Collection, double>
    void bind(platform::ThreadPool& executor, F callback) {
        bindQueued(executor, [callback = std::make_shared<F>(std::move(callback))](std::vector<float> chunk,
                                                                                    double start) {
            return std::function<void()>(
                [callback, collection = Collection(chunk.begin(), chunk.end()), start]() mutable {
                    (*callback)(std::move(collection), start);
                });
        });
    }

    void unbind();

    // Appends samples (mono float at sampleRate). `time`, when given, is the stream time
    // of the instant just after the last sample: a gap before it is filled with zeros,
    // an overlap with buffered audio is overwritten. Then delivers every ready chunk to
    // the bound callback and rethrows its error. An empty block does nothing.
    // Throws std::invalid_argument for a time that cannot be turned into a sample index.
    void write(std::span<const float> samples, std::optional<double> time = std::nullopt);

    // Any other collection of floats is copied first.
    template <std::ranges::input_range R>
        requires(!std::ranges::contiguous_range<R> &&
                 std::convertible_to<std::ranges::range_value_t<R>, float>)
    void write(const R& samples, std::optional<double> time = std::nullopt) {
        std::vector<float> copy;
        for (auto&& sample : samples) copy.push_back(static_cast<float>(sample));
        write(std::span<const float>(copy), time);
    }

    // Converts the buffer to mono float at sampleRate first; a conversion error is
    // thrown before anything is written.
    void write(const platform::audio::AudioPCMBuffer& buffer, std::optional<double> time = std::nullopt);

    // Takes the next chunk, or nothing when none is complete.
    std::optional<Chunk> readChunkIfAvailable();

    // Takes the next chunk and returns body(collection, start), or nothing without
    // calling body when no chunk is complete. body's exceptions pass through.
    template <typename Collection = std::vector<float>, typename F>
        requires std::invocable<F&, Collection, double> &&
                 (!std::is_void_v<std::invoke_result_t<F&, Collection, double>>)
    auto withChunkIfAvailable(F body) -> std::optional<std::invoke_result_t<F&, Collection, double>> {
        auto chunk = readChunkIfAvailable();
        if (!chunk) return std::nullopt;
        if constexpr (std::is_same_v<Collection, std::vector<float>>) {
            return body(std::move(chunk->chunk), chunk->chunkStartTime);
        } else {
            return body(Collection(chunk->chunk.begin(), chunk->chunk.end()), chunk->chunkStartTime);
        }
    }

    bool hasNewChunk() const;

    double sampleRate() const { return sampleRate_; }
    double chunkDuration() const { return chunkDuration_; }
    double chunkSkip() const { return chunkSkip_; }
    std::int64_t chunkSize() const { return chunkSize_; }
    std::int64_t skipSize() const { return skipSize_; }
    AudioStreamChunkingStrategy chunkingStrategy() const { return chunkingStrategy_; }
    double chunkOverlap() const { return chunkDuration_ - chunkSkip_; }
    std::int64_t overlapSize() const { return chunkSize_ - skipSize_; }

private:
    using JobMaker = std::function<std::function<void()>(std::vector<float> chunk, double start)>;
    void bindQueued(platform::ThreadPool& executor, JobMaker makeJob);

    // All of these run with mutex_ held exclusively.
    std::int64_t limit() const;
    void dropFront(std::int64_t count);
    std::int64_t makeRoom(std::int64_t incoming, std::int64_t room, std::int64_t limit);
    void appendSamples(std::span<const float> block);
    void appendZeros(std::int64_t count, std::int64_t reserved);
    void appendTimed(std::span<const float> block, std::optional<std::int64_t> endSample);
    Chunk takeChunk();
    std::optional<Chunk> takeChunkIfReady();

    std::shared_ptr<const ChunkCallback> currentCallback() const;
    std::optional<std::int64_t> sampleIndex(double seconds) const;

    // Fixed at creation; read without the lock.
    double sampleRate_;
    double chunkDuration_;
    double chunkSkip_;
    std::int64_t chunkSize_;
    std::int64_t skipSize_;
    AudioStreamChunkingStrategy chunkingStrategy_;

    mutable std::shared_mutex mutex_;  // readers: callback and hasNewChunk; writers: everything else
    std::int64_t writeIndex_ = 0;
    std::shared_ptr<const ChunkCallback> callback_;
    std::int64_t temporaryChunkSize_ = 0;
    double bufferStartTime_ = 0.0;
    std::vector<float> buffer_;  // fixed length: the capacity

    std::unique_ptr<AudioConverter> converter_;  // has a lock of its own
};

}  // namespace ombrisonic
