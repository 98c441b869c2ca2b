// Sentences per second through the flat interface: inverse normalization of
// spoken sentences and grammar normalization of written ones. A few hundred
// varied sentences are built from fixed word lists, so every run sees the same
// inputs. BM_NormalizeSentenceWords also reports the cost per word at 4, 16,
// 64 and 256 words, which should stay flat as sentences grow.

#include <benchmark/benchmark.h>

#include "textnorm/ruvo.h"

#include "InstructionCounters.h"

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Crosses 8 openings, 8 middles and 5 endings into 320 sentences. The ending changes fastest, so
// sentence i has opening i / 40, middle i / 5 % 8 and ending i % 5: sentence 47 is "yesterday we
// paid three point one four if that works, thanks!". Adding a list entry lengthens the cycle and
// shifts this order, so throughput figures from before and after such a change do not compare.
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
            // The views are turned into strings first, because a std::string_view cannot be joined
            // to a literal with +.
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

// Spoken English of every class the sentence chain reads (numbers, money,
// dates, times, measures, e-mail) mixed with plain text, cut into sentences of
// exactly `words` words; 64 sentences, each starting at another fragment.
std::vector<std::string> spokenSentencesOf(std::size_t words) {
    static constexpr std::array<std::string_view, 24> kFragments = {
        "i think we should meet", "twenty five dollars", "on the second of may",
        "at half past seven", "please write to john dot smith at example dot com",
        "it weighs three point five kilograms", "the team was happy with the result,",
        "one hundred and twelve people came", "call me at nine thirty p m",
        "we drove fifteen miles", "the price went up by ten percent", "she was born in nineteen ninety",
        "send the report before friday.", "about two thousand and five hundred euros",
        "doctor brown said that", "the first item on the list", "it is minus four degrees outside",
        "three quarters of the class", "see you on january fifth twenty twenty",
        "thanks again for the help!", "my number is five five five one two three four",
        "at seven o'clock in the morning", "the road is twelve kilometers long",
        "and nothing else happened today"};
    // The fragments flattened into one ring of 142 words. Sentences are cut from the ring, not
    // from whole fragments, so a sentence can begin or end in the middle of one.
    std::vector<std::string> all;
    for (const auto fragment : kFragments) {
        std::size_t start = 0;
        while (start < fragment.size()) {
            // find gives npos at the last word of a fragment. The clamp to size() makes start end
            // up past the end and stops the loop; with npos itself, end + 1 would wrap to 0 and
            // the loop would start over forever.
            const std::size_t end = std::min(fragment.find(' ', start), fragment.size());
            all.emplace_back(fragment.substr(start, end - start));
            start = end + 1;
        }
    }
    std::vector<std::string> out;
    for (std::size_t s = 0; s < 64; ++s) {
        std::string sentence;
        for (std::size_t w = 0; w < words; ++w) {
            if (w > 0) sentence += ' ';
            // Sentence s starts at word 7 * s and wraps around the ring. With words = 4, sentence
            // 1 starts at word 7 and reads "dollars on the second". 7 and 142 share no factor, so
            // the 64 starts all differ. At 256 words a sentence is longer than the ring and
            // repeats part of it.
            sentence += all[(s * 7 + w) % all.size()];
        }
        out.push_back(std::move(sentence));
    }
    return out;
}

// One sentence per iteration, in turn, through ruvo_normalize_sentence.
void normalizeInTurn(benchmark::State& state, const std::vector<std::string>& sentences) {
    // Position in the sentence list, kept across iterations. A run with fewer iterations than
    // sentences measures just the front of the list.
    std::size_t i = 0;
    for (auto _ : state) {
        char* out = ruvo_normalize_sentence(sentences[i].c_str());
        benchmark::DoNotOptimize(out);
        // The returned string belongs to the caller and goes back through the library's own free
        // function. This happens inside the timed loop, so the figure includes the release as well
        // as the normalization.
        ruvo_free_string(out);
        // Wraps to the first sentence after the last one. The list must not be empty, since the
        // remainder by zero is undefined.
        i = (i + 1) % sentences.size();
    }
    state.SetItemsProcessed(state.iterations());
}

