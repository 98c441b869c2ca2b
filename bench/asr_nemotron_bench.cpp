// The English Nemotron engine's own cost per 2240 ms chunk, outside the models,
// on a model set with the real cache shapes ([1, 24, 70, 1024], [1, 24, 1024, 8])
// and tone-coded speech (tests/fixtures/asr/nemotron/bench-2240ms): mel front end,
// input arrays, cache hand-over, decoding bookkeeping. Also the cache carry
// (spare set written in place and swapped, against copying every output) at those
// shapes, and what one stream holds.

#include "CacheCarry.h"
#include "OutsideModels.h"
#include "TestSupport.h"
#include "ToneCode.h"
#include "ombrisonic/asr/nemotron/StreamingNemotronAsrManager.h"
#include "platform/ml/MultiArray.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

using ombrisonic::StreamingNemotronAsrManager;
namespace ml = platform::ml;

constexpr std::size_t kChunkSamples = 35840;
constexpr std::size_t kFrameSamples = 1280;

std::unique_ptr<StreamingNemotronAsrManager> benchEngine() {
    ml::ModelConfiguration configuration;
    configuration.intraOpThreadCount = 1;
    auto engine = std::make_unique<StreamingNemotronAsrManager>(configuration, ombrisonic::NemotronChunkSize::ms2240);
    engine->loadModelsFrom(tvtest::fixturePath("asr/nemotron/bench-2240ms"));
    return engine;
}

// One chunk per iteration: 28 encoder frames, two in three carrying a token.
void BM_NemotronChunkOutsideModels(benchmark::State& state) {
    auto engine = benchEngine();
    std::vector<int> codes;
    for (int i = 0; i < 28; ++i) codes.push_back(i % 3 == 2 ? -1 : 9 + i % 4);
    const std::vector<float> chunk = asrtest::toneFrames(codes, kFrameSamples, kChunkSamples);
    std::vector<double> outside;
    std::vector<double> inside;
    for (auto _ : state) {
        state.PauseTiming();
        engine->appendSamples(chunk);
        const auto modelsBefore = engine->modelRunTime();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        engine->processBufferedAudio();
        const auto wall = std::chrono::steady_clock::now() - start;
        state.PauseTiming();
        const auto models = engine->modelRunTime() - modelsBefore;
        outside.push_back(std::chrono::duration<double, std::micro>(wall - models).count());
        inside.push_back(std::chrono::duration<double, std::micro>(models).count());
        if (outside.size() % 64 == 0) engine->finish();  // keeps the transcript arrays small
        state.ResumeTiming();
    }
    outsidemodels::report(state, outside, inside);
}
BENCHMARK(BM_NemotronChunkOutsideModels)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

// The carry as the engine does it: the outputs landed in the spare set; swap.
void BM_NemotronCacheCarrySwap(benchmark::State& state) { cachecarry::swapLoop(state, 70); }
BENCHMARK(BM_NemotronCacheCarrySwap);

// Without backings: every output is a fresh array copied into the caches.
void BM_NemotronCacheCarryCopy(benchmark::State& state) { cachecarry::copyLoop(state, 70); }
BENCHMARK(BM_NemotronCacheCarryCopy);

// One loaded stream after a chunk: caches (live and spare), mel cache, decoder state, buffers.
void BM_NemotronMemoryPerStream(benchmark::State& state) {
    auto engine = benchEngine();
    engine->appendSamples(std::vector<float>(kChunkSamples, 0.0f));
    engine->processBufferedAudio();
    std::int64_t held = 0;
    for (auto _ : state) {
        held = engine->heldBytes();
        benchmark::DoNotOptimize(held);
    }
    state.counters["held_MiB"] = static_cast<double>(held) / (1024.0 * 1024.0);
}
BENCHMARK(BM_NemotronMemoryPerStream);

}  // namespace

BENCHMARK_MAIN();
