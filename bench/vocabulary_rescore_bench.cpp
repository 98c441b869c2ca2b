// Rescoring one 15 s window (40 words, 187 frames of 80 ms, 1,025 classes)
// against 10 and 100 vocabulary terms: time per call. The term-centric pass
// costs terms x words similarity tests plus one CTC comparison per candidate.

#include <benchmark/benchmark.h>

#include "ombrisonic/vocabulary/VocabularyRescorer.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

// Times VocabularyRescorer on a made-up transcript in which some words are near misses of
// vocabulary terms. The terms are generated and encoded first, the transcript and its token
// timings are then derived from them, and the CTC frames are filled separately. All of this, the
// rescorer included, is built before the timed loop, which holds only ctcTokenRescore.
constexpr std::int64_t kRescoreClasses = 1025;
constexpr std::int64_t kRescoreBlank = 1024;

std::shared_ptr<const ombrisonic::CtcTokenizer> rescoreTokenizer() {
    std::unordered_map<std::string, std::int64_t> vocab{{"<unk>", 0}, {"\u2581", 1}, {"'", 28}};
    // Letters take ids 2 to 27, just below the apostrophe's 28; the frame peaks further down rely
    // on this range.
    for (char c = 'a'; c <= 'z'; ++c) vocab[std::string(1, c)] = 2 + (c - 'a');
    return std::make_shared<const ombrisonic::CtcTokenizer>(ombrisonic::BpeTokenizer(vocab, {}, {}));
}

// Pronounceable pseudo-words, deterministic.
std::string rescoreWord(std::uint32_t seed, std::size_t syllables) {
    static const char* const onsets[] = {"k", "b", "t", "m", "gr", "st", "p", "l", "n", "dr"};
    static const char* const vowels[] = {"a", "e", "i", "o", "u", "ai"};
    std::string word;
    for (std::size_t i = 0; i < syllables; ++i) {
        seed = seed * 1664525u + 1013904223u;
        // Onset and vowel come from different bits of one draw. Each syllable has at least two
        // letters, so every word has a second letter to alter.
        word += onsets[(seed >> 8) % 10];
        word += vowels[(seed >> 16) % 6];
    }
    return word;
}

void BM_RescoreWindow(benchmark::State& state) {
    const auto termCount = static_cast<std::uint32_t>(state.range(0));
    const auto tokenizer = rescoreTokenizer();
    std::vector<ombrisonic::CustomVocabularyTerm> terms;
    for (std::uint32_t i = 0; i < termCount; ++i) {
        const auto text = rescoreWord(i * 7919u + 3u, 3 + i % 2);
        terms.emplace_back(text, std::nullopt, std::nullopt, std::nullopt,
                           tokenizer->bpeTokenizer().encode(text, false, true));
    }
    // 40 words of 0.375 s; every fifth word is a term with one letter changed.
    std::vector<ombrisonic::TokenTiming> tokens;
    std::string transcript;
    for (std::uint32_t w = 0; w < 40; ++w) {
        // Words 0, 5, up to 35 are terms. With 10 terms the index alternates between 0 and 5; with
        // 100 it picks eight different ones.
        auto word = w % 5 == 0 ? terms[w % termCount].text() : rescoreWord(100000u + w, 2);
        // No syllable contains an x, so this always changes the word. It edits a copy, and the
        // term keeps its spelling.
        if (w % 5 == 0) word[1] = 'x';
        ombrisonic::TokenTiming token;
        token.token = "\u2581" + word;
        // Words follow each other without gaps: word 5 runs from 1.875 s to 2.25 s, and the last
        // ends at 15 s.
        token.startTime = 0.375 * w;
        token.endTime = token.startTime + 0.375;
        token.confidence = 0.9f;
        tokens.push_back(token);
        transcript += (w ? " " : "") + word;
    }
    ombrisonic::CtcLogProbs frames;
    std::uint32_t seed = 11;
    for (std::size_t t = 0; t < 187; ++t) {
        std::vector<float> row(kRescoreClasses);
        for (auto& value : row) {
            seed = seed * 1664525u + 1013904223u;
            value = -8.0f - static_cast<float>(seed >> 24) / 64.0f;
        }
        // Every third frame peaks at a letter: frame 3 at id 5 (d), frame 27 at id 3 (b).
        row[t % 3 == 0 ? 2 + (t % 26) : kRescoreBlank] = -0.05f;
        frames.push_back(std::move(row));
    }
    const ombrisonic::VocabularyRescorer rescorer(kRescoreBlank, ombrisonic::CustomVocabularyContext(terms),
                                                  ombrisonic::VocabularyRescorer::Config{}, tokenizer);
    const ombrisonic::VocabularyRescorer::Acoustics acoustics{frames, 0.08, 3.0f, 0.1, 0.52f};
    for (auto _ : state) benchmark::DoNotOptimize(rescorer.ctcTokenRescore(transcript, tokens, acoustics));
}
// Word and frame counts are the same for both sizes.
BENCHMARK(BM_RescoreWindow)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
