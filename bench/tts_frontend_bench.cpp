// The synthesis front end: sentences per second through the English
// normalizer (grammar and fallback paths), SSML processing and the Tresko
// normalizer on one fixed 1,000-sentence English text; SentencePiece tokens
// per second; and a ~135,000-word lexicon (the CMU-format dictionary of
// pocketsphinx-en-us, converted at start) loaded from JSON (which also
// writes the derived file) and from its derived file. Peak resident memory is reported per benchmark (maxrss_kb):
// run one benchmark per process to read it.

#include <benchmark/benchmark.h>

#include "TestSupport.h"
#include "ombrisonic/foundation/AppLogger.h"
#include "ombrisonic/foundation/MappedData.h"
#include "ombrisonic/tts/frontend/EnglishTextNormalizer.h"
#include "ombrisonic/tts/frontend/LexiconAssetCache.h"
#include "ombrisonic/tts/frontend/SSMLProcessor.h"
#include "ombrisonic/tts/frontend/SentencePieceTokenizer.h"
#include "ombrisonic/tts/frontend/TreskoTextNormalizer.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace ombrisonic;

namespace {

// 1,000 sentences: 10 openings x 10 middles x 10 closings, numbers, times,
// years, ordinals, Roman numerals, money and plain words among them.
const std::vector<std::string>& englishSentences() {
    // Built on the first call and kept for the life of the process. The benchmarks call this
    // before their timed loops, so building the text is not part of a measured time.
    static const std::vector<std::string> sentences = [] {
        static constexpr std::array<std::string_view, 10> kOpen = {
            "The report said", "On 3:30 PM we heard", "In the 1990s", "Chapter (iv) notes that",
            "She paid $1,250.05 and", "Around 21st street", "The score was 3.14 when", "Item 007 shows",
            "Back in 1905", "Our team"};
        static constexpr std::array<std::string_view, 10> kMiddle = {
            "42 people", "the quick brown fox", "about 2,000 miles", "nobody", "a ★★★☆☆ review",
            "the 2nd round", "Dr. Smith's notes", "x² + y² values", "my e-mail info@example.com",
            "nearly 1000000 visitors"};
        static constexpr std::array<std::string_view, 10> kClose = {
            "arrived late.", "left early!", "were counted, again.", "in 2024?", "before Jan. 5th.",
            "at www.example.org today.", "and then (finally) stopped.", "with 10-20 friends.",
            "— or so they said.", "by the 1980s."};
        std::vector<std::string> out;
        for (const auto a : kOpen) {
            for (const auto b : kMiddle) {
                // Closings change fastest, then middles, then openings, so sentence i has opening
                // i / 100, middle i / 10 % 10 and closing i % 10. Sentence 237 is "In the 1990s
                // nobody with 10-20 friends."
                for (const auto c : kClose) out.push_back(std::string(a) + " " + std::string(b) + " " + std::string(c));
            }
        }
        return out;
    }();
    return sentences;
}

std::vector<std::string> ssmlSentences() {
    std::vector<std::string> out;
    const auto& plain = englishSentences();
    for (std::size_t i = 0; i < plain.size(); ++i) {
        // 1,000 sentences give 250 of each kind. Case 0 carries no markup, so input without tags
        // is measured as well.
        switch (i % 4) {
            case 0: out.push_back(plain[i]); break;
            case 1: out.push_back("I read <phoneme alphabet='ipa' ph='ɹ ɛ d'>read</phoneme> " + plain[i]); break;
            case 2: out.push_back(plain[i] + " <sub alias='World Wide Web'>WWW</sub>"); break;
            default: out.push_back("<say-as interpret-as='date' format='mdy'>12/25/2024</say-as> " + plain[i]); break;
        }
    }
    return out;
}

// The kernel keeps the peak for the whole life of the process and it never falls, so a benchmark
// that ran earlier in the same process raises the figure of a later one. RUSAGE_SELF leaves child
// processes out, which writeDerivedInChild() relies on. Linux gives ru_maxrss in KiB.
void reportPeakMemory(benchmark::State& state) {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["maxrss_kb"] = static_cast<double>(usage.ru_maxrss);
}

template <typename Normalize>
void runSentences(benchmark::State& state, const std::vector<std::string>& sentences, Normalize normalize) {
    // One iteration covers the whole list, so with 1,000 sentences a time of 5 ms per iteration
    // means 5 µs per sentence. DoNotOptimize keeps the compiler from dropping results that nobody
    // reads.
    for (auto _ : state) {
        for (const auto& sentence : sentences) benchmark::DoNotOptimize(normalize(sentence));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * sentences.size()));
}

