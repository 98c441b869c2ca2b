/*
 * Supplies the zero-filled arrays a streaming encoder starts from and picks their updated versions
 * out of its output by feature name, with a null pointer for each name the provider fails to
 * answer.
 */
#include "ombrisonic/asr/streaming/EncoderCacheManager.h"

#include "ombrisonic/foundation/ANEMemoryUtils.h"

namespace ombrisonic {

std::shared_ptr<platform::ml::MultiArray> EncoderCacheManager::createZeroArray(const std::vector<std::int64_t>& shape,
                                                                               platform::ml::DataType dataType) {
    auto array = std::make_shared<platform::ml::MultiArray>(shape, dataType);
    MLMultiArray::fill(*array, 0.0);
    return array;
}

EncoderCacheManager::Caches EncoderCacheManager::createInitialCaches(const CacheConfig& config) {
    Caches caches;
    caches.channel = createZeroArray(config.channelShape, platform::ml::DataType::float32);
    caches.time = createZeroArray(config.timeShape, platform::ml::DataType::float32);
    caches.len = createZeroArray(config.lenShape, platform::ml::DataType::int32);
    return caches;
}

EncoderCacheManager::OutputCaches EncoderCacheManager::extractCachesFromOutput(
    const platform::ml::FeatureProvider& output, const std::string& channelKey, const std::string& timeKey,
    const std::string& lenKey) noexcept {
    const auto read = [&output](const std::string& key) -> std::shared_ptr<platform::ml::MultiArray> {
        // The catch belongs inside this noexcept function, because an exception leaving it would
        // end the process through std::terminate.
        try {
            return output.multiArrayValue(key);
        } catch (...) {
            return nullptr;  // a provider that fails to answer has no such feature
        }
    };
    // Each key is read on its own, so one failed lookup does not hide the other two; callers have
    // to test every pointer.
    return OutputCaches{read(channelKey), read(timeKey), read(lenKey)};
}

}  // namespace ombrisonic
