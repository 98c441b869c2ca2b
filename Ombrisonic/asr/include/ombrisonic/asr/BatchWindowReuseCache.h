#pragma once
// Decodes of recent long-audio windows, kept so that a window decoded again
// with the same samples, model and settings is answered without the model.
// Bounded (1 to 32 entries), least recently used evicted first.
// Thread-safe: every operation is serialised by one private mutex.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace ombrisonic {

class BatchWindowReuseCache {
public:
    // Everything that decides a window's decode.
    struct Key {
        // Identity of the model object that decoded; keys of a model that is
        // gone never equal the keys of a new object at the same address.
        std::weak_ptr<const void> model;
        const void* modelAddress = nullptr;
        // The unpadded samples as 32-bit floats in machine byte order.
        std::vector<std::byte> pcm;
        std::int64_t contextSamples = 0;
        std::int64_t chunkStart = 0;
        bool isLastChunk = false;
        std::optional<bool> flushPendingTokens;
        std::int64_t maxModelSamples = 0;
        std::optional<std::string> language;
        std::optional<std::int64_t> emitTokensAfterFrame;
        std::optional<std::int64_t> initialTimeIndex;

        // Fills model and modelAddress from the object and pcm from the samples.
        static Key make(const std::shared_ptr<const void>& modelObject, std::span<const float> samples);
        bool operator==(const Key& other) const;
    };

    struct KeyHash {
        std::size_t operator()(const Key& key) const noexcept;
    };

    // The four parallel sequences of one decode, stored as produced.
    struct Value {
        std::vector<std::int64_t> tokens;
        std::vector<std::int64_t> timestamps;  // encoder frames of the recording
        std::vector<float> confidences;
        std::vector<std::int64_t> durations;  // encoder frames
        bool operator==(const Value&) const = default;
    };

    struct Statistics {
        std::int64_t hits = 0;
        std::int64_t misses = 0;
        std::int64_t entries = 0;
        std::int64_t pcmBytes = 0;
        bool operator==(const Statistics&) const = default;
    };

    // Capacity clamped to 1...32.
    explicit BatchWindowReuseCache(std::int64_t maximumEntries);

    std::int64_t maximumEntries() const noexcept { return maximumEntries_; }

    // Counts a hit (and marks the key most recently used) or a miss.
    std::optional<Value> lookup(const Key& key);
    // Replaces an entry with an equal key; evicts the least recently used beyond capacity.
    void store(std::vector<std::int64_t> tokens, std::vector<std::int64_t> timestamps, std::vector<float> confidences,
               std::vector<std::int64_t> durations, const Key& key);
    Statistics statistics() const;

private:
    void touchLocked(const Key& key);

    const std::int64_t maximumEntries_;
    mutable std::mutex mutex_;
    std::unordered_map<Key, Value, KeyHash> values_;
    std::vector<Key> recency_;  // least to most recently used
    std::int64_t hits_ = 0;
    std::int64_t misses_ = 0;
};

// What a caller keeps between in-memory transcriptions to share window decodes.
// Thread-safe; share it through std::shared_ptr.
class BatchWindowReuseContext {
public:
    using Statistics = BatchWindowReuseCache::Statistics;

    explicit BatchWindowReuseContext(std::int64_t maximumEntries);

    const std::shared_ptr<BatchWindowReuseCache>& cache() const noexcept { return cache_; }
    Statistics statistics() const { return cache_->statistics(); }

private:
    const std::shared_ptr<BatchWindowReuseCache> cache_;
};

}  // namespace ombrisonic
