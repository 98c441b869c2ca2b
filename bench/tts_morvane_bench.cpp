// Morvane on the committed fixture sets (tools/make_morvane_fixtures.py): a
// text of about 20 s through the manager (Spanish voice, release 1.3) with its
// real-time factor, time inside the models against the whole pipeline and the
// arrays one call allocates; and G2P throughput per 1,000 words, lexicon hits
// against model misses batched 64 to a prediction. The fixture models are
// tiny, so the figures measure the engine's own code around the models.
// Run on cores 0-1: taskset -c 0 build/release/bench/tts_morvane_bench

#include "PeakMemory.h"
#include "ombrisonic/tts/morvane/MorvaneG2P.h"
#include "ombrisonic/tts/morvane/MorvaneManager.h"
#include "ombrisonic/tts/morvane/MorvaneModelStore.h"
#include "ombrisonic/tts/morvane/MorvaneSynthesis.h"
#include "platform/ml/Model.h"

#include "TestSupport.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

using namespace ombrisonic;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const fs::path& benchModels() {
    static const tvtest::ScratchDir folder;
    static const fs::path models = [] {
        const auto target = folder.path() / "Models" / "morvane-8m-coreml";
        fs::create_directories(target);
        fs::copy(tvtest::fixturePath("tts/morvane/morvane-8m-coreml"), target, fs::copy_options::recursive);
        return folder.path() / "Models";
    }();
    return models;
}

std::vector<std::shared_ptr<platform::ml::Model>> morvaneModels(const MorvaneModelStore& store) {
    const auto models = store.models();
    return {models.text, models.acoustic, store.g2p()->model()};
}

std::chrono::nanoseconds insideTime(const std::vector<std::shared_ptr<platform::ml::Model>>& models) {
    std::chrono::nanoseconds total{0};
    for (const auto& model : models) total += model->runStatistics().time;
    return total;
}

std::string morvaneBenchText(MorvaneManager& manager) {
    // Sentences mixing lexicon words, model misses and a number, repeated to about 20 s.
    const std::string sentence = "La casa de Marta tiene 21 ventanas, y el perro duerme. ";
    const double sentenceSeconds = static_cast<double>(manager.synthesize(sentence, MorvaneVoice::emAlex, 1.0f, 1).size()) /
                                   MorvaneManager::sampleRate;
    std::string text;
    for (double seconds = 0; seconds < 20.0; seconds += sentenceSeconds) text += sentence;
    return text;
}

