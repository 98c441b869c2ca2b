/*
 * Exercises the reading of ARPA language model text into unigram and bigram tables, and the
 * back-off scoring on top of them. Most tests write a small model through loadText and then look
 * at the tables, the scores or the captured log. The file format holds base 10 logarithms while
 * the model keeps natural ones, hence the factor ln10 in the expectations.
 */
#include "ombrisonic/vocabulary/ARPALanguageModel.h"

#include "LogCapture.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>

namespace ombrisonic {
namespace {

constexpr float ln10 = ARPALanguageModel::log10ToNat;

ARPALanguageModel loadText(const std::string& text) {
    tvtest::ScratchDir dir;
    const auto path = dir / "lm.arpa";
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // load opens the file. Binary mode keeps "\r\n" and invalid bytes as written.
    std::ofstream(path, std::ios::binary) << text;
    return ARPALanguageModel::load(path);
}

TEST(ARPALanguageModel, HeaderOnlyFileIsEmpty) {
    const auto model = loadText("\\data\\\nngram 1=0\nngram 2=0\n\n\\end\\\n");
    EXPECT_TRUE(model.unigrams.empty());
    EXPECT_TRUE(model.bigrams.empty());
    EXPECT_FLOAT_EQ(model.score("anything"), -23.026f);
}

TEST(ARPALanguageModel, ReadsUnigramsAndBigramsInEveryLayout) {
    // Has to exist before the load, since the messages checked at the end are logged while
    // reading.
    dltest::LogCapture logs;
    // Mixes CRLF and LF, tabs and spaces, and entries with and without back-off. The unreadable
    // back-off of "dog" turns into 0 and the entry is kept. Nothing after the end marker is read,
    // even with blanks around it, so "after" is not among the three unigrams.
    const auto model = loadText(
        "\\data\\\r\nngram 1=3\r\n\n\\1-grams:\n-1.0\tthe\t-0.30103\n-2.0 cat\n-3.0\tdog\tnotanumber\n"
        "-9.0\tcat\n"  // listed twice: the later entry wins
        "-2.5\tcat\n"
        "\\2-grams:\n-0.5\tthe cat\t-0.1\n-0.7\tthe\tdog\n-0.9 cat dog\nbad\tline here\n"
        "\\3-grams:\n-0.2\tthe cat dog\nworse three gram\n  \\end\\  \n-4.0\tafter\n");
    ASSERT_EQ(model.unigrams.size(), 3u);
    EXPECT_EQ(model.unigrams.at("the"), (ARPALanguageModel::Entry{-1.0f * ln10, -0.30103f * ln10}));
    EXPECT_EQ(model.unigrams.at("cat"), (ARPALanguageModel::Entry{-2.5f * ln10, 0}));
    EXPECT_EQ(model.unigrams.at("dog"), (ARPALanguageModel::Entry{-3.0f * ln10, 0}));
    EXPECT_EQ(model.bigrams.at("the").at("cat"), (ARPALanguageModel::Entry{-0.5f * ln10, -0.1f * ln10}));
    EXPECT_EQ(model.bigrams.at("the").at("dog"), (ARPALanguageModel::Entry{-0.7f * ln10, 0}));
    EXPECT_EQ(model.bigrams.at("cat").at("dog"), (ARPALanguageModel::Entry{-0.9f * ln10, 0}));
    // The whole log is compared: the well-formed trigram is passed over silently, whereas a
    // malformed line is reported even in that section.
    EXPECT_EQ(logs.messages(), (std::vector<std::string>{"Skipping malformed ARPA line: bad\tline here",
                                                         "Skipping malformed ARPA line: worse three gram"}));
}

TEST(ARPALanguageModel, ScoreTable) {
    // The header and the end marker are left out; the section titles alone are enough for loading.
    const auto model = loadText("\\1-grams:\n-1.0\tthe\t-0.5\n-2.0\tcat\n\\2-grams:\n-0.25\tthe cat\n");
    struct Case {
        const char* word;
        std::optional<std::string> previous;
        float expected;
    } const cases[] = {
        {"cat", "the", -0.25f * ln10},                   // bigram alone, no back-off
        {"the", "cat", -1.0f * ln10},                    // cat has back-off 0
        {"cat", std::nullopt, -2.0f * ln10},             // unigram
        {"cat", "stranger", -2.0f * ln10},               // unknown context: no back-off
        {"the", "the", -0.5f * ln10 + -1.0f * ln10},     // back-off plus unigram
        {"zebra", "the", -0.5f * ln10 + -23.026f},       // unknown word
    };
    // Worked through for "the" after "the": there is no such bigram, so the back-off -0.5 and the
    // unigram -1.0 add up to -1.5, or about -3.454 in natural logs.
    for (const auto& c : cases) EXPECT_FLOAT_EQ(model.score(c.word, c.previous), c.expected) << c.word;
}

TEST(ARPALanguageModel, LastLineWithoutNewlineAndLinesAcrossChunks) {
    std::string text = "\\1-grams:\n";
    // Enough lines to span several 64 KiB reads.
    for (int i = 0; i < 9000; ++i) text += "-1.5\tw" + std::to_string(i) + "\n";
    // Ends without a newline, so the reader must also deliver what is left at the end of the file.
    // The 9000 generated lines take 97,890 bytes, more than one 64 KiB read, and this one makes
    // 9001.
    text += "-0.5\tlast";
    const auto model = loadText(text);
    EXPECT_EQ(model.unigrams.size(), 9001u);
    EXPECT_FLOAT_EQ(model.score("w8999"), -1.5f * ln10);
    EXPECT_FLOAT_EQ(model.score("last"), -0.5f * ln10);
}

TEST(ARPALanguageModel, InvalidUtf8LineIsSkippedAndLoadingGoesOn) {
    dltest::LogCapture logs;
    const auto model = loadText("\\1-grams:\n-1.0\tok\n-1.0\tbad\xff\xfe\n-2.0\tafter\n");
    // The bad bytes cost only their own line: "ok" before it and "after" behind it are both kept.
    EXPECT_EQ(model.unigrams.size(), 2u);
    EXPECT_TRUE(model.unigrams.count("after"));
    EXPECT_EQ(logs.countStartingWith("Skipping malformed ARPA line: "), 1u);
}

TEST(ARPALanguageModel, MissingFileThrowsCannotOpen) {
    tvtest::ScratchDir dir;
    const auto path = dir / "absent.arpa";
    try {
        ARPALanguageModel::load(path);
        // Reached only if load returns normally; without it the test would pass when nothing is
        // thrown.
        FAIL();
    } catch (const ARPAError& error) {
        EXPECT_EQ(error.code(), ARPAError::Code::cannotOpen);
        EXPECT_EQ(std::string(error.what()), "Cannot open ARPA file: " + path.string());
    }
    // A directory exists as a path but cannot be read as a model, and must fail with the same
    // error type.
    EXPECT_THROW(ARPALanguageModel::load(dir.path()), ARPAError);
}

}  // namespace
}  // namespace ombrisonic
