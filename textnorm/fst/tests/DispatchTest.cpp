/*
 * Checks how a language code selects a pipeline: which codes are accepted, whether the chosen
 * grammars speak the right language, and where post-processing and the Roman numeral option take
 * effect. The functions of a single language must agree with the call by code. The last test makes
 * calls from many threads at once.
 */
#include <gtest/gtest.h>

#include <latch>
#include <thread>

#include "textnorm/fst/Languages.h"
#include "textnorm/fst/Normalize.h"

namespace textnorm::fst {
namespace {

TEST(Dispatch, OnlyTheEightExactCodesAreCovered) {
    // Codes must match exactly: another case, a region suffix, a longer code or a mere prefix
    // gives no value, which differs from returning the text unchanged.
    for (const char* code : {"EN", "en-US", "eng", "", "e", "pt", "IT"}) {
        EXPECT_FALSE(normalize_lang("I have 12 apples.", code)) << code;
        EXPECT_FALSE(normalize_aligned("I have 12 apples.", code)) << code;
    }
}

TEST(Dispatch, EachLanguageRunsItsOwnGrammars) {
    struct Case {
        const char* code;
        const char* input;
        const char* expected;
    };
    const Case cases[] = {
        {"en", "I have 12 apples.", "I have twelve apples."},
        {"de", "Ich habe 21 Äpfel.", "Ich habe einundzwanzig Äpfel."},
        {"es", "Tengo 21 años.", "Tengo veintiuno años."},
        {"fr", "J'ai 80 ans.", "J'ai quatre-vingts ans."},
        {"it", "Ho 23 anni.", "Ho ventitré anni."},
        {"hi", "मेरे पास 5 सेब हैं ।", "मेरे पास paanch सेब हैं।"},
        {"hi", "मेरे पास ५ सेब हैं", "मेरे पास paanch सेब हैं"},
        {"zh", "我有12个苹果", "我有 shi er 个苹果"},
        {"ja", "りんごが 3 個", "りんごが san 個"},
        // English reads a number glued to one capital as the rule path does; other
        // words that hold digits stay words: in Chinese and Japanese a number glued
        // to Latin letters, while one glued to CJK characters is read.
        {"en", "Room 12B costs 250", "Room twelve B costs two hundred and fifty"},
        {"zh", "第250号", "di er bai wu shi 号"},
        {"ja", "A4の紙", "A4の紙"},
    };
    for (const auto& c : cases) EXPECT_EQ(normalize_lang(c.input, c.code), c.expected) << c.code << ": " << c.input;
}

TEST(Dispatch, OnlyEnglishAndHindiPostProcess) {
    EXPECT_EQ(normalize_lang("He said ``hi\" twice", "en"), "He said \"hi\" twice");
    EXPECT_EQ(normalize_lang("He said ``hi\" twice", "de"), "He said ``hi\" twice");
    // English has a post-processor too, but it leaves the space before this mark alone; only the
    // Hindi one removes it.
    EXPECT_EQ(normalize_lang("a ।", "hi"), "a।");
    EXPECT_EQ(normalize_lang("a ।", "en"), "a ।");
}

TEST(Dispatch, LanguagePipelinesMatchTheDispatch) {
    EXPECT_EQ(fr::normalize("J'ai 3 chats"), normalize_lang("J'ai 3 chats", "fr"));
    auto aligned = it::normalize_aligned("Ho 3 gatti");
    ASSERT_TRUE(aligned);
    EXPECT_EQ(aligned->text, "Ho tre gatti");
}

TEST(Dispatch, RomanEnumeratorsAreSpelledOnlyForEnglish) {
    GrammarOptions spell;
    spell.spell_roman_enumerators = true;
    EXPECT_EQ(normalize_lang_with_options("(iv) 12 items", "en", spell), "(four) twelve items");
    EXPECT_EQ(normalize_lang_with_options("(iv) 12 items", "en", GrammarOptions{}), "(iv) twelve items");
    // The option is ignored for German, where the number is still read. An unknown code gives no
    // value whatever the options are.
    EXPECT_EQ(normalize_lang_with_options("(iv) 12 Punkte", "de", spell), "(iv) zwölf Punkte");
    EXPECT_FALSE(normalize_lang_with_options("(iv) items", "", spell));
}

TEST(Dispatch, ManyThreadsAtFirstUseAgree) {
    constexpr int kThreads = 12;
    std::latch ready(kThreads);
    // The vector has its full size before any thread starts and each thread writes only its own
    // element, so no lock is needed.
    std::vector<std::optional<std::string>> results(kThreads);
    {
        // A jthread joins when destroyed, so leaving the inner scope waits for all the threads
        // before the results are read.
        std::vector<std::jthread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                // The latch holds each thread until all twelve have arrived, so that the calls
                // overlap. Odd threads ask for French and even ones for German.
                ready.arrive_and_wait();
                results[static_cast<std::size_t>(t)] = t % 2 ? normalize_lang("Il a 7 ans.", "fr")
                                                             : normalize_lang("Ich bin 7.", "de");
            });
        }
    }
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(results[static_cast<std::size_t>(t)], t % 2 ? "Il a sept ans." : "Ich bin sieben.");
    }
}

}  // namespace
}  // namespace textnorm::fst
