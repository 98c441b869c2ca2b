/*
 * Keeps returned arrays in lists keyed by shape and data type, so getArray can reuse one instead
 * of allocating. returnArray puts arrays back within a limit, prewarm fills lists ahead of use,
 * and one mutex guards the map throughout.
 */
#include "ombrisonic/foundation/MLArrayCache.h"

#include <algorithm>
#include <exception>

#include "ombrisonic/foundation/ANEMemoryUtils.h"

namespace ombrisonic {

using platform::ml::DataType;
using platform::ml::MultiArray;

std::size_t MLArrayCache::CacheKeyHash::operator()(const CacheKey& key) const noexcept {
    std::size_t hash = std::hash<std::int32_t>{}(platform::ml::rawValue(key.dataType));
    // Multiplying before mixing in each dimension makes order count, so {2, 3} and {3, 2}
    // generally hash differently.
    for (auto d : key.shape) hash = hash * 1000003u ^ std::hash<std::int64_t>{}(d);
    return hash;
}

MLArrayCache& MLArrayCache::shared() {
    static MLArrayCache* const instance = new MLArrayCache();  // never destroyed
    return *instance;
}

std::shared_ptr<MultiArray> MLArrayCache::getArray(const std::vector<std::int64_t>& shape, DataType dataType) {
    std::lock_guard lock(mutex_);
    auto it = cache_.find(CacheKey{shape, dataType});
    if (it != cache_.end() && !it->second.empty()) {
        // Takes the most recently returned array. Nothing here clears it, so it may still hold its
        // last user's values. An emptied list keeps its key in the map.
        auto array = std::move(it->second.back());
        it->second.pop_back();
        return array;
    }
    return ANEMemoryUtils::createAlignedArray(shape, dataType, true);
}

// The caller must not go on using the array through another pointer, since a later getArray may
// hand it to someone else.
void MLArrayCache::returnArray(std::shared_ptr<MultiArray> array) {
    if (!array) return;
    std::lock_guard lock(mutex_);
    // The allowance is split evenly over the keys present, including those with empty lists. If
    // maxCacheSize were 100, 4 keys would allow 25 arrays each.
    const std::size_t limit = maxCacheSize / std::max<std::size_t>(1, cache_.size());
    CacheKey key{array->shape(), array->dataType()};
    auto it = cache_.find(key);
    const std::size_t held = it == cache_.end() ? 0 : it->second.size();
    if (held >= limit) return;  // dropped
    cache_[std::move(key)].push_back(std::move(array));
}

void MLArrayCache::prewarm(const std::vector<std::pair<std::vector<std::int64_t>, DataType>>& requests) {
    std::lock_guard lock(mutex_);
    const std::size_t m = requests.size();
    // One request gets 5 arrays, 20 get 5 each, 30 get 100 / 30 = 3 each, and more than 100 get
    // none. The inner max avoids dividing by zero for an empty list.
    const std::size_t count = m == 1 ? 5 : (m <= 100 ? std::min<std::size_t>(5, 100 / std::max<std::size_t>(m, 1)) : 0);
    for (const auto& [shape, dataType] : requests) {
        std::vector<std::shared_ptr<MultiArray>> arrays;
        try {
            for (std::size_t i = 0; i < count; ++i) arrays.push_back(ANEMemoryUtils::createAlignedArray(shape, dataType, true));
        } catch (const std::exception&) {
            continue;  // this key stays as it was
        }
        // The new list replaces what the key held, so a repeated request does not add up.
        cache_[CacheKey{shape, dataType}] = std::move(arrays);
    }
}

void MLArrayCache::clear() {
    std::lock_guard lock(mutex_);
    cache_.clear();
}

std::size_t MLArrayCache::cachedCount(const CacheKey& key) const {
    std::lock_guard lock(mutex_);
    auto it = cache_.find(key);
    return it == cache_.end() ? 0 : it->second.size();
}

std::size_t MLArrayCache::keyCount() const {
    std::lock_guard lock(mutex_);
    return cache_.size();
}

}  // namespace ombrisonic
