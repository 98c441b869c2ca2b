// Long audio through the chunk pipeline with 1 to 8 workers, every model loaded
// with one runtime thread. Goal: speedup at least 0.85 x workers up to the core
// count ("perWorker" >= 0.85).
//
// BM_HourOfAudio runs one hour on the fixture v3 set, whose networks do little
// arithmetic: it measures the pipeline's own cost (reads, padding, front end,
// decoder loop, planning, merge) and how well the workers overlap.
// BM_RealEncoder runs five minutes on the set written at start by
// tools/make_bench_asr_set.py, whose encoder does real work (the goal's case).
//
// Counters: xRT = seconds of audio per second of wall time; speedup = xRT over
// the one-worker run's (run that one first); perWorker = speedup / workers.
// On a shared machine the wall figures move with the load; the CPU-time ones
// do not: cpu_s = process CPU per pass, cpu_growth = cpu_s over the one-worker
// run's (work added by contention), caller_cpu_s = CPU of the calling thread
// (planning and merging: the serial part), waits = voluntary context switches
// per pass (lock and channel waits), cpu_speedup = the speed-up the CPU times
// allow on an idle machine: one-worker CPU over caller CPU plus the workers'
// CPU shared among the workers; cpu_perWorker = cpu_speedup / workers, the
// ratio that stands while other work shares the machine. With one worker the
// one pass over the recording runs on the calling thread; with more it is
// shared among them, so from two workers on caller_cpu_s is the serial part.
// sys_s = the kernel's part of cpu_s, faults = minor page faults per pass,
// peak_MiB = the process's peak resident memory so far. tail_idle = the share
// of the workers' time spent idle in the last round (windows left < workers),
// from the moments the windows finish; perWorker_ex_tail = perWorker /
// (1 - tail_idle), the ratio without that tail: what contention leaves.
//
// BM_RealEncoderOwnSessions is BM_RealEncoder with an encoder session (its
// own weights, prepacked copies and arena) per worker instead of one shared
// by all: the working set the workers would have without sharing.
//
// On the whole machine (the goal's figures), median of three:
//   build/release/bench/asr_chunk_bench --benchmark_filter=BM_RealEncoder
//     --benchmark_repetitions=3 --benchmark_report_aggregates_only=true

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "PeakMemory.h"
#include "TestSupport.h"
#include "WorkingEncoderSet.h"
#include "ombrisonic/asr/AsrManager.h"
#include "ombrisonic/asr/AsrModels.h"
#include "ombrisonic/asr/ChunkProcessor.h"
#include "ombrisonic/foundation/ArrayAudioSampleSource.h"

namespace {

using namespace ombrisonic;

constexpr std::size_t kFrameSamples = 1280;
constexpr std::size_t kHourFrames = 45000;  // 3,600 s / 80 ms

// A token every three frames (ids cycling through the fixture's "w<id>"
// pieces) and energy in the samples the fixture front end ignores.
std::vector<float> codedAudio(std::size_t frames) {
    std::vector<float> s(frames * kFrameSamples, 0.0f);
    for (std::size_t f = 0; f < frames; ++f) {
        float* frame = s.data() + f * kFrameSamples;
        if (f % 3 == 2 && f + 8 < frames) {
            frame[0] = static_cast<float>(30 + (f / 3) % 900 + 1) / 16384.0f;
            frame[1] = 1.0f / 16384.0f;
            frame[2] = 0.9f;
        }
        for (std::size_t j = 128; j < kFrameSamples; ++j) frame[j] = j % 2 == 0 ? 0.05f : -0.05f;
    }
    return s;
}

struct Usage {
    double processCpu = 0;  // seconds, every thread (ended ones too)
    double callerCpu = 0;   // seconds, this thread
    double systemCpu = 0;   // seconds in the kernel, every thread
    long waits = 0;         // voluntary context switches, every thread
    long faults = 0;        // minor page faults, every thread

    static double seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + 1e-6 * static_cast<double>(t.tv_usec); }
    static Usage now() {
        rusage self{};
        rusage thread{};
        getrusage(RUSAGE_SELF, &self);
        getrusage(RUSAGE_THREAD, &thread);
        return {seconds(self.ru_utime) + seconds(self.ru_stime), seconds(thread.ru_utime) + seconds(thread.ru_stime),
                seconds(self.ru_stime), self.ru_nvcsw, self.ru_minflt};
    }
};

// Idle worker time of the last round over all worker time of the pass. Once
// every window is taken, each window that finishes leaves its worker idle
// until the pass's last window finishes.
double tailIdleShare(const std::vector<std::chrono::steady_clock::time_point>& finished, std::size_t workers,
                     std::chrono::steady_clock::time_point start) {
    if (finished.size() < 2 || workers < 2) return 0.0;
    const auto end = finished.back();
    const std::size_t last = std::min(workers, finished.size());
    double idle = 0;
    for (std::size_t k = finished.size() - last; k + 1 < finished.size(); ++k) {
        idle += std::chrono::duration<double>(end - finished[k]).count();
    }
    const double wall = std::chrono::duration<double>(end - start).count();
    return wall > 0 ? idle / (static_cast<double>(workers) * wall) : 0.0;
}

