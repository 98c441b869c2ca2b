// Kokoro seven-stage passes on the fixture stage models (tests/fixtures/tts/kokoro):
// real-time factor, the engine's own share of a pass ((wall - time inside the
// model runtime) / time inside it), and resident memory over repeated passes.
// Run on cores 0-1: taskset -c 0 build/release/bench/tts_kokoro_bench

#include "ombrisonic/tts/kokoro/KokoroAneSynthesizer.h"
#include "ombrisonic/tts/kokoro/KokoroAneVoicePack.h"

#include "TestSupport.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <map>

namespace {

using ombrisonic::KokoroAneStage;

class BenchStageModels : public ombrisonic::KokoroAneStageModels {
public:
    BenchStageModels() {
        for (const auto stage : KokoroAneStage::allCases()) {
            if (stage.value() == KokoroAneStage::Case::alignment) continue;
            models_[stage.value()] = platform::ml::Model::load(tvtest::fixturePath("tts/kokoro/" + stage.bundleName()));
        }
    }
    std::shared_ptr<platform::ml::Model> stageModel(KokoroAneStage stage) override { return models_.at(stage.value()); }
    std::shared_ptr<platform::ml::Model> vocoderModel(std::int64_t) override {
        return models_.at(KokoroAneStage::Case::vocoder);
    }
    std::chrono::nanoseconds modelTime() const {
        std::chrono::nanoseconds total{0};
        for (const auto& [stage, model] : models_) total += model->runStatistics().time;
        return total;
    }
    void resetTimes() {
        for (const auto& [stage, model] : models_) model->resetRunStatistics();
    }

private:
    std::map<KokoroAneStage::Case, std::shared_ptr<platform::ml::Model>> models_;
};

long peakResidentKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// A chunk of ~100 ids (about 250 frames, 6 s of audio); `chunks` passes per iteration.
void BM_KokoroPasses(benchmark::State& state) {
    BenchStageModels models;
    std::vector<std::int32_t> ids{0};
    for (int i = 0; i < 100; ++i) ids.push_back(43 + i % 4);
    ids.push_back(0);
    const std::vector<float> style(128, 0.5f);
    const auto chunks = state.range(0);
    double audioSeconds = 0;
    double wallSeconds = 0;
    models.resetTimes();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (std::int64_t c = 0; c < chunks; ++c) {
            const auto result = ombrisonic::KokoroAneSynthesizer::synthesize(ids, style, style, 1.0f, models);
            audioSeconds += result.durationSeconds();
            benchmark::DoNotOptimize(result.samples.data());
        }
        wallSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double modelSeconds = std::chrono::duration<double>(models.modelTime()).count();
    state.counters["rtf"] = wallSeconds / audioSeconds;
    state.counters["overhead_vs_model"] = (wallSeconds - modelSeconds) / modelSeconds;
}
BENCHMARK(BM_KokoroPasses)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond);

// Resident memory: peak after warm-up, and growth over 100 more passes (expected none).
void BM_KokoroResidentGrowth(benchmark::State& state) {
    BenchStageModels models;
    const std::vector<std::int32_t> ids{0, 43, 44, 45, 46, 0};
    const std::vector<float> style(128, 0.5f);
    for (int i = 0; i < 10; ++i) ombrisonic::KokoroAneSynthesizer::synthesize(ids, style, style, 1.0f, models);
    const long before = peakResidentKiB();
    for (auto _ : state) {
        for (int i = 0; i < 100; ++i) ombrisonic::KokoroAneSynthesizer::synthesize(ids, style, style, 1.0f, models);
    }
    state.counters["peak_rss_kib"] = double(peakResidentKiB());
    state.counters["growth_kib"] = double(peakResidentKiB() - before);
}
BENCHMARK(BM_KokoroResidentGrowth)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
