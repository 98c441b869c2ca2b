/*
 * Checks a BERT tokenizer in two respects: how a vocabulary file turns into ids, and how a list of
 * characters is encoded to a fixed length. The loading tests write real files through a fixture,
 * because line endings and blank lines matter there. The encoding tests use a six-entry vocabulary
 * built in memory, from which the expected ids can be read off directly.
 */
#include "ombrisonic/g2p/mandarin/MandarinBertTokenizer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace mandarin_bert_tokenizer_tests {

using ombrisonic::MandarinBertTokenizer;
using Ids = std::vector<std::int32_t>;

// The directory carries the name of the running test, so tests of this fixture do not overwrite
// each other's vocabulary file, and it is removed after each test.
class MandarinBertTokenizerFiles : public testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::path(testing::TempDir()) /
               (std::string("mandarin_bert_vocab_") + testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::filesystem::path write(const std::string& text) {
        const auto path = dir_ / "vocab.txt";
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the caller opens the file. Binary mode keeps "\n" and "\r\n" exactly as given.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    // Turns the outcome into text for comparison. Any exception other than LoadError passes
    // through and fails the test.
    std::string loadError(const std::string& text) {
        try {
            MandarinBertTokenizer::load(write(text));
        } catch (const MandarinBertTokenizer::LoadError& error) {
            return error.errorDescription();
        }
        return "(no error)";
    }
    std::filesystem::path dir_;
};

TEST_F(MandarinBertTokenizerFiles, IdsAreLineNumbers) {
    // LF, CRLF and a missing final newline must give the same four entries: the carriage return is
    // not part of a token, and the last newline adds no empty one.
    for (const std::string text : {"[PAD]\n[UNK]\n[CLS]\n[SEP]\n", "[PAD]\r\n[UNK]\r\n[CLS]\r\n[SEP]\r\n", "[PAD]\n[UNK]\n[CLS]\n[SEP]"}) {
        const auto tokenizer = MandarinBertTokenizer::load(write(text));
        EXPECT_EQ(tokenizer.padId(), 0);
        EXPECT_EQ(tokenizer.unkId(), 1);
        EXPECT_EQ(tokenizer.clsId(), 2);
        EXPECT_EQ(tokenizer.sepId(), 3);
        EXPECT_EQ(tokenizer.vocab().size(), 4u);
    }
    // The blank second line takes id 1, which moves [UNK] to 2 and 好 to 5.
    const auto shifted = MandarinBertTokenizer::load(write("[PAD]\n\n[UNK]\n[CLS]\n[SEP]\n好\n[PAD]\n"));
    EXPECT_EQ(shifted.unkId(), 2);
    EXPECT_EQ(shifted.vocab().at(""), 1);
    EXPECT_EQ(shifted.vocab().at("好"), 5);
    EXPECT_EQ(shifted.padId(), 6);  // the later line wins
}

TEST_F(MandarinBertTokenizerFiles, LoadErrors) {
    EXPECT_EQ(loadError(""), "BERT vocab at " + (dir_ / "vocab.txt").string() + " is empty");
    // Blank lines count as entries, so this file is not empty and fails on the special tokens
    // instead, with [CLS] reported first.
    EXPECT_EQ(loadError("\n\n\n"), "BERT vocab is missing required special token '[CLS]'");
    EXPECT_EQ(loadError("[CLS]\n[PAD]\n[UNK]\n"), "BERT vocab is missing required special token '[SEP]'");
    EXPECT_EQ(loadError("[CLS]\n[SEP]\n[UNK]\n"), "BERT vocab is missing required special token '[PAD]'");
    EXPECT_EQ(loadError("[CLS]\n[SEP]\n[PAD]\n"), "BERT vocab is missing required special token '[UNK]'");
    // A file that cannot be found raises the standard library's error, not LoadError.
    EXPECT_THROW(MandarinBertTokenizer::load(dir_ / "missing.txt"), std::filesystem::filesystem_error);
}

MandarinBertTokenizer bertFixture() {
    return MandarinBertTokenizer({{"[PAD]", 0}, {"[UNK]", 1}, {"[CLS]", 2}, {"[SEP]", 3}, {"你", 4}, {"好", 5}});
}

TEST(MandarinBertTokenizer, EncodeBracketsAndPads) {
    // The space gets no token of its own, but it still has a position: it shares 2 with the 好 that
    // follows, so the positions match the input one to one.
    const auto encoded = bertFixture().encode({"你", " ", "好"}, 8);
    EXPECT_EQ(encoded.inputIds, (Ids{2, 4, 5, 3, 0, 0, 0, 0}));
    EXPECT_EQ(encoded.attentionMask, (Ids{1, 1, 1, 1, 0, 0, 0, 0}));
    EXPECT_EQ(encoded.tokenTypeIds, Ids(8, 0));
    EXPECT_EQ(encoded.tokenPositionForChar, (std::vector<std::int64_t>{1, 2, 2}));

    // "X" is not in the vocabulary and becomes [UNK], id 1. Two characters plus the two brackets
    // fill length 4 with no padding.
    const auto unknown = bertFixture().encode({"好", "X"}, 4);
    EXPECT_EQ(unknown.inputIds, (Ids{2, 5, 1, 3}));

    // Length 2 has room for [CLS] and [SEP] alone, so no character gets a position; length 1
    // cannot hold both and is refused.
    const auto bare = bertFixture().encode({"你", "好"}, 2);
    EXPECT_EQ(bare.inputIds, (Ids{2, 3}));
    EXPECT_TRUE(bare.tokenPositionForChar.empty());
    EXPECT_THROW(bertFixture().encode({"你"}, 1), std::invalid_argument);
}

TEST(MandarinBertTokenizer, EncodeKeepsTheFirstCharactersThatFit) {
    // Of 600 characters, 512 - 2 = 510 fit. The last one kept stands at index 510 with id 4, and
    // [SEP] closes the sequence at 511.
    const std::vector<std::string> chars(600, "你");
    const auto encoded = bertFixture().encode(chars, 512);
    ASSERT_EQ(encoded.inputIds.size(), 512u);
    EXPECT_EQ(encoded.tokenPositionForChar.size(), 510u);
    EXPECT_EQ(encoded.tokenPositionForChar.back(), 510);
    EXPECT_EQ(encoded.inputIds[510], 4);
    EXPECT_EQ(encoded.inputIds[511], 3);
    EXPECT_EQ(encoded.attentionMask, Ids(512, 1));
}

}  // namespace mandarin_bert_tokenizer_tests
