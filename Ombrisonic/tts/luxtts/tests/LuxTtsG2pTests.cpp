#include "ombrisonic/tts/luxtts/LuxTtsG2p.h"

#include "LuxTtsLexiconFixture.h"

#include <gtest/gtest.h>

namespace ombrisonic {
namespace {

const std::string kExclamation = "\u02C8\u025Bkskl\u0259m\u02CCe\u026A\u0283\u0259n";
const std::string kDot = "d\u02C8\u0251\u02D0t";

class LuxTtsG2pTest : public ::testing::Test {
protected:
    tvtest::ScratchDir scratch;
    LuxTtsG2p g2p = luxtts_test::fixtureG2p(scratch);
};

TEST_F(LuxTtsG2pTest, RunsClauseMarksAndSpaces) {
    struct Row {
        const char* text;
        std::string phonemes;
    };
    const std::vector<Row> rows = {
        {"", ""},
        {"  & %  ", ""},
        {"Hello, world.", "lhello, lworld."},
        {"Hi. Bye.", "lhi.lbye."},
        {"wait\u2026 what", "lwaitlwhat"},
        {"a\u2014b", "la; lb"},
        {"a \u2013 b", "la; lb"},
        {"Hello!!", "mhello " + kExclamation + "!"},
        {"x.y", "mx " + kDot + " ly"},
        {"x,y", "mx ly"},
        {"Really?!", "lreally!"},
        {", hello", ", lhello"},
        // A compound without a row of its own: the parts joined, the last one as the last word.
        {"well-known", "mwelllknown"},
        {"well - known", "mwell lknown"},
        {"3-4", ""},
        // The parenthesis keeps "to be" from being a phrase and puts a pause after "to".
        {"to (be)", "t\u02C8u\u02D0 b\u02C8i\u02D0"},
        // A phrase ending the run without a final form is said word by word; elsewhere its mid form.
        {"hello to be", "mhello t\u0259 b\u02C8i\u02D0"},
        {"to be hello", "t\u0259bi lhello"},
    };
    for (const Row& row : rows) EXPECT_EQ(g2p.convert(row.text), row.phonemes) << row.text;
}

TEST_F(LuxTtsG2pTest, Tokens) {
    const auto tokens = LuxTtsG2p::tokenize("caf\u00E9 don't 42\u0663x");
    std::vector<std::string> texts;
    for (const auto& token : tokens) texts.push_back(token.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"caf", "\u00E9", "don't", "42\u0663", "x"}));
    EXPECT_EQ(tokens[1].start, 3);
    EXPECT_EQ(tokens[1].end, 4);
    EXPECT_EQ(tokens[3].start, 11);
}

TEST_F(LuxTtsG2pTest, WordClassExpectationsPickHomographs) {
    EXPECT_EQ(g2p.convert("to record"), "t\u0259 \u0279\u026Ak\u02C8\u0254\u02D0\u0279d");
    EXPECT_EQ(g2p.convert("to really record"), "t\u0259 \u0279\u02C8\u026Ali \u0279\u026Ak\u02C8\u0254\u02D0\u0279d");
    // "the" uses the expectation up (and takes its ɹ form before "ɹˈɛkɚd").
    EXPECT_EQ(g2p.convert("to the record"), "t\u0259 \u00F0\u0259\u0279 \u0279\u02C8\u025Bk\u025Ad");
    EXPECT_EQ(g2p.convert("have read read read"), "h\u00E6v \u0279\u02C8\u025Bd \u0279\u02C8\u025Bd \u0279\u02C8i\u02D0d");
    struct Row {
        const char* word;
        std::optional<std::string> base;
    };
    const Row rows[] = {{"won't", "will"}, {"didn't", "did"},  {"we'll", "will"}, {"they've", "have"},
                        {"it\u2019s", "is"}, {"i", std::nullopt}, {"I", "i"},     {"Cat", "cat"}};
    for (const Row& row : rows) EXPECT_EQ(LuxTtsG2p::contractionBase(row.word), row.base) << row.word;
}

