// The reaches of the written-to-spoken classes: no class answers a span past
// its reach, and every sentence, up to hundreds of words long, reads the same
// with the reaches as with every span offered to every class.

#include "tn_golden_de.h"
#include "tn_golden_en.h"
#include "tn_golden_es.h"
#include "tn_golden_fr.h"
#include "tn_golden_hi.h"
#include "tn_golden_ja.h"
#include "tn_golden_zh.h"
#include "tn_glued_numbers.h"
#include "tn_sentence.h"

#include "textnorm/lib.h"
#include "textnorm/text_util.h"
#include "textnorm/tn/de/chain.h"
#include "textnorm/tn/en/chain.h"
#include "textnorm/tn/es/chain.h"
#include "textnorm/tn/fr/chain.h"
#include "textnorm/tn/lone_signs.h"
#include "textnorm/tn/zh/listed_places.h"
#include "textnorm/tn/hi/chain.h"
#include "textnorm/tn/ja/chain.h"
#include "textnorm/tn/zh/chain.h"
#include "textnorm/tn_lib.h"
#include "textnorm/tokenizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace textnorm {
namespace {

using test_support::SentenceCase;

// The chain and the golden rows are views, so the arrays behind them have to outlive this object;
// the edge texts are owned.
struct Language {
    const char* code;
    std::span<const tn::TnClass> chain;
    std::span<const SentenceCase> golden;
    std::vector<std::string> edges;  // texts at the edge of some class's reach
};

// The mixed sentences draw their words from these edge texts and the golden inputs alone, so a
// form missing from both goes untested. The edge texts write one form with several spacings, such
// as "at 7 .30 pm" and "at 7.30am", because a reach is counted in tokens and spacing can matter to
// it.
std::vector<Language> languages() {
    return {
        {"en", tn::en::convert_chain(), test_support::kEnglishSentenceGolden,
         {"He lives at 123 Main St, Springfield, IL 62704 and we all went there on foot today",
          "at 221 North Baker Street Apt 4 now", "J. R. R. Tolkien and J.R.R. T. wrote it", "No. 5 and St. Louis",
          "at 7 : 30 : 15 p.m. est sharp", "at 7 .30 pm", "on Jan / 5 /2020 or Jan.5.2020", "on the 5th of May, 2024 or",
          "May 5 2024", "in 1 Q 2024 and 3Q 24", "in 500 BC and 1990 s", "it was 5 million sq ft / sq m wide",
          "5 kg / h and 3 km2 and 2.5-inch and 10x20 m2 and -3.5 km", "$1 000 000 and US$ 5 and $5 million / mo",
          "$5 - $10 or 9am-5pm or 5 - 10 km or 1990s-2000s or 2010-15 or 3 + 4 or 5 x 3", "mid-May 5, 2020 was",
          "call (555) 123-4567 or +1 555 123 4567 or 1-800-FLOWERS now", "Chapter iv and Chapter IV and Henry VIII",
          "x = 5 + 3 and 1 1 / 2 cups and 3/4", "The e.g. i.e. tv ssn 401(k) vs. Dr. Mr Smith",
          "visit www.example.com or mail john.smith@example.com or 192.168.0.1", "1.5 million and 2 K and -.5",
          "the 21st, 2nd and 1,000th", "A300 and B52s and CO2 and covid-19", "and/or @ # % & * ^ ~ 5%",
          "In 2020, we saw 5. Then 6! And 7?", "``quoted'' and ```x",
          "from 9am-5pm EST and 7:30pm - 9:30 p.m. est or 7 P.M. e.s.t. and 7pm est at 07:30:15 utc",
          "at 7.30am and 7 .30 P.M. and 7 am and 12:00 and 7 30 pm and 7 o'clock", "5 - 10 sq ft / sq m and 5-10 km and",
          "on the 5th May 2024 and the ,5th May and the -5 May and the 5 and the5th May and The 5th May",
          "5 million sq ft and 5 kg/ h and 3.5 km / h and the 1990s - 2000s and -5 + 3 and 5 x 3 and 5 - -3"}},
        {"de", tn::de::chain(), test_support::kGermanSentenceGolden,
         {"Am 5. Januar 2024 um 9:30 Uhr kamen 1.234 Leute.", "Das kostet \u20AC2,50, nicht 5 \u20AC.",
          "Er lief 5 km in 1 Stunde bei -3,5 \u00B0C.", "Dr. Meier kam am 3. Tag um 14:05, z.B. heute", "5 EUR und \u20AC 2,50 Millionen und 1.234,5 \u20AC",
          "Am 03.10.2024 und zum 1. Mal, der 1. Mai, den 5. Januar 2024 im 2. Stock, am 3. und am 1.500.000"}},
        {"es", tn::es::chain(), test_support::kSpanishSentenceGolden,
         {"El 5 de mayo de 2020 a las 14:05 vinieron 1 234 personas.", "Cuesta $21,50, no 5 \u20AC.",
          "Corri\u00F3 5 km en 1 hora a -3,5 \u00B0C.", "El Dr. Perez llam\u00F3 al +34 91 123 45 67 el 3.er d\u00EDa.", "el 3.\u00BA y la 2\u00AA y $ 5 mil millones y 7 EUR"}},
        {"fr", tn::fr::chain(), test_support::kFrenchSentenceGolden,
         {"Le 14 juillet 1789, il a pay\u00E9 12,50 \u20AC \u00E0 14h30.",
          "Mme Dupont habite au 3e \u00E9tage, t\u00E9l. 01 23 45 67 89.",
          "Il a couru 5 km le 01/01/2000 par -3,5 \u00B0C.", "\u00C9crivez \u00E0 prenom.nom@exemple.fr", "la 1re et le 2nd et 5 EUR et $ 3,50 et le 21e"}},
        {"hi", tn::hi::chain(), test_support::kHindiSentenceGolden,
         {"Dr. Sharma ne \u20B95 crore diye, 15 january 2024 ko 5:30 par.", "Keemat 2.5 kg ke liye $1,000 hai.",
          "Aabaadi 1,00,000 aur 50% hai, 21st sthaan.", "Likhen user_1@example.in ya +91 98765 43210 par.", "Rs. 5 crore aur 10 INR aur \u20B9 1,00,000 aur 5 km/h aur 2nd"}},
        {"ja", tn::ja::chain(), test_support::kJapaneseSentenceGolden,
         {"2024\u5E743\u670815\u65E5\u306E9:30\u306B1,234\u4EBA\u304C\u6765\u307E\u3057\u305F\u3002",
          "Dr. Tanaka paid \u00A51,000 for 5 km.", "\u96FB\u8A71\u306F03-1234-5678\u3067\u3059\u3002",
          "5\u5186 \u3068 1 234\u5186 \u3068 \u00A5 5man \u3068 \u7B2C3\u56DE \u3068 3rd \u3068 5 km/h \u3068 Prof. X"}},
        {"zh", tn::zh::chain(), test_support::kChineseSentenceGolden,
         {"\u4F1A\u8BAE\u57282024\u5E741\u67085\u65E514:30\u5F00\u59CB\uFF0C\u6765\u4E861,234\u4EBA\u3002",
          "\u4ED6\u4ED8\u4E86 \u00A512.34 \u73B0\u91D1", "\u7535\u8BDD 010-8888-6666 \u3002",
          "\u7B2C 3 \u548C \u7B2C3 \u548C 3rd \u548C 5\u5143 \u548C 1.5 \u5143 \u548C \u00A5 5 wan \u548C 5.5 % \u548C -3 % \u548C 5 km/h"}},
    };
}

// Takes just the input of a golden row. Its expected answer isn't needed, since the tests below
// compare two ways of reading the same text.
std::vector<std::string> texts(const Language& language) {
    std::vector<std::string> out(language.edges);
    for (const SentenceCase& row : language.golden) out.emplace_back(row.input);
    return out;
}

// The words of every text, shuffled with a fixed seed into sentences of
// `words` words, so spans of every class meet every neighbour.
std::vector<std::string> mixed(const Language& language, std::size_t words, std::size_t count) {
    // Words stay in text order and duplicates are kept: the order lets a run of neighbours rebuild
    // a written form, and a frequent word is drawn more often. The words are copied because the
    // list from texts() is gone once the loop ends.
    std::vector<std::string> pool;
    for (const std::string& text : texts(language)) {
        for (const std::string_view word : text::split_white_space(text)) pool.emplace_back(word);
    }
    // The seed comes from the arguments, so 4 words and 24 sentences give 4 * 31 + 24 = 148 on
    // each run. The standard fixes the output of mt19937 but not that of the distributions, hence
    // the plain remainders below. They need a pool that isn't empty.
    std::mt19937 random(static_cast<std::uint32_t>(words * 31 + count));
    std::vector<std::string> out;
    for (std::size_t s = 0; s < count; ++s) {
        std::string sentence;
        // This is a starting point, not the first word: the loop moves before it appends. Three
        // times in four it steps to the next word, wrapping from the last to the first, and
        // otherwise it jumps. A run can cross from the end of one text into the next, which makes
        // joins that no listed text has.
        std::size_t at = random() % pool.size();
        for (std::size_t w = 0; w < words; ++w) {
            // Mostly runs of neighbours, so the classes' own forms come whole.
            at = random() % 4 == 0 ? random() % pool.size() : (at + 1) % pool.size();
            if (w > 0) sentence += ' ';
            sentence += pool[at];
        }
        out.push_back(std::move(sentence));
    }
    return out;
}

// Adds 3 * 24 + 3 = 75 mixed sentences to the listed texts, the longest of 256 words. The seeds
// differ between the four lengths, and a repeated call for the same language gives the same
// corpus, so both tests see the same sentences.
std::vector<std::string> corpus(const Language& language) {
    std::vector<std::string> out = texts(language);
    for (const std::size_t words : {4, 16, 64}) {
        for (std::string& sentence : mixed(language, words, 24)) out.push_back(std::move(sentence));
    }
    for (std::string& sentence : mixed(language, 256, 3)) out.push_back(std::move(sentence));
    return out;
}

// Asks the classes directly, without the sentence loop. From each token it takes the end a class
// claims to reach, then offers that class the longer spans and expects no answer. An answer there
// would mean that a loop trusting the reach skips a span the class can read.
TEST(TnReach, NoClassAnswersPastItsReach) {
    for (const Language& language : languages()) {
        for (const std::string& text : corpus(language)) {
            const std::vector<Pretoken> tokens = tokenize(tn::replace_backtick_quotes(text::trim(text)));
            tn::SpanTokens span_tokens;
            for (std::size_t i = 0; i < tokens.size(); ++i) {
                // The flag tells whether something separated this token from the one before. The
                // first token has none before it, so its flag is false whatever its separator
                // holds.
                span_tokens.add(tokens[i].text, i > 0 && !tokens[i].separator.empty());
            }
            for (std::size_t p = 0; p < tokens.size(); ++p) {
                // An exclusive end: no span runs past the text or holds more than
                // kDefaultMaxSpanTokens tokens.
                const std::size_t last = std::min(tokens.size(), p + kDefaultMaxSpanTokens);
                for (const tn::TnClass& entry : language.chain) {
                    // A class without a reach function claims no limit, so there is nothing to
                    // check here; the sentence test still covers it.
                    if (!entry.reach) continue;
                    // The reach is an exclusive end index into the tokens, not a length. With p =
                    // 2 and a reach of 5, spans ending at 3, 4 or 5 may be answered, while those
                    // ending from 6 up to last must not be.
                    const std::size_t reach = entry.reach(span_tokens, p, last);
                    // A reach equal to p says the class reads nothing from here. One below p would
                    // make the unsigned reach - p in the message wrap, so the test stops first.
                    ASSERT_GE(reach, p);
                    for (std::size_t e = reach + 1; e <= last; ++e) {
                        const std::string span = join_tokens(tokens, p, e);
                        EXPECT_EQ(entry.parse(span), std::nullopt)
                            << language.code << " priority " << int(entry.priority) << " read \"" << span
                            << "\" past its reach of " << reach - p << " tokens";
                    }
                }
            }
        }
    }
}

// Compares whole sentences. The expected reading offers every span to the full chain through
// run_tn_sentence, and the actual one comes from the public call. This also catches a reach that
// is too short in a way that changes which class wins.
TEST(TnReach, SentencesReadTheSameAsWithEverySpanOffered) {
    for (const Language& language : languages()) {
        // As a std::string, the code is compared by content below, where a const char* would
        // compare addresses. The lambda refers to it, so it must live as long as every_span does.
        const std::string code = language.code;
        const TnChain every_span = [&code](std::string_view span) { return tn_convert(code, span); };
        const TnChain english = [](std::string_view span) { return tn::en::convert(span); };
        for (const std::string& text : corpus(language)) {
            // Signs no class reads, Chinese places after 第, then Chinese and Japanese
            // numbers glued to their characters, are read before the loop.
            const std::string signs = tn::speak_lone_signs(text, code);
            const std::string places = code == "zh" ? tn::zh::speak_listed_places(signs) : signs;
            const std::string input = code == "zh" || code == "ja" ? read_glued_numbers(places, language.chain) : places;
            const std::string expected =
                run_tn_sentence(input, kDefaultMaxSpanTokens, code == "en" ? english : every_span);
            // Takes the raw text, not input, because the call under test has to do the earlier
            // steps itself.
            EXPECT_EQ(tn_normalize_sentence_lang(text, code), expected) << code << ": " << text;
        }
    }
}

// A long sentence of fragments that end on a plain word reads as its
// fragments read one by one.
TEST(TnReach, LongSentenceReadsAsItsFragments) {
    // The plain last word keeps a form from growing across a join. If one fragment ended in "5"
    // and the next began with "km", the long sentence could read them together while the fragments
    // read alone could not.
    const std::vector<std::string> fragments = {
        "I paid $25.50 for it", "on 12 May 2024 at 7:30 pm we left", "we walked 5 km together",
        "write to john.smith@example.com today", "Dr. Brown has 1,200 apples", "the 2nd item costs 50% less",
        "He lives at 123 Main St now", "call 555-0199 later"};
    std::string sentence;
    std::string expected;
    std::size_t words = 0;
    // The length is checked between fragments, so the last one is added whole. One round of the
    // eight has 44 words; five rounds give 220, and seven more fragments bring the sentence to
    // 261.
    for (std::size_t i = 0; words < 256; ++i) {
        const std::string& fragment = fragments[i % fragments.size()];
        if (!sentence.empty()) {
            sentence += ' ';
            expected += ' ';
        }
        sentence += fragment;
        expected += tn_normalize_sentence(fragment);
        // Counts written words, not spoken ones, as the input is what has to be long.
        words += text::split_white_space(fragment).size();
    }
    EXPECT_EQ(tn_normalize_sentence(sentence), expected);
}

}  // namespace
}  // namespace textnorm
