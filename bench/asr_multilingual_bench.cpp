// The multilingual Nemotron engine on its fixture set
// (tests/fixtures/asr/nemotron/multilingual/engine: chunks of 2,560 samples, two
// encoder frames each): its own cost per chunk outside the models; wall time per
// chunk with the next chunk's encoder overlapped or not (a slow copy of the
// encoder, engine-parts/encoder_slow); speculative windows against the
// frame-by-frame decode; the cache carry at the real shapes ([1, 24, 56, 1024],
// [1, 24, 1024, 8]); and what a stream holds at the real shapes, alone and as one
// more engine on a shared set.

#include "CacheCarry.h"
#include "OutsideModels.h"
#include "TestSupport.h"
#include "ToneCode.h"
#include "ombrisonic/asr/multilingual/StreamingNemotronMultilingualAsrManager.h"
#include "ombrisonic/foundation/Environment.h"
#include "platform/ml/MultiArray.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <set>
#include <vector>

namespace {

using ombrisonic::StreamingNemotronMultilingualAsrManager;
namespace ml = platform::ml;
namespace fs = std::filesystem;

constexpr std::size_t kFrameSamples = 1280;
constexpr int kRepeat = 15;

fs::path engineSet() { return tvtest::fixturePath("asr/nemotron/multilingual/engine"); }

// A copy of the set with only `keep` of the step models; `encoder` replaces encoder.onnx.
fs::path benchVariant(const tvtest::ScratchDir& dir, const std::set<std::string>& keep,
                      const std::string& encoder = {}) {
    const fs::path folder = dir / "set";
    fs::remove_all(folder);
    fs::copy(engineSet(), folder, fs::copy_options::recursive);
    for (const char* name : {"decoder", "joint", "decoder_joint", "decoder_joint_argmax", "decoder_joint_noencproj",
                             "joint_noencproj_batched"}) {
        if (!keep.contains(name)) fs::remove(folder / (std::string(name) + ".onnx"));
    }
    if (!encoder.empty()) {
        fs::copy_file(tvtest::fixturePath("asr/nemotron/multilingual/engine-parts/" + encoder), folder / "encoder.onnx",
                      fs::copy_options::overwrite_existing);
    }
    return folder;
}

std::unique_ptr<StreamingNemotronMultilingualAsrManager> benchEngine(const fs::path& folder) {
    ml::ModelConfiguration configuration;
    configuration.intraOpThreadCount = 1;
    auto engine = std::make_unique<StreamingNemotronMultilingualAsrManager>(configuration);
    engine->loadModels(folder);
    return engine;
}

// One chunk per iteration, serial (no prefetch), B1 path: the engine's own cost.
void BM_MultilingualChunkOutsideModels(benchmark::State& state) {
    ombrisonic::ScopedEnvironment environment{{"OMBRISONIC_DISABLE_TRIPLE_STAGE", "1"}};
    tvtest::ScratchDir dir;
    auto engine = benchEngine(benchVariant(dir, {"decoder_joint"}));
    const auto chunk = asrtest::toneFrames({9, 10}, kFrameSamples);
    std::vector<double> outside;
    std::vector<double> inside;
    for (auto _ : state) {
        const auto modelsBefore = engine->modelRunTime();
        const auto start = std::chrono::steady_clock::now();
        engine->process(chunk);
        const auto wall = std::chrono::steady_clock::now() - start;
        const auto models = engine->modelRunTime() - modelsBefore;
        state.PauseTiming();
        outside.push_back(std::chrono::duration<double, std::micro>(wall - models).count());
        inside.push_back(std::chrono::duration<double, std::micro>(models).count());
        // The fixture encoder falls silent after ten chunks: start a new stream before.
        if (outside.size() % 8 == 0) engine->reset();
        state.ResumeTiming();
    }
    outsidemodels::report(state, outside, inside);
}
BENCHMARK(BM_MultilingualChunkOutsideModels)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

// Wall time of `speech` through a fresh stream, per chunk (median over iterations).
void benchWallPerChunk(benchmark::State& state, StreamingNemotronMultilingualAsrManager& engine,
                       const std::vector<float>& speech) {
    const double chunks = static_cast<double>(speech.size()) / 2560.0;
    std::vector<double> perChunk;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        engine.process(speech);
        const auto wall = std::chrono::steady_clock::now() - start;
        state.PauseTiming();
        perChunk.push_back(std::chrono::duration<double, std::micro>(wall).count() / chunks);
        engine.reset();
        state.ResumeTiming();
    }
    state.counters["wall_per_chunk_median_us"] = outsidemodels::medianOf(perChunk);
    // Where the time went (the prefetch's encoder runs are not in the encoder total).
    const auto stats = engine.statistics();
    const double seen = std::max<double>(1.0, static_cast<double>(stats.chunkCount));
    state.counters["encoder_on_caller_us"] = static_cast<double>(stats.encNanos) / 1000.0 / seen;
    state.counters["decode_us"] = static_cast<double>(stats.decNanos) / 1000.0 / seen;
}