// The argument is the sentence length in words. Sentences are built before the timed loop starts,
// so their cost stays out of the result.
void BM_NormalizeSentenceWords(benchmark::State& state) {
    const auto words = static_cast<std::size_t>(state.range(0));
    const auto sentences = spokenSentencesOf(words);
    // Must run before the counter below is set, because state.iterations() holds the final count
    // once the loop has finished. As an example, 1000 iterations of 64 words in 0.128 s are 0.064
    // million words, a rate of 0.5 million per second, which inverts to 2 microseconds per word.
    normalizeInTurn(state, sentences);
    // Inverted rate of millions of words: microseconds per word.
    state.counters["us_per_word"] =
        benchmark::Counter(static_cast<double>(state.iterations() * words) / 1e6,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetLabel("sentences");
}
BENCHMARK(BM_NormalizeSentenceWords)->ArgName("words")->Arg(4)->Arg(16)->Arg(64)->Arg(256);

// Baseline for BM_NormalizeSentenceWithRules, which runs the same 320 sentences through the same
// loop; the difference between the two is the cost of having rules registered.
void BM_NormalizeSentence(benchmark::State& state) {
    const auto sentences = spokenSentences();
    normalizeInTurn(state, sentences);
    state.SetLabel("sentences");
}
BENCHMARK(BM_NormalizeSentence);

void BM_NormalizeSentenceWithRules(benchmark::State& state) {
    // Rules are set through calls that take no handle, so they outlast this function. The
    // benchmark library may call it several times while it settles the iteration count, and
    // clearing first makes each call start from the same 50 rules.
    ruvo_clear_rules();
    // Registers "custom phrase 0" to "custom phrase 49". None of the spoken sentences contains
    // such a phrase, so the benchmark shows what looking for rules costs, not what replacing text
    // costs.
    for (int r = 0; r < 50; ++r) ruvo_add_rule(("custom phrase " + std::to_string(r)).c_str(), "X");
    const auto sentences = spokenSentences();
    normalizeInTurn(state, sentences);
    // Benchmarks registered further down also normalize sentences; rules left in place would
    // change what they measure.
    ruvo_clear_rules();
    state.SetLabel("sentences, 50 rules");
}
BENCHMARK(BM_NormalizeSentenceWithRules);

// Every other language's chain, as for English above: sentences of exactly
// `units` fragment words (Japanese and Chinese: fragments, which have no
// spaces), 32 sentences each starting at another fragment. us_per_unit should
// stay flat from 4 to 256.
constexpr std::array<const char*, 6> kItnLanguages = {"de", "es", "fr", "hi", "ja", "zh"};

std::vector<std::string> spokenSentencesOf(std::string_view lang, std::size_t units) {
    static const std::map<std::string_view, std::vector<std::string_view>> kFragments{
        {"de", {"ich habe zwanzig euro", "es ist drei uhr zehn", "das ist zum beispiel gut",
                "am vierundzwanzigsten dezember", "ruf null drei null eins zwei drei vier an",
                "mit fünf kilometer pro stunde", "minus zwei komma fünf grad", "drei viertel der leute",
                "schreib an name at host punkt de", "wir treffen uns um halb drei", "der einundzwanzigste platz",
                "fünf euro und zwanzig cent", "und dann gingen wir nach hause"}},
        {"es", {"son las cinco y media", "tengo cinco dólares", "el cinco de mayo de dos mil veinte",
                "la temperatura es de menos cinco grados", "el doctor llegó tarde", "vivo en el piso veinticinco",
                "doscientos treinta y cinco personas", "quedan tres cuartos",
                "cuesta veinte euros con cincuenta céntimos", "corrió diez kilómetros", "tengo tres hermanos",
                "y luego volvimos a casa"}},
        {"fr", {"il est huit heures", "rendez-vous à dix heures moins le quart", "la réunion est à midi",
                "j'ai douze euros et cinquante centimes", "il a deux millions d'euros", "le premier mai",
                "né le dix-huit juin mille huit cent quinze", "trois virgule quatorze", "madame dupont",
                "il fait moins cinq degrés celsius", "une route à cent kilomètres par heure",
                "le dix-neuvième siècle", "et puis nous sommes rentrés"}},
        {"hi", {"मैं पाँच किलोमीटर चला", "दो सौ पचास लोग आए", "पाँच रुपये पचास पैसे दीजिए",
                "पंद्रह अगस्त उन्नीस सौ सैंतालीस को", "पाँच बजकर दस मिनट पर मिलो", "तीन दशमलव एक चार",
                "दसवें दिन", "तीन बटा चार हिस्सा", "डॉक्टर शर्मा", "डेढ़ सौ लोग", "हम घर गए"}},
        {"ja", {"三千五百円です", "ケーキの三分の一を食べた", "気温はマイナス三点五度", "第十二回の三番目の発表",
                "三から五日まで休みです", "二十一世紀", "一月から三月", "十時から十一時", "家に帰りました"}},
        {"zh", {"我有三万五千块", "二零二四年三月十五日", "我花了三点五元", "五美元和三元", "他跑了三点五公里",
                "负三点五度", "现在是下午三点二十分", "我们回家了"}},
    };
    // at() throws std::out_of_range for a language without an entry, English included, which has
    // its own overload above. A new code in kItnLanguages therefore needs fragments here too.
    const auto& fragments = kFragments.at(lang);
    // Decides both the cutting and the joining: languages with spaces are split into words and
    // joined by spaces, while Japanese and Chinese keep whole fragments and join them directly.
    const bool spaced = lang != "ja" && lang != "zh";
    std::vector<std::string_view> all;
    for (const auto fragment : fragments) {
        if (!spaced) {
            // One unit is then a whole fragment, which makes us_per_unit for Japanese and Chinese
            // a cost per fragment. Compare it across sizes, not with languages whose unit is a
            // word.
            all.push_back(fragment);
            continue;
        }
        std::size_t start = 0;
        while (start < fragment.size()) {
            // Clamped for the same reason as in the English version: npos + 1 would wrap to 0 and
            // never leave the loop.
            const std::size_t end = std::min(fragment.find(' ', start), fragment.size());
            all.push_back(fragment.substr(start, end - start));
            start = end + 1;
        }
    }
    std::vector<std::string> out;
    for (std::size_t s = 0; s < 32; ++s) {
        std::string sentence;
        for (std::size_t w = 0; w < units; ++w) {
            if (w > 0 && spaced) sentence += ' ';
            // The start moves by 7 units per sentence, modulo the number of units. Chinese has 8
            // fragments, so its sentence 1 starts at fragment 7, sentence 2 at 14 % 8 = 6, and
            // sentence 8 is back at fragment 0.
            sentence += all[(s * 7 + w) % all.size()];
        }
        out.push_back(std::move(sentence));
    }
    return out;
}

// The first argument indexes kItnLanguages and the second is the sentence length in units. The
// loop repeats normalizeInTurn, but calls the entry point that takes a language.
void BM_NormalizeSentenceWordsLang(benchmark::State& state) {
    const char* lang = kItnLanguages[static_cast<std::size_t>(state.range(0))];
    const auto units = static_cast<std::size_t>(state.range(1));
    const auto sentences = spokenSentencesOf(lang, units);
    std::size_t i = 0;
    for (auto _ : state) {
        char* out = ruvo_normalize_sentence_lang(sentences[i].c_str(), lang);
        benchmark::DoNotOptimize(out);
        ruvo_free_string(out);
        i = (i + 1) % sentences.size();
    }
    state.SetItemsProcessed(state.iterations());
    // Same inverted rate as us_per_word: seconds per million units, which equals microseconds per
    // unit.
    state.counters["us_per_unit"] =
        benchmark::Counter(static_cast<double>(state.iterations() * units) / 1e6,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetLabel(std::string(lang) + " sentences");
}
// Runs the full product of 6 languages and 4 lengths, 24 benchmarks. The upper bound 5 is
// inclusive and written by hand, so it has to grow together with kItnLanguages.
BENCHMARK(BM_NormalizeSentenceWordsLang)
    ->ArgNames({"lang", "units"})
    ->ArgsProduct({benchmark::CreateDenseRange(0, 5, 1), {4, 16, 64, 256}});

// Written sentences per grammar language: English from the mixed corpus above,
// the others a few sentences mixing numbers, punctuation and words.
std::vector<std::string> grammarCorpus(std::string_view lang) {
    // English is answered before the map is touched, as the map has no "en" key. It brings 320
    // sentences where the other languages bring 8, so its throughput averages over a far wider
    // mix.
    if (lang == "en") return writtenSentences();
    static const std::map<std::string_view, std::vector<std::string>> kOthers{
        {"de", {"Ich habe 21 Äpfel gekauft.", "Am Montag kamen 12 Leute, nicht 7.", "Das kostet 5 Euro (ungefähr).", "Wir gingen nach Hause.",
                "Am 5. Januar 2024 um 9:30 Uhr kamen 1.234 Leute.", "Das kostet \u20AC2,50, nicht 5 \u20AC.",
                "Er lief 5 km in 1 Stunde bei -3,5 \u00B0C.", "Dr. Meier kam am 3. Tag um 14:05."}},
        {"es", {"Tengo 21 años.", "El lunes vinieron 12 personas, no 7.", "Cuesta 5 euros (más o menos).", "Fuimos a casa.",
                "El 5 de mayo de 2020 a las 14:05 vinieron 1 234 personas.", "Cuesta $21,50, no 5 \u20AC.",
                "Corrió 5 km en 1 hora a -3,5 \u00B0C.", "El Dr. Perez llamó al +34 91 123 45 67 el 3.er día."}},
        {"fr", {"J'ai 80 ans.", "Lundi, 12 personnes sont venues, pas 7.", "Ça coûte 5 euros (environ).", "Nous sommes rentrés.",
                "Le 14 juillet 1789, il a payé 12,50 € à 14h30.", "Mme Dupont habite au 3e étage, tél. 01 23 45 67 89.",
                "Il a couru 5 km le 01/01/2000 par -3,5 °C.", "Écrivez à prenom.nom@exemple.fr ou visitez www.exemple.fr"}},
        {"it", {"Ho 23 anni.", "Lunedì sono venute 12 persone, non 7.", "Costa 5 euro (circa).", "Siamo tornati a casa.",
                "Il 5 maggio 2020 alle 14:30 sono venute 1.234 persone.", "Costa € 21,50, non 5 €.",
                "Ha corso 5 km in 1 h a -3,5 °C.", "Il Dott. Rossi ha chiamato il +39 06 1234 5678 il 3º giorno."}},
        {"hi", {"मेरे पास 5 सेब हैं ।", "सोमवार को 12 लोग आए, 7 नहीं।", "यह 5 रुपये का है।", "हम घर गए।",
                "Dr. Sharma ne ₹5 crore diye, 15 january 2024 ko 5:30 par.", "Keemat 2.5 kg ke liye $1,000 hai.",
                "Aabaadi 1,00,000 aur 50% hai, 21st sthaan.", "Likhen user_1@example.in ya +91 98765 43210 par."}},
        {"ja", {"りんごが 3 個", "月曜日に12人が来ました。", "これは5円です。", "家に帰りました。",
                "2024年3月15日の9:30に1,234人が来ました。", "Dr. Tanaka paid \u00A51,000 for 5 km.", "第3回は$3.50です。", "電話は03-1234-5678です。"}},
        {"zh", {"我有12个苹果", "星期一来了7个人。", "这个5块钱。", "我们回家了。",
                "会议在2024年1月5日14:30开始，来了1,234人。", "他付了 \u00A512.34 现金", "增长50%左右，跑了5 km。", "电话 010-8888-6666 。"}},
    };
    // Returns a copy, and throws std::out_of_range for a code that is not in the map.
    return kOthers.at(lang);
}

// The benchmark argument is an index into this array, and the registrations below spell its range
// as 0 to 7. A new language needs an entry here, a corpus above and a wider range in both
// registrations.
constexpr std::array<const char*, 8> kGrammarLanguages = {"en", "de", "es", "fr", "hi", "it", "ja", "zh"};

// Instructions retired per item, where the processor's counters can be read.
void reportInstructions(benchmark::State& state, const benchsets::InstructionCounters& counters,
                        const std::optional<benchsets::InstructionCounters::Reading>& before, double items) {
    // Read before anything else here, so that the reporting work itself is not counted.
    const auto after = counters.read();
    // Without a reading on either side the counter is left out of the report instead of showing a
    // misleading zero.
    if (!before || !after || items <= 0) return;
    // Covers everything between the two readings, loop overhead and string release included. For
    // example, 5,000,000 more instructions over 1000 items are reported as 5000.
    state.counters["instructions"] = static_cast<double>(after->instructions - before->instructions) / items;
}

// A language's first grammar use: unpacking and reading its grammars, then one
// sentence. One iteration each, run before the throughput benchmarks below.
// Growing grammars grow this first; "instructions" is the whole call.
void BM_GrammarFirstCall(benchmark::State& state) {
    const char* lang = kGrammarLanguages[static_cast<std::size_t>(state.range(0))];
    // Built ahead of the first counter reading, which keeps corpus construction out of the
    // instruction count.
    const auto sentences = grammarCorpus(lang);
    benchsets::InstructionCounters counters;
    const auto before = counters.read();
    for (auto _ : state) {
        // Only the first call per language in the process carries the loading cost. If the same
        // language has been normalized through the grammars earlier, for instance in a previous
        // repetition, this times an ordinary call.
        char* out = ruvo_tn_fst(sentences[0].c_str(), lang);
        benchmark::DoNotOptimize(out);
        ruvo_free_string(out);
    }
    // The loop runs once, so dividing by 1.0 reports the instructions of the whole call.
    reportInstructions(state, counters, before, 1.0);
    state.SetLabel(lang);
}
// The fixed single iteration matters: a count chosen by the library would average the one slow
// call with many fast ones.
BENCHMARK(BM_GrammarFirstCall)->DenseRange(0, 7)->Iterations(1)->Unit(benchmark::kMillisecond);

// The grammar path's cost per sentence, grammars loaded: sentences per second
// on one core, and "instructions" per sentence where the counters can be read
// (elsewhere callgrind counts them). A class added to a grammar shows here,
// since every sentence is composed with the whole classifier.
void BM_GrammarNormalize(benchmark::State& state) {
    const char* lang = kGrammarLanguages[static_cast<std::size_t>(state.range(0))];
    const auto sentences = grammarCorpus(lang);
    // Warm-up call that loads the grammars before counting and timing begin. Its result is not
    // needed but still has to be released.
    ruvo_free_string(ruvo_tn_fst(sentences[0].c_str(), lang));
    benchsets::InstructionCounters counters;
    // Has to follow the warm-up; taken earlier, the reading would spread the loading cost over the
    // sentences.
    const auto before = counters.read();
    std::size_t i = 0;
    for (auto _ : state) {
        char* out = ruvo_tn_fst(sentences[i].c_str(), lang);
        benchmark::DoNotOptimize(out);
        ruvo_free_string(out);
        i = (i + 1) % sentences.size();
    }
    // Divides by the iteration count, as one iteration normalizes one sentence.
    reportInstructions(state, counters, before, static_cast<double>(state.iterations()));
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(std::string(lang) + " sentences");
}
// Registered after BM_GrammarFirstCall on purpose: benchmarks run in the order of registration,
// and this one leaves the grammars of its languages loaded.
BENCHMARK(BM_GrammarNormalize)->DenseRange(0, 7);

}  // namespace

BENCHMARK_MAIN();
