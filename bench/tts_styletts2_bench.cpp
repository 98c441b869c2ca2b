// StyleTTS2 and Cobrant, one chunk each on stage models of real width with
// random weights (tools/make_styletts2_cobrant_bench_stages.py writes them into
// a scratch folder at start; never committed): real-time factor, time inside
// the models against the whole pipeline, the plain-code glue between stages
// (reference mel, alignment, the two aligned products, transpose and shifts)
// on its own, and the arrays the glue allocates per call.
// Run on cores 0-1: taskset -c 0 build/release/bench/tts_styletts2_bench

#include "PeakMemory.h"
#include "ombrisonic/tts/cobrant/CobrantManager.h"
#include "ombrisonic/tts/cobrant/CobrantModelStore.h"
#include "ombrisonic/tts/cobrant/CobrantSynthesizer.h"
#include "ombrisonic/tts/styletts2/StyleTTS2Constants.h"
#include "ombrisonic/tts/styletts2/StyleTTS2MelExtractor.h"
#include "ombrisonic/tts/styletts2/StyleTTS2ModelStore.h"
#include "ombrisonic/tts/styletts2/StyleTTS2Signal.h"
#include "ombrisonic/tts/styletts2/StyleTTS2Synthesizer.h"
#include "platform/ml/Model.h"

#include "TestSupport.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <random>