// Eight chunks buffered at once, every frame ten symbols, with the slow encoder;
// arg 1 switches the next chunk's prefetch off.
void BM_MultilingualWallPerChunk(benchmark::State& state) {
    std::map<std::string, std::string> switches;
    if (state.range(0) == 1) switches["OMBRISONIC_DISABLE_TRIPLE_STAGE"] = "1";
    ombrisonic::ScopedEnvironment environment(switches);
    tvtest::ScratchDir dir;
    auto engine = benchEngine(benchVariant(dir, {"decoder_joint"}, "encoder_slow.onnx"));
    std::vector<int> codes;
    for (int i = 0; i < 16; ++i) codes.push_back(i % 2 == 0 ? 9 + (i / 2) % 4 : kRepeat);
    benchWallPerChunk(state, *engine, asrtest::toneFrames(codes, kFrameSamples));
}
BENCHMARK(BM_MultilingualWallPerChunk)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// Eight mostly silent chunks decoded speculatively (arg 0) or frame by frame (arg 1).
void BM_MultilingualSpeculativeVsFrames(benchmark::State& state) {
    std::map<std::string, std::string> switches{{"OMBRISONIC_DISABLE_TRIPLE_STAGE", "1"}};
    if (state.range(0) == 1) switches["OMBRISONIC_ENABLE_SMART_SPECULATIVE"] = "0";
    ombrisonic::ScopedEnvironment environment(switches);
    tvtest::ScratchDir dir;
    auto engine = benchEngine(benchVariant(dir, {"decoder", "joint", "joint_noencproj_batched"}));
    std::vector<int> codes(16, -1);
    codes[5] = 9;
    codes[11] = 10;
    benchWallPerChunk(state, *engine, asrtest::toneFrames(codes, kFrameSamples));
}
BENCHMARK(BM_MultilingualSpeculativeVsFrames)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(2.0);

// The carry as the engine does it: the encoder wrote the spare set; swap.
void BM_MultilingualCacheCarrySwap(benchmark::State& state) { cachecarry::swapLoop(state, 56); }
BENCHMARK(BM_MultilingualCacheCarrySwap);

// Without backings: every cache output is a fresh array copied in.
void BM_MultilingualCacheCarryCopy(benchmark::State& state) { cachecarry::copyLoop(state, 56); }
BENCHMARK(BM_MultilingualCacheCarryCopy);

// The fixture set with the real cache shapes and encoder width in its metadata
// (nothing runs: installing a set makes the stream's arrays).
fs::path realShapeVariant(const tvtest::ScratchDir& dir) {
    const fs::path folder = benchVariant(dir, {"decoder", "joint", "decoder_joint", "joint_noencproj_batched"});
    nlohmann::json metadata;
    std::ifstream(folder / "metadata.json") >> metadata;
    metadata["cache_channel_shape"] = {1, 24, 56, 1024};
    metadata["cache_time_shape"] = {1, 24, 1024, 8};
    metadata["encoder_dim"] = 1024;
    std::ofstream(folder / "metadata.json") << metadata.dump();
    return folder;
}

// What one stream holds (caches live and spare, decoder state, buffers, backings),
// and the same for every further engine on one shared set (the models are not copied).
void BM_MultilingualMemoryPerStream(benchmark::State& state) {
    tvtest::ScratchDir dir;
    const auto shared = StreamingNemotronMultilingualAsrManager::preloadShared(realShapeVariant(dir), ml::ModelConfiguration{});
    StreamingNemotronMultilingualAsrManager first(ml::ModelConfiguration{});
    first.loadFromShared(shared);
    StreamingNemotronMultilingualAsrManager second(ml::ModelConfiguration{});
    second.loadFromShared(shared);
    std::int64_t held = 0;
    for (auto _ : state) {
        held = first.heldBytes();
        benchmark::DoNotOptimize(held);
    }
    state.counters["held_MiB"] = static_cast<double>(held) / (1024.0 * 1024.0);
    state.counters["extra_manager_MiB"] = static_cast<double>(second.heldBytes()) / (1024.0 * 1024.0);
}
BENCHMARK(BM_MultilingualMemoryPerStream);

}  // namespace

BENCHMARK_MAIN();
