/*
 * Both loops build their arrays through the same helper and take the channel cache's frame count
 * as the parameter, so their timings compare equal shapes. Setup stays outside the timed loop in
 * each.
 */
#pragma once
// The encoder-cache carry of the streaming recognizers, two ways: the spare
// set written in place and swapped (what the engines do), against a fresh
// array per output copied in (no backings). Caches [1, 24, frames, 1024],
// [1, 24, 1024, 8], [1].

#include "ombrisonic/asr/streaming/EncoderCacheManager.h"
#include "platform/ml/MultiArray.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace cachecarry {

inline std::vector<std::shared_ptr<platform::ml::MultiArray>> caches(std::int64_t channelFrames) {
    const ombrisonic::EncoderCacheManager::CacheConfig config{{1, 24, channelFrames, 1024}, {1, 24, 1024, 8}, {1}};
    auto initial = ombrisonic::EncoderCacheManager::createInitialCaches(config);
    return {initial.channel, initial.time, initial.len};
}

inline void swapLoop(benchmark::State& state, std::int64_t channelFrames) {
    auto live = caches(channelFrames);
    auto spare = caches(channelFrames);
    for (auto _ : state) {
        // Only the shared pointers trade places, so the cost does not grow with channelFrames.
        for (std::size_t i = 0; i < live.size(); ++i) std::swap(live[i], spare[i]);
        benchmark::DoNotOptimize(live.data());
    }
}

inline void copyLoop(benchmark::State& state, std::int64_t channelFrames) {
    auto live = caches(channelFrames);
    const auto outputs = caches(channelFrames);
    std::int64_t bytes = 0;
    // Summed once before timing: with 70 channel frames the first cache alone has 24 * 70 * 1024 =
    // 1,720,320 elements.
    for (const auto& array : outputs) bytes += static_cast<std::int64_t>(array->storageByteLength());
    for (auto _ : state) {
        for (std::size_t i = 0; i < live.size(); ++i) {
            auto fresh = std::make_shared<platform::ml::MultiArray>(outputs[i]->shape(), outputs[i]->dataType());
            // The length comes from the source, so the new array must have the same shape and data
            // type to hold it.
            std::memcpy(fresh->dataPointer(), outputs[i]->dataPointer(), outputs[i]->storageByteLength());
            live[i] = std::move(fresh);
        }
        benchmark::DoNotOptimize(live.data());
    }
    // The benchmark library expects the total over all iterations, hence the multiplication.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * bytes);
}

}  // namespace cachecarry