namespace {

using namespace ombrisonic;
namespace K = StyleTTS2Constants;
using Clock = std::chrono::steady_clock;

// Runs whole StyleTTS2 and Cobrant chunks through their synthesizers, and the StyleTTS2 glue and
// reference mel by themselves. Both chunk benchmarks follow the same order: load the store,
// synthesize once as warm-up, note the peak memory, reset the models' counters, then time the
// loop. Time outside the models is the loop's wall time less the sum of those counters, so the
// list of models must hold the very ones the chunk runs. The stage models come from a script run
// once per process; if it fails, the path stays empty and the chunk benchmarks skip themselves.
const std::optional<std::filesystem::path>& benchModels() {
    static const tvtest::ScratchDir folder;
    static const std::optional<std::filesystem::path> path = []() -> std::optional<std::filesystem::path> {
        const std::string command = std::string("/usr/bin/python3 ") + TV_TOOLS_DIR +
                                    "/make_styletts2_cobrant_bench_stages.py " + folder.path().string() + " >/dev/null";
        // A failed script leaves an empty path in the static, so later callers skip without
        // running it again.
        if (std::system(command.c_str()) != 0) return std::nullopt;
        return folder.path();
    }();
    return path;
}

// Noise with a fixed seed and a standard deviation of 0.1: the generator starts afresh on each
// call, so equal lengths give equal audio.
std::vector<float> referenceAudio(std::size_t samples) {
    std::mt19937 random(3);
    std::normal_distribution<float> normal(0.0f, 0.1f);
    std::vector<float> audio(samples);
    for (auto& sample : audio) sample = normal(random);
    return audio;
}

// Sums the time since the counters were last reset. Pointers are not checked, so each entry must
// be a loaded model.
std::chrono::nanoseconds insideTime(const std::vector<std::shared_ptr<platform::ml::Model>>& models) {
    std::chrono::nanoseconds total{0};
    for (const auto& model : models) total += model->runStatistics().time;
    return total;
}

// 100 ids (bucket 128), about 300 frames: one chunk per iteration.
void BM_StyleTTS2Chunk(benchmark::State& state) {
    if (!benchModels()) {
        state.SkipWithError("tools/make_styletts2_cobrant_bench_stages.py failed (needs /usr/bin/python3 with onnx)");
        return;
    }
    auto store = std::make_shared<StyleTTS2ModelStore>(*benchModels(), platform::ml::ComputeUnits::cpuOnly);
    store->loadIfNeeded();
    std::vector<std::shared_ptr<platform::ml::Model>> models;
    for (const auto& entry : StyleTTS2ModelStore::stageFiles()) models.push_back(store->model(entry.stage));
    // These two are picked by token count, so the 100 must match the length of ids below; with
    // another length, the chunk could run models whose time is not in the sum.
    models.push_back(store->bertModel(100));
    models.push_back(store->samplerModel(100));
    const StyleTTS2Synthesizer synthesizer(store);
    const StyleTTS2MelExtractor extractor(K::melNFFT, K::melWinLength, K::melHopLength, K::melNMels,
                                          K::melFilterSampleRate, K::melLogMean, K::melLogStd, K::melLogEpsilon);
    // Computed once before the loop, so the real-time factor leaves the reference mel out; it has
    // its own benchmark below.
    const auto mel = extractor.compute(referenceAudio(3 * K::sampleRate));
    std::vector<std::int32_t> ids{0};
    // With the leading 0 this makes 100 ids. The rest stay between 44 and 162: i = 1 gives 50, and
    // i = 18 gives 43 + 126 % 120 = 49.
    for (int i = 1; i < 100; ++i) ids.push_back(43 + (i * 7) % 120);

    synthesizer.synthesize(ids, mel.mel, mel.frames, K::defaultAlpha, K::defaultBeta, 1);  // warm-up
    // A peak never falls, so it is read after the warm-up; the growth reported at the end is 0 if
    // no later call goes above the warm-up's peak.
    const long residentBefore = benchsets::peakResidentKiB();
    // Has to come after the warm-up, or that call's model time would be set against a wall time
    // that does not include it.
    for (const auto& model : models) model->resetRunStatistics();
    std::chrono::nanoseconds wall{0};
    double audioSeconds = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        const auto audio = synthesizer.synthesize(ids, mel.mel, mel.frames, K::defaultAlpha, K::defaultBeta, 1);
        wall += Clock::now() - start;
        audioSeconds += static_cast<double>(audio.size()) / K::sampleRate;
        benchmark::DoNotOptimize(audio.data());
    }
    const double iterations = static_cast<double>(state.iterations());
    const double inside = std::chrono::duration<double>(insideTime(models)).count();
    const double total = std::chrono::duration<double>(wall).count();
    // Samples per chunk divided by the samples one frame yields, which gives the frame count the
    // synthesizer really produced.
    const double frames = audioSeconds / iterations * K::sampleRate / K::hopSamples;
    state.counters["audio_s_per_chunk"] = audioSeconds / iterations;
    state.counters["frames"] = frames;
    // Work time over audio time, so lower is faster and below 1 is faster than real time.
    state.counters["rtf"] = total / audioSeconds;
    state.counters["pipeline_ms"] = 1000.0 * total / iterations;
    state.counters["models_ms"] = 1000.0 * inside / iterations;
    // The share of the pipeline spent outside the models: 2.0 s in all with 1.9 s inside gives 5.
    state.counters["outside_pct"] = 100.0 * (total - inside) / total;
    // Arrays of the glue per call: alignment, two aligned products with their
    // shifted copies, the transposed features, the decoder input, the waveform.
    const double t = static_cast<double>(ids.size());
    // Worked out from the array sizes at 4 bytes a float, not measured. With 100 tokens and 300
    // frames the terms add up to 1,182,400 floats, about 4,619 KiB.
    state.counters["glue_arrays_KiB"] =
        4.0 * (t * frames + 2 * 640 * frames + 2 * 512 * frames + 640 * t + 512 * 2 * frames + 300 * frames) / 1024;
    state.counters["peak_rss_growth_KiB"] = static_cast<double>(benchsets::peakResidentKiB() - residentBefore);
}
BENCHMARK(BM_StyleTTS2Chunk)->Unit(benchmark::kMillisecond)->MinTime(5.0);

// The glue alone at the chunk's sizes: 100 tokens, 300 frames, 640 and 512 channels.
void BM_StyleTTS2Glue(benchmark::State& state) {
    const int tokens = 100;
    // Three frames for each of the 100 tokens make the 300 frames.
    std::vector<int> durations(tokens, 3);
    std::vector<float> features(static_cast<std::size_t>(tokens) * 640, 0.5f);
    std::vector<float> text(512 * static_cast<std::size_t>(tokens), 0.25f);
    for (auto _ : state) {
        const auto alignment = StyleTTS2GlueOps::buildAlignmentMatrix(durations);
        // The features lie token by token (100 x 640) and are turned to 640 x 100, the
        // channels-first layout the product is given; text is already 512 x 100.
        const auto transposed = StyleTTS2GlueOps::transposeLast2D(features, tokens, 640);
        // 640 x 100 times the 100 x 300 alignment gives 640 x 300, one column per frame.
        auto en = StyleTTS2GlueOps::matmulAligned(transposed, 640, tokens, alignment.matrix, alignment.totalFrames);
        auto asr = StyleTTS2GlueOps::matmulAligned(text, 512, tokens, alignment.matrix, alignment.totalFrames);
        en = StyleTTS2GlueOps::hifiganShift(en, 640, alignment.totalFrames);
        asr = StyleTTS2GlueOps::hifiganShift(asr, 512, alignment.totalFrames);
        benchmark::DoNotOptimize(en.data());
        benchmark::DoNotOptimize(asr.data());
    }
}
BENCHMARK(BM_StyleTTS2Glue)->Unit(benchmark::kMicrosecond);