void BM_EnglishNormalizeGrammar(benchmark::State& state) {
    // One untimed call, so that what the first use sets up stays out of the loop.
    EnglishTextNormalizer::normalize("Loads the grammars: 1 time.");
    runSentences(state, englishSentences(), [](const std::string& s) { return EnglishTextNormalizer::normalize(s); });
}
BENCHMARK(BM_EnglishNormalizeGrammar)->Unit(benchmark::kMillisecond);

void BM_EnglishNormalizeFallback(benchmark::State& state) {
    // Answers nullopt to every request, so the normalizer never gets a grammar result and has to
    // do the work itself.
    const GrammarCall none = [](std::string_view, std::string_view) -> std::optional<std::string> { return std::nullopt; };
    runSentences(state, englishSentences(), [&](const std::string& s) { return EnglishTextNormalizer::normalize(s, none); });
}
BENCHMARK(BM_EnglishNormalizeFallback)->Unit(benchmark::kMillisecond);

void BM_SSMLProcess(benchmark::State& state) {
    runSentences(state, ssmlSentences(), [](const std::string& s) { return SSMLProcessor::process(s); });
}
BENCHMARK(BM_SSMLProcess)->Unit(benchmark::kMillisecond);

void BM_TreskoNormalize(benchmark::State& state) {
    runSentences(state, englishSentences(), [](const std::string& s) { return TreskoTextNormalizer::normalize(s); });
}
BENCHMARK(BM_TreskoNormalize)->Unit(benchmark::kMillisecond);

void BM_SentencePieceEncode(benchmark::State& state) {
    // Declared before the tokenizer and so destroyed after it: the mapping outlives the tokenizer
    // built from its bytes.
    const auto data = MappedData::mapFile(tvtest::fixturePath("tts/sentencepiece/bytes.model"));
    const SentencePieceTokenizer tokenizer(data->bytes());
    const auto& sentences = englishSentences();
    std::int64_t tokens = 0;
    for (auto _ : state) {
        for (const auto& sentence : sentences) tokens += static_cast<std::int64_t>(tokenizer.encode(sentence).size());
    }
    // Items are tokens here, not sentences as in runSentences(). The counter below divides the
    // same total by the sentences encoded: 60,000 tokens over 2 iterations of 1,000 sentences give
    // 30.
    state.SetItemsProcessed(tokens);
    state.counters["tokens_per_sentence"] =
        static_cast<double>(tokens) / static_cast<double>(state.iterations() * sentences.size());
}
BENCHMARK(BM_SentencePieceEncode)->Unit(benchmark::kMillisecond);