void runLongAudio(benchmark::State& state, const std::filesystem::path& set, std::size_t frames, double audioSeconds,
                  bool ownEncoderSessions = false) {
    const std::int64_t workers = state.range(0);
    platform::ml::ModelConfiguration configuration = AsrModels::defaultConfiguration();
    configuration.intraOpThreadCount = 1;
    const AsrModels models = AsrModels::loadLocal(set, AsrModelVersion::v3, configuration);
    const auto manager = std::make_shared<AsrManager>(ASRConfig{.parallelChunkConcurrency = workers}, models);
    if (ownEncoderSessions && workers > 1) {
        // Slot 0 is the recognizer itself; it keeps the other workers for its transcriptions.
        const auto pool = ChunkProcessor().makeWorkerPool(*manager, workers);
        for (std::size_t k = 1; k < pool->size(); ++k) {
            (*pool)[k]->setEncoderModel((*pool)[k]->encoderModel()->withOwnSession());
        }
    }
    const std::vector<float> samples = codedAudio(frames);
    ChunkProcessor processor;
    processor.totalSamples = static_cast<std::int64_t>(samples.size());
    processor.sampleSource = std::make_shared<const ArrayAudioSampleSource>(samples);
    // One untimed pass builds and warms the workers, as a long-lived recognizer would have them.
    processor.processWindows(*manager, std::chrono::steady_clock::now(), {}, std::nullopt);
    std::vector<std::chrono::steady_clock::time_point> finished;
    manager->setWindowHandler([&finished](const AsrManager::WindowProgress&) {
        finished.push_back(std::chrono::steady_clock::now());
    });
    std::size_t tokens = 0;
    double seconds = 0;
    double tailIdle = 0;
    const Usage before = Usage::now();
    for (auto _ : state) {
        finished.clear();
        const auto start = std::chrono::steady_clock::now();
        const ASRResult result = processor.processWindows(*manager, start, {}, std::nullopt);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        tailIdle += tailIdleShare(finished, static_cast<std::size_t>(workers), start);
        tokens = result.tokenTimings->size();
        benchmark::DoNotOptimize(result);
    }
    const Usage after = Usage::now();
    const auto passes = static_cast<double>(state.iterations());
    const double cpu = (after.processCpu - before.processCpu) / passes;
    const double callerCpu = (after.callerCpu - before.callerCpu) / passes;
    const double xRT = audioSeconds * passes / seconds;
    // Per benchmark (set and sessions), the one-worker run's figures.
    static std::map<std::string, std::pair<double, double>> oneWorker;
    const std::string key = set.string() + (ownEncoderSessions ? " own" : "");
    if (workers == 1) oneWorker[key] = {xRT, cpu};
    state.counters["xRT"] = xRT;
    state.counters["tokens"] = static_cast<double>(tokens);
    state.counters["cpu_s"] = cpu;
    state.counters["caller_cpu_s"] = callerCpu;
    state.counters["waits"] = static_cast<double>(after.waits - before.waits) / passes;
    state.counters["sys_s"] = (after.systemCpu - before.systemCpu) / passes;
    state.counters["faults"] = static_cast<double>(after.faults - before.faults) / passes;
    state.counters["peak_MiB"] = benchsets::peakResidentMiB();
    state.counters["windows"] = static_cast<double>(finished.size());
    state.counters["tail_idle"] = tailIdle / passes;
    if (const auto found = oneWorker.find(key); found != oneWorker.end()) {
        const auto [oneXRT, oneCpu] = found->second;
        const auto n = static_cast<double>(workers);
        state.counters["speedup"] = xRT / oneXRT;
        state.counters["perWorker"] = xRT / oneXRT / n;
        state.counters["perWorker_ex_tail"] = xRT / oneXRT / n / (1.0 - tailIdle / passes);
        state.counters["cpu_growth"] = cpu / oneCpu;
        state.counters["cpu_speedup"] = oneCpu / (callerCpu + (cpu - callerCpu) / n);
        state.counters["cpu_perWorker"] = oneCpu / (callerCpu + (cpu - callerCpu) / n) / n;
    }
}

void BM_HourOfAudio(benchmark::State& state) {
    runLongAudio(state, tvtest::fixturePath("asr/parakeet-tdt-0.6b-v3"), kHourFrames, 3600.0);
}
BENCHMARK(BM_HourOfAudio)
    ->ArgName("workers")
    ->Arg(1)->Arg(2)->Arg(4)->Arg(6)->Arg(8)
    ->Iterations(2)->Unit(benchmark::kSecond)->UseRealTime();

void BM_RealEncoder(benchmark::State& state) {
    const auto& set = benchsets::workingEncoderSet();
    if (!set) {
        state.SkipWithError("tools/make_bench_asr_set.py failed (needs /usr/bin/python3 with onnx and numpy)");
        return;
    }
    runLongAudio(state, *set, kHourFrames / 12, 300.0);
}
BENCHMARK(BM_RealEncoder)
    ->ArgName("workers")
    ->Arg(1)->Arg(2)->Arg(4)->Arg(6)->Arg(8)
    ->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_RealEncoderOwnSessions(benchmark::State& state) {
    const auto& set = benchsets::workingEncoderSet();
    if (!set) {
        state.SkipWithError("tools/make_bench_asr_set.py failed (needs /usr/bin/python3 with onnx and numpy)");
        return;
    }
    runLongAudio(state, *set, kHourFrames / 12, 300.0, true);
}
BENCHMARK(BM_RealEncoderOwnSessions)
    ->ArgName("workers")
    ->Arg(1)->Arg(2)->Arg(4)->Arg(6)->Arg(8)
    ->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
BENCHMARK_MAIN();
