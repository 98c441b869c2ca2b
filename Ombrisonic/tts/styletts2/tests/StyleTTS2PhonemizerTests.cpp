/*
 * Checks the path from English text to StyleTTS2 phonemes. Text is split into words and
 * punctuation, each word is looked up in the lexicon, spelled out as an acronym or handed to a G2P
 * function, and shorthand capitals are then expanded into diphthongs. A stub takes the place of
 * the G2P model and records each word it receives, so a test can assert both the phonemes and
 * which words got as far as the model.
 */
#include "ombrisonic/tts/styletts2/StyleTTS2Error.h"
#include "ombrisonic/tts/styletts2/StyleTTS2Phonemizer.h"

#include "LogCapture.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace ombrisonic {
namespace {

using Pieces = std::vector<std::string>;

// A G2P stand-in that records the words it is asked for.
struct StubG2P {
    std::map<std::string, std::optional<Pieces>> answers;
    bool fails = false;
    // Shared, so that words recorded by the returned function, or by copies of it, can be read
    // through the stub afterwards.
    std::shared_ptr<std::vector<std::string>> asked = std::make_shared<std::vector<std::string>>();

    StyleTTS2Phonemizer::WordG2P function() const {
        // answers and fails are copied at this moment, so a test has to set them before it calls
        // function(); later changes have no effect. An unknown word yields nullopt, the stub's way
        // of saying that the model has no answer.
        return [answers = answers, fails = fails, asked = asked](const std::string& word) -> std::optional<Pieces> {
            asked->push_back(word);
            if (fails) throw std::runtime_error("model exploded");
            const auto it = answers.find(word);
            return it == answers.end() ? std::nullopt : it->second;
        };
    }
};

// Letter names for spelling out acronyms. U has two pieces, which are joined without a space, so
// "US" becomes "jˈu ˈɛs".
PhonemeMap letters() {
    return {{"A", {"ˈA"}}, {"I", {"ˈI"}}, {"U", {"j", "ˈu"}}, {"S", {"ˈɛs"}}, {"N", {"ˈɛn"}}, {"B", {"bˈi"}}};
}

// Hyphens and apostrophes inside a word keep it whole, while other punctuation becomes a token of
// its own. Whitespace separates and is dropped, so blank text gives an empty list.
TEST(StyleTTS2PhonemizerTest, TokenizesWordsAndPunctuation) {
    using T = std::vector<std::string>;
    EXPECT_EQ(StyleTTS2Phonemizer::tokenize("Hello, world!"), (T{"Hello", ",", "world", "!"}));
    EXPECT_EQ(StyleTTS2Phonemizer::tokenize("well-known don't  (x)"), (T{"well-known", "don't", "(", "x", ")"}));
    EXPECT_EQ(StyleTTS2Phonemizer::tokenize("  "), T{});
}

TEST(StyleTTS2PhonemizerTest, ResolvesTokensByTheRules) {
    // The key has no hyphen: "well-known" is found after its hyphen is removed. Likewise "Hello"
    // is found through its lowercase form.
    const PhonemeMap lower{{"hello", {"h", "ə", "l", "ˈO"}}, {"wellknown", {"wˈɛlnˈOn"}}};
    const struct {
        const char* text;
        const char* phonemes;
    } rows[] = {
        {"hello", "həlˈoʊ"},
        {"Hello, hello…", "həlˈoʊ , həlˈoʊ …"},
        {"AI", "ˈeɪ ˈaɪ"},
        {"US", "jˈu ˈɛs"},
        {"NBA", "ˈɛn bˈi ˈeɪ"},
        {"well-known", "wˈɛlnˈoʊn"},
        {"  hello \n", "həlˈoʊ"},
    };
    StubG2P g2p;
    const StyleTTS2Phonemizer phonemizer(lower, letters(), g2p.function());
    for (const auto& row : rows) EXPECT_EQ(phonemizer.phonemize(row.text), row.phonemes) << row.text;
    // Lexicon and letter names covered all the rows, so the model must not have been asked even
    // once.
    EXPECT_TRUE(g2p.asked->empty());
    EXPECT_EQ(phonemizer.phonemize(" \n"), "");
    // Empty text still encodes to the pad id 0, never to an empty list.
    EXPECT_EQ(phonemizer.encode(""), std::vector<std::int32_t>{0});
}

TEST(StyleTTS2PhonemizerTest, FallsBackToTheModelWithTheWordAsWritten) {
    StubG2P g2p;
    g2p.answers["zorp-ish"] = Pieces{"z", "ˈO", "r"};
    g2p.answers["NASAXY"] = Pieces{"n", "A"};
    const StyleTTS2Phonemizer phonemizer({}, letters(), g2p.function());
    EXPECT_EQ(phonemizer.phonemize("zorp-ish"), "zˈoʊr");
    // Six capitals are no acronym; one capital neither.
    EXPECT_EQ(phonemizer.phonemize("NASAXY"), "neɪ");
    // The hyphen and the capitals arrive unchanged, although the lexicon lookup before it uses
    // altered forms.
    EXPECT_EQ(*g2p.asked, (std::vector<std::string>{"zorp-ish", "NASAXY"}));
}

// The English front end of the StyleTTS2 and Cobrant voices (their phonemizer)
// hands the model words only: hosts with ports, IP addresses, version numbers,
// vulgar fractions, hashtags, telephone numbers, ranges and units are said
// first, never passed on as symbols.
TEST(StyleTTS2PhonemizerTest, SymbolsReachTheModelAsWords) {
    const struct {
        const char* text;
        std::vector<std::string> words;
    } rows[] = {
        {"Open localhost:5000", {"Open", "localhost", "colon", "five", "zero", "zero", "zero"}},
        {"Ping 10.0.0.1:8080", {"Ping", "one", "zero", "dot", "zero", "dot", "zero", "dot", "one", "colon", "eight", "zero",
                                "eight", "zero"}},
        {"Version 4.2.1", {"Version", "four", "point", "two", "point", "one"}},
        {"Add \u00BD cup", {"Add", "one", "half", "cup"}},
        {"Follow #TalveroVoice", {"Follow", "hashtag", "Talvero", "Voice"}},
        {"Call (555) 123-4567", {"Call", "five", "five", "five", "one", "two", "three", "four", "five", "six", "seven"}},
        {"Rest 30s", {"Rest", "thirty", "seconds"}},
        {"-12\u00B0C", {"minus", "twelve", "degrees", "Celsius"}},
    };
    for (const auto& row : rows) {
        auto asked = std::make_shared<std::vector<std::string>>();
        // With both maps empty, each word falls through to this function, so the recorded list is
        // the complete normalized text in order. It answers "a" for any word, so phonemize has
        // something to return and does not throw.
        const StyleTTS2Phonemizer phonemizer({}, {}, [asked](const std::string& word) -> std::optional<Pieces> {
            asked->push_back(word);
            return Pieces{"a"};
        });
        phonemizer.phonemize(row.text);
        EXPECT_EQ(*asked, row.words) << row.text;
    }
}

// "AI" is to be read letter by letter, but the empty letter map has no entry for either letter.
// The attempt is logged and the word goes to the model instead. Its answer is one piece holding
// two capitals, both expanded in place, hence no space between them.
TEST(StyleTTS2PhonemizerTest, UnspellableOverrideLogsAndContinues) {
    dltest::LogCapture logs;
    StubG2P g2p;
    g2p.answers["AI"] = Pieces{"ˈAˈI"};
    const StyleTTS2Phonemizer phonemizer({}, {}, g2p.function());
    EXPECT_EQ(phonemizer.phonemize("AI"), "ˈeɪˈaɪ");
    EXPECT_TRUE(logs.contains("Letter-name override 'AI' unspellable (missing per-letter lexicon entries); "
                              "falling back to the bundled pronunciation"));
}

// A model that returns nothing and one that throws end the same way: the written word is passed on
// in place of phonemes, with a different log line for each.
TEST(StyleTTS2PhonemizerTest, NilAndFailingModelPassGraphemes) {
    dltest::LogCapture logs;
    StubG2P nil;
    const StyleTTS2Phonemizer quiet({}, {}, nil.function());
    // A punctuation token resolves the call.
    EXPECT_EQ(quiet.phonemize("foo bar?"), "foo bar ?");
    EXPECT_TRUE(logs.contains("G2P returned nil for 'foo'; passing graphemes"));

    StubG2P failing;
    failing.fails = true;
    const StyleTTS2Phonemizer broken({}, {}, failing.function());
    EXPECT_EQ(broken.phonemize("foo."), "foo .");
    EXPECT_TRUE(logs.contains("G2P failed for 'foo': model exploded; passing graphemes"));

    // Words alone, none resolved and no punctuation, so this call throws where "foo bar?" did not.
    // The error quotes the first 40 of the 56 characters as given, leading spaces included.
    const std::string longText = "  abcdefghij abcdefghij abcdefghij abcdefghij abcdefghij";
    try {
        quiet.phonemize(longText);
        FAIL();
    } catch (const StyleTTS2Error& e) {
        EXPECT_EQ(e.errorCase(), StyleTTS2Error::Case::phonemizationFailed);
        EXPECT_EQ(std::string(e.what()), "StyleTTS2 phonemization failed: no words resolved by lexicon or G2P (input='" +
                                             longText.substr(0, 40) + "')");
    }
}

TEST(StyleTTS2PhonemizerTest, SummaryOnlyWithAMainLexicon) {
    dltest::LogCapture logs;
    // The summary is logged at debug level, so the threshold is lowered for this test. It is
    // process-wide state and is put back at the end.
    const auto savedLevel = AppLogger::minimumLevel();
    AppLogger::setMinimumLevel(AppLogger::Level::debug);
    StubG2P g2p;
    StyleTTS2Phonemizer({}, letters(), g2p.function()).phonemize("AI");
    EXPECT_EQ(logs.countStartingWith("Phonemized "), 0u);
    StyleTTS2Phonemizer({{"hi", {"h", "I"}}}, letters(), g2p.function()).phonemize("hi, AI");
    // The three tokens are "hi", the comma and "AI". The acronym spelled from letter names counts
    // as a lexicon hit; the comma counts as neither hit nor fallback.
    EXPECT_TRUE(logs.contains("Phonemized 3 tokens \u2014 lexicon hits: 2, G2P fallback: 0"));
    AppLogger::setMinimumLevel(savedLevel);
}

TEST(StyleTTS2PhonemizerTest, ExpandsDiphthongCapitals) {
    EXPECT_EQ(StyleTTS2Phonemizer::expandDiphthongs("AOIYWx"), "eɪoʊaɪɔɪaʊx");
}

}  // namespace
}  // namespace ombrisonic
