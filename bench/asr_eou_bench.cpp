// The end-of-utterance engine's own cost per chunk, outside the models, on
// the fixture sets (tests/fixtures/asr/eou): the mel front end, input arrays,
// cache hand-over, decoding bookkeeping. Also the cache carry (spare set
// written in place and swapped, against copying every output) at the real
// shapes, and what one engine holds with a full replay tail.

#include "OutsideModels.h"
#include "TestSupport.h"
#include "ToneCode.h"
#include "ombrisonic/asr/streaming/EncoderCacheManager.h"
#include "ombrisonic/asr/streaming/StreamingEouAsrManager.h"
#include "platform/ml/MultiArray.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

namespace {

using ombrisonic::StreamingChunkSize;
using ombrisonic::StreamingEouAsrManager;
namespace ml = platform::ml;

std::unique_ptr<StreamingEouAsrManager> benchEngine(StreamingChunkSize size, std::int64_t debounceMs) {
    ml::ModelConfiguration configuration;
    configuration.intraOpThreadCount = 1;
    auto engine = std::make_unique<StreamingEouAsrManager>(configuration, size, debounceMs, false);
    engine->loadModelsFrom(tvtest::fixturePath("asr/eou/" + size.modelSubdirectory()));
    return engine;
}

// One chunk per iteration: append one shift of tone-coded speech, drain.
void BM_ChunkOutsideModels(benchmark::State& state, StreamingChunkSize size) {
    auto engine = benchEngine(size, 1280);
    const auto frame = static_cast<std::size_t>(size.shiftSamples() / size.validOutputLen());
    std::vector<int> codes;
    for (int i = 0; i < 64; ++i) codes.push_back(i % 3 == 2 ? -1 : 9 + i % 3);
    const std::vector<float> speech = asrtest::toneFrames(codes, frame);
    const auto shift = static_cast<std::size_t>(size.shiftSamples());
    engine->appendSamples(std::vector<float>(static_cast<std::size_t>(size.chunkSamples() - size.shiftSamples()), 0.0f));
    std::size_t position = 0;
    std::vector<double> outside;
    std::vector<double> inside;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<float> next(shift);
        for (std::size_t i = 0; i < shift; ++i) next[i] = speech[(position + i) % speech.size()];
        position = (position + shift) % speech.size();
        engine->appendSamples(next);
        const auto modelsBefore = engine->modelRunTime();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        engine->processBufferedAudio();
        const auto wall = std::chrono::steady_clock::now() - start;
        state.PauseTiming();
        const auto models = engine->modelRunTime() - modelsBefore;
        outside.push_back(std::chrono::duration<double, std::micro>(wall - models).count());
        inside.push_back(std::chrono::duration<double, std::micro>(models).count());
        if (outside.size() % 256 == 0) engine->finish();  // keeps the transcript arrays small
        state.ResumeTiming();
    }
    outsidemodels::report(state, outside, inside);
}
BENCHMARK_CAPTURE(BM_ChunkOutsideModels, ms160, StreamingChunkSize::ms160)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ChunkOutsideModels, ms1280, StreamingChunkSize::ms1280)->Unit(benchmark::kMicrosecond);

struct RealCaches {
    std::vector<std::shared_ptr<ml::MultiArray>> arrays;
};

RealCaches realCaches() {
    const ombrisonic::EncoderCacheManager::CacheConfig config{{17, 1, 70, 512}, {17, 1, 512, 8}, {1}};
    auto caches = ombrisonic::EncoderCacheManager::createInitialCaches(config);
    return {{ombrisonic::EncoderCacheManager::createZeroArray({1, 128, 16}, ml::DataType::float32), caches.channel,
             caches.time, caches.len}};
}

// The carry as the engine does it: outputs already landed in the spare set; swap.
void BM_CacheCarrySwap(benchmark::State& state) {
    RealCaches live = realCaches();
    RealCaches spare = realCaches();
    for (auto _ : state) {
        for (std::size_t i = 0; i < live.arrays.size(); ++i) std::swap(live.arrays[i], spare.arrays[i]);
        benchmark::DoNotOptimize(live.arrays.data());
    }
}
BENCHMARK(BM_CacheCarrySwap);

// Without backings: every output is a fresh array copied into the caches.
void BM_CacheCarryCopy(benchmark::State& state) {
    RealCaches live = realCaches();
    const RealCaches outputs = realCaches();
    for (auto _ : state) {
        for (std::size_t i = 0; i < live.arrays.size(); ++i) {
            auto fresh = std::make_shared<ml::MultiArray>(outputs.arrays[i]->shape(), outputs.arrays[i]->dataType());
            std::memcpy(fresh->dataPointer(), outputs.arrays[i]->dataPointer(), outputs.arrays[i]->storageByteLength());
            live.arrays[i] = std::move(fresh);
        }
        benchmark::DoNotOptimize(live.arrays.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * (1 * 128 * 16 + 17 * 70 * 512 + 17 * 512 * 8 + 1) * 4);
}
BENCHMARK(BM_CacheCarryCopy);

// One ms160 engine after an end of utterance left pending for 35 s: the replay tail is full.
void BM_MemoryPerStream(benchmark::State& state) {
    std::int64_t held = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto engine = benchEngine(StreamingChunkSize::ms160, 1'000'000);
        std::vector<int> codes(8, -1);
        codes[4] = 14;  // the end-of-utterance band
        engine->appendSamples(asrtest::toneFrames(codes, 640));
        engine->injectSilence(35.0);
        state.ResumeTiming();
        engine->processBufferedAudio();
        held = engine->heldBytes();
    }
    state.counters["held_bytes"] = static_cast<double>(held);
    state.counters["held_mib"] = static_cast<double>(held) / (1024.0 * 1024.0);
}
BENCHMARK(BM_MemoryPerStream)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
