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
// Each case alternates a one-worker pass and an N-worker pass (two
// recognizers over the same models, the order swapped every other pair) and
// reports medians, the ratios taken within each pair, so load that comes and
// goes falls on both sides; with N = 1 the ratios show the measurement's noise.
// Counters (of the N-worker passes): xRT = seconds of audio per second of
// wall time; speedup = its wall time over the paired one-worker pass's;
// perWorker = speedup / workers. On a shared machine the wall figures move
// with the load; the CPU-time ones do not: cpu_s = process CPU per pass,
// cpu_growth = cpu_s over the paired one-worker pass's (work added by
// contention), work_efficiency = its inverse (goal: at least 0.8 at 8
// workers), caller_cpu_s = CPU of the calling thread (planning and
// merging: the serial part), waits = voluntary context switches per pass
// (lock and channel waits), cpu_speedup = the speed-up the CPU times allow on
// an idle machine: one-worker CPU over caller CPU plus the workers' CPU
// shared among the workers; cpu_perWorker = cpu_speedup / workers, the ratio
// that stands while other work shares the machine. With one worker the one
// pass over the recording runs on the calling thread; with more it is shared
// among them, so from two workers on caller_cpu_s is the serial part.
// sys_s = the kernel's part of cpu_s, faults = minor page faults per pass,
// preempted = involuntary context switches per pass (other load taking the
// cores: the measurement's own noise), load1 = the machine's one-minute load
// average at the end of the case, peak_MiB = the process's peak resident
// memory so far. tail_idle = the share
// of the workers' time spent idle in the last round (windows left < workers),
// from the moments the windows finish; perWorker_ex_tail = perWorker /
// (1 - tail_idle), the ratio without that tail: what contention leaves.
// Per window, the N-worker pass and (suffix _1) the paired one-worker pass:
// cpu_ms_per_window; where the processor's counters can be read (not in most
// virtual machines), instructions_per_window and cycles_per_window, with
// instruction_growth and cycle_growth (N over one) and ipc: equal
// instructions with more cycles is time lost to shared caches and memory;
// more instructions is work the pipeline or the runtime repeats (spinning,
// retries).
//
// BM_RealEncoderOwnSessions is BM_RealEncoder with an encoder session (its
// own weights, prepacked copies and arena) per worker instead of one shared
// by all: the working set the workers would have without sharing.
//
// BM_EncoderSideBySide[OwnSessions] runs the encoder alone, without the
// pipeline, on N threads at once: its work_efficiency is what the runtime's
// arithmetic leaves when N runs share the machine, the ceiling of the
// pipeline's. With the processor's counters, instruction_growth and
// cycle_growth compare a run side by side with one alone.
//
// On the whole machine (the goal's figures):
//   build/release/bench/asr_chunk_bench --benchmark_filter=BM_RealEncoder

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <ctime>
#include <vector>

