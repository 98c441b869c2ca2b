// The sentence-wide views the converters read, and the promise they rest on:
// every English span converter reads a span of a sentence exactly as it reads
// the same text on its own, its pre-filters and shared lower case included,
// and never reads a span longer than its reach.

#include "textnorm/custom_rules.h"
#include "textnorm/itn_chains.h"
#include "textnorm/span_search.h"
#include "textnorm/span_text.h"
#include "textnorm/text_util.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace textnorm::span_text_test {

SentenceText sentenceOf(std::string_view text) { return sentence_text(tokenize(text)); }

bool isDot(std::string_view token) { return token == "dot"; }
bool isLetters(std::string_view token) {
    for (const char c : token) {
        if (c < 'a' || c > 'z') return false;
    }
    return true;
}

std::uint64_t countBytes(std::string_view text) { return text.size(); }

TEST(SpanText, ViewsOfOneJoinedSentence) {
    const SentenceText sentence = sentenceOf("  Hello,   (DEAR)  World.  ");
    ASSERT_EQ(sentence.token_count(), 7u);
    EXPECT_EQ(sentence.text(), "Hello, (DEAR) World.");
    const SpanText span(sentence, 2, 5);
    EXPECT_EQ(span.text(), "(DEAR)");
    EXPECT_EQ(span.lower(), "(dear)");
    EXPECT_EQ(span.word_count(), 1u);
    EXPECT_EQ(SpanText(sentence, 0, 7).word_count(), 3u);
    EXPECT_EQ(SpanText(sentence, 1, 2).word_count(), 1u);  // a glued token opens the span's first word
    EXPECT_EQ(span.scan(countBytes), sentence.text().size());  // a span scans its whole sentence
    EXPECT_EQ(SpanText("abc").scan(countBytes), 3u);
}

TEST(SpanText, TokenTestsCountTokensOfTheSpan) {
    const SentenceText sentence = sentenceOf("one dot two, three");
    EXPECT_TRUE(SpanText(sentence, 0, 3).any_token(isDot));
    EXPECT_FALSE(SpanText(sentence, 2, 5).any_token(isDot));
    EXPECT_TRUE(SpanText(sentence, 0, 3).all_tokens(isLetters));
    EXPECT_FALSE(SpanText(sentence, 2, 5).all_tokens(isLetters));  // the comma
    EXPECT_EQ(sentence.tokens_passing(0, 5, isLetters), 4u);
    // A text on its own has no tokens: nothing is ruled out.
    EXPECT_TRUE(SpanText("one, two").all_tokens(isLetters));
    EXPECT_TRUE(SpanText("one two").any_token(isDot));
}

TEST(SpanText, LowerCaseMatchesLowerCasingTheSpanAlone) {
    // A capital sigma lower-cases by its neighbours, a dotted capital I into
    // two code points, and the Kelvin sign into ASCII.
    for (const std::string_view text : {"ΟΔΟΣ'Α ΣΑΣ, x", "İSTANBUL İs (Kelvin) \xE2\x84\xAA", "plain ASCII Words"}) {
        const SentenceText sentence = sentenceOf(text);
        for (std::size_t start = 0; start < sentence.token_count(); ++start) {
            for (std::size_t end = start + 1; end <= sentence.token_count(); ++end) {
                const SpanText span(sentence, start, end);
                EXPECT_EQ(span.lower(), text::to_lower(span.text())) << span.text();
            }
        }
    }
}

TEST(SpanText, CopiesKeepTheirOwnLowerCase) {
    std::string source = "MIXED Case";
    const SpanText original(source);
    EXPECT_EQ(original.lower(), "mixed case");
    const SpanText copy(original);
    source.assign(source.size(), 'X');  // the views follow the text, the lower case is the copy's own
    EXPECT_EQ(copy.lower(), "mixed case");
}

