/*
 * Checks how a word becomes token ids for alignment. The word is normalised first, prefixed with
 * the word-start mark and split into characters. Pairs are then joined by rank, and each remaining
 * piece is looked up, falling back to its UTF-8 bytes. Ids equal to the blank id are dropped at
 * the end, so the expected lists below depend on whether the mark is in the vocabulary. The last
 * tests cover the JSON loader: what it tolerates, what it refuses, and how a missing file is
 * reported.
 */
#include "ombrisonic/asr/cohere/CohereAlignmentTokenizer.h"
#include "ombrisonic/asr/cohere/CohereAsrError.h"

#include "TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>

namespace ombrisonic {
namespace {

// UTF-8 for U+2581. It stands before the word and also replaces spaces inside it.
const std::string kWordStart = "\xE2\x96\x81";

TEST(CohereAlignmentTokenizer, NormalizesWords) {
    // A full stop survives only between two digits, so "3.5" stays while "end." and ".5" lose
    // theirs. A comma is dropped even there. Folding can change the length: one sharp s becomes
    // two letters.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"Hello,", "hello"},
        {"3.5", "3.5"},
        {"end.", "end"},
        {".5", "5"},
        {"1,000", "1000"},
        {".", ""},
        {"\xE2\x80\x94", ""},                         // em dash
        {"Stra\xC3\x9F" "e", "strasse"},             // Straße
        {"\xC7\xB0", "j\xCC\x8C"},                   // ǰ
        {"\xEF\xAC\x81x", "fix"},                    // ﬁx
        {"\xC5\xBF", "s"},                           // ſ
        {"\xE2\x82\xAC", ""},                        // € is a symbol
        {"  New \t\n York ", "new york"},
        {"\xCE\xA3\xCE\x9F\xCE\xA6\xCE\x9F\xCE\xA3", "\xCF\x83\xCE\xBF\xCF\x86\xCE\xBF\xCF\x83"},  // ΣΟΦΟΣ, final σ folded
        {"\xEA\xAD\xB0", "\xE1\x8E\xA0"},            // U+AB70 -> U+13A0
        {"\xD9\xA3\xD9\xAB\xD9\xA5", "\xD9\xA3.\xD9\xA5"},  // Arabic decimal separator between digits
    };
    for (const auto& [word, normalized] : cases)
        EXPECT_EQ(CohereAlignmentTokenizer::normalizeWord(word), normalized) << word;
}

TEST(CohereAlignmentTokenizer, EncodesWithMergesAndByteFallback) {
    // Ranks: (n,e)=0, (e,w)=1 clash on "new": the lower rank wins; (a,b) and (b,c) tie... see below.
    const std::unordered_map<std::string, int64_t> vocab{
        {kWordStart, 0}, {"n", 1}, {"e", 2}, {"w", 3}, {"ne", 4}, {"new", 5}, {kWordStart + "new", 6},
        {"y", 7}, {"o", 8}, {"r", 9}, {"k", 10}, {"<0xE2>", 11}, {"<0x82>", 12}, {"<0xAC>", 13}, {"<unk>", 14},
        {"ab", 15}, {"a", 16}, {"b", 17}, {"x", 18}};
    // A rule's position in the list is its rank: (n,e) 0, (ne,w) 1, (mark,new) 2, (a,b) 3, (x,a)
    // 4. "new" therefore grows as n+e, ne+w, then mark+new, which is id 6.
    const CohereAlignmentTokenizer tokenizer(
        vocab, {{"n", "e"}, {"ne", "w"}, {kWordStart, "new"}, {"a", "b"}, {"x", "a"}}, kWordStart, "<unk>");
    // The blank is the word-start mark's own id when the vocabulary has one.
    EXPECT_EQ(tokenizer.blankId(), 0);
    EXPECT_EQ(tokenizer.unkId(), 14);
    // "▁new▁york": the leading pair merges up to "▁new"; the inner "▁" stays alone and is dropped as blank.
    EXPECT_EQ(tokenizer.encodeWord("New York"), (std::vector<int64_t>{6, 7, 8, 9, 10}));
    // "xab": (a,b) rank 3 beats (x,a) rank 4.
    EXPECT_EQ(tokenizer.encodeWord("xab"), (std::vector<int64_t>{18, 15}));
    // The dash normalises to nothing, so not even the word-start mark is encoded.
    EXPECT_TRUE(tokenizer.encodeWord("—").empty());

    const CohereAlignmentTokenizer plain({{"a", 0}, {"b", 1}, {"<0xE2>", 2}, {"<0x82>", 3}, {"<0xAC>", 4}}, {},
                                         kWordStart, "<unk>");
    // Without the mark in the vocabulary the blank sits just past the ids in use, here 0 to 4, so
    // it cannot collide with a real token.
    EXPECT_EQ(plain.blankId(), 5);
    // An unknown token that is absent from the vocabulary falls back to id 0, which here is also
    // "a".
    EXPECT_EQ(plain.unkId(), 0);
    // No merges: every scalar alone; "▁" and "ñ" miss the vocab and fall back to bytes.
    EXPECT_EQ(plain.encodeWord("ab"), (std::vector<int64_t>{2, 0, 0, 0, 1}));
    // The mark's bytes E2 96 81 give 2, 0, 0 because only E2 has an entry. Then "a" gives 0, and
    // the two bytes of the last letter give 0, 0.
    EXPECT_EQ(plain.encodeWord("a\xC3\xB1"), (std::vector<int64_t>{2, 0, 0, 0, 0, 0}));
}

TEST(CohereAlignmentTokenizer, EqualRanksMergeLeftmostFirst) {
    // "aaa" with one rule (a,a): the leftmost pair merges, leaving "aa" + "a".
    const CohereAlignmentTokenizer tokenizer({{"a", 1}, {"aa", 2}, {kWordStart, 0}}, {{"a", "a"}}, kWordStart, "<unk>");
    // Merging from the right would give {1, 2} instead.
    EXPECT_EQ(tokenizer.encodeWord("aaa"), (std::vector<int64_t>{2, 1}));
}

TEST(CohereAlignmentTokenizer, LoadsTheFileFormat) {
    // A leading space in " c d" does no harm, and "ab" without a separator forms no rule. The
    // three leading 6s are the mark's bytes, all unknown here.
    const auto tokenizer = CohereAlignmentTokenizer::loadData(
        R"({"model": {"vocab": {"a": 0, "b": 1, "c": 2, "d": 3, "ab": 4, "cd": 5, "<unk>": 6},
                      "merges": ["a b", " c d", "ab"], "unk_token": "<unk>"}, "extra": 1})");
    EXPECT_EQ(tokenizer.unkId(), 6);
    EXPECT_EQ(tokenizer.blankId(), 7);
    EXPECT_EQ(tokenizer.encodeWord("abcd"), (std::vector<int64_t>{6, 6, 6, 4, 5}));
    // Merges may also be two-element arrays. The one-element entry is skipped, and a numeric
    // unk_token counts as not given, hence id 0.
    const auto lists = CohereAlignmentTokenizer::loadData(
        R"({"model": {"vocab": {"a": 0, "b": 1, "ab": 2}, "merges": [["a", "b"], ["a"]], "unk_token": 3}})");
    EXPECT_EQ(lists.unkId(), 0);
    EXPECT_EQ(lists.encodeWord("ab"), (std::vector<int64_t>{0, 0, 0, 2}));

    // One id that is a string or a fraction makes the whole vocabulary count as missing, not just
    // that entry.
    const std::vector<std::pair<std::string, std::string>> refused{
        {"[1]", "Invalid input: Alignment tokenizer JSON root is not an object"},
        {R"({"vocab": {}})", "Invalid input: Alignment tokenizer JSON has no `model`"},
        {R"({"model": {"vocab": {"a": "1"}}})", "Invalid input: Alignment tokenizer JSON has no `model.vocab`"},
        {R"({"model": {"vocab": {"a": 1.5}}})", "Invalid input: Alignment tokenizer JSON has no `model.vocab`"},
        {R"({"model": {}})", "Invalid input: Alignment tokenizer JSON has no `model.vocab`"},
    };
    for (const auto& [json, message] : refused) {
        try {
            CohereAlignmentTokenizer::loadData(json);
            ADD_FAILURE() << json;
        } catch (const CohereAsrError& error) {
            EXPECT_STREQ(error.what(), message.c_str());
        }
    }
    // Malformed JSON surfaces as the parser's own exception, not as a CohereAsrError, so callers
    // have to handle both.
    EXPECT_THROW(CohereAlignmentTokenizer::loadData("{"), nlohmann::json::parse_error);
}

TEST(CohereAlignmentTokenizer, LoadsFromAFile) {
    tvtest::ScratchDir dir;
    try {
        // Must run before the file is written below, since it relies on the path not existing yet.
        CohereAlignmentTokenizer::load(dir / "alignment_tokenizer.json");
        ADD_FAILURE();
    } catch (const CohereAsrError& error) {
        EXPECT_EQ(error.message(), "Alignment tokenizer not found at " + (dir / "alignment_tokenizer.json").string());
        EXPECT_EQ(error.code(), CohereAsrError::Code::modelNotFound);
    }
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is loaded.
    std::ofstream(dir / "alignment_tokenizer.json") << R"({"model": {"vocab": {"▁": 3, "x": 1}}})";
    const auto tokenizer = CohereAlignmentTokenizer::load(dir / "alignment_tokenizer.json");
    EXPECT_EQ(tokenizer.blankId(), 3);
    // The mark encodes to 3, equals the blank and is dropped, leaving only "x".
    EXPECT_EQ(tokenizer.encodeWord("X"), (std::vector<int64_t>{1}));
}

}  // namespace
}  // namespace ombrisonic
