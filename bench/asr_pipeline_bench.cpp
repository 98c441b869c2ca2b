// Whole batch-recognizer pipeline on 60 s of audio (four 15 s windows) against
// the time the same windows spend in the models: the fixture models do almost
// no arithmetic, so the ratio shows what the pipeline adds around them
// (buffers, copies, seams, result assembly).

#include <benchmark/benchmark.h>

#include "../Ombrisonic/asr/tests/FrameCode.h"
#include "TestSupport.h"
#include "ombrisonic/asr/AsrManager.h"
#include "ombrisonic/asr/AsrModels.h"
#include "ombrisonic/asr/TdtDecoderV3.h"
#include "platform/ml/ML.h"

#include <chrono>
#include <vector>

namespace {

using namespace ombrisonic;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kWindowSamples = 240000;
constexpr std::size_t kWindows = 4;  // 60 s

// Four 15 s windows with a token every fourth frame, as dense as ordinary speech.
std::vector<float> codedAudio() {
    std::vector<float> audio;
    for (std::size_t w = 0; w < kWindows; ++w) {
        std::vector<asrtest::CodedFrame> frames(kWindowSamples / asrtest::kSamplesPerFrame);
        for (std::size_t f = 2; f + 2 < frames.size(); f += 4) {
            frames[f] = {static_cast<int>(1 + (f / 4 + w) % 11), 1, 0.9F};
        }
        const std::vector<float> window = asrtest::encodeFrames(frames, kWindowSamples);
        audio.insert(audio.end(), window.begin(), window.end());
    }
    return audio;
}

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The models of one window called directly: preprocessor, encoder, greedy decode.
double modelSeconds(const AsrModels& models, std::span<const float> window) {
    using namespace platform::ml;
    auto signal = std::make_shared<MultiArray>(std::vector<std::int64_t>{1, static_cast<std::int64_t>(window.size())},
                                               DataType::float32);
    std::copy(window.begin(), window.end(), signal->data<float>());
    auto length = std::make_shared<MultiArray>(std::vector<std::int64_t>{1}, DataType::int32);
    length->data<std::int32_t>()[0] = static_cast<std::int32_t>(window.size());
    const DictionaryFeatureProvider input({{"audio_signal", signal}, {"audio_length", length}});

    const auto start = Clock::now();
    const DictionaryFeatureProvider mel = models.preprocessor()->prediction(input);
    const DictionaryFeatureProvider encoded = models.encoder()->prediction(mel);
    const auto encoder = encoded.multiArrayValue("encoder");
    const int frames = static_cast<int>(encoded.multiArrayValue("encoder_length")->value(std::int64_t{0}));
    TdtDecoderState state(2);
    TdtDecoderV3 decoder(ASRConfig::defaultConfig());
    benchmark::DoNotOptimize(decoder.decodeTdtGreedy(encoder, frames, frames, *models.decoder(), *models.joint(), state,
                                                     0, true, std::nullopt, 0, std::nullopt, &models.vocabulary(),
                                                     nullptr, std::nullopt, std::nullopt));
    return seconds(Clock::now() - start);
}

void BM_Pipeline60sV3(benchmark::State& state) {
    const AsrModels models = AsrModels::loadLocal(tvtest::fixturePath("asr/parakeet-tdt-0.6b-v3"), AsrModelVersion::v3);
    const auto manager = std::make_shared<AsrManager>(ASRConfig::defaultConfig(), models);
    const std::vector<float> audio = codedAudio();
    double pipeline = 0;
    double inModels = 0;
    std::size_t tokens = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        for (std::size_t w = 0; w < kWindows; ++w) {
            TdtDecoderState decoderState(2);
            const ASRResult result = manager->transcribe(
                std::span<const float>(audio).subspan(w * kWindowSamples, kWindowSamples), decoderState);
            tokens += result.tokenTimings ? result.tokenTimings->size() : 0;
        }
        pipeline += seconds(Clock::now() - start);

        state.PauseTiming();
        for (std::size_t w = 0; w < kWindows; ++w) {
            inModels += modelSeconds(models, std::span<const float>(audio).subspan(w * kWindowSamples, kWindowSamples));
        }
        state.ResumeTiming();
    }
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["pipeline_ms"] = 1000.0 * pipeline / iterations;
    state.counters["models_ms"] = 1000.0 * inModels / iterations;
    state.counters["pipeline_over_models"] = pipeline / inModels;
    state.counters["tokens"] = static_cast<double>(tokens) / iterations;
}
BENCHMARK(BM_Pipeline60sV3)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
