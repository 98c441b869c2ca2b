// PocketTTS on the fixture pack (tests/fixtures/tts/pockettts: six layers with
// the real cache shape [2, 1, 512, 16, 64]): the cost of one frame (flow step,
// flow decoder, Mimi) outside and inside the model runtime, the conditioning
// of one chunk, time to first audio of a streaming call, the real-time factor
// of a complete synthesis, time to first audio after a session's enqueue, the
// resident memory one session holds and in all; on the stateful fixture models
// (tests/fixtures/tts/pockettts/state, six float16 layers of [1, 512, 16, 64])
// the per-chunk restore of the voice state plus the text prefill.
// Run on cores 0-1: taskset -c 0 build/release/bench/tts_pockettts_bench

#include "ombrisonic/tts/pockettts/PocketTtsGeneration.h"
#include "ombrisonic/tts/pockettts/PocketTtsInputArrays.h"
#include "ombrisonic/tts/pockettts/PocketTtsSession.h"
#include "ombrisonic/tts/pockettts/PocketTtsStateEngine.h"
#include "ombrisonic/tts/pockettts/PocketTtsSynthesis.h"
#include "ombrisonic/tts/pockettts/PocketTtsTextPreparation.h"

#include "OutsideModels.h"
#include "PeakMemory.h"
#include "TestSupport.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>

