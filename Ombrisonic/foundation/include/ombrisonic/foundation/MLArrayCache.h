#pragma once
// A cache of reusable aligned arrays by shape and element type. Each
// recognizer owns one; shared() serves engines without an owner of their own.
// Thread-safe: its operations are serialised by one lock.
// Cached arrays are not guarded: an array taken belongs to the taker until
// it is given back.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/ml/MultiArray.h"

namespace ombrisonic {

class MLArrayCache {
public:
    struct CacheKey {
        std::vector<std::int64_t> shape;
        platform::ml::DataType dataType;
        bool operator==(const CacheKey&) const = default;
    };
    struct CacheKeyHash {
        std::size_t operator()(const CacheKey& key) const noexcept;
    };

    static constexpr std::size_t maxCacheSize = 100;

    // The process-wide cache, created on first use and never destroyed.
    static MLArrayCache& shared();

    MLArrayCache() = default;
    MLArrayCache(const MLArrayCache&) = delete;
    MLArrayCache& operator=(const MLArrayCache&) = delete;

    // A cached array for the key (contents as left), or a new zeroed aligned
    // one. Throws the errors of ANEMemoryUtils::createAlignedArray.
    std::shared_ptr<platform::ml::MultiArray> getArray(const std::vector<std::int64_t>& shape,
                                                       platform::ml::DataType dataType);

    // Keeps the array for reuse while its key holds fewer than
    // maxCacheSize / max(1, number of keys) arrays; otherwise drops it.
    void returnArray(std::shared_ptr<platform::ml::MultiArray> array);

    // For each request, stores min(5, 100 / number of requests) new zeroed
    // arrays under its key (replacing the list); more than 100 requests store
    // empty lists. A failed allocation leaves that key as it was. Never throws
    // allocation errors.
    void prewarm(const std::vector<std::pair<std::vector<std::int64_t>, platform::ml::DataType>>& requests);

    void clear();

    // Arrays held for a key, and the number of keys (for diagnostics).
    std::size_t cachedCount(const CacheKey& key) const;
    std::size_t keyCount() const;

private:
    mutable std::mutex mutex_;
    std::unordered_map<CacheKey, std::vector<std::shared_ptr<platform::ml::MultiArray>>, CacheKeyHash> cache_;
};

}  // namespace ombrisonic
