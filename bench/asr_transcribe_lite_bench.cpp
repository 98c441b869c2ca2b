// The transcribe-lite engine's own cost around its models on 60 s of audio
// with the fixture models (tests/fixtures/asr/transcribe-lite): mel front end,
// normalisation, window copies and half-float conversion, CTC decoding,
// against the time the runtime reports inside the two models; and the speaker
// path's whole call against the longer of transcription and diarization.

#include "TestSupport.h"
#include "ombrisonic/asr/transcribe-lite/NemotronTranscribeLiteManager.h"
#include "ombrisonic/diarization/nemotron3/Nemotron3Config.h"
#include "ombrisonic/foundation/Environment.h"
#include "ombrisonic/foundation/ModelNamesDiarization.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <cmath>
#include <string>
#include <vector>

namespace {

using ombrisonic::NemotronTranscribeLiteManager;
using ombrisonic::NemotronTranscribeLiteModels;

// Fills the model struct by hand: two fixture models on one CPU thread, and a made-up vocabulary,
// window and filterbank.
NemotronTranscribeLiteModels liteBenchModels() {
    const auto folder = tvtest::fixturePath("asr/transcribe-lite");
    platform::ml::ModelConfiguration configuration;
    configuration.computeUnits = platform::ml::ComputeUnits::cpuOnly;
    configuration.intraOpThreadCount = 1;
    NemotronTranscribeLiteModels models;
    models.encoder = NemotronTranscribeLiteModels::loadModel("coreml/lite_encoder_w48.mlmodelc", folder, configuration);
    models.ctcHead = NemotronTranscribeLiteModels::loadModel("coreml/lite_ctc_head_w48.mlmodelc", folder, configuration);
    // Id 0 must come first, since a token's id is its index here. The loop then fills ids 1 up to
    // vocabularySize - 1, so id 5 reads as the word mark followed by w5.
    models.vocabulary.push_back("<blk>");
    for (std::size_t i = 1; i < NemotronTranscribeLiteModels::vocabularySize; ++i)
        models.vocabulary.push_back("\u2581w" + std::to_string(i));
    // A symmetric Hann window of 400 points: dividing by 399 makes both ends, i = 0 and i = 399,
    // zero, with the peak between points 199 and 200.
    for (int i = 0; i < 400; ++i)
        models.melWindow.push_back(static_cast<float>(0.5 - 0.5 * std::cos(2.0 * M_PI * i / 399.0)));
    models.melFilterbank.assign(NemotronTranscribeLiteModels::melFilterbankSize, 0.0f);
    // With rows of 257 bins, row m gets a single 1 at bin 2m, so each mel band passes one bin
    // through. The last index is 127 * 257 + 254 = 32,893, which the assigned size must exceed.
    for (int m = 0; m < 128; ++m) models.melFilterbank[static_cast<std::size_t>(m * 257 + 2 * m)] = 1.0f;
    return models;
}

void BM_TranscribeLite60s(benchmark::State& state) {
    NemotronTranscribeLiteManager manager(liteBenchModels());
    std::vector<float> samples(60 * 16000);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = 0.3f * static_cast<float>(std::sin(0.01 * static_cast<double>(i)));
    manager.transcribe(samples);  // warm-up
    const auto& models = manager.models();
    // Reset after the warm-up, so that the model time covers the same calls as total.
    models.encoder->resetRunStatistics();
    models.ctcHead->resetRunStatistics();
    std::chrono::nanoseconds total{0};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(manager.transcribe(samples));
        total += std::chrono::steady_clock::now() - start;
    }
    // The time of both models over all iterations, used as nanoseconds like total; what remains
    // after the subtraction is the engine's own work.
    const double inside =
        static_cast<double>((models.encoder->runStatistics().time + models.ctcHead->runStatistics().time).count());
    const double outside = static_cast<double>(total.count()) - inside;
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["outside_over_inside"] = inside > 0 ? outside / inside : 0.0;
    state.counters["outside_ms"] = outside / iterations / 1e6;
    state.counters["inside_ms"] = inside / iterations / 1e6;
}

BENCHMARK(BM_TranscribeLite60s)->Unit(benchmark::kMillisecond);

// With speakers: the offline diarizer fixture (tests/fixtures/diarization/
// streaming/nemotron3) from a scratch cache runs beside the transcription, so
// the call should cost about the longer of the two, not their sum.
void BM_TranscribeLiteWithSpeakers60s(benchmark::State& state) {
    // Declared first and so destroyed last, after the manager and the environment override that
    // depend on this folder.
    tvtest::ScratchDir scratch;
    const auto config = ombrisonic::Nemotron3Config::offline();
    const auto repository = scratch.path() / "Ombrisonic" / "Models" / "nemotron-3-diarization";
    const auto fixtures = tvtest::fixturePath("diarization/streaming/nemotron3");
    // Also creates the repository folder above it. This has to come first, because copy_file does
    // not create missing folders and throws instead.
    std::filesystem::create_directories(repository / config.hubSubdirectory());
    std::filesystem::copy_file(fixtures / "Nemotron3Diarizer_offline.onnx",
                               repository / config.hubSubdirectory() / "Nemotron3Diarizer_offline.onnx");
    std::filesystem::copy_file(fixtures / "learnable_sil_emb.bin", repository / "learnable_sil_emb.bin");
    // The temporary stream is closed at the end of this statement, so the version file is complete
    // before the manager is built.
    std::ofstream(repository / ombrisonic::ModelNames::Nemotron3::weightsVersionFile)
        << ombrisonic::ModelNames::Nemotron3::weightsVersion << "\n";
    // Makes the scratch folder the data home for the rest of the function. It is set before the
    // manager is built and the first call is made, so that lookups under the data home find the
    // files copied above.
    const ombrisonic::ScopedEnvironment environment{{"XDG_DATA_HOME", scratch.path().string()}};

    NemotronTranscribeLiteManager manager(liteBenchModels());
    std::vector<float> samples(60 * 16000);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = 0.3f * static_cast<float>(std::sin(0.01 * static_cast<double>(i)));
    manager.transcribeWithSpeakers(samples, platform::ml::ComputeUnits::cpuOnly);  // warm-up
    double total = 0;
    double transcription = 0;
    double diarization = 0;
    double longer = 0;
    for (auto _ : state) {
        const auto result = manager.transcribeWithSpeakers(samples, platform::ml::ComputeUnits::cpuOnly);
        // Counts only the encoder and CTC seconds. Other work included in totalSeconds therefore
        // raises total_over_longer, even when both paths overlap fully.
        const double transcribed = result.timings.encoderSeconds + result.timings.ctcSeconds;
        // A missing diarizer time counts as 0, which leaves the transcription as the longer path
        // for that pass.
        const double diarized = result.timings.diarizerSeconds.value_or(0.0);
        total += result.timings.totalSeconds;
        transcription += transcribed;
        diarization += diarized;
        // The longer path is chosen per pass, not from the sums. Passes of 3 s and 5 s, then 6 s
        // and 4 s, add 5 + 6 = 11, whereas the larger of the two sums would be only 9.
        longer += std::max(transcribed, diarized);
    }
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["total_ms"] = total / iterations * 1e3;
    state.counters["transcription_ms"] = transcription / iterations * 1e3;
    state.counters["diarization_ms"] = diarization / iterations * 1e3;
    // Near 1 when the paths overlap well: a total of 5.5 s against a longer path of 5 s gives 1.1.
    // Two equally long paths run one after the other would give about 2.
    state.counters["total_over_longer"] = longer > 0 ? total / longer : 0.0;
}

BENCHMARK(BM_TranscribeLiteWithSpeakers60s)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
