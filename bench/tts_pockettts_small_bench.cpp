// The small PocketTTS engine. On a bench-only pack of real geometry (d_model
// 256, 6 layers, 4 KV heads x 64, 1,920 samples per frame, kv_cache_len 512,
// random weights; written at start by tools/make_pockettts_small_fixtures.py
// --bench into a scratch folder, never committed), per frame for both Mimi
// paths: the engine's time outside the runtime's Run and inside it; the time
// to first audio of synthesizeStreaming; the memory one more session adds. On
// the committed fixture pack and the bench pack: the manager's real-time
// factor. Run on cores 0-1: taskset -c 0,1 build/release/bench/tts_pockettts_small_bench

#include "OutsideModels.h"
#include "ombrisonic/tts/pockettts-small/PocketTtsSmallManager.h"

#include "TestSupport.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

using namespace ombrisonic;
using Precision = PocketTtsSmallMimiPrecision;

// Times single engine steps, the first streamed frame and whole-text synthesis, each in fp32 and
// fp16Fused, plus the resident memory that open sessions add. The frame runs drive a
// PocketTtsSmallEngine directly and feed each step's latent into the next; the others go through a
// PocketTtsSmallManager. benchManager keeps one loaded manager per precision for the whole
// process, so a later benchmark finds models an earlier one loaded. Whatever uses the bench pack
// must call benchPackWritten() first, because that call fills this folder, and skips itself when
// it returns false.
const tvtest::ScratchDir& benchFolder() {
    static const tvtest::ScratchDir folder;
    return folder;
}

std::filesystem::path benchPack() { return benchFolder() / "pack"; }

// The script runs inside a static's initialiser, so it runs once per process, at the first
// benchmark that asks. A failure is kept as well: later callers get false at once, with no second
// try.
bool benchPackWritten() {
    static const bool written = [] {
        // Only standard output is dropped; the script's error output still reaches the terminal,
        // where it explains a skipped benchmark.
        const std::string command = std::string("/usr/bin/python3 ") + TV_TOOLS_DIR +
                                    "/make_pockettts_small_fixtures.py --bench " + benchPack().string() + " >/dev/null";
        return std::system(command.c_str()) == 0;
    }();
    return written;
}

double secondsOf(std::chrono::nanoseconds time) { return std::chrono::duration<double>(time).count(); }

// Adds up the models' running time counters, passing over pointers that are not set. The counters
// grow with each run, so a caller must take the difference of two readings: 2.000 s before a step
// and 2.005 s after it mean 5 ms inside the models.
double insideSeconds(const PocketTtsSmallModels& models) {
    double total = 0;
    for (const auto& model : {models.generate, models.generateDecode, models.mimiDecoder}) {
        if (model) total += secondsOf(model->runStatistics().time);
    }
    return total;
}

// Resident memory now, in MiB (/proc/self/statm).
double residentMiB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    // The second field of statm counts pages, hence the page size: 2,560 resident pages of 4,096
    // bytes give 10 MiB.
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

void BM_SmallFrame(benchmark::State& state, Precision precision) {
    if (!benchPackWritten()) {
        state.SkipWithError("bench pack not written");
        return;
    }
    const auto constants = std::make_shared<const PocketTtsSmallConstants>(PocketTtsSmallConstants::load(benchPack()));
    const auto models = PocketTtsSmallModels::load(benchPack(), platform::ml::ComputeUnits::cpuOnly, precision);
    PocketTtsSmallEngine engine(models, constants);
    // The voice's state is computed once and kept, so that each rewind in the loop restores it
    // instead of computing it again.
    const auto voice = engine.voiceSnapshot(constants->loadVoice("alba"));
    engine.restoreSnapshot(voice);
    engine.resetMimi();
    // The first step starts from the begin-of-sequence embedding; from then on this holds the
    // latent of the step before.
    std::vector<float> sequence = constants->bosEmbedding;
    // Constant noise gives each step the same second input, so it adds no variation between runs.
    const std::vector<float> noise(static_cast<std::size_t>(constants->arch.ldim), 0.1F);
    std::vector<double> outside;
    std::vector<double> inside;
    for (auto _ : state) {
        // Rewinds to the state just after the voice before the 512-position cache is full, since
        // 1,000 iterations may need more room than that. The pause keeps the rewind out of the
        // library's time, and the step's own clock has not started yet.
        if (engine.position() >= 500.0F) {
            state.PauseTiming();
            engine.restoreSnapshot(voice);
            state.ResumeTiming();
        }
        // Both counter readings lie outside the wall-clock interval, so the cost of reading them
        // is not charged to the engine.
        const double before = insideSeconds(models);
        const auto start = std::chrono::steady_clock::now();
        auto frame = engine.step(sequence, noise);
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double run = insideSeconds(models) - before;
        // In microseconds: a wall time of 0.0052 s with 0.0050 s in the models gives 200 outside
        // and 5,000 inside.
        outside.push_back((wall - run) * 1e6);
        inside.push_back(run * 1e6);
        sequence = std::move(frame.latent);
        benchmark::DoNotOptimize(frame.audio.data());
    }
    outsidemodels::report(state, outside, inside);
}

void BM_SmallFrameFp32(benchmark::State& state) { BM_SmallFrame(state, Precision::fp32); }
void BM_SmallFrameFp16Fused(benchmark::State& state) { BM_SmallFrame(state, Precision::fp16Fused); }

constexpr const char* benchText = "Hello world. This is the small engine speaking a few short sentences for you.";

