// NeuTTS passes. At real geometry (decode models with random weights written at
// start by tools/make_neutts_bench_models.py into a scratch folder), per
// generated token: one decode step through the bound call, the loop's time
// outside the runtime's Run, and the step's share spent writing "state_out";
// the prefill-to-state copy of 28 x 2 x 1,048,576 values; the peak resident
// memory a real-geometry decode state adds. On the fixture set: one synthesis,
// its real-time factor (at 480 samples per code) and pipeline time over the time
// inside the three models. Run on cores 0-1: taskset -c 0 build/release/bench/tts_neutts_bench

#include "PeakMemory.h"
#include "ombrisonic/tts/neutts/NeuTtsSynthesizer.h"

#include "TestSupport.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>

namespace {

using namespace ombrisonic;
using platform::ml::DataType;
using platform::ml::Model;
using platform::ml::MultiArray;

const tvtest::ScratchDir& benchFolder() {
    static const tvtest::ScratchDir folder;
    return folder;
}

bool benchModelsWritten() {
    static const bool written = [] {
        const std::string command = std::string("/usr/bin/python3 ") + TV_TOOLS_DIR + "/make_neutts_bench_models.py " +
                                    benchFolder().path().string() + " >/dev/null";
        return std::system(command.c_str()) == 0;
    }();
    return written;
}

// Steps of the bound decode call from position 768 on; counters: time outside Run per step.
void runSteps(benchmark::State& state, const char* file) {
    if (!benchModelsWritten()) {
        state.SkipWithError("bench models not written");
        return;
    }
    const double before = benchsets::peakResidentMiB();
    const auto model = Model::load(benchFolder() / file);
    auto decodeState = model->makeState();
    auto ids = std::make_shared<MultiArray>(std::vector<std::int64_t>{1, 1}, DataType::int32);
    auto position = std::make_shared<MultiArray>(std::vector<std::int64_t>{1}, DataType::int32);
    platform::ml::PreparedPrediction step(
        *model, platform::ml::DictionaryFeatureProvider({{"input_ids", ids}, {"cur_len", position}}), *decodeState);
    const auto logitsIndex = step.outputIndex("logits");
    std::int32_t p = 768;
    std::uint64_t random = 1;
    std::vector<float> logits(static_cast<std::size_t>(400 + 65536), 0.0F);
    model->resetRunStatistics();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        // What the synthesis loop does per token: draw, write two inputs, run, read the logits.
        ids->data<std::int32_t>()[0] =
            static_cast<std::int32_t>(NeuTtsSynthesizer::sampleToken(logits, 50, 303, random, 1.0F));
        position->data<std::int32_t>()[0] = p;
        p = p + 1 < 2047 ? p + 1 : 768;
        step.run();
        logits = NeuTtsSynthesizer::floatValues(*step.output(logitsIndex));
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const auto stats = model->runStatistics();
    const auto steps = static_cast<double>(state.iterations());
    state.counters["outside_run_us"] = (wall - std::chrono::duration<double>(stats.time).count()) / steps * 1e6;
    state.counters["inside_run_ms"] = std::chrono::duration<double>(stats.time).count() / steps * 1e3;
    state.counters["peak_added_MiB"] = benchsets::peakResidentMiB() - before;
}

void BM_NeuTtsDecodeStepRealGeometry(benchmark::State& state) { runSteps(state, "decode.onnx"); }
void BM_NeuTtsDecodeStateWritesOnly(benchmark::State& state) { runSteps(state, "decode-state.onnx"); }

void BM_NeuTtsPrefillCacheCopy(benchmark::State& state) {
    if (!benchModelsWritten()) {
        state.SkipWithError("bench models not written");
        return;
    }
    const auto model = Model::load(benchFolder() / "decode-state.onnx");
    auto decodeState = model->makeState();
    const NeuTtsGeometry geometry;
    const std::int64_t count = geometry.layerCount * geometry.cacheBlock();
    MultiArray keys({count}, DataType::float32);
    MultiArray values({count}, DataType::float32);
    for (std::int64_t i = 0; i < count; ++i) keys.data<float>()[i] = values.data<float>()[i] = static_cast<float>(i % 97) * 0.01F;
    for (auto _ : state) NeuTtsSynthesizer::copyPrefillCache(*decodeState, keys, values, geometry);
    state.SetBytesProcessed(state.iterations() * count * 2 * 4);
}

void BM_NeuTtsFixtureSynthesis(benchmark::State& state) {
    auto models = NeuTtsModels::open(tvtest::fixturePath("tts/neutts/neutts-2e"), NeuTtsGeometry{2, 1, 2});
    const NeuTtsSynthesizer synthesizer(models);
    double wall = 0;
    double inside = 0;
    double audio = 0;
    for (auto _ : state) {
        for (const auto& model : {models.prefill, models.decode, models.codec}) model->resetRunStatistics();
        const auto start = std::chrono::steady_clock::now();
        const auto result = synthesizer.synthesize("hello world", "emily", "neutral", 1.0F, 50, 5);
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        for (const auto& model : {models.prefill, models.decode, models.codec}) inside += std::chrono::duration<double>(model->runStatistics().time).count();
        audio += static_cast<double>(result.codeCount * NeuTtsConstants::hopLength) / NeuTtsConstants::sampleRate;
    }
    state.counters["rtf"] = wall / audio;
    state.counters["pipeline_over_inside"] = wall / inside;
}

}  // namespace

BENCHMARK(BM_NeuTtsDecodeStepRealGeometry)->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(BM_NeuTtsDecodeStateWritesOnly)->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(BM_NeuTtsPrefillCacheCopy)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_NeuTtsFixtureSynthesis)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
