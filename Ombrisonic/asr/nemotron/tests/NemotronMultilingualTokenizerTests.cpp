/*
 * Decodes short id lists against a ten-entry vocabulary written to a scratch folder. Language tags
 * are recognised by the id set passed to the tokenizer, not by the look of a piece, and the tests
 * vary that set to show the difference. The remaining checks cover lookups in both directions and
 * the bracket stripping that turns a tag into a language code.
 */
#include "ombrisonic/asr/nemotron/NemotronMultilingualTokenizer.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

namespace ombrisonic {
namespace {

class NemotronMultilingualTokenizerTest : public ::testing::Test {
protected:
    NemotronMultilingualTokenizer load(std::set<std::int64_t> tags) {
        const auto path = dir_ / "vocab.json";
        std::ofstream(path, std::ios::binary)
            << R"({"1": "\u2581hello", "2": "\u2581world", "3": "<xx>", "4": "\u2581\u2581a", "5": "\u2581\u2581b",
                  "6": "x\ty", "7": "<en>", "8": "fr", "9": "<de>", "10": "<>"})";
        return NemotronMultilingualTokenizer(path, std::move(tags));
    }
    tvtest::ScratchDir dir_;
};

TEST_F(NemotronMultilingualTokenizerTest, DecodeTable) {
    // 7 <en>, 9 <de>, 8 a bare code and 10 "<>" are tags; 11 is a tag without a piece.
    const auto tokenizer = load({7, 8, 9, 10, 11});
    struct Case {
        std::vector<std::int64_t> ids;
        std::string text;
        std::optional<std::string> language;
    };
    // The first tag that has a piece sets the language: 7 before 9 gives en, while 11 has none and
    // lets 9 give de. An empty code from "<>" differs from no tag at all. Runs of spaces collapse
    // in "a b", but the tab of piece 6 stays, and the unknown id 99 is skipped.
    const Case cases[] = {
        {{7, 1, 2}, "hello world", "en"},
        {{1, 7, 2}, "hello world", "en"},
        {{7, 9, 1}, "hello", "en"},
        {{11, 9, 1}, "hello", "de"},
        {{8, 1}, "hello", "fr"},
        {{10, 1}, "hello", ""},
        {{3, 1}, "<xx> hello", std::nullopt},
        {{4, 5}, "a b", std::nullopt},
        {{1, 6, 2}, "hellox\ty world", std::nullopt},
        {{1, 99, 2}, "hello world", std::nullopt},
        {{}, "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.ids));
        const auto decoded = tokenizer.decode(c.ids);
        EXPECT_EQ(decoded.text, c.text);
        EXPECT_EQ(decoded.detectedLanguage, c.language);
    }
}

TEST_F(NemotronMultilingualTokenizerTest, LooksUpPiecesAndTagIds) {
    const auto tokenizer = load({7, 9});
    EXPECT_EQ(tokenizer.rawToken(1), "\xE2\x96\x81hello");
    EXPECT_EQ(tokenizer.rawToken(42), std::nullopt);
    EXPECT_EQ(tokenizer.langTagTokenId("de"), 9);
    // The lookup is case-sensitive: piece 7 gives en, not EN.
    EXPECT_EQ(tokenizer.langTagTokenId("EN"), std::nullopt);
    EXPECT_EQ(tokenizer.langTagTokenId("xx"), std::nullopt);  // its id is not a tag
}

TEST(NemotronStripAngleBrackets, Table) {
    // A single character is no pair of brackets and stays as it is.
    EXPECT_EQ(stripAngleBrackets("<"), "<");
    EXPECT_EQ(stripAngleBrackets("<fr>"), "fr");
    EXPECT_EQ(stripAngleBrackets("fr"), "fr");
    EXPECT_EQ(stripAngleBrackets("<>"), "");
}

}  // namespace
}  // namespace ombrisonic
