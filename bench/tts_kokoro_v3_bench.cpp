// Kokoro v3 runtime on the fixture release (tests/fixtures/tts/kokoro_v3):
// real-time factor and the engine's own share ((wall - time in predictions) /
// time in predictions) of the folded, source generator and base chain routes
// for 1 and 5 chunks; the CPU harmonic source against real time on one core;
// 5 chunks with the next encode overlapping the current decode; the pinned
// asset check of a complete release on the fake hub; and resident memory.
// Run on cores 0-1: taskset -c 0 build/release/bench/tts_kokoro_v3_bench

#include "ombrisonic/foundation/SystemInfo.h"
#include "ombrisonic/tts/kokoro/v3/KokoroAneV3Assets.h"
#include "ombrisonic/tts/kokoro/v3/KokoroAneV3NativeSource.h"
#include "ombrisonic/tts/kokoro/v3/KokoroAneV3Pipeline.h"

#include "../Ombrisonic/tts/kokoro/tests/v3/KokoroV3HubRelease.h"
#include "../Ombrisonic/tts/kokoro/tests/v3/KokoroV3TestRelease.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <future>

namespace {

using ombrisonic::KokoroAneComputeUnits;
using ombrisonic::KokoroAneV3Pipeline;
using Clock = std::chrono::steady_clock;

// A chunk of 20 ids of 90 (9 frames each): 180 frames, 4.5 s of audio.
const std::vector<std::int32_t> chunkIds(20, 90);

bool isPrediction(const std::string& key) {
    return key.starts_with("Albert") || key == "PostAlbert" || key == "Prosody" || key.starts_with("Decoder_") ||
           key == "FoldedGenerator" || key == "SourceGenerator" || key == "Noise" || key == "Vocoder" || key == "Tail";
}

// route 0: folded, 1: source generator, 2: base chain.
std::unique_ptr<KokoroAneV3Pipeline> routePipeline(const ombrisonic::kokorov3test::TestRelease& release, int route) {
    switch (route) {
        case 0: return release.pipeline(KokoroAneComputeUnits::allAne(), true);
        case 1: return release.pipeline(KokoroAneComputeUnits::aneTailGpu(), false);
        default: return release.pipeline(KokoroAneComputeUnits::allAne(), false);
    }
}

void BM_V3Chunks(benchmark::State& state) {
    const ombrisonic::kokorov3test::TestRelease release;
    const auto pipeline = routePipeline(release, static_cast<int>(state.range(0)));
    const auto chunks = state.range(1);
    // 14 ids of 90: 126 frames, bucket 140 (two folds) on the fast routes.
    const std::vector<std::int32_t> ids(14, 90);
    const auto style = ombrisonic::kokorov3test::testStyle();
    pipeline->decode(pipeline->encode(ids, style, {}, 1.0f));  // loads the bucket
    double wall = 0, predictions = 0, audio = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        for (std::int64_t c = 0; c < chunks; ++c) {
            const auto decoded = pipeline->decode(pipeline->encode(ids, style, {}, 1.0f));
            audio += double(decoded.samples.size()) / 24000.0;
            for (const auto& [key, ms] : decoded.stageMilliseconds) predictions += isPrediction(key) ? ms / 1000 : 0;
            state.counters["fast"] = decoded.usedFastVocoder ? 1 : 0;
        }
        wall += std::chrono::duration<double>(Clock::now() - start).count();
    }
    state.counters["rtf"] = wall / audio;
    state.counters["own_vs_predictions"] = (wall - predictions) / predictions;
}
BENCHMARK(BM_V3Chunks)
    ->ArgsProduct({{0, 1, 2}, {1, 5}})
    ->ArgNames({"route", "chunks"})
    ->Unit(benchmark::kMillisecond);