// Words of every English class, glued forms the readers still read, and
// tokens no class reads.
const std::vector<std::string>& vocabulary() {
    static const std::vector<std::string> words = {
        "one", "two", "five", "twelve", "twenty", "twenty-five", "hundred", "thousand", "million", "point",
        "oh", "o", "a", "and", "minus", "negative", "first", "second", "fifth", "twenty-first", "thirds",
        "half", "quarter", "quarters", "dollars", "dollar", "cents", "yen", "won", "yuan", "percent",
        "kilometers", "miles", "per", "hour", "square", "cubic", "meters", "degrees", "celsius", "celsiu",
        "at", "dot", "com", "colon", "slash", "w", "h", "t", "p", "s", "http", "o'clock", "past", "to", "pm",
        "a", "m", "in", "the", "morning", "gmt", "fivegmt", "fivee", "est", "of", "may", "january", "nineteen",
        "ninety", "nineties", "nineteennineties", "b", "c", "ad", "fivemillion", "doctor", "Doctor", "mister",
        "saint", "seven", "eleven", "for", "example", "misses", "Smith", "comma", "period", "question",
        "mark", "we", "paid", "today", "John", "FIVE", "Twelve", "ΣΟΦΙΑ", "İs", "\xE2\x84\xAA", "x", ",", ".",
        "!", "(", ")", "'", "-", "3", "1990s"};
    return words;
}

std::string randomSentence(std::mt19937& rng, std::size_t words) {
    const auto& vocab = vocabulary();
    std::uniform_int_distribution<std::size_t> pick(0, vocab.size() - 1);
    std::uniform_int_distribution<int> glue(0, 9);
    std::string out;
    for (std::size_t i = 0; i < words; ++i) {
        if (i > 0 && glue(rng) != 0) out += ' ';
        out += vocab[pick(rng)];
    }
    return out;
}

TEST(SpanText, EnglishConvertersReadSentenceSpansAsPlainText) {
    const ItnChains& chains = ItnChains::builtin();
    const NormalizeOptions plain;
    NormalizeOptions small;
    small.small_numbers_as_words = true;
    // Readings that keep words no class reads, then random mixes.
    std::vector<std::string> texts = {"so we paid ten to five pm", "leave at ten to xgmt now",
                                      "call doctor Smith at john dot smith at example dot com",
                                      "for example twenty five dollars and three cents per hour",
                                      "so Twelve \xE2\x84\xAA, then for example twenty"};
    std::mt19937 rng(20261216);
    for (int round = 0; round < 300; ++round) texts.push_back(randomSentence(rng, 10));
    custom_rules::clear_rules();
    custom_rules::add_rule("Twelve \xE2\x84\xAA", "custom");  // a Kelvin sign lower-cases to one byte
    custom_rules::add_rule("for example twenty", "custom");
    for (const std::string& text : texts) {
        const SentenceText sentence = sentenceOf(text);
        const std::size_t n = sentence.token_count();
        for (std::size_t start = 0; start < n; ++start) {
            const std::size_t limit = std::min(n, start + 16);
            for (std::size_t end = start + 1; end <= limit; ++end) {
                const SpanText span(sentence, start, end);
                const std::string alone(span.text());
                for (const auto& step : chains.en_span) {
                    // Spans past a step's reach are never offered to it: it must decline them.
                    const bool offered = !step.reach || end <= step.reach(sentence, start, limit);
                    for (const NormalizeOptions* options : std::initializer_list<const NormalizeOptions*>{&plain, &small}) {
                        const auto read = step.convert(SpanText(alone), *options);
                        ASSERT_EQ(step.convert(span, *options), read)
                            << "class " << static_cast<int>(step.cls) << " on '" << alone << "' in '" << text << "'";
                        ASSERT_TRUE(offered || !read)
                            << "class " << static_cast<int>(step.cls) << " reads '" << alone << "' past its reach";
                    }
                }
            }
        }
    }
    custom_rules::clear_rules();
}