// The dictionary as a lexicon JSON: words lower-case, every 50th word also
// in the case-sensitive map in upper case, ARPAbet phones as tokens. Written
// as a stream, so the benchmark's own peak memory is the load's.
std::string jsonQuoted(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        // An unescaped quote or backslash would end or alter the JSON string. Callers pass fields
        // split at whitespace, so no tab or newline arrives here.
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

struct BenchLexicon {
    tvtest::ScratchDir folder;
    // Each distinct phone written to the JSON, collected during the conversion and handed to each
    // load.
    std::unordered_set<std::string> allowed;
    std::size_t words = 0;

    BenchLexicon() {
        std::ifstream in("/usr/share/pocketsphinx/model/en-us/cmudict-en-us.dict");
        std::ofstream out(folder / "us_lexicon_cache.json");
        // Gathered in memory because the "lower" object must be finished before this one can be
        // written. It holds only one word in fifty, so it stays small.
        std::string caseSensitive;
        out << "{\"lower\": {";
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string word;
            fields >> word;
            // Blank lines are skipped before they count, as `words` also decides the commas and
            // the choice of every 50th word.
            if (word.empty()) continue;
            std::string phones;
            for (std::string phone; fields >> phone;) {
                phones += (phones.empty() ? "" : ", ") + jsonQuoted(phone);
                allowed.insert(phone);
            }
            out << (words == 0 ? "" : ", ") << jsonQuoted(word) << ": [" << phones << "]";
            // `words` is still the count before this entry, so the 1st, 51st and 101st words are
            // taken; 120 words would give three.
            if (words % 50 == 0) {
                std::string upper = word;
                // std::toupper is undefined for negative values other than EOF, which a plain char
                // above 0x7F can be.
                for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                caseSensitive += (caseSensitive.empty() ? "" : ", ") + jsonQuoted(upper) + ": [" + phones + "]";
            }
            ++words;
        }
        out << "}, \"caseSensitive\": {" << caseSensitive << "}}";
    }
    // Deletes each .bin file in the folder and leaves the JSON, so the next load has no derived
    // file to use.
    void removeDerived() const {
        for (const auto& entry : fs::directory_iterator(folder.path())) {
            if (entry.path().extension() == ".bin") fs::remove(entry.path());
        }
    }
    // The first load, which writes the derived file, runs in a child process
    // so that its peak stays out of this one's.
    void writeDerivedInChild() const {
        const pid_t child = fork();
        if (child == 0) {
            LexiconAssetCache().ensureLoaded(folder.path(), allowed, "us_lexicon_cache.json");
            // _exit skips static destructors and the flushing of inherited stdio buffers. A normal
            // exit would destroy the child's copy of the shared lexicon, scratch folder member
            // included, while the parent still needs that folder.
            _exit(0);
        }
        int status = 0;
        // The parent must wait, or its timed loads could start before the derived file is
        // complete.
        waitpid(child, &status, 0);
    }
};

// Both lexicon benchmarks share this one conversion, made on first use and before any timing.
BenchLexicon& benchLexicon() {
    static BenchLexicon lexicon;
    return lexicon;
}

void BM_LexiconLoadJson(benchmark::State& state) {
    AppLogger::setMinimumLevel(AppLogger::Level::warning);
    auto& lexicon = benchLexicon();
    for (auto _ : state) {
        state.PauseTiming();
        // A JSON load writes the derived file again, so it has to go before each iteration;
        // otherwise the second one would no longer measure JSON. The fresh cache likewise carries
        // nothing over from the previous load.
        lexicon.removeDerived();
        LexiconAssetCache cache;
        state.ResumeTiming();
        cache.ensureLoaded(lexicon.folder.path(), lexicon.allowed, "us_lexicon_cache.json");
        // Marks the run as an error instead of reporting a time for the wrong path.
        if (cache.lastSource() != LexiconAssetCache::Source::json) state.SkipWithError("not from JSON");
    }
    state.counters["words"] = static_cast<double>(lexicon.words);
    reportPeakMemory(state);
}
BENCHMARK(BM_LexiconLoadJson)->Unit(benchmark::kMillisecond);

void BM_LexiconLoadDerived(benchmark::State& state) {
    AppLogger::setMinimumLevel(AppLogger::Level::warning);
    auto& lexicon = benchLexicon();
    // Must come before the loop, so that even the first timed load finds the derived file.
    lexicon.writeDerivedInChild();
    for (auto _ : state) {
        LexiconAssetCache cache;
        cache.ensureLoaded(lexicon.folder.path(), lexicon.allowed, "us_lexicon_cache.json");
        if (cache.lastSource() != LexiconAssetCache::Source::derivedCache) state.SkipWithError("not derived");
    }
    state.counters["words"] = static_cast<double>(lexicon.words);
    reportPeakMemory(state);
}
BENCHMARK(BM_LexiconLoadDerived)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