TEST_F(LuxTtsG2pTest, VariantsFollowTheNeighbours) {
    // No later stress: the unstressed form, flapped before a vowel.
    EXPECT_EQ(g2p.convert("that owl"), "\u00F0\u0259\u027E a\u028Al");
    EXPECT_EQ(g2p.convert("that cow"), "\u00F0\u0259t ka\u028A");
    // A later stressed word keeps the full forms.
    EXPECT_EQ(g2p.convert("that apple"), "\u00F0\u00E6\u027E \u02C8\u00E6p\u0259l");
    EXPECT_EQ(g2p.convert("that cat"), "\u00F0\u00E6t k\u02C8\u00E6t");
    EXPECT_EQ(g2p.convert("are owl"), "\u0259\u02D0\u0279 a\u028Al");
    EXPECT_EQ(g2p.convert("ah owl"), "\u0259 a\u028Al");
    // The next phoneme skips the stress mark: "ˈɹɛd" begins with ɹ.
    EXPECT_EQ(g2p.convert("the red"), "\u00F0\u0259\u0279 \u02C8\u0279\u025Bd");
    // The last word takes its final form whatever follows.
    EXPECT_EQ(g2p.convert("to"), "t\u0259");
    // A pause word third in a run of four gives the second word its pause form; second or last, nothing.
    EXPECT_EQ(g2p.convert("one two and three four"), "mone two-pause mand mthree mfour");
    EXPECT_EQ(g2p.convert("one and two three"), "mone mand mtwo mthree");
    EXPECT_EQ(g2p.convert("one two and"), "mone mtwo mand");
}

TEST_F(LuxTtsG2pTest, PhrasesAndTheirForms) {
    EXPECT_EQ(g2p.convert("As well"), "\u02C8\u00E6zw\u02C8\u025Bl");
    EXPECT_EQ(g2p.convert("as well"), "\u00E6zw\u02C8\u025Bl");
    // Start forms only and "$atend": not used when the phrase does not end the run.
    EXPECT_NE(g2p.convert("as well hello").rfind("\u00E6zw", 0), 0U);
    EXPECT_EQ(g2p.convert("hello Of course hello"), "mhello \u018FVK\u02C8\u0186\u02D0\u0279S lhello");
    EXPECT_EQ(g2p.convert("hello of course hello"), "mhello \u0259vk\u02C8\u0254\u02D0\u0279s lhello");
}

TEST_F(LuxTtsG2pTest, UnknownWordsAndSpelling) {
    const auto& letters = g2p;
    // FBI: each letter's name with ˌ before its first vowel, ˈ on the last.
    EXPECT_EQ(letters.convert("FBI"), "f\u02CCi\u02D0b\u02CCi\u02D0\u02C8ii\u02D0");
    // "nasa" is in the all-caps list: looked up, not spelled.
    EXPECT_EQ(letters.convert("NASA"), "n\u02C8\u00E6s\u0259");
    EXPECT_EQ(letters.convert("blorf"), "b\u02CCi\u02D0l\u02CCi\u02D0\u02CCoi\u02D0r\u02CCi\u02D0f\u02C8i\u02D0");
    EXPECT_EQ(letters.convert("cats"), "k\u02C8\u00E6ts");
    EXPECT_EQ(letters.convert("dogs"), "d\u02C8\u0254\u0261z");
    EXPECT_EQ(letters.convert("horses"), "h\u02C8\u0254\u02D0\u0279s\u026Az");
    EXPECT_EQ(letters.convert("cat's"), "k\u02C8\u00E6ts");
    EXPECT_EQ(letters.convert("iPhone"), "\u02C8ii\u02D0 f\u02C8o\u028An");
    // A letter without a name is its stress mark alone.
    EXPECT_EQ(letters.convert("QQ"), "\u02CC\u02C8");
    EXPECT_EQ(LuxTtsG2p::splitWordParts("XMLParser"), (std::vector<std::string>{"XML", "Parser"}));
    EXPECT_EQ(LuxTtsG2p::splitWordParts("iPhone"), (std::vector<std::string>{"i", "Phone"}));
    EXPECT_EQ(LuxTtsG2p::splitWordParts("abc123def"), (std::vector<std::string>{"abc", "1", "2", "3def"}));
    EXPECT_EQ(LuxTtsG2p::placeStress("\u02C8k\u00E6t", "\u02CC"), "k\u02CC\u00E6t");
    EXPECT_EQ(LuxTtsG2p::placeStress("st", "\u02C8"), "\u02C8st");
    EXPECT_EQ(LuxTtsG2p::appendSSuffix(""), "");
    EXPECT_EQ(LuxTtsG2p::appendSSuffix("b\u028A\u0283"), "b\u028A\u0283\u026Az");
    EXPECT_EQ(LuxTtsG2p::firstPhoneme("\u02C8\u02CC"), std::nullopt);
    EXPECT_EQ(LuxTtsG2p::homographKey("runs", 0, 1, 0, 0), "verb");
    EXPECT_EQ(LuxTtsG2p::homographKey("run", 0, 1, 0, 2), "past");
    EXPECT_EQ(LuxTtsG2p::homographKey("run", 0, 0, 1, 0), "noun");
}

TEST_F(LuxTtsG2pTest, PhonemizePreparesTheTextFirst) {
    EXPECT_EQ(g2p.phonemize("Hello\uFF0C world..."), "lhello, lworld");
}

}  // namespace
}  // namespace ombrisonic
