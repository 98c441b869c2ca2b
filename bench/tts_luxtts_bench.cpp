// LuxTTS on the fixture models (tests/fixtures/tts/luxtts): one synthesis of
// about 5 s (real-time factor, the pipeline's own time against the time inside
// the model runtime, peak memory growth per call), the pause analysis of one
// pass, and the English front end per 1,000 words.
// Run on cores 0-1: taskset -c 0 build/release/bench/tts_luxtts_bench

#include "PeakMemory.h"
#include "ombrisonic/tts/luxtts/LuxTtsContinuation.h"
#include "ombrisonic/tts/luxtts/LuxTtsEnglishNormalizer.h"
#include "ombrisonic/tts/luxtts/LuxTtsG2p.h"
#include "ombrisonic/tts/luxtts/LuxTtsSynthesizer.h"

#include "TestSupport.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <chrono>
#include <cmath>
#include <fstream>

namespace {

std::vector<float> luxTtsPrompt(std::size_t count) {
    std::vector<float> out(count);
    for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<float>(0.3 * std::sin(0.115 * static_cast<double>(i)));
    return out;
}

// P = 94 frames on 10 prompt tokens, 50 text tokens: G = 470 frames, 5.0 s at 48 kHz.
void BM_LuxTtsSynthesis(benchmark::State& state) {
    auto store = std::make_shared<ombrisonic::LuxTtsModelStore>(tvtest::fixturePath("tts/luxtts"), "gpu");
    store->loadIfNeeded();
    const ombrisonic::LuxTtsSynthesizer synthesizer(store);
    std::vector<std::int64_t> promptIds(10, 3);
    std::vector<std::int64_t> textIds;
    for (int i = 0; i < 50; ++i) textIds.push_back(2 + i % 10);
    const std::vector<float> prompt = luxTtsPrompt(94 * 256);
    const auto models = {store->textEncoder(), store->fmDecoder(), store->vocoder(555)};
    for (const auto& model : models) model->resetRunStatistics();
    double audioSeconds = 0.0;
    double wallSeconds = 0.0;
    const long before = benchsets::peakResidentKiB();
    std::uint64_t seed = 1;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto result = synthesizer.synthesize(promptIds, textIds, prompt, 1.0F, seed++);
        wallSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        audioSeconds += static_cast<double>(result.samples.size()) / 48000.0;
        benchmark::DoNotOptimize(result.samples.data());
    }
    double insideSeconds = 0.0;
    for (const auto& model : models) insideSeconds += std::chrono::duration<double>(model->runStatistics().time).count();
    state.counters["audio_s"] = audioSeconds / static_cast<double>(state.iterations());
    state.counters["rtf"] = wallSeconds / audioSeconds;
    state.counters["inside_ms"] = 1000.0 * insideSeconds / static_cast<double>(state.iterations());
    state.counters["pipeline_ms"] = 1000.0 * (wallSeconds - insideSeconds) / static_cast<double>(state.iterations());
    state.counters["peak_growth_KiB"] = static_cast<double>(benchsets::peakResidentKiB() - before);
}
BENCHMARK(BM_LuxTtsSynthesis)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Speech runs and pause count of one 5 s pass at 48 kHz with one 100 ms gap.
void BM_LuxTtsPauseAnalysis(benchmark::State& state) {
    std::vector<float> samples(240000, 0.2F);
    std::fill(samples.begin() + 100000, samples.begin() + 104800, 0.0F);
    for (auto _ : state) {
        const auto runs = ombrisonic::LuxTtsContinuation::speechRuns(samples, 48000);
        benchmark::DoNotOptimize(runs.pauseCount(48000));
    }
}
BENCHMARK(BM_LuxTtsPauseAnalysis)->Unit(benchmark::kMicrosecond);

// Fold, abbreviations and number passes over 1,000 words with numbers, money and dates.
void BM_LuxTtsNormalize1000Words(benchmark::State& state) {
    std::string text;
    for (int i = 0; i < 50; ++i) {
        text += "Dr. Smith paid $1,250.75 on the 21st of May 2024, about 12.5% of 3/4 of the total, said Mr Jones. ";
    }
    for (auto _ : state) {
        namespace N = ombrisonic::LuxTtsEnglishNormalizer;
        benchmark::DoNotOptimize(N::normalize(N::expandAbbreviations(N::foldPunctuation(text))));
    }
}
BENCHMARK(BM_LuxTtsNormalize1000Words)->Unit(benchmark::kMillisecond);

std::string luxTtsRawDeflate(const std::string& text) {
    z_stream stream{};
    deflateInit2(&stream, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&stream, static_cast<uLong>(text.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// Normalize and convert 1,000 words: a 20,000-word lexicon written at start
// (the real one is not shipped), a side file with a few phrases and sets.
void BM_LuxTtsFrontEnd1000Words(benchmark::State& state) {
    tvtest::ScratchDir dir;
    std::string lexicon;
    for (int i = 0; i < 20000; ++i) lexicon += "w" + std::to_string(i) + "\tw\u02C8\u025Bd" + std::to_string(i % 10) + "\n";
    for (const char* word : {"doctor", "smith", "paid", "dollars", "on", "the", "of", "may", "about", "percent", "said",
                             "mister", "jones", "total", "twenty", "first", "one", "thousand", "fifty", "cents"}) {
        lexicon += std::string(word) + "\t" + word + "\u02C8\u0259\n";
    }
    std::ofstream(dir / "luxtts_en_us_lexicon.tsv.zz", std::ios::binary) << luxTtsRawDeflate(lexicon);
    std::ofstream(dir / "luxtts_en_us_g2p_aux.json") << R"({"phrases": {"of the": {"mid": "əvðə"}}, "homographs": {},
        "flag_sets": {"verbf": ["to"], "nounf": ["the"], "pause": ["and"]}, "letters": {"a": "ˈeɪ"}})";
    const auto g2p = ombrisonic::LuxTtsG2p::loadBundledResources(dir.path());
    std::string text;
    for (int i = 0; i < 50; ++i) {
        text += "Dr. Smith paid $1,250.75 on the 21st of May 2024, about 12.5% of 3/4 of the total, said Mr Jones. ";
    }
    for (auto _ : state) benchmark::DoNotOptimize(g2p.phonemize(text));
}
BENCHMARK(BM_LuxTtsFrontEnd1000Words)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
