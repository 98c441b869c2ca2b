/*
 * Checks both halves of the vocabulary code: reading vocab.json into a map from id to piece, and
 * joining pieces back into text. The loading cases work on scratch directories, while the text
 * cases use a map built in place and need no file.
 */
#include "ombrisonic/asr/cohere/CohereAsrError.h"
#include "ombrisonic/asr/cohere/CohereVocabulary.h"

#include "LogCapture.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>

namespace ombrisonic {
namespace {

using CohereVocabulary::detokenize;

void writeVocab(const tvtest::ScratchDir& dir, const std::string& text) {
    // The temporary stream closes at the end of this statement, so the text is written out before
    // the load opens the file.
    std::ofstream(dir / "vocab.json", std::ios::binary) << text;
}

TEST(CohereVocabulary, LoadsDecimalKeysAndLogsTheCount) {
    tvtest::ScratchDir dir;
    writeVocab(dir, R"({"7": "a", "x": "b", "+8": "c", "-2": "d", "08": "e", "99999999999999999999": "f"})");
    dltest::LogCapture logs;
    const auto vocabulary = CohereVocabulary::loadVocabulary(dir.path());
    // "x" and the 20-digit key, too large for 64 bits, are dropped. "+8" leaves no entry of its
    // own beside "08", so the logged count is 3.
    EXPECT_EQ(vocabulary, (CohereVocabulary::Vocabulary{{7, "a"}, {8, "e"}, {-2, "d"}}));
    EXPECT_TRUE(logs.contains("Loaded vocabulary with 3 tokens"));
}

TEST(CohereVocabulary, RefusesOtherShapes) {
    for (const std::string text : {R"(["a"])", R"({"1": "a", "2": 3})"}) {
        tvtest::ScratchDir dir;
        writeVocab(dir, text);
        try {
            CohereVocabulary::loadVocabulary(dir.path());
            ADD_FAILURE() << text;
        } catch (const CohereAsrError& error) {
            EXPECT_STREQ(error.what(), "Model not found: Invalid vocab.json format");
        }
    }
    tvtest::ScratchDir broken;
    writeVocab(broken, "{");
    // Malformed JSON surfaces as the parser's own exception, whereas well-formed JSON of the wrong
    // shape becomes a CohereAsrError.
    EXPECT_THROW(CohereVocabulary::loadVocabulary(broken.path()), nlohmann::json::parse_error);
    tvtest::ScratchDir missing;
    EXPECT_THROW(CohereVocabulary::loadVocabulary(missing.path()), std::filesystem::filesystem_error);
}

TEST(CohereVocabulary, Detokenizes) {
    const CohereVocabulary::Vocabulary vocabulary{
        {0, "zero"}, {3, "eos"}, {4, "start"}, {10, "\xE2\x96\x81Hello"}, {11, "\xE2\x96\x81world"},
        {12, "<0xE2>"}, {13, "<0x82>"}, {14, "<0xAC>"}, {15, "<0xZZ>"}, {16, "<|en|>"}, {17, "\xE2\x96\x81"},
        {18, ""}, {19, "\t!"}};
    struct Case {
        std::vector<int64_t> tokens;
        std::string text;
    };
    // Byte pieces are joined before UTF-8 is decoded: E2 82 AC makes one euro sign, while E2 82
    // alone ends as a single U+FFFD. 0xZZ is not hex and stays as text. Ids 0, 3 and 4 give
    // nothing although the map has them.
    const std::vector<Case> cases{
        {{}, ""},
        {{10, 11}, "Hello world"},
        {{10, 12, 13, 14, 11}, "Hello\xE2\x82\xAC world"},
        {{10, 12, 13}, "Hello\xEF\xBF\xBD"},
        {{10, 15, 16}, "Hello<0xZZ>"},
        {{0, 3, 4, 10, 99, 18}, "Hello"},
        {{17, 17}, ""},
        {{19, 17}, "!"},
    };
    for (const auto& c : cases) EXPECT_EQ(detokenize(c.tokens, vocabulary), c.text);
    EXPECT_EQ(detokenize({10}, {}), "");
    EXPECT_EQ(CohereVocabulary::byteValue("<0xe2>"), uint8_t{0xE2});
    EXPECT_EQ(CohereVocabulary::byteValue("<0x2>"), std::nullopt);
}

}  // namespace
}  // namespace ombrisonic