// The manager's whole call: sentences, G2P, chunks, both models per chunk.
void BM_MorvaneText20s(benchmark::State& state) {
    MorvaneManager manager(MorvaneVersion::v13, MorvaneVariant::int8, benchModels(), platform::ml::ComputeUnits::cpuOnly);
    manager.initialize(std::vector{MorvaneVoice::emAlex});
    const auto text = morvaneBenchText(manager);
    manager.synthesize(text, MorvaneVoice::emAlex, 1.0f, 1);  // warm-up
    const long residentBefore = benchsets::peakResidentKiB();
    std::chrono::nanoseconds wall{0};
    double audioSeconds = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        const auto audio = manager.synthesize(text, MorvaneVoice::emAlex, 1.0f, 1);
        wall += Clock::now() - start;
        audioSeconds += static_cast<double>(audio.size()) / MorvaneManager::sampleRate;
        benchmark::DoNotOptimize(audio.data());
    }
    const double iterations = static_cast<double>(state.iterations());
    const double total = std::chrono::duration<double>(wall).count();
    const double frames = audioSeconds / iterations * MorvaneManager::sampleRate / MorvaneConstants::samplesPerFrame;
    state.counters["audio_s"] = audioSeconds / iterations;
    state.counters["rtf"] = total / audioSeconds;
    state.counters["pipeline_ms"] = 1000.0 * total / iterations;
    // Per call: noise, expanded features (224 + 512 rows) and samples as floats.
    state.counters["arrays_KiB"] = 4.0 * frames * (600 + 736 + 600) / 1024;
    state.counters["peak_rss_growth_KiB"] = static_cast<double>(benchsets::peakResidentKiB() - residentBefore);
}
BENCHMARK(BM_MorvaneText20s)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// The same steps over a store of its own, so the three models' run timers
// split the call into time inside the models and the engine's code around them.
void BM_MorvaneText20sInsideModels(benchmark::State& state) {
    MorvaneManager manager(MorvaneVersion::v13, MorvaneVariant::int8, benchModels(), platform::ml::ComputeUnits::cpuOnly);
    manager.initialize(std::vector{MorvaneVoice::emAlex});
    const auto text = morvaneBenchText(manager);
    MorvaneModelStore store(MorvaneVersion::v13, MorvaneVariant::int8, benchModels(), platform::ml::ComputeUnits::cpuOnly);
    store.loadIfNeeded();
    store.loadG2PIfNeeded();
    const auto models = morvaneModels(store);
    const auto g2p = store.g2p();
    const auto vocab = store.vocabulary();
    for (const auto& model : models) model->resetRunStatistics();
    std::chrono::nanoseconds wall{0};
    double audioSeconds = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        std::vector<std::string> chunks;
        for (const auto& sentence : MorvaneManager::splitSentences(text)) {
            for (auto& chunk : MorvaneManager::chunkPhonemes(g2p->phonemize(sentence, MorvaneLanguage::spanish))) {
                chunks.push_back(std::move(chunk));
            }
        }
        std::size_t samples = 0;
        for (std::size_t i = 0; i < chunks.size(); ++i) {
            const auto ids = vocab->encode(chunks[i]);
            if (ids.size() < 3) continue;
            samples += synthesizeMorvaneChunk(ids, MorvaneVoice::emAlex, 1 + i, *models[0], *models[1], 1.0f).size();
        }
        wall += Clock::now() - start;
        audioSeconds += static_cast<double>(samples) / MorvaneManager::sampleRate;
    }
    const double iterations = static_cast<double>(state.iterations());
    const double total = std::chrono::duration<double>(wall).count();
    const double inside = std::chrono::duration<double>(insideTime(models)).count();
    state.counters["rtf"] = total / audioSeconds;
    state.counters["pipeline_ms"] = 1000.0 * total / iterations;
    state.counters["models_ms"] = 1000.0 * inside / iterations;
    state.counters["outside_pct"] = 100.0 * (total - inside) / total;
}
BENCHMARK(BM_MorvaneText20sInsideModels)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// 1,000 words per iteration: every word a lexicon hit (no model run), or every
// word a distinct miss (16 predictions of at most 64 words).
void BM_MorvaneG2PPer1000Words(benchmark::State& state) {
    const bool misses = state.range(0) == 1;
    MorvaneModelStore store(MorvaneVersion::v13, MorvaneVariant::int8, benchModels(), platform::ml::ComputeUnits::cpuOnly);
    store.loadG2PIfNeeded();
    const auto g2p = store.g2p();
    std::string text;
    for (int i = 0; i < 1000; ++i) {
        if (misses) {
            std::string word;
            for (int n = i + 1; n > 0; n /= 20) word += static_cast<char>('b' + n % 20);
            text += word + "ando ";
        } else {
            text += (i % 3 == 0 ? "la " : i % 3 == 1 ? "casa " : "perro ");
        }
    }
    g2p->model()->resetRunStatistics();
    for (auto _ : state) benchmark::DoNotOptimize(g2p->phonemize(text, MorvaneLanguage::spanish).data());
    const auto runs = g2p->model()->runStatistics();
    const double iterations = static_cast<double>(state.iterations());
    state.counters["predictions"] = static_cast<double>(runs.calls) / iterations;
    state.counters["model_ms"] = std::chrono::duration<double, std::milli>(runs.time).count() / iterations;
    state.counters["words_per_s"] = benchmark::Counter(1000.0, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_MorvaneG2PPer1000Words)->Arg(0)->Arg(1)->ArgNames({"misses"})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
