// Sentences per second through the flat interface: inverse normalization of
// spoken sentences and grammar normalization of written ones. A few hundred
// varied sentences are built from fixed word lists, so every run sees the same
// inputs.

#include <benchmark/benchmark.h>

#include "textnorm/ruvo.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::vector<std::string> spokenSentences() {
    static constexpr std::array<std::string_view, 8> kOpen = {
        "i think", "yesterday we paid", "please send", "the meeting at",
        "she said that", "our team needs", "call me about", "we counted"};
    static constexpr std::array<std::string_view, 8> kMiddle = {
        "twenty five dollars", "three point one four", "the second of may",
        "john dot smith at example dot com", "half past seven", "one hundred and twelve",
        "a dot on the map", "fifteen percent"};
    static constexpr std::array<std::string_view, 5> kClose = {
        "before friday.", "for the new project", "if that works, thanks!",
        "(and nothing else)", "again"};
    std::vector<std::string> out;
    for (const auto a : kOpen) {
        for (const auto b : kMiddle) {
            for (const auto c : kClose) out.push_back(std::string(a) + " " + std::string(b) + " " + std::string(c));
        }
    }
    return out;  // 320 sentences
}

std::vector<std::string> writtenSentences() {
    static constexpr std::array<std::string_view, 8> kOpen = {
        "I paid", "Dr. Smith has", "On 12 May we saw", "The team of", "Call 555 0199 about",
        "It costs", "We walked", "Chapter (iv) lists"};
    static constexpr std::array<std::string_view, 8> kMiddle = {
        "$25", "3.14 km", "12 apples", "1,200 people", "50%", "the 2nd item", "7:30 pm", "no numbers"};
    static constexpr std::array<std::string_view, 5> kClose = {
        "today.", "at noon, ok?", "(maybe)", "with friends", "again!"};
    std::vector<std::string> out;
    for (const auto a : kOpen) {
        for (const auto b : kMiddle) {
            for (const auto c : kClose) out.push_back(std::string(a) + " " + std::string(b) + " " + std::string(c));
        }
    }
    return out;  // 320 sentences
}

void BM_NormalizeSentence(benchmark::State& state) {
    const auto sentences = spokenSentences();
    std::size_t i = 0;
    for (auto _ : state) {
        char* out = ruvo_normalize_sentence(sentences[i].c_str());
        benchmark::DoNotOptimize(out);
        ruvo_free_string(out);
        i = (i + 1) % sentences.size();
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("sentences");
}
BENCHMARK(BM_NormalizeSentence);

void BM_NormalizeSentenceWithRules(benchmark::State& state) {
    ruvo_clear_rules();
    for (int r = 0; r < 50; ++r) ruvo_add_rule(("custom phrase " + std::to_string(r)).c_str(), "X");
    const auto sentences = spokenSentences();
    std::size_t i = 0;
    for (auto _ : state) {
        char* out = ruvo_normalize_sentence(sentences[i].c_str());
        benchmark::DoNotOptimize(out);
        ruvo_free_string(out);
        i = (i + 1) % sentences.size();
    }
    ruvo_clear_rules();
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("sentences, 50 rules");
}
BENCHMARK(BM_NormalizeSentenceWithRules);

void BM_GrammarNormalize(benchmark::State& state) {
    const auto sentences = writtenSentences();
    // The first call loads the English grammars; keep it out of the timing.
    ruvo_free_string(ruvo_tn_fst(sentences[0].c_str(), "en"));
    std::size_t i = 0;
    for (auto _ : state) {
        char* out = ruvo_tn_fst(sentences[i].c_str(), "en");
        benchmark::DoNotOptimize(out);
        ruvo_free_string(out);
        i = (i + 1) % sentences.size();
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("sentences");
}
BENCHMARK(BM_GrammarNormalize);

}  // namespace

BENCHMARK_MAIN();
