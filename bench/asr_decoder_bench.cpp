// Greedy TDT decoding of one 15 s window (188 encoder frames) on the fixture
// prediction and joint networks. The fixture networks do almost no arithmetic,
// so the time per frame is the decoder loop's own cost plus the runtime
// boundary of its predictions. "own_us_per_call" is the decode's wall time
// outside the runtime's run calls divided by those calls (goal: at most 5 µs).

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "TestSupport.h"
#include "ombrisonic/asr/TdtDecoderV3.h"
#include "platform/ml/ML.h"

namespace {

using namespace ombrisonic;
using platform::ml::DataType;
using platform::ml::Model;
using platform::ml::ModelConfiguration;
using platform::ml::MultiArray;

constexpr int kFrames = 188;
constexpr std::int64_t kHidden = 1024;

std::shared_ptr<Model> load(const char* name) {
    ModelConfiguration configuration;
    configuration.intraOpThreadCount = 1;
    return Model::load(tvtest::fixturePath(std::string("asr/nets/") + name), configuration);
}

// Encoder output [1, 1024, 188] in the fixture frame code: a token every
// `tokenEvery` frames (0: none), blanks elsewhere.
std::shared_ptr<MultiArray> window(int tokenEvery) {
    auto array = std::make_shared<MultiArray>(std::vector<std::int64_t>{1, kHidden, kFrames}, DataType::float32);
    float* data = array->data<float>();
    for (int f = 0; f < kFrames; ++f) {
        const bool token = tokenEvery > 0 && f % tokenEvery == 0;
        data[0 * kFrames + f] = token ? static_cast<float>(f % 500 + 2) / 16384.0f : 0.0f;
        data[1 * kFrames + f] = token ? 1.0f / 16384.0f : 0.0f;
        data[2 * kFrames + f] = 0.9f;
        data[3 * kFrames + f] = static_cast<float>(f % 300 + 3) / 16384.0f;
        data[5 * kFrames + f] = 2.0f;
        data[6 * kFrames + f] = 1.0f;
    }
    return array;
}

void decodeWindows(benchmark::State& state, const char* jointName, int tokenEvery, bool withLanguage) {
    const auto decoderModel = load("decoder_l2.onnx");
    const auto jointModel = load(jointName);
    const auto encoderOutput = window(tokenEvery);
    TdtVocabulary vocabulary;
    for (int id = 0; id < 1024; ++id) vocabulary[id] = "\u2581w" + std::to_string(id);
    const std::optional<Language> language = withLanguage ? std::optional(Language::english) : std::nullopt;
    std::size_t tokens = 0;
    decoderModel->resetRunStatistics();
    jointModel->resetRunStatistics();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        TdtDecoderState decoderState(2);
        TdtDecoderV3 decoder(ASRConfig::defaultConfig());
        const auto hypothesis = decoder.decodeTdtGreedy(
            encoderOutput, kFrames, kFrames, *decoderModel, *jointModel, decoderState, 0, true, std::nullopt, 0,
            language, withLanguage ? &vocabulary : nullptr, nullptr, std::nullopt, std::nullopt);
        tokens = hypothesis.ySequence.size();
        benchmark::DoNotOptimize(tokens);
    }
    const std::chrono::nanoseconds wall = std::chrono::steady_clock::now() - start;
    const auto decoderRuns = decoderModel->runStatistics();
    const auto jointRuns = jointModel->runStatistics();
    const auto calls = static_cast<double>(decoderRuns.calls + jointRuns.calls);
    const auto inRuntime = static_cast<double>((decoderRuns.time + jointRuns.time).count());
    state.counters["own_us_per_call"] = (static_cast<double>(wall.count()) - inRuntime) / calls / 1000.0;
    state.counters["runtime_us_per_call"] = inRuntime / calls / 1000.0;
    state.counters["calls"] = calls / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * kFrames);  // items = encoder frames
    state.counters["tokens"] = static_cast<double>(tokens);
    state.counters["us_per_frame"] = benchmark::Counter(static_cast<double>(state.iterations() * kFrames),
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
                                                        benchmark::Counter::kIs1000);
}

// Silence: one joint evaluation per frame, no prediction-network runs.
void BM_DecodeSilentWindow(benchmark::State& state) { decodeWindows(state, "joint_h1024_b8192.onnx", 0, false); }
BENCHMARK(BM_DecodeSilentWindow)->Unit(benchmark::kMicrosecond);

// Speech-like density: a token every third frame.
void BM_DecodeSpeechWindow(benchmark::State& state) { decodeWindows(state, "joint_h1024_b8192.onnx", 3, false); }
BENCHMARK(BM_DecodeSpeechWindow)->Unit(benchmark::kMicrosecond);

// The same with a language hint: top-K outputs read and the script filter run.
void BM_DecodeSpeechWindowWithScriptFilter(benchmark::State& state) {
    decodeWindows(state, "joint_h1024_b8192_topk.onnx", 3, true);
}
BENCHMARK(BM_DecodeSpeechWindowWithScriptFilter)->Unit(benchmark::kMicrosecond);

// The floor: one bare joint prediction with padded step arrays and backings,
// outside the decoder, through Model::prediction.
void BM_BareJointPrediction(benchmark::State& state) {
    const auto jointModel = load("joint_h1024_b8192.onnx");
    const auto step = [](std::int64_t hidden) {
        return std::make_shared<MultiArray>(std::vector<std::int64_t>{1, hidden, 1}, DataType::float32,
                                            std::vector<std::int64_t>{hidden * 16, 16, 1});
    };
    const platform::ml::DictionaryFeatureProvider input({{"encoder_step", step(kHidden)}, {"decoder_step", step(640)}});
    platform::ml::PredictionOptions options;
    for (const char* name : {"token_id", "duration"}) {
        options.outputBackings[name] = std::make_shared<MultiArray>(std::vector<std::int64_t>{1, 1, 1}, DataType::int32);
    }
    options.outputBackings["token_prob"] =
        std::make_shared<MultiArray>(std::vector<std::int64_t>{1, 1, 1}, DataType::float32);
    for (auto _ : state) benchmark::DoNotOptimize(jointModel->prediction(input, options));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BareJointPrediction)->Unit(benchmark::kMicrosecond);

// The same joint bound once with dense step arrays: what the decode loop does per call.
void BM_PreparedJointRun(benchmark::State& state) {
    const auto jointModel = load("joint_h1024_b8192.onnx");
    const auto step = [](std::int64_t hidden) {
        return std::make_shared<MultiArray>(std::vector<std::int64_t>{1, hidden, 1}, DataType::float32);
    };
    const platform::ml::DictionaryFeatureProvider input({{"encoder_step", step(kHidden)}, {"decoder_step", step(640)}});
    platform::ml::PreparedPrediction prepared(*jointModel, input);
    jointModel->resetRunStatistics();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) prepared.run();
    const std::chrono::nanoseconds wall = std::chrono::steady_clock::now() - start;
    const auto runs = jointModel->runStatistics();
    state.counters["own_us_per_call"] =
        static_cast<double>((wall - runs.time).count()) / static_cast<double>(runs.calls) / 1000.0;
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PreparedJointRun)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
