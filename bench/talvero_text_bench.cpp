// Cost of the transcript text rules on one 100-word dictation: the cleanup
// pipeline (advanced style, 50 vocabulary rules, number words on) and the
// interpretation (wake phrase, commands, spoken punctuation), as microseconds
// per call and transcripts per second on one core. The one-time work (ICU data,
// compiling the fixed patterns and the 50 term patterns) is timed apart, on
// the first calls, before the benchmarks run. A 1 MB selection shows how the
// cleanup grows with the text.

#include "talvero/TextCleanup.h"
#include "talvero/TranscriptInterpretation.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// 100 words, with fillers, repeats, number words and spoken punctuation.
const std::string kDictation =
    "um so yesterday I met Jon at the the office and uh we talked about the quarterly report comma which "
    "has twenty one pages period you know the numbers for two thousand twenty four look good but the "
    "marketing team wants forty five more slides period I mean that is a lot of work for three people "
    "question mark anyway we agreed to meet again on Friday at ten and finish the draft period new paragraph "
    "please send me the spreadsheet with the budget and the notes from the call so I can review them "
    "before the meeting period thanks";

std::vector<talvero::VocabularyRule> fiftyRules() {
    std::vector<talvero::VocabularyRule> rules;
    const char* terms[] = {"jon", "spreadsheet", "budget", "quarterly", "marketing"};
    for (int i = 0; i < 50; ++i) {
        const std::string term = i < 5 ? terms[i] : "term" + std::to_string(i);
        rules.push_back({term, i < 5 ? std::string() : "Term " + std::to_string(i), true});
    }
    rules[0].replacement = "John";
    return rules;
}

void BM_CleanTranscriptAdvanced(benchmark::State& state) {
    const auto vocabulary = fiftyRules();
    const talvero::CustomCleanupRules rules;
    for (auto _ : state) {
        auto cleaned = talvero::cleanTranscript(kDictation, talvero::CleanupMode::advanced, rules, vocabulary, true);
        benchmark::DoNotOptimize(cleaned.data());
    }
    state.counters["transcripts_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CleanTranscriptAdvanced)->Unit(benchmark::kMicrosecond);

// A selection handed to cleanup whole: the dictation repeated to about 10 KB,
// 100 KB and 1 MB. Goal: at least 20 MB/s, the same at every size (linear).
void BM_CleanTranscriptDocument(benchmark::State& state) {
    std::string document;
    while (document.size() < static_cast<std::size_t>(state.range(0))) document += kDictation + " ";
    const auto vocabulary = fiftyRules();
    for (auto _ : state) {
        auto cleaned = talvero::cleanTranscript(document, talvero::CleanupMode::advanced, {}, vocabulary, true);
        benchmark::DoNotOptimize(cleaned.data());
    }
    state.counters["MB_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()) * 1e-6 *
                                                        static_cast<double>(document.size()),
                                                    benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CleanTranscriptDocument)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_InterpretTranscript(benchmark::State& state) {
    const std::string transcript = "hey talvero, " + kDictation;
    for (auto _ : state) {
        auto result = talvero::interpretTranscript(transcript, true, true);
        benchmark::DoNotOptimize(result.text.data());
    }
    state.counters["transcripts_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_InterpretTranscript)->Unit(benchmark::kMicrosecond);

template <typename Call>
double millisecondsOf(Call call) {
    const auto start = std::chrono::steady_clock::now();
    call();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    const auto vocabulary = fiftyRules();
    const auto clean = [&] {
        benchmark::DoNotOptimize(
            talvero::cleanTranscript(kDictation, talvero::CleanupMode::advanced, {}, vocabulary, true));
    };
    const auto interpret = [&] { benchmark::DoNotOptimize(talvero::interpretTranscript(kDictation, true, false)); };
    const double firstClean = millisecondsOf(clean);
    const double secondClean = millisecondsOf(clean);
    const double firstInterpret = millisecondsOf(interpret);
    const double secondInterpret = millisecondsOf(interpret);
    std::printf("one-time setup: cleanTranscript first call %.2f ms (then %.3f ms), "
                "interpretTranscript first call %.2f ms (then %.3f ms)\n",
                firstClean, secondClean, firstInterpret, secondInterpret);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