#include "InstructionCounters.h"
#include "PeakMemory.h"
#include "TestSupport.h"
#include "WorkingEncoderSet.h"
#include "ombrisonic/asr/AsrManager.h"
#include "ombrisonic/asr/AsrModels.h"
#include "ombrisonic/asr/ChunkProcessor.h"
#include "ombrisonic/foundation/ArrayAudioSampleSource.h"
#include "platform/ml/ML.h"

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
    long preempted = 0;     // involuntary context switches, every thread

    static double seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + 1e-6 * static_cast<double>(t.tv_usec); }
    static Usage now() {
        rusage self{};
        rusage thread{};
        getrusage(RUSAGE_SELF, &self);
        getrusage(RUSAGE_THREAD, &thread);
        return {seconds(self.ru_utime) + seconds(self.ru_stime), seconds(thread.ru_utime) + seconds(thread.ru_stime),
                seconds(self.ru_stime), self.ru_nvcsw, self.ru_minflt, self.ru_nivcsw};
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

// One timed transcription of the whole recording.
struct Pass {
    double seconds = 0;
    Usage used;  // differences over the pass
    double tailIdle = 0;
    std::size_t windows = 0;
    std::size_t tokens = 0;
    std::optional<benchsets::InstructionCounters::Reading> counted;  // over the pass, all threads
};

Pass timedPass(const ChunkProcessor& processor, AsrManager& manager, std::size_t workers,
               std::vector<std::chrono::steady_clock::time_point>& finished,
               const benchsets::InstructionCounters& counters) {
    finished.clear();
    const auto countedBefore = counters.read();
    const Usage before = Usage::now();
    const auto start = std::chrono::steady_clock::now();
    const ASRResult result = processor.processWindows(manager, start, {}, std::nullopt);
    const auto end = std::chrono::steady_clock::now();
    const Usage after = Usage::now();
    // The workers are joined when the pass returns, so their counts are in.
    const auto countedAfter = counters.read();
    benchmark::DoNotOptimize(result);
    Pass pass;
    pass.seconds = std::chrono::duration<double>(end - start).count();
    pass.used = {after.processCpu - before.processCpu, after.callerCpu - before.callerCpu,
                 after.systemCpu - before.systemCpu, after.waits - before.waits, after.faults - before.faults,
                 after.preempted - before.preempted};
    pass.tailIdle = tailIdleShare(finished, workers, start);
    pass.windows = finished.size();
    pass.tokens = result.tokenTimings->size();
    if (countedBefore && countedAfter) {
        pass.counted = {countedAfter->instructions - countedBefore->instructions,
                        countedAfter->cycles - countedBefore->cycles};
    }
    return pass;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 == 1 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// The per-window figures of one pair: a window costs the same work whichever
// worker count decodes it, so any growth is contention.
void addPerWindow(std::map<std::string, std::vector<double>>& figures, const Pass& base, const Pass& many) {
    if (base.windows == 0 || many.windows == 0) return;
    const auto perWindow = [](double total, const Pass& pass) { return total / static_cast<double>(pass.windows); };
    figures["cpu_ms_per_window_1"].push_back(1e3 * perWindow(base.used.processCpu, base));
    figures["cpu_ms_per_window"].push_back(1e3 * perWindow(many.used.processCpu, many));
    if (!base.counted || !many.counted || base.counted->instructions == 0 || base.counted->cycles == 0) return;
    const auto instructions = [&](const Pass& pass) {
        return perWindow(static_cast<double>(pass.counted->instructions), pass);
    };
    const auto cycles = [&](const Pass& pass) { return perWindow(static_cast<double>(pass.counted->cycles), pass); };
    figures["instructions_per_window_1"].push_back(instructions(base));
    figures["instructions_per_window"].push_back(instructions(many));
    figures["cycles_per_window_1"].push_back(cycles(base));
    figures["cycles_per_window"].push_back(cycles(many));
    figures["instruction_growth"].push_back(instructions(many) / instructions(base));
    figures["cycle_growth"].push_back(cycles(many) / cycles(base));
    figures["ipc_1"].push_back(instructions(base) / cycles(base));
    if (cycles(many) > 0) figures["ipc"].push_back(instructions(many) / cycles(many));
}

// `pairs` times a one-worker pass and an N-worker pass, in turn first, on two recognizers
// over the same loaded models; every ratio is taken within a pair and the
// median reported, so load that comes and goes on a shared machine falls on
// both sides. With N = 1 the ratios show the noise of the measurement.
void runLongAudio(benchmark::State& state, const std::filesystem::path& set, std::size_t frames, double audioSeconds,
                  int pairs, bool ownEncoderSessions = false) {
    const std::int64_t workers = state.range(0);
    platform::ml::ModelConfiguration configuration = AsrModels::defaultConfiguration();
    configuration.intraOpThreadCount = 1;
    const AsrModels models = AsrModels::loadLocal(set, AsrModelVersion::v3, configuration);
    const auto one = std::make_shared<AsrManager>(ASRConfig{.parallelChunkConcurrency = 1}, models);
    const auto many = std::make_shared<AsrManager>(ASRConfig{.parallelChunkConcurrency = workers}, models);
    if (ownEncoderSessions && workers > 1) {
        // Slot 0 is the recognizer itself; it keeps the other workers for its transcriptions.
        const auto pool = ChunkProcessor().makeWorkerPool(*many, workers);
        for (std::size_t k = 1; k < pool->size(); ++k) {
            (*pool)[k]->setEncoderModel((*pool)[k]->encoderModel()->withOwnSession());
        }
    }
    const std::vector<float> samples = codedAudio(frames);
    ChunkProcessor processor;
    processor.totalSamples = static_cast<std::int64_t>(samples.size());
    processor.sampleSource = std::make_shared<const ArrayAudioSampleSource>(samples);
    std::vector<std::chrono::steady_clock::time_point> finished;
    // Opened before any worker thread starts: each pass's threads are counted.
    const benchsets::InstructionCounters counters;
    if (!counters.available()) state.SetLabel("no processor counters: per-window CPU only");
    for (const auto& manager : {one, many}) {
        // One untimed pass builds and warms the workers, as a long-lived recognizer would have them.
        processor.processWindows(*manager, std::chrono::steady_clock::now(), {}, std::nullopt);
        manager->setWindowHandler([&finished](const AsrManager::WindowProgress&) {
            finished.push_back(std::chrono::steady_clock::now());
        });
    }
    const auto n = static_cast<double>(workers);
    std::map<std::string, std::vector<double>> figures;
    Pass last;
    for (auto _ : state) {
        for (int p = 0; p < pairs; ++p) {
            // Every other pair runs the N-worker pass first, so neither side always
            // comes second (warmer caches, a later share of the host).
            Pass base;
            if (p % 2 == 1) last = timedPass(processor, *many, static_cast<std::size_t>(workers), finished, counters);
            base = timedPass(processor, *one, 1, finished, counters);
            if (p % 2 == 0) last = timedPass(processor, *many, static_cast<std::size_t>(workers), finished, counters);
            const Usage& used = last.used;
            const double speedup = base.seconds / last.seconds;
            const double cpuSpeedup = base.used.processCpu / (used.callerCpu + (used.processCpu - used.callerCpu) / n);
            figures["xRT"].push_back(audioSeconds / last.seconds);
            figures["cpu_s"].push_back(used.processCpu);
            figures["caller_cpu_s"].push_back(used.callerCpu);
            figures["sys_s"].push_back(used.systemCpu);
            figures["waits"].push_back(static_cast<double>(used.waits));
            figures["faults"].push_back(static_cast<double>(used.faults));
            figures["tail_idle"].push_back(last.tailIdle);
            figures["speedup"].push_back(speedup);
            figures["perWorker"].push_back(speedup / n);
            figures["perWorker_ex_tail"].push_back(speedup / n / (1.0 - last.tailIdle));
            figures["cpu_growth"].push_back(used.processCpu / base.used.processCpu);
            figures["work_efficiency"].push_back(base.used.processCpu / used.processCpu);
            figures["cpu_speedup"].push_back(cpuSpeedup);
            figures["cpu_perWorker"].push_back(cpuSpeedup / n);
            figures["preempted"].push_back(static_cast<double>(used.preempted));
            addPerWindow(figures, base, last);
        }
        state.SetIterationTime(median(figures["xRT"]) > 0 ? audioSeconds / median(figures["xRT"]) : 0);
    }
    for (const auto& [name, values] : figures) state.counters[name] = median(values);
    state.counters["tokens"] = static_cast<double>(last.tokens);
    state.counters["windows"] = static_cast<double>(last.windows);
    state.counters["peak_MiB"] = benchsets::peakResidentMiB();
    if (double load[1]; getloadavg(load, 1) == 1) state.counters["load1"] = load[0];
}

void BM_HourOfAudio(benchmark::State& state) {
    runLongAudio(state, tvtest::fixturePath("asr/parakeet-tdt-0.6b-v3"), kHourFrames, 3600.0, 2);
}
BENCHMARK(BM_HourOfAudio)
    ->ArgName("workers")
    ->Arg(1)->Arg(2)->Arg(4)->Arg(6)->Arg(8)
    ->Iterations(1)->Unit(benchmark::kSecond)->UseManualTime();

void BM_RealEncoder(benchmark::State& state) {
    const auto& set = benchsets::workingEncoderSet();
    if (!set) {
        state.SkipWithError("tools/make_bench_asr_set.py failed (needs /usr/bin/python3 with onnx and numpy)");
        return;
    }
    runLongAudio(state, *set, kHourFrames / 12, 300.0, 5);
}
BENCHMARK(BM_RealEncoder)
    ->ArgName("workers")
    ->Arg(1)->Arg(2)->Arg(4)->Arg(6)->Arg(8)
    ->Iterations(1)->Unit(benchmark::kSecond)->UseManualTime();

void BM_RealEncoderOwnSessions(benchmark::State& state) {
    const auto& set = benchsets::workingEncoderSet();
    if (!set) {
        state.SkipWithError("tools/make_bench_asr_set.py failed (needs /usr/bin/python3 with onnx and numpy)");
        return;
    }
    runLongAudio(state, *set, kHourFrames / 12, 300.0, 5, true);
}
BENCHMARK(BM_RealEncoderOwnSessions)
    ->ArgName("workers")
    ->Arg(1)->Arg(2)->Arg(4)->Arg(6)->Arg(8)
    ->Iterations(1)->Unit(benchmark::kSecond)->UseManualTime();

// The encoder alone, no pipeline: N threads each run it on a 15 s window
// (1500 mel frames) `kRuns` times, all at once, on the one shared session or
// on a session each. work_efficiency = CPU per run of one thread alone over
// CPU per run with N (thread CPU clocks, so other load on the machine adds
// only through shared caches and cores). If this falls with N as the
// pipeline's does, the runs slow each other down inside the runtime's
// arithmetic (caches, memory, the host's cores), not in the pipeline.
double threadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

struct RunCost {
    double cpu = 0;  // seconds per timed run
    std::optional<benchsets::InstructionCounters::Reading> counted;  // per run, the warming one included
};

// Mean cost of an encoder run over `threads` threads running side by side.
RunCost encoderCostPerRun(const std::vector<std::shared_ptr<platform::ml::Model>>& sessions, std::size_t threads,
                          int runs) {
    constexpr std::int64_t kMelFrames = 1500;
    std::vector<double> cpu(threads, 0.0);
    const benchsets::InstructionCounters counters;  // before the threads start, so it counts them
    const auto countedBefore = counters.read();
    std::vector<std::thread> pool;
    for (std::size_t k = 0; k < threads; ++k) {
        pool.emplace_back([&, k] {
            const auto& model = *sessions[k % sessions.size()];
            auto mel = std::make_shared<platform::ml::MultiArray>(std::vector<std::int64_t>{1, 128, kMelFrames},
                                                                  platform::ml::DataType::float32);
            for (std::int64_t i = 0; i < mel->count(); ++i) mel->data<float>()[i] = 0.01F * static_cast<float>(i % 97);
            auto length = std::make_shared<platform::ml::MultiArray>(std::vector<std::int64_t>{1},
                                                                     platform::ml::DataType::int32);
            length->data<std::int32_t>()[0] = static_cast<std::int32_t>(kMelFrames);
            const platform::ml::DictionaryFeatureProvider input({{"mel", mel}, {"mel_length", length}});
            model.prediction(input);  // warm: the arena reaches its size
            const double start = threadCpuSeconds();
            for (int r = 0; r < runs; ++r) benchmark::DoNotOptimize(model.prediction(input));
            cpu[k] = threadCpuSeconds() - start;
        });
    }
    for (auto& thread : pool) thread.join();
    const auto countedAfter = counters.read();
    double sum = 0;
    for (const double c : cpu) sum += c;
    RunCost cost{sum / static_cast<double>(threads * static_cast<std::size_t>(runs)), std::nullopt};
    if (countedBefore && countedAfter) {
        const auto all = threads * static_cast<std::size_t>(runs + 1);
        cost.counted = {(countedAfter->instructions - countedBefore->instructions) / all,
                        (countedAfter->cycles - countedBefore->cycles) / all};
    }
    return cost;
}

void encoderSideBySide(benchmark::State& state, bool ownSessions) {
    const auto& set = benchsets::workingEncoderSet();
    if (!set) {
        state.SkipWithError("tools/make_bench_asr_set.py failed (needs /usr/bin/python3 with onnx and numpy)");
        return;
    }
    const auto threads = static_cast<std::size_t>(state.range(0));
    platform::ml::ModelConfiguration configuration = AsrModels::defaultConfiguration();
    configuration.intraOpThreadCount = 1;
    const AsrModels models = AsrModels::loadLocal(*set, AsrModelVersion::v3, configuration);
    std::vector<std::shared_ptr<platform::ml::Model>> sessions{models.encoder()};
    while (ownSessions && sessions.size() < threads) sessions.push_back(models.encoder()->withOwnSession());
    constexpr int kRuns = 4;
    if (!benchsets::InstructionCounters().available()) state.SetLabel("no processor counters: CPU times only");
    std::map<std::string, std::vector<double>> figures;
    for (auto _ : state) {
        // Alone and side by side in turn, so load that comes and goes falls on both.
        for (int p = 0; p < 3; ++p) {
            const RunCost one = encoderCostPerRun(sessions, 1, kRuns);
            const RunCost many = encoderCostPerRun(sessions, threads, kRuns);
            figures["cpu_per_run_alone_s"].push_back(one.cpu);
            figures["work_efficiency"].push_back(one.cpu / many.cpu);
            if (one.counted && many.counted && one.counted->instructions > 0 && one.counted->cycles > 0) {
                const auto ratio = [](std::uint64_t a, std::uint64_t b) {
                    return static_cast<double>(a) / static_cast<double>(b);
                };
                figures["instructions_per_run_alone"].push_back(static_cast<double>(one.counted->instructions));
                figures["instruction_growth"].push_back(ratio(many.counted->instructions, one.counted->instructions));
                figures["cycle_growth"].push_back(ratio(many.counted->cycles, one.counted->cycles));
            }
        }
    }
    for (const auto& [name, values] : figures) state.counters[name] = median(values);
    if (double load[1]; getloadavg(load, 1) == 1) state.counters["load1"] = load[0];
}

void BM_EncoderSideBySide(benchmark::State& state) { encoderSideBySide(state, false); }
BENCHMARK(BM_EncoderSideBySide)->ArgName("threads")->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Iterations(1)->Unit(benchmark::kSecond);

void BM_EncoderSideBySideOwnSessions(benchmark::State& state) { encoderSideBySide(state, true); }
BENCHMARK(BM_EncoderSideBySideOwnSessions)
    ->ArgName("threads")->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
BENCHMARK_MAIN();
