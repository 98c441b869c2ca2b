// Sentences per second through the rule path (written to spoken,
// ruvo_tn_normalize_sentence_lang) in every language it speaks, one core.
// Sentences are cut from fixed written fragments that mix numbers, money,
// dates, times, measures, e-mail addresses and plain words, so every run sees
// the same inputs. BM_RuleSentence reads a mixed corpus of varied lengths;
// BM_RuleSentenceWords reads sentences of exactly 4, 16, 64 and 256 fragment
// words and reports the cost per word, which should stay flat as sentences
// grow. Japanese and Chinese fragments are joined with spaces, as their words
// are counted by fragment.

#include <benchmark/benchmark.h>

#include "textnorm/ruvo.h"

#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::array<const char*, 7> kLanguages = {"en", "de", "es", "fr", "hi", "ja", "zh"};

const std::vector<std::string_view>& fragments(std::string_view lang) {
    static const std::map<std::string_view, std::vector<std::string_view>> kFragments{
        {"en", {"I paid $25.50 for", "the 3 tickets on", "12 May 2024 at 7:30 pm", "and we walked 5 km",
                "before writing to john.smith@example.com", "about the 2nd item,", "which costs 1,200 euros",
                "since it weighs 3.5 kg.", "Dr. Brown said that", "the road is 12 km long", "and 50% of the class",
                "came on Jan. 5, 2020", "at 10:15 am", "with nothing else to say", "so call 555-0199 today!",
                "the meeting was good", "and the team was happy"}},
        {"de", {"Ich habe 21 Äpfel gekauft", "am 5. Januar 2024", "um 9:30 Uhr kamen", "1.234 Leute und",
                "das kostet 2,50 €", "er lief 5 km", "bei -3,5 °C", "Dr. Meier kam am 3. Tag",
                "schreib an name@host.de", "und dann gingen wir nach Hause.", "das ist z.B. gut"}},
        {"es", {"Tengo 21 años", "el 5 de mayo de 2020", "a las 14:05 vinieron", "1 234 personas y",
                "cuesta $21,50", "corrió 5 km", "a -3,5 °C", "el Dr. Perez llamó", "escribe a nombre@correo.es",
                "y luego volvimos a casa.", "el 3.er día"}},
        {"fr", {"J'ai 80 ans", "le 14 juillet 1789", "il a payé 12,50 €", "à 14h30", "Mme Dupont habite au 3e étage",
                "il a couru 5 km", "par -3,5 °C", "écrivez à prenom.nom@exemple.fr", "et puis nous sommes rentrés.",
                "lundi 12 personnes sont venues"}},
        {"hi", {"मेरे पास 5 सेब हैं", "सोमवार को 12 लोग आए", "यह ₹50 का है", "15 अगस्त 1947 को", "5:30 बजे",
                "वह 5 किमी चला", "3.14 का मान", "डॉ. शर्मा आए", "हम घर गए।", "और 21वां दिन"}},
        {"ja", {"りんごが 3 個", "月曜日に12人が来ました。", "これは5円です。", "2024年3月15日の", "9:30に",
                "1,234人が来ました。", "5 km 走った", "電話は03-1234-5678です。", "家に帰りました。", "第3回"}},
        {"zh", {"我有12个苹果", "星期一来了7个人。", "这个5块钱。", "2024年1月5日", "14:30开始", "来了1,234人",
                "跑了5 km。", "电话 010-8888-6666 。", "我们回家了。", "增长50%左右"}},
    };
    return kFragments.at(lang);
}

std::vector<std::string_view> words(std::string_view lang) {
    std::vector<std::string_view> all;
    for (const auto fragment : fragments(lang)) {
        std::size_t start = 0;
        while (start < fragment.size()) {
            const std::size_t end = std::min(fragment.find(' ', start), fragment.size());
            if (end > start) all.push_back(fragment.substr(start, end - start));
            start = end + 1;
        }
    }
    return all;
}

// 32 sentences of exactly `count` words, each starting at another word.
std::vector<std::string> sentencesOf(std::string_view lang, std::size_t count) {
    const auto all = words(lang);
    std::vector<std::string> out;
    for (std::size_t s = 0; s < 32; ++s) {
        std::string sentence;
        for (std::size_t w = 0; w < count; ++w) {
            if (w > 0) sentence += ' ';
            sentence += all[(s * 7 + w) % all.size()];
        }
        out.push_back(std::move(sentence));
    }
    return out;
}

// Two or three fragments per sentence, 6 to 20 words: the everyday case.
std::vector<std::string> mixedSentences(std::string_view lang) {
    const auto& parts = fragments(lang);
    std::vector<std::string> out;
    for (std::size_t a = 0; a < parts.size(); ++a) {
        for (std::size_t step = 1; step <= 4; ++step) {
            std::string sentence(parts[a]);
            sentence += ' ';
            sentence += parts[(a + step) % parts.size()];
            if (step % 2 == 0) {
                sentence += ' ';
                sentence += parts[(a + 3 * step) % parts.size()];
            }
            out.push_back(std::move(sentence));
        }
    }
    return out;
}

void normalizeInTurn(benchmark::State& state, const std::vector<std::string>& sentences, const char* lang) {
    std::size_t i = 0;
    for (auto _ : state) {
        char* out = ruvo_tn_normalize_sentence_lang(sentences[i].c_str(), lang);
        benchmark::DoNotOptimize(out);
        ruvo_free_string(out);
        i = (i + 1) % sentences.size();
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_RuleSentence(benchmark::State& state) {
    const char* lang = kLanguages[static_cast<std::size_t>(state.range(0))];
    normalizeInTurn(state, mixedSentences(lang), lang);
    state.SetLabel(std::string(lang) + " sentences");
}
BENCHMARK(BM_RuleSentence)->ArgName("lang")->DenseRange(0, kLanguages.size() - 1);

void BM_RuleSentenceWords(benchmark::State& state) {
    const char* lang = kLanguages[static_cast<std::size_t>(state.range(0))];
    const auto count = static_cast<std::size_t>(state.range(1));
    normalizeInTurn(state, sentencesOf(lang, count), lang);
    // Inverted rate of millions of words: microseconds per word.
    state.counters["us_per_word"] =
        benchmark::Counter(static_cast<double>(state.iterations() * count) / 1e6,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetLabel(std::string(lang) + " sentences");
}
BENCHMARK(BM_RuleSentenceWords)
    ->ArgNames({"lang", "words"})
    ->ArgsProduct({benchmark::CreateDenseRange(0, kLanguages.size() - 1, 1), {4, 16, 64, 256}});

}  // namespace

BENCHMARK_MAIN();