// Indexing the map creates an empty pointer on first use, which then triggers building and
// loading. The managers sit behind unique_ptr in a static map, so the returned reference stays
// good for later benchmarks. The pack must already be written.
PocketTtsSmallManager& benchManager(Precision precision) {
    static std::map<Precision, std::unique_ptr<PocketTtsSmallManager>> managers;
    auto& manager = managers[precision];
    if (!manager) {
        manager = std::make_unique<PocketTtsSmallManager>(PocketTtsSmallModel::english18m, std::nullopt,
                                                          platform::ml::ComputeUnits::cpuOnly, precision);
        manager->load(benchPack());
    }
    return *manager;
}

void BM_SmallTimeToFirstAudio(benchmark::State& state, Precision precision) {
    if (!benchPackWritten()) {
        state.SkipWithError("bench pack not written");
        return;
    }
    auto& manager = benchManager(precision);
    manager.makeSession();  // the voice is cached, as for every call after the first
    for (auto _ : state) {
        // Opening the stream is timed together with the wait for its first frame.
        auto stream = manager.synthesizeStreaming(benchText, std::nullopt, 0.7F, 1);
        auto frame = stream->nextFrame();
        benchmark::DoNotOptimize(frame);
        state.PauseTiming();
        // Reset by hand while the clock is paused; left to the end of the loop body, the join
        // would count as time to first audio.
        stream.reset();  // cancels and joins
        state.ResumeTiming();
    }
}

void BM_SmallTimeToFirstAudioFp32(benchmark::State& state) { BM_SmallTimeToFirstAudio(state, Precision::fp32); }
void BM_SmallTimeToFirstAudioFp16Fused(benchmark::State& state) { BM_SmallTimeToFirstAudio(state, Precision::fp16Fused); }

void BM_SmallRealTimeFactor(benchmark::State& state, bool fixture, Precision precision) {
    if (!fixture && !benchPackWritten()) {
        state.SkipWithError("bench pack not written");
        return;
    }
    // Built in both cases so that the reference below can bind to either manager without a copy,
    // but loaded only for the fixture pack.
    PocketTtsSmallManager fixtureManager(PocketTtsSmallModel::english18m, std::nullopt,
                                         platform::ml::ComputeUnits::cpuOnly, precision);
    if (fixture) fixtureManager.load(tvtest::fixturePath("tts/pockettts-small/pocket-tts/v4/english_18m_2026-10"));
    auto& manager = fixture ? fixtureManager : benchManager(precision);
    double audio = 0;
    double wall = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const auto samples = manager.synthesizeSamples(benchText, std::nullopt, 0.7F, 1, false);
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        audio += static_cast<double>(samples.size()) / 24000.0;
    }
    // Seconds of audio per second of work, so higher is faster: 10 s of audio made in 2 s gives 5.
    state.counters["RTFx"] = audio / wall;
    state.counters["audio_s_per_call"] = audio / static_cast<double>(state.iterations());
}

void BM_SmallRtfxFixtureFp32(benchmark::State& state) { BM_SmallRealTimeFactor(state, true, Precision::fp32); }
void BM_SmallRtfxFixtureFp16Fused(benchmark::State& state) { BM_SmallRealTimeFactor(state, true, Precision::fp16Fused); }
void BM_SmallRtfxBenchPackFp32(benchmark::State& state) { BM_SmallRealTimeFactor(state, false, Precision::fp32); }
void BM_SmallRtfxBenchPackFp16Fused(benchmark::State& state) { BM_SmallRealTimeFactor(state, false, Precision::fp16Fused); }

// Sessions that have spoken once (so their model state exists), kept alive.
void BM_SmallMemoryPerSession(benchmark::State& state) {
    if (!benchPackWritten()) {
        state.SkipWithError("bench pack not written");
        return;
    }
    auto& manager = benchManager(Precision::fp16Fused);
    // Makes a session and drops it at once, before the first memory reading, so that one-time
    // costs of the first session are not counted.
    manager.makeSession();
    double perSession = 0;
    for (auto _ : state) {
        constexpr int count = 8;
        const double before = residentMiB();
        std::vector<std::unique_ptr<PocketTtsSmallSession>> sessions;
        for (int i = 0; i < count; ++i) {
            sessions.push_back(manager.makeSession(std::nullopt, 0.7F, 1));
            sessions.back()->enqueue("Hi.");
            sessions.back()->finish();
            // Draws frames until none is left and throws them away; the session itself stays in
            // the vector.
            while (sessions.back()->nextFrame()) {
            }
        }
        // Read while all eight sessions are still alive: a growth of 40 MiB gives 5 MiB each.
        perSession = (residentMiB() - before) / count;
    }
    state.counters["MiB_per_session"] = perSession;
}

}  // namespace

BENCHMARK(BM_SmallFrameFp32)->Unit(benchmark::kMicrosecond)->Iterations(1000);
BENCHMARK(BM_SmallFrameFp16Fused)->Unit(benchmark::kMicrosecond)->Iterations(1000);
BENCHMARK(BM_SmallTimeToFirstAudioFp32)->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_SmallTimeToFirstAudioFp16Fused)->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_SmallRtfxFixtureFp32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SmallRtfxFixtureFp16Fused)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SmallRtfxBenchPackFp32)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SmallRtfxBenchPackFp16Fused)->Unit(benchmark::kMillisecond)->Iterations(3);
// One iteration only: a second could reuse heap memory freed by the first and show too little
// growth.
BENCHMARK(BM_SmallMemoryPerSession)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_MAIN();
