/*
 * Checks the English phonemizer against small word tables held in memory, comparing exact phoneme
 * strings. A recording fallback stands behind the tables, so the tests can also check which words
 * were passed on, and a log capture checks the warnings. Only the last test loads a real model,
 * from the fixture folder.
 */
#include "ombrisonic/g2p/G2PModel.h"
#include "ombrisonic/g2p/KokoroAneError.h"
#include "ombrisonic/g2p/english/KokoroAneEnglishPhonemizer.h"

#include "LogCapture.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace english_phonemizer_tests {

using ombrisonic::KokoroAneEnglishPhonemizer;
using ombrisonic::KokoroAneError;
using Tokens = std::vector<std::string>;

// Builds a phonemizer from fixed tables. A word's tokens are joined without spaces, so hello gives
// həlˈO. The entries with no tokens are deliberate and serve the WordSteps test.
KokoroAneEnglishPhonemizer englishPhonemizer(bool british = false, std::unordered_set<std::string> punctuation = {",", "!", ".", "(", ")"}) {
    KokoroAneEnglishPhonemizer::Table lower = {
        {"hello", {"h", "ə", "l", "ˈO"}}, {"world", {"wˈɜɹld"}}, {"don't", {"dˈOnt"}}, {"'tis", {"tˈɪz"}},
        {"us", {"ˈʌs"}},                  {"nasa", {"nˈæsə"}},     {"mother", {"mˈʌðəɹ"}}, {"in", {"ɪn"}},
        {"law", {"lˈɔ"}},                 {"cat", {"kˈæt"}},       {"dog", {"dˈɔɡ"}},      {"fish", {"fˈɪʃ"}},
        {"hi", {"hˈI"}},                  {"dogs", {"dˈɔɡz"}},     {"empty", {}},          {"café", {"kæfˈA"}},
    };
    // The single capitals are letter names, used to spell out acronyms such as FBI.
    KokoroAneEnglishPhonemizer::Table caseSensitive = {
        {"U", {"jˈu"}}, {"S", {"ˈɛs"}}, {"F", {"ˈɛf"}}, {"B", {"bˈi"}}, {"I", {"ˈI"}}, {"NASA", {"nˈæsə"}},
        {"Empty", {}},
    };
    std::unordered_map<std::string, std::string> custom = {{"Talvero", "tælvˈɛɹO"}};
    return KokoroAneEnglishPhonemizer(std::move(lower), std::move(caseSensitive), std::move(custom),
                                      std::move(punctuation), british);
}

// Records each key before deciding on an answer, so keys that fail or have no answer are counted
// too. The returned function holds a pointer to this object, which must therefore outlive it.
struct CountingFallback {
    std::vector<std::string> keys;
    std::unordered_map<std::string, Tokens> answers;
    KokoroAneEnglishPhonemizer::WordFallback function() {
        return [this](const std::string& key) -> std::optional<Tokens> {
            keys.push_back(key);
            if (key == "boom") throw std::runtime_error("model exploded");
            if (const auto found = answers.find(key); found != answers.end()) return found->second;
            return std::nullopt;
        };
    }
};

TEST(KokoroAneEnglishPhonemizer, Sentences) {
    const auto phonemizer = englishPhonemizer();
    CountingFallback fallback;
    // The entry for mothertomorrow is not expected to be used, as the key list at the end of the
    // test shows.
    fallback.answers = {{"zork's", {"z", "ˈɔ", "ɹ", "k", "s"}}, {"mothertomorrow", {"X"}}, {"extras", {"ˈɛkstɹəz"}}};
    struct Case {
        std::string input;
        std::string expected;
    };
    // Several rows work as pairs. US is spelled by letter names while us is read as a word. The
    // possessive follows the last sound: s after cat, z after dog, ᵻz after fish. EXTRAS has no
    // entry and reaches the fallback in lower case. The decomposed cafe must match the composed
    // table key.
    const std::vector<Case> cases = {
        {"Hello, world!", "həlˈO, wˈɜɹld!"},
        {"(hi)", "( hˈI)"},
        {"don\u2019t", "dˈOnt"},
        {"'Tis", "tˈɪz"},
        {"'hello", "həlˈO"},  // the apostrophe is not allowed here: dropped
        {"dogs'", "dˈɔɡz"},
        {"US us", "jˈu ˈɛs ˈʌs"},
        {"NASA FBI", "nˈæsə ˈɛf bˈi ˈI"},
        {"Talvero", "tælvˈɛɹO"},
        {"mother-in-law's", "mˈʌðəɹ ɪn lˈɔz"},
        {"cat's dog's fish's", "kˈæts dˈɔɡz fˈɪʃᵻz"},
        {"zork's", "zˈɔɹks"},
        {"EXTRAS", "ˈɛkstɹəz"},
        {"-- hi", "hˈI"},
        {"cafe\u0301", "kæfˈA"},
        {"...", "..."},
    };
    for (const auto& c : cases) EXPECT_EQ(phonemizer.phonemize(c.input, fallback.function()), c.expected) << c.input;
    // Unknown possessive stems and acronyms are never sent on their own.
    EXPECT_EQ(fallback.keys, (std::vector<std::string>{"zork's", "extras"}));
}

