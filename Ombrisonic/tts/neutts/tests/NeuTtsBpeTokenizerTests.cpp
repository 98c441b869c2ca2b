/*
 * Checks the tokenizer that is built from a tokenizer.json: encoding, merge ranks, the choice of
 * split pattern, token lookup and the errors for bad files. Many cases take the small JSON of
 * minimalTokenizer, change one part and load it through TokenizerFile, which writes it to a
 * scratch directory first. The others use the shared fixture, whole or damaged.
 */
#include "ombrisonic/tts/neutts/NeuTtsBpeTokenizer.h"

#include "NeuTtsFixtures.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace ombrisonic {
namespace {

using neutts_test::writeText;

// The two ASCII byte characters of "ab", and their merge, in a minimal file.
nlohmann::json minimalTokenizer() {
    return nlohmann::json::parse(R"({"model": {"vocab": {"a": 1, "b": 2, "ab": 3, "c": 4, "\u0120": 5},
                                             "merges": ["a b"]}})");
}

// Raw text is accepted besides JSON so that broken files can be written too. In
// TokenizerFile(json).load() the temporary and its dir end with the statement, so the loaded
// tokenizer must not need the file afterwards.
struct TokenizerFile {
    tvtest::ScratchDir dir;
    explicit TokenizerFile(const nlohmann::json& json) { writeText(dir / "tokenizer.json", json.dump()); }
    explicit TokenizerFile(const std::string& text) { writeText(dir / "tokenizer.json", text); }
    NeuTtsBpeTokenizer load() const { return NeuTtsBpeTokenizer(dir / "tokenizer.json"); }
};

TEST(NeuTtsBpeTokenizerTest, EncodesTheFixtureWithMergesAndDropsUnknownSymbols) {
    const NeuTtsBpeTokenizer tokenizer(neutts_test::tokenizerFixture());
    EXPECT_TRUE(tokenizer.encode("").empty());
    // "hello" -> he ll o -> hell o; " world" -> Ġw or l d.
    EXPECT_EQ(tokenizer.encode("hello world"), (std::vector<std::int64_t>{258, 'o', 259, 260, 'l', 'd'}));
    // Special tokens typed as text are split like any text.
    EXPECT_EQ(tokenizer.encode("<|speech_0|>").size(), 12U);
    // The lookup finds the whole token as one id, although encode splits the same text into 12
    // single characters.
    EXPECT_EQ(tokenizer.tokenId("<|speech_0|>"), 400);
    EXPECT_EQ(tokenizer.tokenId("hell"), 258);
    EXPECT_EQ(tokenizer.tokenId("nothing"), std::nullopt);
}

// A merge's rank is its index in the array, and elements of the wrong form are skipped but still
// counted. The third element is skipped in both forms, so "b c" has rank 3 although only three
// merges are kept.
TEST(NeuTtsBpeTokenizerTest, MergeFormsGiveTheSameRanksAndSkippedElementsShiftRanks) {
    auto strings = minimalTokenizer();
    strings["model"]["merges"] = nlohmann::json::parse(R"(["a b", "c a", 7, "b c"])");
    auto pairs = minimalTokenizer();
    pairs["model"]["merges"] = nlohmann::json::parse(R"([["a", "b"], ["c", "a"], ["x"], ["b", "c"]])");
    const auto fromStrings = TokenizerFile(strings).load();
    const auto fromPairs = TokenizerFile(pairs).load();
    EXPECT_EQ(fromStrings.mergeRank(), fromPairs.mergeRank());
    EXPECT_EQ(fromStrings.mergeRank().at("b c"), 3);
    EXPECT_EQ(fromStrings.mergeRank().size(), 3U);
}

// "abc" merges to "ab" and then to "abc", which has no id, so nothing is returned; the encoder
// does not fall back to "ab" and "c".
TEST(NeuTtsBpeTokenizerTest, AMergedSymbolMissingFromTheVocabularyGivesNoId) {
    auto json = minimalTokenizer();
    json["model"]["merges"] = nlohmann::json::parse(R"(["a b", "ab c"])");
    EXPECT_TRUE(TokenizerFile(json).load().encode("abc").empty());
    // The space starts a new piece, so the "ab c" merge cannot apply across it and the ids are
    // those of "ab", the space and "c".
    EXPECT_EQ(TokenizerFile(json).load().encode("ab c"), (std::vector<std::int64_t>{3, 5, 4}));
}

// Only a Split with a Regex pattern sets the pattern, either at the top or inside a Sequence. A
// String pattern, a Sequence without a Split and a value that is not an object all give the
// default.
TEST(NeuTtsBpeTokenizerTest, PreTokenizerVariantsChooseThePattern) {
    struct Case {
        const char* preTokenizer;
        std::string pattern;
    };
    const std::string fallback = NeuTtsBpeTokenizer::defaultSplitPattern;
    const Case cases[] = {
        {"null", fallback},
        {R"({"type": "Split", "pattern": {"Regex": "[a-z]"}})", "[a-z]"},
        {R"({"type": "Split", "pattern": {"String": " "}})", fallback},
        {R"({"type": "Sequence", "pretokenizers": [{"type": "ByteLevel"}, {"type": "Split", "pattern": {"Regex": "\\s+"}}]})",
         "\\s+"},
        {R"({"type": "Sequence", "pretokenizers": [{"type": "ByteLevel"}]})", fallback},
        {R"("Split")", fallback},
    };
    for (const auto& c : cases) {
        auto json = minimalTokenizer();
        // "null" stands for a file without the pre_tokenizer key, not for a JSON null. The
        // std::string makes this a comparison of text, not of pointers.
        if (std::string(c.preTokenizer) != "null") json["pre_tokenizer"] = nlohmann::json::parse(c.preTokenizer);
        EXPECT_EQ(TokenizerFile(json).load().pattern(), c.pattern) << c.preTokenizer;
    }
    // With the pattern \s+ only whitespace is kept.
    auto json = minimalTokenizer();
    // The matches of the pattern are the pieces to encode, not the separators between them, so "ab
    // ab" yields only the space.
    json["pre_tokenizer"] = nlohmann::json::parse(R"({"type": "Split", "pattern": {"Regex": "\\s+"}})");
    EXPECT_EQ(TokenizerFile(json).load().encode("ab ab"), (std::vector<std::int64_t>{5}));
}

