// Mandarin front end: sentences per second on one core over 1,000 sentences
// with full-size single-character and HMM tables (20,992 ideographs, synthetic
// readings and probabilities in the real file formats), dictionary only, with
// HMM words, and with the g2pW fixture model (time inside its predictions
// reported apart); and the load time and resident memory of those tables.

#include <benchmark/benchmark.h>

#include "TestSupport.h"
#include "ombrisonic/g2p/mandarin/MandarinBertTokenizer.h"
#include "ombrisonic/g2p/mandarin/MandarinG2P.h"
#include "ombrisonic/g2p/mandarin/MandarinG2pwModel.h"
#include "ombrisonic/g2p/mandarin/MandarinJiebaHmm.h"
#include "ombrisonic/g2p/mandarin/MandarinPinyinDict.h"
#include "ombrisonic/g2p/mandarin/MandarinPolyphoneCatalog.h"
#include "platform/ml/ML.h"

#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>

namespace {

using namespace ombrisonic;

// Both ends are included: 0x9FFF - 0x4E00 + 1 = 20,992 characters, each of them three bytes long
// in UTF-8.
constexpr std::uint32_t kFirstIdeograph = 0x4E00;
constexpr std::uint32_t kLastIdeograph = 0x9FFF;

// Readings carry tone marks, so their byte length exceeds their letter count: "zhōng" has 5
// letters and 6 bytes. The table files store that length in one byte, so an entry must stay below
// 256 bytes.
const std::vector<std::string>& benchSyllables() {
    static const std::vector<std::string> syllables = {
        "zhōng", "guó",  "rén", "mín", "nǐ",   "hǎo",  "shì",  "jiè", "wǒ",   "ài",   "yòng", "yī",  "gè",
        "bù",    "háng", "xíng", "huā", "ér",  "kàn",  "mǎi",  "mǎ",  "de",   "dé",   "děi",  "le",  "liǎo",
        "cháng", "zhǎng", "lǜ",  "nüè", "xué", "shēng", "lǎo", "shī", "péng", "yǒu",  "tiān", "qì",  "dōng",
    };
    return syllables;
}

// Encodes one scalar as UTF-8 in two or three bytes, so it must lie between 0x80 and 0xFFFF. For
// example 0x884C gives 0xE0 | 8, 0x80 | 0x21 and 0x80 | 0x0C, that is E8 A1 8C, the character 行.
std::string benchCharacter(std::uint32_t scalar) {
    std::string out;
    if (scalar < 0x800) {
        out += static_cast<char>(0xC0 | (scalar >> 6));
    } else {
        out += static_cast<char>(0xE0 | (scalar >> 12));
        out += static_cast<char>(0x80 | ((scalar >> 6) & 0x3F));
    }
    out += static_cast<char>(0x80 | (scalar & 0x3F));
    return out;
}

struct BenchFiles {
    std::filesystem::path dir;
    std::vector<std::string> sentences;
};

// The stream is a temporary, so the file is flushed and closed when this statement ends, before a
// loader opens it.
void benchWrite(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

// Full-size tables written once per process in the real file formats.
const BenchFiles& benchFiles() {
    static const BenchFiles files = [] {
        BenchFiles out;
        // The process id keeps two runs at the same time from writing over each other's tables.
        out.dir = std::filesystem::temp_directory_path() / ("mandarin_bench_" + std::to_string(::getpid()));
        std::filesystem::create_directories(out.dir);
        // One generator feeds the tables, the phrases and the sentences in turn, so an extra draw
        // anywhere changes everything generated after it.
        std::mt19937 random(29);
        const auto& syllables = benchSyllables();
        std::uniform_int_distribution<std::size_t> pick(0, syllables.size() - 1);
        std::vector<std::uint8_t> singles;
        MandarinJiebaHmmTables::Emit emit;
        std::uniform_real_distribution<double> logProb(-14.0, -4.0);
        for (std::uint32_t scalar = kFirstIdeograph; scalar <= kLastIdeograph; ++scalar) {
            // About one character in eight is polyphonic; the fixture model's two know their readings.
            std::vector<std::string> readings;
            if (scalar == 0x884C) readings = {"xíng", "háng"};       // 行
            else if (scalar == 0x5F97) readings = {"dé", "děi"};    // 得
            else {
                const std::size_t count = scalar % 8 == 0 ? 2 + scalar % 2 : 1;
                for (std::size_t r = 0; r < count; ++r) readings.push_back(syllables[pick(random)]);
            }
            // A record is the scalar in four bytes, lowest first, then the number of readings,
            // then each reading as a length byte and its UTF-8 bytes. For 行 that is 4C 88 00 00,
            // 02, and two readings of 1 + 5 bytes, 17 bytes in all.
            for (int shift = 0; shift < 32; shift += 8) singles.push_back(static_cast<std::uint8_t>(scalar >> shift));
            singles.push_back(static_cast<std::uint8_t>(readings.size()));
            for (const auto& reading : readings) {
                singles.push_back(static_cast<std::uint8_t>(reading.size()));
                singles.insert(singles.end(), reading.begin(), reading.end());
            }
            // Four values for the character, one per HMM state, in the same state order as the
            // start and transition rows below.
            emit[benchCharacter(scalar)] = {logProb(random), logProb(random), logProb(random), logProb(random)};
        }
        benchWrite(out.dir / "pinyin_single.bin", singles);
        // A few thousand two- and three-character phrases.
        std::vector<std::uint8_t> phrases;
        // Phrases draw from the first 3,001 ideographs, which lie within the range the sentences
        // draw from below, so phrase entries can occur in the text.
        std::uniform_int_distribution<std::uint32_t> ideograph(kFirstIdeograph, kFirstIdeograph + 3000);
        for (int i = 0; i < 5000; ++i) {
            const int length = 2 + i % 2;
            std::string word;
            for (int k = 0; k < length; ++k) word += benchCharacter(ideograph(random));
            // The word's length takes two bytes, low byte first. The high one is always 0 here,
            // because two or three characters make 6 or 9 bytes.
            phrases.push_back(static_cast<std::uint8_t>(word.size()));
            phrases.push_back(0);
            phrases.insert(phrases.end(), word.begin(), word.end());
            // The number of readings equals the number of characters, one syllable for each.
            phrases.push_back(static_cast<std::uint8_t>(length));
            for (int k = 0; k < length; ++k) {
                const auto& reading = syllables[pick(random)];
                phrases.push_back(static_cast<std::uint8_t>(reading.size()));
                phrases.insert(phrases.end(), reading.begin(), reading.end());
            }
        }
        benchWrite(out.dir / "pinyin_phrases.bin", phrases);
        // Stands for the logarithm of zero. It is finite as a double, so adding it to a path's
        // score gives an ordinary number far below that of any permitted path.
        const double impossible = -3.14e100;
        // The states are begin, middle, end and single: a word can start in the first or the last.
        // The values are natural logarithms, and e^-0.26 + e^-1.47 is about 0.77 + 0.23 = 1. In
        // the transitions, begin leads to middle or end, and end leads to begin or single.
        const MandarinJiebaHmmTables::Row start = {-0.26, impossible, impossible, -1.47};
        const std::array<MandarinJiebaHmmTables::Row, 4> trans = {{{impossible, -0.92, -0.51, impossible},
                                                                   {impossible, -1.26, -0.33, impossible},
                                                                   {-0.59, impossible, impossible, -0.81},
                                                                   {-0.72, impossible, impossible, -0.67}}};
        const auto encoded = MandarinJiebaHmmTables::encoded(start, trans, emit);
        // MandarinJiebaHmmTables::load is given just the folder, so these three names must match
        // the ones it looks for.
        benchWrite(out.dir / "jieba_hmm_start.bin", encoded.start);
        benchWrite(out.dir / "jieba_hmm_trans.bin", encoded.trans);
        benchWrite(out.dir / "jieba_hmm_emit.bin", encoded.emit);
        // 1,000 sentences of 8 to 24 characters (the fixture's polyphones 行 and 得 among them),
        // with punctuation and a number now and then.
        std::uniform_int_distribution<int> length(8, 24);
        // Ends at 0x5BAC, below both 得 (0x5F97) and 行 (0x884C), so those two enter a sentence
        // through the position rule below and never by chance.
        std::uniform_int_distribution<std::uint32_t> common(kFirstIdeograph, kFirstIdeograph + 3500);
        for (int s = 0; s < 1000; ++s) {
            std::string sentence;
            const int n = length(random);
            for (int k = 0; k < n; ++k) {
                // Positions 3, 10 and 17 take 行, 得 and 行. With at least 8 characters, each
                // sentence has a 行. This test comes before the comma's, so a sentence of 20 or 21
                // characters, whose middle is position 10, gets 得 there and no comma.
                if (k % 7 == 3) sentence += k % 2 ? "行" : "得";
                else if (k == n / 2) sentence += "，";
                else sentence += benchCharacter(common(random));
            }
            // Every tenth sentence ends in a number, from 0 for the first to 36630 for s = 990.
            if (s % 10 == 0) sentence += std::to_string(s * 37);
            sentence += "。";
            out.sentences.push_back(std::move(sentence));
        }
        return out;
    }();
    return files;
}

// Loaded at the first call and then shared. Callers fetch it before their timed loop, so neither
// the load nor the writing of the files is counted in a sentence rate.
std::shared_ptr<const MandarinPinyinDict> benchDict() {
    static const auto dict = std::make_shared<const MandarinPinyinDict>(MandarinPinyinDict::load(
        benchFiles().dir / "pinyin_single.bin", benchFiles().dir / "pinyin_phrases.bin"));
    return dict;
}

std::shared_ptr<const MandarinJiebaHmm> benchHmm() {
    static const auto hmm = std::make_shared<const MandarinJiebaHmm>(MandarinJiebaHmmTables::load(benchFiles().dir));
    return hmm;
}

// Heap bytes in use: what the tables hold, whatever pages the allocator kept from before.
std::int64_t benchResidentBytes() { return static_cast<std::int64_t>(::mallinfo2().uordblks); }

void BM_LoadTables(benchmark::State& state) {
    // Fetched before the first heap reading, so that the sentences and buffers made while writing
    // the files do not count as growth.
    const auto dir = benchFiles().dir;
    // Growth of the first load, kept alive so the allocator cannot hand its pages back.
    const auto before = benchResidentBytes();
    const auto firstDict = MandarinPinyinDict::load(dir / "pinyin_single.bin", dir / "pinyin_phrases.bin");
    const auto firstHmm = MandarinJiebaHmmTables::load(dir);
    const auto residentGrowth = benchResidentBytes() - before;
    for (auto _ : state) {
        // Both tables are local to the iteration, so the time covers freeing them as well as
        // loading them.
        auto dict = MandarinPinyinDict::load(dir / "pinyin_single.bin", dir / "pinyin_phrases.bin");
        auto hmm = MandarinJiebaHmmTables::load(dir);
        benchmark::DoNotOptimize(dict);
        benchmark::DoNotOptimize(hmm);
    }
    benchmark::DoNotOptimize(firstDict);
    benchmark::DoNotOptimize(firstHmm);
    state.counters["heap_MiB"] = static_cast<double>(residentGrowth) / (1024.0 * 1024.0);
}
BENCHMARK(BM_LoadTables)->Unit(benchmark::kMillisecond);


// Shared by the three sentence benchmarks so that their rates compare directly. One iteration is a
// pass over all 1,000 sentences, and the items rate counts single sentences. Callers may pass a
// temporary, which lives until this call returns.
void runSentences(benchmark::State& state, const MandarinG2P& g2p) {
    const auto& sentences = benchFiles().sentences;
    for (auto _ : state) {
        for (const auto& sentence : sentences) benchmark::DoNotOptimize(g2p.phonemize(sentence));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(sentences.size()));
}

void BM_SentencesDictionaryOnly(benchmark::State& state) {
    runSentences(state, MandarinG2P(benchDict(), MandarinCustomLexicon::empty()));
}
BENCHMARK(BM_SentencesDictionaryOnly)->Unit(benchmark::kMillisecond);

// The null third argument leaves out the g2pW model, so the difference from the dictionary-only
// figure is the cost of the HMM words.
void BM_SentencesWithHmm(benchmark::State& state) { runSentences(state, MandarinG2P(benchDict(), benchHmm(), nullptr)); }
BENCHMARK(BM_SentencesWithHmm)->Unit(benchmark::kMillisecond);

void BM_SentencesWithHmmAndG2pw(benchmark::State& state) {
    const auto folder = tvtest::fixturePath("g2p_mandarin/g2pw");
    platform::ml::ModelConfiguration configuration;
    // CPU and a single thread within operators keep the model's share comparable with the one-core
    // figures of the other benchmarks.
    configuration.computeUnits = platform::ml::ComputeUnits::cpuOnly;
    configuration.intraOpThreadCount = 1;
    // Held here as well as passed to the phonemizer, because its run statistics are read after the
    // loop.
    auto model = std::make_shared<MandarinG2pwModel>(platform::ml::Model::load(folder / "g2pw.onnx", configuration),
                                                     MandarinBertTokenizer::load(folder / "vocab.txt"),
                                                     MandarinPolyphoneCatalog::load(folder / "POLYPHONIC_CHARS.txt"));
    const MandarinG2P g2p(benchDict(), benchHmm(), model);
    // Clears anything recorded while loading, so that calls and time belong to the sentences
    // below.
    model->model().resetRunStatistics();
    const auto begin = std::chrono::steady_clock::now();
    runSentences(state, g2p);
    const auto wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    const auto stats = model->model().runStatistics();
    const auto inside = std::chrono::duration<double>(stats.time).count();
    // With 3 iterations and 6,000 calls this is 6,000 / (3 * 1,000) = 2 predictions for a
    // sentence.
    state.counters["predictions_per_sentence"] =
        static_cast<double>(stats.calls) / static_cast<double>(state.iterations() * benchFiles().sentences.size());
    state.counters["inside_share"] = wall > 0 ? inside / wall : 0;
    // The same split as inside_share in another form: 4 s inside out of 5 s gives a share of 0.8
    // and a ratio of 0.25. Both fall back to 0 when their divisor is 0.
    state.counters["outside_over_inside"] = inside > 0 ? (wall - inside) / inside : 0;
}
BENCHMARK(BM_SentencesWithHmmAndG2pw)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
