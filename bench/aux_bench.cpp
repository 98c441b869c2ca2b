// Voice activity: the engine's chunk loop against the model's own run time,
// one intra-op thread. "overhead" is the share of wall time spent outside the
// runtime's run calls (pooling, copies, output lookup).

#include "TestSupport.h"
#include "ombrisonic/aux/FsmnVadManager.h"
#include "ombrisonic/aux/LocalVqe.h"
#include "ombrisonic/aux/VadManager.h"
#include "ombrisonic/foundation/AudioConverter.h"
#include "platform/ml/ML.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

// Each benchmark pairs an engine with a way to tell its own cost from the model's. The Silero
// model is loaded once and shared, so its run statistics must be reset before a measurement, and
// the same model is also timed without the engine around it. The stream benchmark subtracts the
// model's accumulated run time from wall time and divides by the number of calls. The FSMN
// benchmark has no such split and reports only frames per second.
std::shared_ptr<platform::ml::Model> benchSileroModel() {
    platform::ml::ModelConfiguration configuration;
    configuration.intraOpThreadCount = 1;
    static const auto model = platform::ml::Model::load(TV_SILERO_MODEL, configuration);
    return model;
}

// The recording is decoded and resampled on the first call only; later callers get a reference to
// the same samples, which stay valid until the process ends.
const std::vector<float>& benchSpeech() {
    static const auto samples = [] {
        ombrisonic::AudioConverter converter;
        return converter.resampleAudioFile(tvtest::fixturePath("aux/vad_speech.flac"));
    }();
    return samples;
}

void BM_SileroProcessSamples(benchmark::State& state) {
    const auto model = benchSileroModel();
    ombrisonic::VadManager manager(ombrisonic::VadConfig{}, model);
    const auto& samples = benchSpeech();
    std::size_t chunks = 0;
    // The model is shared and the library may run this function several times while it settles on
    // an iteration count. Without the reset, run time from earlier rounds would be subtracted from
    // this round's wall time.
    model->resetRunStatistics();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        auto results = manager.processSamples(samples);
        chunks += results.size();
        benchmark::DoNotOptimize(results);
    }
    const auto wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const auto inRun = std::chrono::duration<double>(model->runStatistics().time).count();
    state.counters["chunks_per_s"] = benchmark::Counter(static_cast<double>(chunks), benchmark::Counter::kIsRate);
    // With 2.0 s of wall time and 1.9 s inside the model, the overhead is 0.05, or 5 percent.
    state.counters["overhead"] = wall > 0 ? (wall - inRun) / wall : 0.0;
}
BENCHMARK(BM_SileroProcessSamples)->Unit(benchmark::kMillisecond);

void BM_SileroModelAlone(benchmark::State& state) {
    const auto model = benchSileroModel();
    namespace ml = platform::ml;
    auto audio = std::make_shared<ml::MultiArray>(std::vector<std::int64_t>{1, 4160}, ml::DataType::float32);
    auto hidden = std::make_shared<ml::MultiArray>(std::vector<std::int64_t>{1, 128}, ml::DataType::float32);
    auto cell = std::make_shared<ml::MultiArray>(std::vector<std::int64_t>{1, 128}, ml::DataType::float32);
    const auto& samples = benchSpeech();
    // The window starts two seconds into the 16 kHz recording, so the fixture must hold at least
    // 32,000 + 4,160 = 36,160 samples.
    std::copy_n(samples.begin() + 32000, 4160, audio->data<float>());
    const ml::DictionaryFeatureProvider inputs(
        ml::FeatureDictionary{{"audio_input", audio}, {"hidden_state", hidden}, {"cell_state", cell}});
    // The returned states are not fed back, so every iteration runs on the same three input
    // arrays.
    for (auto _ : state) benchmark::DoNotOptimize(model->prediction(inputs));
    state.counters["chunks_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SileroModelAlone)->Unit(benchmark::kMillisecond);

// FSMN on the tiny fixture pair: the engine's windowing, bucket packing and
// smoothing per 10 ms frame (the fixture models cost little themselves).
void BM_FsmnFrames(benchmark::State& state) {
    ombrisonic::FsmnVadManager manager(ombrisonic::FsmnVadModels::load(tvtest::fixturePath("aux/fsmn")));
    std::vector<float> samples(16000 * 60, 0.0F);
    // A 400 Hz square wave (40 samples per period at 16 kHz) fills seconds 10 to 20 of a silent
    // minute, so the input has one loud stretch with silence on both sides.
    for (std::size_t i = 16000 * 10; i < 16000 * 20; ++i) samples[i] = 0.5F * static_cast<float>((i % 40) < 20 ? 1 : -1);
    std::size_t frames = 0;
    for (auto _ : state) {
        auto segments = manager.detect(samples);
        benchmark::DoNotOptimize(segments);
        // A frame step is 160 samples, so each pass adds 960,000 / 160 = 6,000 frames.
        frames += samples.size() / 160;
    }
    state.counters["frames_per_s"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FsmnFrames)->Unit(benchmark::kMillisecond);

// LocalVQE stream on the fixture enhancer: time per model call spent outside
// the runtime's run (buffering, state hand-over, output copy), 16 ms and 256 ms.
void BM_LocalVqeStreamCall(benchmark::State& state) {
    // The argument is the number of samples per call at 16 kHz: 256 selects 16 ms, and any other
    // value selects 256 ms, which fits 4,096 samples. The chunk setting and the model file name
    // must be chosen by the same test so that they agree.
    const auto chunk = state.range(0) == 256 ? ombrisonic::LocalVqeChunk::realtime16ms : ombrisonic::LocalVqeChunk::batch256ms;
    const auto file = std::string("aux/localvqe/localvqe-v1.3-4.8M-") + (state.range(0) == 256 ? "16ms" : "256ms") + ".onnx";
    platform::ml::ModelConfiguration configuration;
    configuration.intraOpThreadCount = 1;
    const auto model = platform::ml::Model::load(tvtest::fixturePath(file), configuration);
    ombrisonic::LocalVqeManager manager(ombrisonic::LocalVqeConfig{ombrisonic::LocalVqeVariant::v13, chunk}, model);
    auto stream = manager.makeStream();
    const std::vector<float> mic(static_cast<std::size_t>(state.range(0)), 0.25F);
    const std::vector<float> ref(mic.size(), 0.125F);
    // Clears whatever was counted before this point, so that time and calls cover just the loop
    // below.
    model->resetRunStatistics();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) benchmark::DoNotOptimize(stream->enhance(mic, ref));
    const auto wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const auto inRun = std::chrono::duration<double>(model->runStatistics().time).count();
    const auto calls = static_cast<double>(model->runStatistics().calls);
    // If 1,000 calls take 2.0 s in total and 1.5 s of that is inside the model, the result is 500
    // microseconds per call. With no calls it reports zero instead of dividing by zero.
    state.counters["outside_run_us_per_call"] = calls > 0 ? (wall - inRun) / calls * 1e6 : 0.0;
    // Computed from the sizes a stream holds: two input arrays, two pending buffers, the states.
    state.counters["stream_bytes"] = static_cast<double>((2 * state.range(0) + 2 * state.range(0) + 257) * 4);
}
BENCHMARK(BM_LocalVqeStreamCall)->Arg(256)->Arg(4096);

}  // namespace
BENCHMARK_MAIN();
