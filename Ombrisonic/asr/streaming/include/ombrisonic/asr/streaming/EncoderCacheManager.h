#pragma once
// Zero-filled state tensors of cache-aware streaming encoders, and the updated
// ones read back from a prediction. Stateless; thread-safe.

#include "platform/ml/DataType.h"
#include "platform/ml/FeatureProvider.h"
#include "platform/ml/MultiArray.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ombrisonic {

struct EncoderCacheManager {
    struct CacheConfig {
        std::vector<std::int64_t> channelShape;
        std::vector<std::int64_t> timeShape;
        std::vector<std::int64_t> lenShape;
    };

    struct Caches {
        std::shared_ptr<platform::ml::MultiArray> channel;  // float32
        std::shared_ptr<platform::ml::MultiArray> time;     // float32
        std::shared_ptr<platform::ml::MultiArray> len;      // int32
    };

    // Absent members are outputs the prediction lacked or that were not arrays.
    struct OutputCaches {
        std::shared_ptr<platform::ml::MultiArray> channel;
        std::shared_ptr<platform::ml::MultiArray> time;
        std::shared_ptr<platform::ml::MultiArray> len;
    };

    // Exactly that shape and type, every element 0. Throws ModelError(invalidArray)
    // for a shape the platform refuses.
    static std::shared_ptr<platform::ml::MultiArray> createZeroArray(const std::vector<std::int64_t>& shape,
                                                                     platform::ml::DataType dataType);

    // Channel, then time, then length; all three or, on failure, an exception.
    static Caches createInitialCaches(const CacheConfig& config);

    // Never throws.
    static OutputCaches extractCachesFromOutput(const platform::ml::FeatureProvider& output,
                                                const std::string& channelKey, const std::string& timeKey,
                                                const std::string& lenKey) noexcept;
};

}  // namespace ombrisonic
