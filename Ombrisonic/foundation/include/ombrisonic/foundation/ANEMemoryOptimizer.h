#pragma once
// A keyed pool of reusable aligned arrays, one per engine object, plus the
// copies and views engines use to fill model inputs in place.
// Thread-safe: pool operations are serialised by one lock; copies and views
// take no lock and touch only the arrays given. Pooled arrays themselves are
// not guarded: two inferences must not use one at the same time.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "ombrisonic/foundation/ANEMemoryUtils.h"

namespace ombrisonic {

class ANEMemoryOptimizer {
public:
    static constexpr std::size_t aneAlignment = ANEMemoryUtils::aneAlignment;
    static constexpr std::int64_t aneTileSize = ANEMemoryUtils::aneTileSize;

    // A zeroed aligned array. Any failure is ANEMemoryError (allocationFailed
    // for a foreign one).
    std::shared_ptr<platform::ml::MultiArray> createAlignedArray(const std::vector<std::int64_t>& shape,
                                                                 platform::ml::DataType dataType);

    // The pooled array for key when its shape and data type match (the same
    // object every time, contents as the last user left them); otherwise a new
    // zeroed one stored under key. On error the pool is unchanged.
    std::shared_ptr<platform::ml::MultiArray> getPooledBuffer(const std::string& key,
                                                              const std::vector<std::int64_t>& shape,
                                                              platform::ml::DataType dataType);

    // Stores a new zeroed array under key, replacing any.
    void initializePooledBuffer(const std::string& key, const std::vector<std::int64_t>& shape,
                                platform::ml::DataType dataType);

    void clearBufferPool();

    // Writes min(count - offset, source size) floats into the destination's
    // storage from flat element offset (strides not consulted); with pad the
    // rest up to count becomes 0. A non-float32 destination, or an offset
    // outside 0 ... count, leaves it unchanged.
    static void optimizedCopy(std::span<const float> source, platform::ml::MultiArray& destination,
                              std::int64_t offset = 0, bool pad = false);

    // A view of source from element offset with calculateOptimalStrides(shape).
    // Throws ANEMemoryError(invalidArrayBounds) when it would reach beyond the source.
    static std::shared_ptr<platform::ml::MultiArray> createZeroCopyView(const platform::ml::MultiArray& source,
                                                                        const std::vector<std::int64_t>& shape,
                                                                        std::int64_t offset);

private:
    std::mutex bufferLock_;
    std::map<std::string, std::shared_ptr<platform::ml::MultiArray>> bufferPool_;
};

}  // namespace ombrisonic