// The added id 20 replaces the vocabulary's 9 for <|x|>. Entries without an id, without content or
// that are not objects are skipped, so <|y|> gets 21 from its second entry. A vocabulary value
// that is not a number gives no id.
TEST(NeuTtsBpeTokenizerTest, AddedTokensWinAndOddEntriesAreSkipped) {
    auto json = minimalTokenizer();
    json["model"]["vocab"]["<|x|>"] = 9;
    json["model"]["vocab"]["odd"] = "text";
    json["added_tokens"] = nlohmann::json::parse(
        R"([{"content": "<|x|>", "id": 20}, {"content": "<|y|>"}, {"id": 4}, "z", {"content": "<|y|>", "id": 21}])");
    const auto tokenizer = TokenizerFile(json).load();
    EXPECT_EQ(tokenizer.tokenId("<|x|>"), 20);
    EXPECT_EQ(tokenizer.tokenId("<|y|>"), 21);
    EXPECT_EQ(tokenizer.tokenId("odd"), std::nullopt);
    EXPECT_EQ(tokenizer.addedTokens().size(), 2U);
}

// The checks run from the root to vocab to merges, and each case passes the earlier ones: an empty
// vocab object is accepted, so the next message is about merges.
TEST(NeuTtsBpeTokenizerTest, MalformedFilesFailWithTheirMessages) {
    const std::pair<const char*, const char*> cases[] = {
        {R"([1, 2])", "Malformed tokenizer.json: root is not an object"},
        {R"({"model": []})", "Malformed tokenizer.json: missing model.vocab"},
        {R"({"model": {"vocab": []}})", "Malformed tokenizer.json: missing model.vocab"},
        {R"({"model": {"vocab": {}}})", "Malformed tokenizer.json: missing model.merges"},
        {R"({"model": {"vocab": {}, "merges": {}}})", "Malformed tokenizer.json: missing model.merges"},
    };
    for (const auto& [text, message] : cases) {
        try {
            TokenizerFile(std::string(text)).load();
            ADD_FAILURE() << text;
        } catch (const NeuTtsBpeTokenizer::TokenizerError& error) {
            EXPECT_STREQ(error.what(), message);
        }
    }
    // Text that is not JSON keeps the parser's own exception and is not turned into a
    // TokenizerError.
    EXPECT_THROW(TokenizerFile(std::string("{\"model\"")).load(), nlohmann::json::exception);
    auto json = minimalTokenizer();
    json["pre_tokenizer"] = nlohmann::json::parse(R"({"type": "Split", "pattern": {"Regex": "(unclosed"}})");
    // An invalid regular expression already fails while loading, not at the first encode.
    EXPECT_THROW(TokenizerFile(json).load(), std::runtime_error);
    tvtest::ScratchDir dir;
    EXPECT_ANY_THROW(NeuTtsBpeTokenizer(dir / "absent.json"));
}

// The nested repeats can split a run of a's in a number of ways that doubles with each letter, and
// the final "c" makes all of them fail. Loading accepts the pattern; encode has to give up with an
// error instead of searching on.
TEST(NeuTtsBpeTokenizerTest, ARunawayPatternEndsWithTheTokenizerError) {
    auto json = minimalTokenizer();
    json["pre_tokenizer"] = nlohmann::json::parse(R"({"type": "Split", "pattern": {"Regex": "(a+)+b"}})");
    const auto tokenizer = TokenizerFile(json).load();
    EXPECT_THROW(tokenizer.encode(std::string(40, 'a') + "c"), NeuTtsBpeTokenizer::TokenizerError);
}

TEST(NeuTtsBpeTokenizerTest, TruncatedAndByteFlippedFilesFailCleanly) {
    const auto original = neutts_test::readText(neutts_test::tokenizerFixture());
    // The first cut is 0, so the empty file is covered as well.
    for (std::size_t cut = 0; cut < original.size(); cut += 97) {
        EXPECT_ANY_THROW(TokenizerFile(original.substr(0, cut)).load()) << cut;
    }
    // XOR with a nonzero constant changes the byte every time. Some changed files still load, for
    // example when a letter within a string differs, so encode runs too and both outcomes are
    // accepted.
    for (std::size_t at = 0; at < original.size(); at += 31) {
        auto flipped = original;
        flipped[at] = static_cast<char>(flipped[at] ^ 0x5A);
        try {
            TokenizerFile(flipped).load().encode("hello world");
        } catch (const std::exception&) {
            // Any error is fine; reading past the data or crashing is not.
        }
    }
}

}  // namespace
}  // namespace ombrisonic