// The German, Spanish and French chains (and the sentence chains of the
// first two) make the same promise: each converter reads a span of a
// sentence as the same text on its own (the word pre-filters see only the
// sentence's tokens). Words of their classes, table words glued
// to others, capitals and tokens no class reads.
TEST(SpanText, OtherChainsReadSentenceSpansAsPlainText) {
    struct Language {
        const char* name;
        std::vector<const std::vector<Converter>*> chains;  // expression and sentence chains
        std::vector<std::string> texts;  // readings of every gated class, then random mixes
        std::vector<std::string> words;
    };
    const ItnChains& chains = ItnChains::builtin();
    const std::vector<Language> languages = {
        {"de", {&chains.de, &chains.de_sentence},
         {"ich habe zwanzig euro und fünf cent", "fünf millionen dollar bis dreiundzwanzig uhr",
          "das ist zum beispiel gut und so weiter", "Doktor Meier kam am erster januar zweitausend",
          "wir treffen uns um halb drei", "zehn vor drei", "viertel nach sieben morgens", "es ist drei uhr zehn",
          "dreiuhrzehn", "zehn uhr fünf minuten sieben sekunden", "fünfzig cent"},
         {"zwanzig", "zweiundzwanzig", "fünf", "hundert", "tausend", "millionen", "und", "komma", "minus", "euro",
          "Euro", "dollar", "cent", "pfund", "kilometer", "pro", "stunde", "grad", "uhr", "halb", "drei", "viertel",
          "am", "erster", "januar", "dezember", "at", "punkt", "de", "ich", "habe", "zum", "beispiel", "null",
          "eurozone", "zwanzigeuro", "doktor", "Nummer", "weiter", "heißt", "halb", "vor", "nach", "viertel", "dreiuhrzehn", "morgens", "x", ",", ".", "-"}},
        {"es", {&chains.es, &chains.es_sentence},
         {"cinco más tres es igual a ocho", "cuesta veinte euros con cincuenta céntimos",
          "corrió dos kilómetros y medio", "el cinco por ciento de dos millones de pesos mexicanos",
          "el cinco de mayo de dos mil veinte", "nació en el siglo veintiuno", "en doscientos antes de cristo"},
         {"cinco", "veinte", "veintiuno", "doscientos", "mil", "millones", "y", "con", "de", "menos", "punto",
          "coma", "dólares", "Euros", "euro", "céntimos", "centavos", "pesos", "mexicanos", "kilómetros", "metros",
          "por", "ciento", "hora", "horas", "grados", "celsius", "es", "igual", "a", "más", "medio", "media", "tres",
          "cuartos", "mayo", "enero", "siglo", "antes", "cristo", "las", "el", "tengo", "piso", "eurovisión", "kilometraje", "x", ",", "."}},
        {"fr", {&chains.fr},
         {"il a deux millions d'euros", "j'ai douze euros et cinquante centimes", "cinq francs suisses",
          "trois livres et dix pence", "vingt centimes", "il est huit heures du soir",
          "rendez-vous à dix heures moins le quart", "le quatorze juillet deux mille", "minuit dix"},
         {"cinq", "douze", "vingt", "cent", "mille", "millions", "milliard", "de", "d'", "et", "virgule", "moins",
          "euros", "Euro", "dollars", "livres", "francs", "suisses", "centimes", "pence", "kilomètres", "par",
          "heure", "heures", "degrés", "celsius", "quart", "le", "mai", "midi", "j'ai", "il", "est", "arobase",
          "point", "eurostar", "milliardaire", "heures", "minuit", "du", "matin", "soir", "juillet", "x", ",", "."}},
    };
    std::mt19937 rng(20261217);
    for (const Language& language : languages) {
        std::uniform_int_distribution<std::size_t> pick(0, language.words.size() - 1);
        std::uniform_int_distribution<int> glue(0, 9);
        std::vector<std::string> texts = language.texts;
        for (int round = 0; round < 80; ++round) {
            std::string text;
            for (int i = 0; i < 8; ++i) {
                if (i > 0 && glue(rng) != 0) text += ' ';
                text += language.words[pick(rng)];
            }
            texts.push_back(std::move(text));
        }
        for (const std::string& text : texts) {
            const SentenceText sentence = sentenceOf(text);
            const std::size_t n = sentence.token_count();
            for (std::size_t start = 0; start < n; ++start) {
                for (std::size_t end = start + 1; end <= n; ++end) {
                    const SpanText span(sentence, start, end);
                    const std::string alone(span.text());
                    for (const std::vector<Converter>* chain : language.chains) {
                        for (std::size_t step = 0; step < chain->size(); ++step) {
                            ASSERT_EQ((*chain)[step](span), (*chain)[step](SpanText(alone)))
                                << language.name << " step " << step << " on '" << alone << "' in '" << text << "'";
                        }
                    }
                }
            }
        }
    }
}

}  // namespace textnorm::span_text_test
