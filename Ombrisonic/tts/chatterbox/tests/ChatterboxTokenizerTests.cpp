/*
 * Exercises two tokenizers, one working on bytes with ranked merges and one on graphemes with a
 * language tag, from file loading through normalization and encoding to the check of id ranges.
 * The tests write small vocabularies into a scratch directory, build a tokenizer from them and
 * compare ids worked out by hand. Faults in an asset are compared by message through
 * malformedMessage(). Loading and validate() are separate steps: a tokenizer can load with ids
 * that a given table size later refuses.
 */
#include "ombrisonic/tts/chatterbox/ChatterboxError.h"
#include "ombrisonic/tts/chatterbox/ChatterboxNanoTokenizer.h"
#include "ombrisonic/tts/chatterbox/ChatterboxTokenizer.h"

#include "TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <set>

namespace ombrisonic {
namespace {

void writeText(const std::filesystem::path& path, const std::string& text) {
    // The temporary stream is closed at the end of the statement, so the file is complete when a
    // tokenizer opens it. Binary mode keeps line endings as given.
    std::ofstream(path, std::ios::binary) << text;
}

std::string malformedMessage(const std::function<void()>& action) {
    try {
        // Other exception types pass through and fail the test, so a result here also confirms the
        // type and code.
        action();
    } catch (const ChatterboxError& error) {
        EXPECT_EQ(error.code(), ChatterboxError::Code::malformedAsset);
        return error.payload();
    }
    return "no failure";
}

// ---- byte-level BPE ----

struct NanoFiles {
    tvtest::ScratchDir dir;
    NanoFiles(const std::string& vocab, const std::string& merges, const std::string& added) {
        writeText(dir / "vocab.json", vocab);
        writeText(dir / "merges.txt", merges);
        writeText(dir / "added_tokens.json", added);
    }
    // Loading is apart from construction so that a test can catch the load failure alone.
    ChatterboxNanoTokenizer load() const {
        return ChatterboxNanoTokenizer(dir / "vocab.json", dir / "merges.txt", dir / "added_tokens.json");
    }
};

TEST(ChatterboxNanoTokenizerTest, ByteTable) {
    const auto& table = ChatterboxNanoTokenizer::byteToUnicodeTable();
    // Bytes without a printable form take code points from U+0100 upwards in byte order. Bytes 0
    // to 32 fill U+0100 to U+0120, 127 to 160 follow from U+0121 to U+0142, and 173 comes next at
    // U+0143.
    EXPECT_EQ(table[32], "\u0120");
    EXPECT_EQ(table[10], "\u010A");
    EXPECT_EQ(table[0], "\u0100");
    EXPECT_EQ(table[127], "\u0121");
    EXPECT_EQ(table[173], "\u0143");
    EXPECT_EQ(table['a'], "a");
    // 256 different strings mean that no two bytes share a symbol.
    EXPECT_EQ(std::set<std::string>(table.begin(), table.end()).size(), 256U);
    EXPECT_EQ(ChatterboxNanoTokenizer::encodeWord("\u00FC", table), (std::vector<std::string>{"\u00C3", "\u00BC"}));
    EXPECT_TRUE(ChatterboxNanoTokenizer::encodeWord("", table).empty());
}

TEST(ChatterboxNanoTokenizerTest, MergesByRankOneOccurrencePerPass) {
    // The version line and the blank line take no rank, so "a a" gets 3.
    const auto ranks = ChatterboxNanoTokenizer::parseMerges("#version: 0.2\na b\nb c\nab c\n\na a\n");
    EXPECT_EQ(ranks.at("a b"), 0);
    EXPECT_EQ(ranks.at("b c"), 1);
    EXPECT_EQ(ranks.at("a a"), 3);
    using V = std::vector<std::string>;
    // "a b" has the lowest rank and merges first; that makes the pair "ab c", which merges in the
    // next pass.
    EXPECT_EQ(ChatterboxNanoTokenizer::applyMerges(V{"a", "b", "c"}, ranks), V{"abc"});
    EXPECT_EQ(ChatterboxNanoTokenizer::applyMerges(V{"x"}, ranks), V{"x"});
    EXPECT_EQ(ChatterboxNanoTokenizer::applyMerges(V{"x", "y"}, ranks), (V{"x", "y"}));
    // The leftmost pair merges, and "aa a" has no rank, so the last letter stays alone.
    EXPECT_EQ(ChatterboxNanoTokenizer::applyMerges(V{"a", "a", "a"}, ranks), (V{"aa", "a"}));
    // A line seen twice keeps the later index.
    EXPECT_EQ(ChatterboxNanoTokenizer::parseMerges("a b\nc d\na b").at("a b"), 2);
    // CR LF is one character: it does not end a line.
    const auto crlf = ChatterboxNanoTokenizer::parseMerges("a b\r\nc d\n");
    EXPECT_EQ(crlf.size(), 1U);
    EXPECT_EQ(crlf.count("a b\r\nc d"), 1U);
}

TEST(ChatterboxNanoTokenizerTest, EncodesAddedTokensThenPreTokens) {
    const NanoFiles files(
        R"({"H":0,"i":1,"\u0120":2,"t":3,"Hi":4,"\u0120t":5,"!":6,"[a]":7})",
        "#version: 0.2\nH i\n\u0120 t\n", R"({"<x>":10,"<xy>":11,"z":12})");
    const auto tokenizer = files.load();
    ASSERT_EQ(tokenizer.addedTokens().size(), 3U);
    EXPECT_EQ(tokenizer.addedTokens()[0].first, "<xy>");
    // "q" has no id and vanishes; the longer added token wins.
    EXPECT_EQ(tokenizer.encode("Hi t<xy>!q<x>z"), (std::vector<std::int64_t>{4, 5, 11, 6, 10, 12}));
    EXPECT_TRUE(tokenizer.encode("").empty());
    EXPECT_TRUE(tokenizer.encode(ChatterboxNanoTokenizer::normalizePunctuation("   ")).empty());
    EXPECT_NO_THROW(tokenizer.validate(13));
    // The bound is exclusive, so the highest id, 12, needs a size of 13. At size 7 both kinds of
    // id are too large, and the vocab is reported first.
    EXPECT_EQ(malformedMessage([&] { tokenizer.validate(12); }), "added-token id 12 for 'z' outside 0..<12");
    EXPECT_EQ(malformedMessage([&] { tokenizer.validate(7); }), "vocab id 7 for '[a]' outside 0..<7");
}

TEST(ChatterboxNanoTokenizerTest, MalformedFiles) {
    struct Row {
        const char* vocab;
        const char* added;
        const char* message;
    };
    const Row rows[] = {
        {"[1]", "{}", "vocab.json: not an object"},
        {R"({"a":3.5})", "{}", "vocab.json: non-integer id for 'a'"},
        {R"({"a":"1"})", "{}", "vocab.json: non-integer id for 'a'"},
        {"{}", R"({"b":true})", "added_tokens.json: non-integer id for 'b'"},
        {"{}", "7", "added_tokens.json: not an object"},
        {"{}", R"({"":3})", "added_tokens.json: empty token"},
    };
    for (const auto& row : rows) {
        const NanoFiles files(row.vocab, "", row.added);
        EXPECT_EQ(malformedMessage([&] { files.load(); }), row.message);
    }
    // Broken JSON syntax is not turned into a ChatterboxError; the parser's own exception reaches
    // the caller.
    const NanoFiles broken("{", "", "{}");
    EXPECT_THROW(broken.load(), nlohmann::json::parse_error);
}

TEST(ChatterboxNanoTokenizerTest, NormalizePunctuation) {
    // Capitalizing looks at the first character before trimming, so " hello" stays lowercase. A
    // comma counts as an ending: the ellipsis becomes ", ", is trimmed, and gets no full stop.
    // Runs of spaces collapse after the replacements.
    const std::pair<const char*, const char*> rows[] = {
        {"", "You need to add some text for me to talk."},
        {"   ", ""},
        {"hello world", "Hello world."},
        {"wait: what\u2026", "Wait, what,"},
        {" hello", "hello."},
        {"\u00DFig", "SSig."},
        {"a \u201Cb\u201D \u2018c\u2019 d\u2014e , f", "A \"b\" 'c' d-e, f."},
        {"Done!", "Done!"},
        {"x\t\n y  ", "X y."},
    };
    for (const auto& [input, expected] : rows) {
        EXPECT_EQ(ChatterboxNanoTokenizer::normalizePunctuation(input), expected) << input;
    }
}

// ---- grapheme tokenizer ----

std::filesystem::path writeJson(const tvtest::ScratchDir& dir, const nlohmann::json& json) {
    writeText(dir / "tokenizer.json", json.dump());
    return dir / "tokenizer.json";
}

nlohmann::json graphemeTokenizerJson() {
    // Merges come in both accepted forms, a string with a space and a pair. The entry with three
    // parts does not stop the load. "there" is built in four steps: th, the, ther, there.
    return {{"model",
             {{"type", "BPE"},
              {"vocab",
               {{"[UNK]", 1}, {"h", 2}, {"i", 3}, {"hi", 4}, {"t", 5}, {"e", 7}, {"r", 8},
                {"th", 9}, {"the", 10}, {"ther", 11}, {"there", 12}, {"\u03BF", 13}, {"\u03B4", 14},
                {"\u03C2", 15}, {"\u03C3", 16}, {",", 17}}},
              {"merges", {"h i", {"t", "h"}, "th e", {"the", "r"}, {"ther", "e"}, {"x", "y", "z"}}}}},
            {"added_tokens",
             {{{"id", 20}, {"content", "[en]"}},
              {{"id", 21}, {"content", "[SPACE]"}},
              {{"id", 22}, {"content", "[en-us]"}},
              {{"id", 23}, {"content", "x"}}}}};
}

TEST(ChatterboxTokenizerTest, EncodesLanguageTagSpacesAndPieces) {
    tvtest::ScratchDir dir;
    const ChatterboxTokenizer tokenizer(writeJson(dir, graphemeTokenizerJson()));
    // Equal lengths keep file order.
    EXPECT_EQ(tokenizer.addedTokens()[0].first, "[SPACE]");
    EXPECT_EQ(tokenizer.addedTokens()[1].first, "[en-us]");
    // The language code and the text are both lowercased, and the space becomes the [SPACE] token
    // between the two words.
    EXPECT_EQ(tokenizer.encode("Hi there", "EN"), (std::vector<std::int64_t>{20, 4, 21, 12}));
    // Final sigma after a cased letter; a lone sigma stays medial.
    EXPECT_EQ(tokenizer.encode("\u039F\u0394\u039F\u03A3", "en"), (std::vector<std::int64_t>{20, 13, 14, 13, 15}));
    EXPECT_EQ(tokenizer.encode("\u03A3", "en"), (std::vector<std::int64_t>{20, 16}));
    // Longest added token wins; "x" does not start with "[" and is never cut out;
    // unknown scalars read as [UNK]; tabs between pieces give nothing.
    EXPECT_EQ(tokenizer.encode("q\t,", "en-US"), (std::vector<std::int64_t>{22, 1, 17}));
    // An empty language still leaves its brackets, so "[", "]" and "x" each read as unknown.
    EXPECT_EQ(tokenizer.encode("x", ""), (std::vector<std::int64_t>{1, 1, 1}));
    EXPECT_NO_THROW(tokenizer.validate(24));
    EXPECT_EQ(malformedMessage([&] { tokenizer.validate(23); }),
              "tokenizer added-token id 23 for 'x' outside 0..<23");
}

TEST(ChatterboxTokenizerTest, LoadFaultsAndUnknownId) {
    tvtest::ScratchDir dir;
    const nlohmann::json noUnk{{"model", {{"vocab", {{"a", 0}}}}}};
    const ChatterboxTokenizer tokenizer(writeJson(dir, noUnk));
    // Without an [UNK] entry the id falls back to 1, which still has to lie inside the table.
    EXPECT_EQ(tokenizer.unkId(), 1);
    EXPECT_EQ(malformedMessage([&] { tokenizer.validate(1); }), "tokenizer [UNK] id 1 out of range");

    auto badVocabId = graphemeTokenizerJson();
    // 40 is the only id outside the bound of 30, so the message must name 'h'.
    badVocabId["model"]["vocab"]["h"] = 40;
    const ChatterboxTokenizer wide(writeJson(dir, badVocabId));
    EXPECT_EQ(malformedMessage([&] { wide.validate(30); }), "tokenizer vocab id 40 for 'h' outside 0..<30");

    const auto withVocab = [](nlohmann::json vocab) {
        auto json = graphemeTokenizerJson();
        json["model"]["vocab"] = std::move(vocab);
        return json;
    };
    const auto withAdded = [](nlohmann::json added) {
        auto json = graphemeTokenizerJson();
        json["added_tokens"] = nlohmann::json::array({std::move(added)});
        return json;
    };
    const std::pair<nlohmann::json, const char*> rows[] = {
        {nlohmann::json::array(), "tokenizer json missing model.vocab"},
        {{{"model", nlohmann::json::object()}}, "tokenizer json missing model.vocab"},
        {{{"model", {{"vocab", 3}}}}, "tokenizer json missing model.vocab"},
        {withVocab({{"a", 1.5}}), "tokenizer json: non-integer id for vocab entry 'a'"},
        {withAdded(nlohmann::json::object()), "tokenizer json: malformed added_tokens entry"},
        {withAdded({{"content", "[a]"}}), "tokenizer json: malformed added_tokens entry"},
        {withAdded({{"content", "[a]"}, {"id", "2"}}), "tokenizer json: malformed added_tokens entry"},
        {withAdded({{"content", ""}, {"id", 2}}), "tokenizer json: malformed added_tokens entry"},
    };
    for (const auto& [json, message] : rows) {
        const auto path = writeJson(dir, json);
        // The braces matter: with parentheses the statement would declare a new variable called
        // path.
        EXPECT_EQ(malformedMessage([&] { ChatterboxTokenizer{path}; }), message) << json.dump();
    }
}

TEST(ChatterboxTokenizerTest, NormalizePunctuation) {
    // Spaces collapse before the replacements here, so "..." turned into ", " keeps the space
    // after it and gives two. Blank text becomes a lone full stop, where the byte-level tokenizer
    // gives nothing. The control character U+001F counts as a space.
    const std::pair<const char*, const char*> rows[] = {
        {"", "You need to add some text for me to talk."},
        {"   ", "."},
        {"hello world", "Hello world."},
        {"Wait... what", "Wait,  what."},
        {"Hi!", "Hi!"},
        {"\u4F60\u597D\u3002", "\u4F60\u597D\u3002"},
        {" hello", "hello."},
        {"a - b; c\u2014d", "A, b,  c-d."},
        {"x\x1Fy", "X y."},
    };
    for (const auto& [input, expected] : rows) {
        EXPECT_EQ(ChatterboxTokenizer::normalizePunctuation(input), expected) << input;
    }
}

}  // namespace
}  // namespace ombrisonic