// Source waveform + harmonic features for 5 s of audio (200 acoustic frames).
void BM_V3NativeSource(benchmark::State& state) {
    const auto source =
        ombrisonic::KokoroAneV3NativeSource::load(tvtest::fixturePath("tts/kokoro_v3/fast/native-source.json"));
    std::vector<float> f0(400);
    for (std::size_t i = 0; i < f0.size(); ++i) f0[i] = i % 50 < 40 ? 120.0f + float(i % 17) : 0.0f;
    double wall = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        const auto har = source.harmonicFeatures(source.sourceWaveform(f0));
        benchmark::DoNotOptimize(har.data());
        wall += std::chrono::duration<double>(Clock::now() - start).count();
    }
    state.counters["x_real_time"] = 5.0 * double(state.iterations()) / wall;
}
BENCHMARK(BM_V3NativeSource)->Unit(benchmark::kMillisecond);

// Five chunks: the encode of chunk i + 1 runs while chunk i decodes.
void BM_V3PipelinedChunks(benchmark::State& state) {
    const ombrisonic::kokorov3test::TestRelease release;
    const auto pipeline = release.pipeline(KokoroAneComputeUnits::allAne(), true);
    const std::vector<std::int32_t> ids(14, 90);
    const auto style = ombrisonic::kokorov3test::testStyle();
    pipeline->decode(pipeline->encode(ids, style, {}, 1.0f));
    double wall = 0, stages = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        auto next = std::async(std::launch::async, [&] {
            const auto s = Clock::now();
            auto e = pipeline->encode(ids, style, {}, 1.0f);
            return std::pair(std::move(e), std::chrono::duration<double>(Clock::now() - s).count());
        });
        for (int c = 0; c < 5; ++c) {
            auto [encoded, encodeSeconds] = next.get();
            stages += encodeSeconds;
            if (c < 4) {
                next = std::async(std::launch::async, [&] {
                    const auto s = Clock::now();
                    auto e = pipeline->encode(ids, style, {}, 1.0f);
                    return std::pair(std::move(e), std::chrono::duration<double>(Clock::now() - s).count());
                });
            }
            const auto s = Clock::now();
            benchmark::DoNotOptimize(pipeline->decode(encoded).samples.data());
            stages += std::chrono::duration<double>(Clock::now() - s).count();
        }
        wall += std::chrono::duration<double>(Clock::now() - start).count();
    }
    state.counters["wall_vs_sum"] = wall / stages;
}
BENCHMARK(BM_V3PipelinedChunks)->Unit(benchmark::kMillisecond);

// ensurePinnedAssets on a complete release: no network, every file hashed.
void BM_V3EnsurePinnedAssets(benchmark::State& state) {
    dltest::FakeHub hub;
    ombrisonic::ScopedEnvironment env{{{"REGISTRY_URL", hub.baseURL()}}};
    tvtest::ScratchDir scratch;
    const ombrisonic::kokorov3test::HubRelease release(hub);
    namespace Assets = ombrisonic::KokoroAneV3Assets;
    const auto dir = Assets::ensurePinnedAssets(ombrisonic::KokoroAneVariant::Case::english, scratch / "Models", false,
                                                true, false);
    double bytes = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
        if (entry.is_regular_file()) bytes += double(entry.file_size());
    }
    double wall = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        Assets::ensurePinnedAssets(ombrisonic::KokoroAneVariant::Case::english, scratch / "Models", false, true, false);
        wall += std::chrono::duration<double>(Clock::now() - start).count();
    }
    state.counters["MB_per_s"] = bytes * double(state.iterations()) / wall / 1e6;
    state.counters["MB"] = bytes / 1e6;
}
BENCHMARK(BM_V3EnsurePinnedAssets)->Unit(benchmark::kMillisecond);

// Peak resident memory with a loaded pipeline after every bucket was used.
void BM_V3PipelineMemory(benchmark::State& state) {
    const ombrisonic::kokorov3test::TestRelease release;
    const auto pipeline = release.pipeline(KokoroAneComputeUnits::allAne(), true);
    pipeline->prewarm(ombrisonic::kokorov3test::testStyle());
    for (auto _ : state) {
        benchmark::DoNotOptimize(pipeline->decode(pipeline->encode(chunkIds, ombrisonic::kokorov3test::testStyle(), {},
                                                                   1.0f)));
    }
    state.counters["peak_MB"] = double(ombrisonic::SystemInfo::peakResidentMemoryBytes().value_or(0)) / 1e6;
}
BENCHMARK(BM_V3PipelineMemory)->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
