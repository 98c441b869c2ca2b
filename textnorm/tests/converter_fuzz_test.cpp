// Every converter of every language, through the sentence entries, on random
// mixes of its own trigger words, digits, punctuation and stray code points,
// and on one long input per language. Run under the sanitizers, this catches
// out-of-bounds reads, overflows and runaway look-backs; the assertions catch
// lost input (NULL for valid text) and broken UTF-8 in the output.

#include "fuzz_checks.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// The code goes to the interface as it stands; the words are the pool that random sentences for
// this language draw from.
struct Language {
    const char* code;
    std::vector<std::string> words;
};

// Built once, on the first call, and then shared by reference. English has to stay the first entry
// because the expression test takes languages().front() as its word pool.
const std::vector<Language>& languages() {
    static const std::vector<Language> all = {
        {"en", {"one", "two", "twelve", "twenty", "hundred", "thousand", "million", "point", "five", "oh",
                "dollars", "cents", "percent", "at", "dot", "com", "dash", "o'clock", "pm", "a", "m", "first",
                "second", "half", "quarter", "and", "minus", "plus", "doctor", "mister", "kilometers", "b", "c",
                "nineteen", "eighty", "january", "the", "of", "ssn", "extension"}},
        {"de", {"eins", "zwei", "zwanzig", "hundert", "tausend", "millionen", "komma", "euro", "cent", "uhr",
                "punkt", "at", "minus", "halb", "viertel", "vor", "nach", "erste", "zweiundzwanzig", "und",
                "januar", "kilometer", "prozent", "strich"}},
        {"es", {"uno", "dos", "veinte", "cien", "mil", "millones", "coma", "punto", "pesos", "centavos", "euros",
                "arroba", "y", "media", "cuarto", "menos", "las", "primero", "de", "enero", "kilómetros", "por",
                "ciento"}},
        {"fr", {"un", "deux", "vingt", "et", "cent", "mille", "millions", "virgule", "euros", "centimes",
                "heures", "moins", "arobase", "point", "premier", "quatre-vingt", "janvier", "kilomètres", "pour",
                "demi", "le"}},
        {"hi", {"एक", "दो", "बीस", "सौ", "हज़ार", "हजार", "लाख", "करोड़", "दशमलव", "रुपये", "पैसे", "बजे", "बजकर",
                "मिनट", "साढ़े", "सवा", "पौने", "जनवरी", "किलोमीटर", "और", "पहला", "आधा"}},
        {"ja", {"一", "二", "十", "百", "千", "万", "億", "兆", "点", "分の", "年", "月", "日", "時", "分", "秒", "第",
                "番目", "と", "〇", "円"}},
        {"zh", {"一", "二", "两", "十", "百", "千", "万", "亿", "零", "点", "分之", "元", "块", "角", "年", "月", "日",
                "号", "第", "半", "刻"}},
    };
    return all;
}

// Each entry is complete, valid UTF-8, so any concatenation is valid too and a NULL result is a
// real failure. The last three are a letter with a separate nukta sign, a four-byte code point and
// a no-break space.
const std::vector<std::string> kShared = {"7", "42", "3.5", "1,000", ",", ".", "?", "-", "(", ")", "%", "$",
                                          "€", "é", "ß", "\u0928\u093C", "\xF0\x9F\x98\x80", "\u00A0"};

using textnorm::test_support::valid_utf8;
using Owned = textnorm::test_support::OwnedResult;

// Takes ownership of raw. The ASSERT leaves only this helper, so the calling test carries on with
// its next input.
void expectSane(char* raw, const std::string& input, const char* entry) {
    // Wrapped before the first assertion so that the string is freed on the early return as well.
    const Owned result(raw);
    ASSERT_NE(result, nullptr) << entry << " lost valid input: " << input;
    const std::string text(result.get());
    EXPECT_TRUE(valid_utf8(text)) << entry << " gave broken UTF-8 for: " << input;
}

std::string randomSentence(const Language& language, std::mt19937& random, std::size_t words) {
    std::string text;
    for (std::size_t i = 0; i < words; ++i) {
        // About one word in five comes from the shared pool, the rest from the language's own
        // words.
        const bool shared = random() % 5 == 0;
        const auto& pool = shared ? kShared : language.words;
        // About one word in eight is glued to the one before it, which gives tokens such as
        // "7twenty". For the first word the empty test ends the condition, so no random number is
        // drawn.
        if (!text.empty() && random() % 8 != 0) text += ' ';
        text += pool[random() % pool.size()];
    }
    return text;
}

TEST(ConverterFuzz, RandomSentencesInEveryLanguage) {
    // The fixed seed makes a failure repeatable. Any change to the word lists or to the number of
    // draws shifts the inputs that follow.
    std::mt19937 random(20261216);
    for (const auto& language : languages()) {
        for (int round = 0; round < 150; ++round) {
            const std::string input = randomSentence(language, random, 1 + random() % 24);
            expectSane(ruvo_normalize_sentence_lang(input.c_str(), language.code), input, "sentence_lang");
            // The same sentence runs again with nonzero options, so the code behind them meets the
            // same mix of words.
            expectSane(ruvo_normalize_sentence_lang_with_options(input.c_str(), language.code, 1, 5, 1, 1), input,
                       "sentence_lang_with_options");
        }
    }
}

TEST(ConverterFuzz, EnglishExpressionEntriesOnRandomInput) {
    std::mt19937 random(7);
    // These entries take no language code, so the input is built from the English words.
    const auto& english = languages().front();
    for (int round = 0; round < 200; ++round) {
        const std::string input = randomSentence(english, random, 1 + random() % 10);
        expectSane(ruvo_normalize(input.c_str()), input, "normalize");
        expectSane(ruvo_normalize_with_options(input.c_str(), 1, 1), input, "normalize_with_options");
    }
}

// Five hundred words are about thirty times the widest span a converter looks at,
// so every look-back and every span boundary runs over the middle of a long text.
TEST(ConverterFuzz, LongInputInEveryLanguage) {
    std::mt19937 random(99);
    for (const auto& language : languages()) {
        const std::string input = randomSentence(language, random, 500);
        // The cut to 200 bytes only shortens the failure message; the converter has already been
        // given the full text.
        expectSane(ruvo_normalize_sentence_lang(input.c_str(), language.code), input.substr(0, 200),
                   "sentence_lang (long)");
    }
}

TEST(ConverterFuzz, InvalidUtf8IsRefusedNotRead) {
    std::mt19937 random(3);
    for (const auto& language : languages()) {
        std::string input = randomSentence(language, random, 12);
        // 0xC3 needs a continuation byte and 0x28 is none, so the text is invalid wherever the
        // pair lands. If the middle falls inside a multi-byte character, that character is broken
        // as well.
        input.insert(input.size() / 2, "\xC3\x28");
        // The expected result is NULL, so there is nothing to free.
        EXPECT_EQ(ruvo_normalize_sentence_lang(input.c_str(), language.code), nullptr) << language.code;
    }
}

}  // namespace