namespace {

namespace S = ombrisonic::PocketTtsSynthesizer;
using Clock = std::chrono::steady_clock;

// Both stores are function-local statics, so the first call constructs the pair whichever one it
// asks for, and they live until the process exits. Only the chosen store is loaded. The benchmarks
// share these objects, so one that runs later finds the models an earlier one loaded still in
// memory.
ombrisonic::PocketTtsModelStore& benchStore(bool twentyFourLayers = false) {
    using ombrisonic::PocketTtsLanguage;
    static ombrisonic::PocketTtsModelStore six(PocketTtsLanguage::english, tvtest::fixturePath("tts/pockettts"),
                                               ombrisonic::PocketTtsPrecision::fp16,
                                               ombrisonic::PocketTtsModelPlacement::gpu);
    // float16 caches
    static ombrisonic::PocketTtsModelStore twentyFour(PocketTtsLanguage::german24L, tvtest::fixturePath("tts/pockettts"),
                                                      ombrisonic::PocketTtsPrecision::fp16,
                                                      ombrisonic::PocketTtsModelPlacement::gpu);
    auto& store = twentyFourLayers ? twentyFour : six;
    store.loadIfNeeded();
    return store;
}

// Returns fractional microseconds, the same unit and type as the model times that callers subtract
// from it.
double microsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

// Each iteration is one frame of a continuing utterance: the latent it produces becomes the next
// iteration's input, and the cache, the Mimi state and the random generator carry over as well.
// The first argument selects the cache output mode, the second the store.
void BM_PocketFrame(benchmark::State& state) {
    auto& store = benchStore(state.range(1) == 24);
    const auto loaded = store.loaded();
    const auto voice = store.voiceData("alba");
    const auto& constants = *loaded->constantsBundle;
    const auto rows = S::embedTokens({5, 7, 9}, constants);
    // This struct borrows raw pointers from the loaded models and their key sets, so `loaded` has
    // to stay in scope for as long as it is used.
    const S::PrefillModels models{loaded->condStepModel.get(), &*loaded->condLayerKeys, loaded->condPrefillModel.get(),
                                  &*loaded->condPrefillLayerKeys, true};
    const auto bos = S::makeBosEmbeddingArray(constants.bosEmbedding);
    const auto& mimiKeys = *loaded->mimiDecoderKeysCache;
    auto mimi = S::loadMimiState(*loaded->languageRootDirectory, mimiKeys.stateShapes);
    ombrisonic::SeededRNG rng(1);
    auto cache = S::prefillKVCache(*voice, rows, 3, std::nullopt, models);
    // Set after the prefill, so the argument affects only the frame steps and not the conditioning
    // that came before.
    cache.reuseOutputs = state.range(0) != 0;
    // Restore point for long runs, copied before the first step touches the cache. The flag is
    // assigned by hand here and again after the later copy, so a restored cache keeps the mode
    // under test.
    auto fresh = S::copyKVCacheState(cache);
    fresh.reuseOutputs = cache.reuseOutputs;
    // The first step has no previous latent to feed back, so it starts from the NaN input; from
    // the second step on, the loop supplies the real one.
    auto sequence = S::makeNaNSequenceInput();
    std::vector<double> outside;
    std::vector<double> inside;
    const std::shared_ptr<platform::ml::Model> used[] = {loaded->flowlmStepModel, loaded->flowDecoderModel,
                                                         loaded->mimiDecoderModel};
    for (auto _ : state) {
        // The cache has 512 positions, and the benchmark library may ask for far more frames than
        // that. At 499 a step still runs; at 500 the cache goes back to its state after the
        // prefill, 12 positions short of full. The copy is made with timing paused and before
        // `start` is read, so neither set of figures includes it. Sequence, Mimi state and
        // generator are not rewound.
        if (S::kvCachePosition(cache.positions) >= 500) {
            state.PauseTiming();
            // Copied rather than moved, because `fresh` is needed again at the next wrap.
            cache = S::copyKVCacheState(fresh);
            cache.reuseOutputs = fresh.reuseOutputs;
            state.ResumeTiming();
        }
        // Clearing the timers for each frame makes the sum read below belong to this frame alone.
        for (const auto& model : used) model->resetRunStatistics();
        const auto start = Clock::now();
        // The logit is not examined, so the loop keeps producing frames whatever its value.
        const auto [transformer, logit] = S::runFlowLMStep(sequence, bos, cache, *loaded->flowlmStepModel,
                                                           *loaded->flowlmLayerKeys);
        const auto latent = S::runFlowDecoder(*transformer, *loaded->flowDecoderModel, rng, 0.7f);
        auto samples = S::runMimiDecoder(latent, mimi, *loaded->mimiDecoderModel, mimiKeys.audioOutput,
                                         mimiKeys.stateMapping);
        // Building the next input is part of what a frame costs, so it comes before the clock is
        // read.
        sequence = S::makeSequenceInput(latent);
        const double wall = microsSince(start);
        double models_us = 0;
        for (const auto& model : used) {
            models_us += std::chrono::duration<double, std::micro>(model->runStatistics().time).count();
        }
        // A frame of 900 us with 850 us in the three models counts as 50 us outside. Values are
        // kept per frame, not summed, for the report.
        outside.push_back(wall - models_us);
        inside.push_back(models_us);
        benchmark::DoNotOptimize(samples.data());
        benchmark::DoNotOptimize(logit);
    }
    outsidemodels::report(state, outside, inside);
}
// Arguments: 1 writes the cache outputs into the spare set, 0 adopts fresh
// outputs; then the layer count (6 float32, 24 float16).
BENCHMARK(BM_PocketFrame)->Args({1, 6})->Args({0, 6})->Args({1, 24})->Args({0, 24})->Unit(benchmark::kMicrosecond);

// Every iteration builds a new cache from the same voice and the same 30 rows; freeing that cache
// at the end of the loop body is timed too.
void BM_PocketChunkConditioning(benchmark::State& state) {
    auto& store = benchStore();
    const auto loaded = store.loaded();
    const auto voice = store.voiceData("alba");
    const auto rows = S::embedTokens(std::vector<int>(30, 7), *loaded->constantsBundle);
    const S::PrefillModels models{loaded->condStepModel.get(), &*loaded->condLayerKeys, loaded->condPrefillModel.get(),
                                  &*loaded->condPrefillLayerKeys, true};
    for (auto _ : state) {
        auto cache = S::prefillKVCache(*voice, rows, 30, std::nullopt, models);
        benchmark::DoNotOptimize(cache.caches.data());
    }
}
BENCHMARK(BM_PocketChunkConditioning)->Unit(benchmark::kMillisecond);

// Restores the voice state (block copies of 12 float16 caches), then prefills
// a 30-row chunk; outside = restore and input building, inside = the runtime.
void BM_PocketStateChunkRestorePrefill(benchmark::State& state) {
    // One file is loaded twice, each time with a different function selected. The loop runs only
    // the prefill function; the other completes the pair the engine takes.
    const auto base = tvtest::fixturePath("tts/pockettts/state") / "pocket_state.onnx";
    platform::ml::ModelConfiguration prefillConfig;
    prefillConfig.functionName = "prefill";
    platform::ml::ModelConfiguration generateConfig;
    generateConfig.functionName = "generate";
    const ombrisonic::PocketTtsStateModels models{platform::ml::Model::load(base, prefillConfig),
                                                  platform::ml::Model::load(base, generateConfig)};
    ombrisonic::PocketTtsStateEngine engine(models, 6);
    const auto voice = benchStore().voiceData("alba");
    // Built once ahead of the loop, so the timed restore does not include making the snapshot. The
    // layer count of 6 matches the one given to the engine.
    const auto snapshot = ombrisonic::PocketTtsStateEngine::makeFp16Snapshot(
        voice->cacheSnapshot->layers, voice->cacheSnapshot->cacheSeqLen, 6);
    const auto rows = S::embedTokens(std::vector<int>(30, 7), *benchStore().loaded()->constantsBundle);
    std::vector<double> outside;
    std::vector<double> inside;
    for (auto _ : state) {
        models.prefill->resetRunStatistics();
        const auto start = Clock::now();
        // The restore has to come first: without it, each pass would add its 30 rows to the state
        // left by the pass before.
        engine.restore(snapshot);
        engine.prefill(rows, 30);
        const double wall = microsSince(start);
        const double models_us =
            std::chrono::duration<double, std::micro>(models.prefill->runStatistics().time).count();
        outside.push_back(wall - models_us);
        inside.push_back(models_us);
    }
    outsidemodels::report(state, outside, inside);
}
BENCHMARK(BM_PocketStateChunkRestorePrefill)->Unit(benchmark::kMicrosecond);

// Creating the stream is inside the timed part, so everything done before the first frame counts,
// unlike in the session benchmark below, which sets up its session untimed.
void BM_PocketTimeToFirstAudio(benchmark::State& state) {
    auto& store = benchStore();
    std::uint64_t seed = 1;
    for (auto _ : state) {
        auto stream = S::synthesizeStreaming(store, "The quick brown fox jumps over the lazy dog.", "alba", 0.7f,
                                             seed++, 512, ombrisonic::PocketTtsLanguage::english);
        auto first = stream->next();
        benchmark::DoNotOptimize(first);
        state.PauseTiming();
        // Reset explicitly while timing is paused; left to the end of the scope, the teardown
        // would be timed.
        stream.reset();  // stops and joins the generation
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PocketTimeToFirstAudio)->Unit(benchmark::kMillisecond);

// From enqueue to the first frame of a session whose voice is conditioned.
void BM_PocketSessionFirstAudio(benchmark::State& state) {
    auto& store = benchStore();
    const auto voice = store.voiceData("alba");
    std::uint64_t seed = 1;
    for (auto _ : state) {
        // Session creation is excluded, so the clock starts at the enqueue.
        state.PauseTiming();
        auto session = S::makeSession(store, *voice, 0.7f, seed++, ombrisonic::PocketTtsLanguage::english);
        state.ResumeTiming();
        session->enqueue("The quick brown fox jumps over the lazy dog.");
        auto first = session->nextFrame();
        benchmark::DoNotOptimize(first);
        state.PauseTiming();
        session.reset();  // stops and joins the generation
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PocketSessionFirstAudio)->Unit(benchmark::kMillisecond);

// Resident memory per live session after it spoke one text (voice cache,
// the two chunk cache sets, Mimi state); argument: layers (6 float32, 24 float16).
void BM_PocketSessionMemory(benchmark::State& state) {
    const bool twentyFour = state.range(0) == 24;
    auto& store = benchStore(twentyFour);
    const auto language =
        twentyFour ? ombrisonic::PocketTtsLanguage::german24L : ombrisonic::PocketTtsLanguage::english;
    const auto voice = store.voiceData("alba");
    constexpr int kSessions = 2;
    // Overwritten by each iteration, so the counter shows the last of the three.
    double perSession = 0;
    for (auto _ : state) {
        malloc_trim(0);  // freed memory of earlier work leaves the resident set first
        const long before = benchsets::currentResidentKiB();
        // Holds the sessions until the second memory reading, so both are alive when it is taken.
        // They are destroyed at the end of the iteration, and the next trim hands back freed
        // memory before the new baseline.
        std::vector<std::unique_ptr<ombrisonic::PocketTtsSession>> sessions;
        for (int i = 0; i < kSessions; ++i) {
            auto session = S::makeSession(store, *voice, 0.7f, static_cast<std::uint64_t>(i), language);
            session->enqueue("Hello world.");
            // Called before draining: it marks the end of the text, which lets the loop below run
            // out of frames.
            session->finish();
            while (session->nextFrame()) {
            }
            sessions.push_back(std::move(session));
        }
        // Growth of 40,960 KiB over 2 sessions gives 20 MiB for each.
        perSession = static_cast<double>(benchsets::currentResidentKiB() - before) / kSessions / 1024.0;
    }
    state.counters["session_MB"] = perSession;
    // This is the peak of the whole process, so benchmarks that ran earlier count towards it; run
    // this one alone with a filter to leave them out.
    state.counters["peak_MB"] = benchsets::peakResidentMiB();
}
BENCHMARK(BM_PocketSessionMemory)->Arg(6)->Arg(24)->Iterations(3)->Unit(benchmark::kMillisecond);

// Reports audio time over wall time, so higher is faster: 48,000 samples are 2 s, and producing
// them in 0.5 s gives 4. The seed is fixed, so every iteration makes the same request.
void BM_PocketRealTimeFactor(benchmark::State& state) {
    auto& store = benchStore();
    double audioSeconds = 0;
    double wallSeconds = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        const auto result = S::synthesize(store, "The quick brown fox jumps over the lazy dog. Then it sleeps.",
                                          "alba", 0.7f, 3, false, 512, ombrisonic::PocketTtsLanguage::english);
        wallSeconds += std::chrono::duration<double>(Clock::now() - start).count();
        audioSeconds += static_cast<double>(result.samples.size()) / 24000.0;
    }
    state.counters["rtfx"] = wallSeconds > 0 ? audioSeconds / wallSeconds : 0.0;
    state.counters["max_rss_mb"] = benchsets::peakResidentMiB();
}
BENCHMARK(BM_PocketRealTimeFactor)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
