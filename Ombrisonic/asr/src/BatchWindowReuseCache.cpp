// Bounded LRU store of window decodes.
#include "ombrisonic/asr/BatchWindowReuseCache.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace ombrisonic {

namespace {

constexpr std::int64_t kMaximumCapacity = 32;

// Depends on the order of calls, so the same values fed in another order generally give another
// hash.
void combine(std::size_t& seed, std::size_t value) {
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

template <typename T>
void combineOptional(std::size_t& seed, const std::optional<T>& value) {
    // Mixes in whether a value is present before the value itself, so that an empty optional and
    // one holding 0 feed different input to the hash.
    combine(seed, value ? 1 : 0);
    if (value) combine(seed, std::hash<T>{}(*value));
}

// Compares ownership, which also works after the object is gone. A new model may be allocated at a
// freed model's address; the addresses then match, but the owners do not.
bool sameObject(const std::weak_ptr<const void>& a, const std::weak_ptr<const void>& b) {
    return !a.owner_before(b) && !b.owner_before(a);
}

}  // namespace

// Fills in the model and the samples only. The other fields take part in equality too, so the
// caller sets them before using the key.
BatchWindowReuseCache::Key BatchWindowReuseCache::Key::make(const std::shared_ptr<const void>& modelObject,
                                                            std::span<const float> samples) {
    Key key;
    key.model = modelObject;
    key.modelAddress = modelObject.get();
    key.pcm.resize(samples.size_bytes());
    // An empty span may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!samples.empty()) std::memcpy(key.pcm.data(), samples.data(), samples.size_bytes());
    return key;
}

// Samples are compared as bytes: 0.0 and -0.0 differ, while NaNs with the same bits match. A hit
// thus needs bit-identical audio.
bool BatchWindowReuseCache::Key::operator==(const Key& other) const {
    return modelAddress == other.modelAddress && sameObject(model, other.model) && pcm == other.pcm &&
           contextSamples == other.contextSamples && chunkStart == other.chunkStart &&
           isLastChunk == other.isLastChunk && flushPendingTokens == other.flushPendingTokens &&
           maxModelSamples == other.maxModelSamples && language == other.language &&
           emitTokensAfterFrame == other.emitTokensAfterFrame && initialTimeIndex == other.initialTimeIndex;
}

// Each field hashed here is also compared in operator==, so equal keys hash alike. Ownership of
// the model is compared there but not hashed, which only risks a collision.
std::size_t BatchWindowReuseCache::KeyHash::operator()(const Key& key) const noexcept {
    std::size_t seed = std::hash<const void*>{}(key.modelAddress);
    // FNV-1a over the sample bytes.
    std::uint64_t bytes = 0xcbf29ce484222325ULL;
    for (const std::byte b : key.pcm) {
        bytes ^= static_cast<std::uint64_t>(b);
        bytes *= 0x100000001b3ULL;
    }
    combine(seed, static_cast<std::size_t>(bytes));
    combine(seed, std::hash<std::int64_t>{}(key.contextSamples));
    combine(seed, std::hash<std::int64_t>{}(key.chunkStart));
    combine(seed, key.isLastChunk ? 1 : 0);
    combineOptional(seed, key.flushPendingTokens);
    combine(seed, std::hash<std::int64_t>{}(key.maxModelSamples));
    combineOptional(seed, key.language);
    combineOptional(seed, key.emitTokensAfterFrame);
    combineOptional(seed, key.initialTimeIndex);
    return seed;
}

// Clamped to 1 through 32: a request for 0 gives 1, one for 100 gives 32. With at least one slot,
// store never evicts the entry it has just added.
BatchWindowReuseCache::BatchWindowReuseCache(std::int64_t maximumEntries)
    : maximumEntries_(std::clamp<std::int64_t>(maximumEntries, 1, kMaximumCapacity)) {}

// The caller must hold mutex_. Removing the old position first keeps each key in the list once;
// the linear search is tolerable because the capacity is small.
void BatchWindowReuseCache::touchLocked(const Key& key) {
    std::erase(recency_, key);
    recency_.push_back(key);
}

std::optional<BatchWindowReuseCache::Value> BatchWindowReuseCache::lookup(const Key& key) {
    std::lock_guard lock(mutex_);
    const auto it = values_.find(key);
    if (it == values_.end()) {
        ++misses_;
        return std::nullopt;
    }
    ++hits_;
    // Copied while the lock is held, so a later eviction by another thread cannot affect the
    // caller's result.
    Value value = it->second;
    touchLocked(key);
    return value;
}

// An existing entry under the same key is replaced and becomes the most recent.
void BatchWindowReuseCache::store(std::vector<std::int64_t> tokens, std::vector<std::int64_t> timestamps,
                                  std::vector<float> confidences, std::vector<std::int64_t> durations,
                                  const Key& key) {
    std::lock_guard lock(mutex_);
    values_.insert_or_assign(key, Value{std::move(tokens), std::move(timestamps), std::move(confidences),
                                        std::move(durations)});
    touchLocked(key);
    // The front is the least recently used. With room for 2, storing A and B, looking up A and
    // then storing C leaves the order B, A, C, so B goes. The map entry is erased first, while the
    // front key still exists to name it.
    while (static_cast<std::int64_t>(recency_.size()) > maximumEntries_) {
        values_.erase(recency_.front());
        recency_.erase(recency_.begin());
    }
}

BatchWindowReuseCache::Statistics BatchWindowReuseCache::statistics() const {
    std::lock_guard lock(mutex_);
    Statistics statistics{hits_, misses_, static_cast<std::int64_t>(values_.size()), 0};
    // Counts the sample bytes held in the map's keys; the stored tokens and other results are not
    // included.
    for (const auto& [key, value] : values_) statistics.pcmBytes += static_cast<std::int64_t>(key.pcm.size());
    return statistics;
}

BatchWindowReuseContext::BatchWindowReuseContext(std::int64_t maximumEntries)
    : cache_(std::make_shared<BatchWindowReuseCache>(maximumEntries)) {}

}  // namespace ombrisonic