TEST(KokoroAneEnglishPhonemizer, Failures) {
    // No punctuation is allowed here, so an input of dots leaves nothing to output.
    const auto phonemizer = englishPhonemizer(false, {});
    CountingFallback fallback;
    // FAIL returns from the enclosing function, which must be void; inside this lambda it ends
    // only the one check. An exception of another type is not caught here and fails the test.
    const auto expectMessage = [&](const std::string& text, const std::string& message) {
        try {
            phonemizer.phonemize(text, fallback.function());
            FAIL() << text;
        } catch (const KokoroAneError& e) {
            EXPECT_EQ(e.errorCase(), KokoroAneError::Case::inputProcessingFailed);
            EXPECT_EQ(std::string(e.what()), "KokoroAne input processing failed: " + message);
        }
    };
    expectMessage(" \n\t", "(empty input)");
    // The message quotes the input without its surrounding spaces.
    expectMessage(" ... ", "produced no phonemes for input '...'");
    dltest::LogCapture logs;
    expectMessage("qwzx", "produced no phonemes for input 'qwzx'");
    EXPECT_TRUE(logs.contains("G2P returned nil for word 'qwzx' \u2014 skipping"));
    // A fallback that throws is not treated like one that returns nothing: the error is logged and
    // reaches the caller, even though hi had a pronunciation.
    EXPECT_THROW(phonemizer.phonemize("hi boom", fallback.function()), std::runtime_error);
    EXPECT_TRUE(logs.contains("G2P failed on word 'boom': model exploded"));
}

TEST(KokoroAneEnglishPhonemizer, WordSteps) {
    const auto phonemizer = englishPhonemizer();
    CountingFallback fallback;
    // An empty case-sensitive entry ends the lexicon step without the lower-case table.
    EXPECT_EQ(phonemizer.phonemizeWord("Empty", true, fallback.function()), std::nullopt);
    // The fallback is still asked after the empty entry, and with the lower-case key. Checked
    // before the next call, so the list holds just this one request.
    EXPECT_EQ(fallback.keys, (std::vector<std::string>{"empty"}));
    EXPECT_EQ(phonemizer.phonemizeWord("empty", false, fallback.function()), std::nullopt);
    // A very deep possessive gives up instead of recursing without end.
    std::string deep = "cat";
    for (int i = 0; i < 500; ++i) deep += "'s";
    EXPECT_EQ(phonemizer.phonemizeWord(deep, false, fallback.function()), std::nullopt);
    // Two endings still resolve, from the inside out: cat gives kˈæt, the first ending adds s, and
    // the second adds ᵻz because the word now ends in s.
    EXPECT_EQ(phonemizer.phonemizeWord("cat's's", false, fallback.function()), "kˈætsᵻz");
}

TEST(KokoroAneEnglishPhonemizer, LetterNameOverrideThatCannotBeSpelled) {
    // The only entry is the whole word ai; there are none for the letters A and I. The spelling
    // therefore fails, and the table entry is used after a warning.
    KokoroAneEnglishPhonemizer phonemizer({{"ai", {"ˈI"}}}, {}, {}, {}, false);
    dltest::LogCapture logs;
    EXPECT_EQ(phonemizer.phonemizeWord("AI", false, {}), "ˈI");
    EXPECT_TRUE(logs.contains("Letter-name override 'AI' unspellable (missing per-letter lexicon entries); "
                              "falling back to the bundled pronunciation"));
}

TEST(KokoroAneEnglishPhonemizer, Helpers) {
    // An apostrophe stays with a word when it stands inside or before it, and becomes its own
    // token when it trails. The dot in 3.5 also separates.
    EXPECT_EQ(KokoroAneEnglishPhonemizer::splitTokens("3.5 don't 'em x'"),
              (std::vector<std::string>{"3", ".", "5", "don't", "'em", "x", "'"}));
    EXPECT_EQ(KokoroAneEnglishPhonemizer::tokenizeWords("Rock-n-Roll's"), "rocknroll's");
    EXPECT_EQ(KokoroAneEnglishPhonemizer::possessiveSuffix("", false), "z");
    // With the flag set the ending is ɪz, where the sentence test, built with british false,
    // expects ᵻz.
    EXPECT_EQ(KokoroAneEnglishPhonemizer::possessiveSuffix("fˈɪʃ", true), "ɪz");
    // The rows show what depends on context. ɹ disappears at the end but stays before a vowel, as
    // in ˈɛɹi and ɹˈɛd. A short ɑ becomes ɒ, but one already marked long is left alone.
    const std::vector<std::pair<std::string, std::string>> british = {
        {"kˈɑɹ", "kˈɑː"}, {"fˈIɹ", "fˈIə"}, {"ˈɛɹi", "ˈɛɹi"}, {"bˈæt", "bˈat"},
        {"lˈɑt", "lˈɒt"},  {"lˈɑːt", "lˈɑːt"}, {"ˈOvəɹ", "ˈQvə"}, {"ɹˈɛd", "ɹˈɛd"}, {"bˈɾᵻʔ", "bˈtɪt"},
    };
    for (const auto& [american, expected] : british) {
        EXPECT_EQ(KokoroAneEnglishPhonemizer::normalizePhonemeSymbols(american), expected) << american;
    }
}

TEST(KokoroAneEnglishPhonemizer, FallsBackToTheNeuralModel) {
    ombrisonic::G2PModel model(tvtest::fixturePath("g2p/english"));
    // Hello is in the table while cab is not, so only cab needs the model. Its result carries no
    // stress mark.
    const auto phonemizer = englishPhonemizer();
    EXPECT_EQ(phonemizer.phonemize("Hello, cab!", model), "həlˈO, kæb!");
}

}  // namespace english_phonemizer_tests
