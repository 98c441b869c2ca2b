// Grapheme-to-phoneme front ends: sentences per second on one core, the
// neural G2P model's own cost per word on the fixture models, and the
// Japanese dictionary (full ipadic, rebuilt by tools/make_ipadic_bench_dict.sh
// into the build tree on first use; skipped without Debian's mecab-ipadic).

#include "TestSupport.h"
#include "ombrisonic/g2p/G2PModel.h"
#include "ombrisonic/g2p/MultilingualG2PModel.h"
#include "ombrisonic/g2p/english/KokoroAneEnglishPhonemizer.h"
#include "ombrisonic/g2p/french/FrenchG2P.h"
#include "ombrisonic/g2p/japanese/JapaneseG2P.h"
#include "ombrisonic/g2p/spanish/SpanishG2P.h"
#include "ombrisonic/tts/frontend/RuvoTextNormalizer.h"
#include "ombrisonic/tts/frontend/SSMLProcessor.h"
#include "platform/ml/ML.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

#include <unistd.h>

namespace {

using namespace ombrisonic;

// Both the timed input and a source of lexicon keys: fullSizeEnglishLexicon adds the words of
// whatever stands here, so a sentence added to this list needs no other change.
const std::vector<std::string> englishSentences = {
    "The quick brown fox jumps over the lazy dog near the river bank.",
    "On March 3rd, 2024, Dr. Smith paid $45.50 for 12 apples at the market.",
    "NASA's new telescope will launch from Florida at 9:30 AM next Tuesday.",
    "She said it wasn't the mother-in-law's fault that the train was late.",
};

// Draws one letter per generator step, so a given seed yields the same words on each run. Repeats
// are possible, and callers count distinct keys instead of draws.
std::string benchWord(std::mt19937& random, int length) {
    static const std::string letters = "abcdefghijklmnopqrstuvwxyz";
    std::string word;
    for (int i = 0; i < length; ++i) word += letters[random() % letters.size()];
    return word;
}

// About as many entries as the engine's lexicon, plus every word the sentences use.
KokoroAneEnglishPhonemizer::Table fullSizeEnglishLexicon() {
    KokoroAneEnglishPhonemizer::Table table;
    // Lengths run from 3 to 10 letters. The fill loop below tests the table's size because short
    // words collide: there are just 17,576 of three letters, and a repeated key adds nothing.
    std::mt19937 random(7);
    while (table.size() < 90000) table[benchWord(random, 3 + static_cast<int>(random() % 8))] = {"ˈ", "a", "b"};
    for (const auto& sentence : englishSentences) {
        // Keys are cut from the normalized text because that is what the timed loop hands to the
        // phonemizer. Keys from the raw sentence could miss whatever normalization rewrites, such
        // as the date or the price.
        const std::string normalized = RuvoTextNormalizer::normalize(sentence, RuvoTextNormalizer::Language::english);
        for (const auto& token : KokoroAneEnglishPhonemizer::splitTokens(normalized)) {
            table[KokoroAneEnglishPhonemizer::tokenizeWords(token)] = {"wˈɜ", "ɹd"};
        }
    }
    return table;
}

void BM_EnglishSentence(benchmark::State& state) {
    // The lexicon is built here, ahead of the loop, so its 90,000 insertions are not timed.
    const KokoroAneEnglishPhonemizer phonemizer(fullSizeEnglishLexicon(), {{"A", {"ˈA"}}, {"S", {"ˈɛs"}}}, {},
                                                {",", ".", "!", "?", "'", ":", "$"}, false);
    std::size_t sentences = 0;
    for (auto _ : state) {
        for (const auto& sentence : englishSentences) {
            // The whole English front end: markup, the grammar normalizer, then the phonemizer.
            const auto plain = SSMLProcessor::process(sentence);
            const std::string normalized = RuvoTextNormalizer::normalize(plain.text, RuvoTextNormalizer::Language::english);
            // The default-constructed fallback leaves the neural model out of this figure; its
            // cost per word is measured separately below.
            benchmark::DoNotOptimize(phonemizer.phonemize(normalized, KokoroAneEnglishPhonemizer::WordFallback{}));
            ++sentences;
        }
    }
    // One iteration covers the whole list, while this counter is per sentence: 100 iterations over
    // 4 sentences in 0.2 s of CPU time would show 2,000 per second.
    state.counters["sentences_per_s"] = benchmark::Counter(static_cast<double>(sentences), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EnglishSentence)->Unit(benchmark::kMillisecond);

const std::vector<std::string> frenchSentences = {
    "Les enfants sont allés à l'école avec leurs amis ce matin.",
    "C'est-à-dire qu'il fait très beau aujourd'hui, n'est-ce pas ?",
    "Tout le monde attend le train de six heures et demie.",
};

void BM_FrenchSentence(benchmark::State& state) {
    // Filled to the same size as the English table, and moved into the phonemizer further down, so
    // it must not be read after that.
    KokoroAneLexicon lexicon;
    std::mt19937 random(11);
    while (lexicon.lower.size() < 90000) lexicon.lower[benchWord(random, 3 + static_cast<int>(random() % 8))] = "abɛ";
    for (const auto& sentence : frenchSentences) {
        for (const auto& token : FrenchPhonology::tokenize(sentence)) lexicon.lower[token.text] = "bɔ̃ʒuʁ";
    }
    // The fallback answers with a constant, so a word that misses the lexicon costs a function
    // call and no model run.
    FrenchG2P g2p(std::move(lexicon), [](const std::string&) { return std::optional<std::string>("ami"); });
    std::size_t sentences = 0;
    for (auto _ : state) {
        for (const auto& sentence : frenchSentences) {
            benchmark::DoNotOptimize(g2p.phonemize(sentence));
            ++sentences;
        }
    }
    state.counters["sentences_per_s"] = benchmark::Counter(static_cast<double>(sentences), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FrenchSentence)->Unit(benchmark::kMillisecond);

void BM_SpanishSentence(benchmark::State& state) {
    const std::vector<std::string> sentences = {
        "¿Dónde está la universidad? Queremos llegar antes de las ocho.",
        "El perro de mi vecino ladra cuando pasa un gato por la calle.",
        "Rápidamente, la ONU publicó un informe sobre el cambio climático.",
    };
    // Both lookup tables are empty, so the result rests on the text and the Spanish rules alone,
    // and there is no lexicon to fill first.
    const SpanishG2P::PhonemeTable none;
    std::size_t count = 0;
    for (auto _ : state) {
        for (const auto& sentence : sentences) {
            benchmark::DoNotOptimize(SpanishG2P::phonemizeText(sentence, none, none));
            ++count;
        }
    }
    state.counters["sentences_per_s"] = benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SpanishSentence)->Unit(benchmark::kMillisecond);

// Time outside the two models' run calls over the time inside them; the
// fixture models do almost nothing, so this bounds the decoding loop's share from above.
void BM_NeuralEnglishWord(benchmark::State& state) {
    G2PModel model(tvtest::fixturePath("g2p/english"));
    // Loading comes before the snapshot and the clock, so that neither the wall time nor the time
    // inside the models includes it.
    model.loadModels();
    // The statistics accumulate over the model's life; subtracting this snapshot leaves the runs
    // made by the loop.
    const auto before = model.runStatistics();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) benchmark::DoNotOptimize(model.phonemize("abcdabcdabcd"));
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double inside = std::chrono::duration<double>(model.runStatistics().time - before.time).count();
    // With 3 s of wall time and 2 s inside the models this gives 0.5. The test avoids a division
    // by zero when no run time was recorded.
    state.counters["outside_over_inside"] = inside > 0 ? (wall - inside) / inside : 0.0;
}
BENCHMARK(BM_NeuralEnglishWord)->Unit(benchmark::kMillisecond);

// Measured as for the English model, with a 25-letter word and the language passed on each call.
void BM_NeuralMultilingualWord(benchmark::State& state) {
    MultilingualG2PModel model(tvtest::fixturePath("g2p/multilingual"));
    model.loadModels();
    const auto before = model.runStatistics();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) benchmark::DoNotOptimize(model.phonemize("anticonstitutionnellement", MultilingualG2PLanguage::french));
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double inside = std::chrono::duration<double>(model.runStatistics().time - before.time).count();
    state.counters["outside_over_inside"] = inside > 0 ? (wall - inside) / inside : 0.0;
}
BENCHMARK(BM_NeuralMultilingualWord)->Unit(benchmark::kMillisecond);

// The ipadic-derived dictionary, built once into the build tree.
const std::filesystem::path* ipadicDictionary() {
    // The static keeps a failed outcome too: after a missing source or a failed script, later
    // benchmarks skip at once and do not try again.
    static const std::optional<std::filesystem::path> folder = []() -> std::optional<std::filesystem::path> {
        const std::filesystem::path path = std::filesystem::current_path() / "g2p-bench-ipadic";
        // The presence of sys.dic counts as a finished build, so the folder must be deleted to
        // force a new one. It lies under the working directory, so running from elsewhere builds
        // another copy.
        if (std::filesystem::exists(path / "sys.dic")) return path;
        if (!std::filesystem::exists("/usr/share/mecab/dic/ipadic/Noun.csv")) return std::nullopt;
        const std::string command = "sh " TV_TOOLS_DIR "/make_ipadic_bench_dict.sh '" + path.string() + "'";
        if (std::system(command.c_str()) != 0) return std::nullopt;
        return path;
    }();
    // Points into the static above and stays valid until the process ends. Null tells the caller
    // to skip.
    return folder ? &*folder : nullptr;
}

// The second field of statm is the resident set in pages; with 4,096-byte pages, 25,000 pages
// become 100,000 KB. If the file cannot be read, the result is 0.
long residentKilobytes() {
    std::ifstream statm("/proc/self/statm");
    long size = 0;
    long resident = 0;
    statm >> size >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

const std::string japaneseText =
    "東京都の天気は晴れのち曇りで、最高気温は二十五度の予想です。新しい駅ビルには百貨店や銀行が入ります。";

void BM_JapaneseDictionaryLoad(benchmark::State& state) {
    const auto* folder = ipadicDictionary();
    if (!folder) return state.SkipWithError("mecab-ipadic is not installed");
    long grown = 0;
    for (auto _ : state) {
        const long before = residentKilobytes();
        auto g2p = std::make_unique<JapaneseG2P>(*folder);
        // Touch the dictionary as a first sentence would.
        benchmark::DoNotOptimize(g2p->phonemize(japaneseText));
        // Read while g2p still exists, since it is destroyed at the end of the iteration. The
        // value is overwritten each time, so the counter shows the last iteration.
        grown = residentKilobytes() - before;
    }
    state.counters["resident_kb_after_first_sentence"] = static_cast<double>(grown);
}
BENCHMARK(BM_JapaneseDictionaryLoad)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_JapaneseSentence(benchmark::State& state) {
    const auto* folder = ipadicDictionary();
    if (!folder) return state.SkipWithError("mecab-ipadic is not installed");
    // Built ahead of the loop, so the dictionary load measured above stays out of the sentence
    // rate.
    const JapaneseG2P g2p(*folder);
    std::size_t count = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(g2p.phonemize(japaneseText));
        ++count;
    }
    state.counters["sentences_per_s"] = benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_JapaneseSentence)->Unit(benchmark::kMillisecond);

// Time per call at 1x, 10x and 100x the text: linear growth keeps the per-character cost flat.
void BM_JapaneseTokenizer(benchmark::State& state) {
    const auto* folder = ipadicDictionary();
    if (!folder) return state.SkipWithError("mecab-ipadic is not installed");
    // The tokenizer is used directly, without JapaneseG2P around it, so later phonemizing steps
    // cannot hide how its own time grows.
    const JapaneseTokenizer tokenizer(std::make_shared<const JapaneseMecabDictionary>(*folder));
    std::string text;
    for (int64_t i = 0; i < state.range(0); ++i) text += japaneseText;
    for (auto _ : state) benchmark::DoNotOptimize(tokenizer.tokenize(text));
    // Counts UTF-8 bytes, three for a kanji or kana. If time grows linearly, this rate stays about
    // equal for 1, 10 and 100 copies while the time per call rises tenfold.
    state.counters["bytes_per_s"] = benchmark::Counter(static_cast<double>(text.size()) * static_cast<double>(state.iterations()),
                                                       benchmark::Counter::kIsRate);
}
BENCHMARK(BM_JapaneseTokenizer)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