// The reference mel of 3 s at 24 kHz (once per synthesis call).
void BM_StyleTTS2ReferenceMel(benchmark::State& state) {
    const StyleTTS2MelExtractor extractor(K::melNFFT, K::melWinLength, K::melHopLength, K::melNMels,
                                          K::melFilterSampleRate, K::melLogMean, K::melLogStd, K::melLogEpsilon);
    const auto audio = referenceAudio(3 * K::sampleRate);
    // The temporary result lives until the end of the full expression, so the pointer is still
    // good when DoNotOptimize takes it.
    for (auto _ : state) benchmark::DoNotOptimize(extractor.compute(audio).mel.data());
}
BENCHMARK(BM_StyleTTS2ReferenceMel)->Unit(benchmark::kMillisecond);

// 151 Cobrant tokens of two frames each: 302 frames in the 384-frame bucket.
void BM_CobrantChunk(benchmark::State& state) {
    if (!benchModels()) {
        state.SkipWithError("tools/make_styletts2_cobrant_bench_stages.py failed (needs /usr/bin/python3 with onnx)");
        return;
    }
    auto store = std::make_shared<CobrantModelStore>(CobrantVariant::micro, *benchModels(),
                                                     platform::ml::ComputeUnits::cpuOnly);
    store->loadIfNeeded();
    const CobrantSynthesizer synthesizer(store, CobrantVariant::micro);
    std::vector<std::int32_t> phonemes;
    for (int i = 0; i < 75; ++i) phonemes.push_back(43 + (i * 7) % 120);
    // Blanks go around and between the 75 phonemes: 2 * 75 + 1 = 151 tokens.
    const auto tokens = CobrantManager::intersperseBlanks(phonemes);
    synthesizer.synthesize(tokens, 1, CobrantConstants::defaultNoiseScale, 1.0f);  // warm-up
    // The 384 bucket must be the one the chunk lands in. 302 frames fit it; a change to the
    // phoneme count that moves the chunk to another bucket must change this number too, or the
    // synthesizer's time would be counted as outside the models.
    const std::vector<std::shared_ptr<platform::ml::Model>> models{store->encoder(), store->synthesizer(384).model};
    const long residentBefore = benchsets::peakResidentKiB();
    for (const auto& model : models) model->resetRunStatistics();
    std::chrono::nanoseconds wall{0};
    double audioSeconds = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        const auto audio = synthesizer.synthesize(tokens, 1, CobrantConstants::defaultNoiseScale, 1.0f);
        wall += Clock::now() - start;
        // Audio length comes from the samples returned, so the factor follows the real output and
        // not the planned 302 frames.
        audioSeconds += static_cast<double>(audio.size()) / CobrantConstants::sampleRate;
        benchmark::DoNotOptimize(audio.data());
    }
    const double iterations = static_cast<double>(state.iterations());
    const double inside = std::chrono::duration<double>(insideTime(models)).count();
    const double total = std::chrono::duration<double>(wall).count();
    state.counters["audio_s_per_chunk"] = audioSeconds / iterations;
    state.counters["rtf"] = total / audioSeconds;
    state.counters["pipeline_ms"] = 1000.0 * total / iterations;
    state.counters["models_ms"] = 1000.0 * inside / iterations;
    state.counters["outside_pct"] = 100.0 * (total - inside) / total;
    // Encoder inputs and outputs, the latent and mask, the waveform.
    state.counters["glue_arrays_KiB"] = 4.0 * (512 * 2 + 3 * 192 * 512 + 192 * 384 + 384 + 384 * 256) / 1024;
    state.counters["peak_rss_growth_KiB"] = static_cast<double>(benchsets::peakResidentKiB() - residentBefore);
}
// At least five seconds of running, so the averages rest on more than a few chunks when a chunk is
// quick.
BENCHMARK(BM_CobrantChunk)->Unit(benchmark::kMillisecond)->MinTime(5.0);

}  // namespace

BENCHMARK_MAIN();
