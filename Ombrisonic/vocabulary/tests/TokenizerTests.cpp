/*
 * Checks the tokenizer from both sides: BpeTokenizer directly, for loading, encoding and its error
 * codes, and CtcTokenizer, which reports the inner loader's failures under its own error type. The
 * encoding checks on loaded files share one read-only fixture folder, while the failure checks
 * write a tokenizer.json into a scratch folder of their own. The expected ids are those of the
 * fixture vocabulary, so a change to that file means new numbers here.
 */
#include "ombrisonic/vocabulary/CtcTokenizer.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>

namespace ombrisonic {
namespace {

using Ids = std::vector<std::int64_t>;

const std::filesystem::path fixtureFolder = std::filesystem::path(TV_FIXTURE_DIR) / "vocabulary";

TEST(BpeTokenizer, LoadsTheFixture) {
    const auto tokenizer = BpeTokenizer::load(fixtureFolder);
    EXPECT_EQ(tokenizer.vocab().size(), 30u);
    EXPECT_EQ(tokenizer.addedTokens().size(), 2u);
    // ASSERT rather than EXPECT, because the next line indexes the last of the 17 entries. Finding
    // the pair at 16 also shows that skipped entries leave no gaps in the order.
    ASSERT_EQ(tokenizer.merges().size(), 17u);  // "broken" and "x " skipped
    EXPECT_EQ(tokenizer.merges()[16], (std::pair<std::string, std::string>{"▁", "y"}));
}

TEST(BpeTokenizer, EncodeTable) {
    const auto tokenizer = BpeTokenizer::load(fixtureFolder);
    // With the boundary, "▁" goes in front of the text before merging, so an empty text still
    // gives its id, 1. For "kubernetes" the boundary changes the whole result: one id, 18, with it
    // and four pieces without it.
    struct Case {
        std::string text;
        bool boundary;
        Ids expected;
    } const cases[] = {
        {"", false, {}},
        {"", true, {1}},
        {"Kubernetes", true, {18}},
        {"ＫＵＢＥＲＮＥＴＥＳ", true, {18}},  // full-width: lower-cased, then NFKC
        {"kubernetes", false, {2, 11, 12, 17}},
        {"aaa", true, {20, 21}},              // merges never overlap: ▁a, aa
        {"New York", true, {31, 29, 27, 6, 2}},  // added token wins over vocab
        {"a\tb", false, {19, 30, 4}},         // a tab stays a symbol: <unk> from added_tokens
        {"café", false, {22, 19, 23, 24}},
        {"Q", false, {30}},
    };
    for (const auto& c : cases) EXPECT_EQ(tokenizer.encode(c.text, false, c.boundary), c.expected) << c.text;
    // The middle argument makes no difference to this text.
    EXPECT_EQ(tokenizer.encode("kubernetes", true, true), tokenizer.encode("kubernetes", false, true));
}

TEST(BpeTokenizer, UnknownFallbackChain) {
    // The unknown id comes from the vocabulary's own "<unk>" when no added token supplies one, and
    // is 0 when neither does: "b" becomes 7 here and 0 below.
    const BpeTokenizer vocabUnk({{"<unk>", 7}, {"a", 1}}, {}, {});
    EXPECT_EQ(vocabUnk.encode("ab", false, false), (Ids{1, 7}));
    const BpeTokenizer noUnk({{"a", 1}}, {}, {});
    EXPECT_EQ(noUnk.encode("ab", false, false), (Ids{1, 0}));
    // A merge whose product is not in the vocabulary ("ax") and a repeated pair do no harm: "a"
    // and "b" still join into id 1.
    const BpeTokenizer firstRank({{"ab", 1}, {"a", 2}, {"b", 3}}, {{"a", "x"}, {"a", "b"}, {"a", "b"}}, {});
    EXPECT_EQ(firstRank.encode("ab", false, false), (Ids{1}));
}

TEST(BpeTokenizer, LoadErrors) {
    tvtest::ScratchDir dir;
    // The rows follow the order of the checks: root, model, type, vocab, merges. "Unigram" without
    // a vocab is therefore reported as a wrong type. The type is case-sensitive, an empty vocab
    // counts as present, and merges given as pairs instead of strings count as missing.
    struct Case {
        const char* json;
        BpeTokenizerError::Code code;
        const char* message;
    } const cases[] = {
        {"[1]", BpeTokenizerError::Code::invalidJSON, "Invalid JSON: Root is not a dictionary"},
        {"{}", BpeTokenizerError::Code::missingField, "Missing required field: model"},
        {R"({"model": {"vocab": {}}})", BpeTokenizerError::Code::missingField, "Missing required field: model.type"},
        {R"({"model": {"type": "Unigram"}})", BpeTokenizerError::Code::unsupportedTokenizerType,
         "Unsupported tokenizer type: Unigram. Only 'BPE' is supported."},
        {R"({"model": {"type": "bpe"}})", BpeTokenizerError::Code::unsupportedTokenizerType,
         "Unsupported tokenizer type: bpe. Only 'BPE' is supported."},
        {R"({"model": {"type": "BPE", "merges": []}})", BpeTokenizerError::Code::missingField,
         "Missing required field: model.vocab"},
        {R"({"model": {"type": "BPE", "vocab": {}}})", BpeTokenizerError::Code::missingField,
         "Missing required field: model.merges"},
        {R"({"model": {"type": "BPE", "vocab": {}, "merges": [["a", "b"]]}})", BpeTokenizerError::Code::missingField,
         "Missing required field: model.merges"},
    };
    for (const auto& c : cases) {
        // The temporary stream closes at the end of the statement, so the file is complete before
        // load reads it. Each row overwrites the last one.
        std::ofstream(dir / "tokenizer.json") << c.json;
        try {
            BpeTokenizer::load(dir.path());
            ADD_FAILURE() << c.json;
        } catch (const BpeTokenizerError& error) {
            EXPECT_EQ(error.code(), c.code);
            EXPECT_EQ(std::string(error.what()), c.message);
        }
    }
    std::ofstream(dir / "tokenizer.json") << "{broken";
    // Only the fact of a throw is checked for malformed JSON, not its type or message.
    EXPECT_ANY_THROW(BpeTokenizer::load(dir.path()));
}

TEST(CtcTokenizer, LoadErrorsAndEncodings) {
    tvtest::ScratchDir dir;
    try {
        CtcTokenizer::load(dir.path());
        FAIL();
    } catch (const CtcTokenizerError& error) {
        EXPECT_EQ(error.code(), CtcTokenizerError::Code::tokenizerNotFound);
        // CtcTokenizer names the folder in this message, while BpeTokenizer below names the file.
        // Both checks need the scratch folder still empty.
        EXPECT_EQ(std::string(error.what()), "tokenizer.json not found at " + dir.path().string());
    }
    try {
        BpeTokenizer::load(dir.path());
        FAIL();
    } catch (const BpeTokenizerError& error) {
        EXPECT_EQ(std::string(error.what()), "tokenizer.json not found at " + (dir / "tokenizer.json").string());
    }
    std::ofstream(dir / "tokenizer.json") << R"({"model": {"type": "Unigram"}})";
    try {
        CtcTokenizer::load(dir.path());
        FAIL();
    } catch (const CtcTokenizerError& error) {
        // The inner error's text is kept whole behind the prefix, so the cause stays readable.
        EXPECT_EQ(error.code(), CtcTokenizerError::Code::initializationFailed);
        EXPECT_EQ(std::string(error.what()), "Failed to initialize HuggingFace tokenizer: Unsupported tokenizer type: "
                                             "Unigram. Only 'BPE' is supported.");
    }

    const auto tokenizer = CtcTokenizer::load(fixtureFolder);
    EXPECT_EQ(tokenizer.encode("Kubernetes"), (Ids{18}));
    EXPECT_EQ(tokenizer.encodeWithoutBoundary("Kubernetes"), (Ids{2, 11, 12, 17}));
    // The variant with the boundary comes first. For "Q", which the vocabulary lacks, that is the
    // boundary's 1 followed by the unknown id 30.
    EXPECT_EQ(tokenizer.encodeVariants("Kubernetes"), (std::vector<Ids>{{18}, {2, 11, 12, 17}}));
    EXPECT_EQ(tokenizer.encodeVariants("Q"), (std::vector<Ids>{{1, 30}, {30}}));
}

TEST(CtcTokenizer, DefaultFolderIsTheSmallModels) {
    EXPECT_EQ(CtcTokenizer::defaultModelDirectory().filename(), "parakeet-ctc-110m-coreml");
}

}  // namespace
}  // namespace ombrisonic
