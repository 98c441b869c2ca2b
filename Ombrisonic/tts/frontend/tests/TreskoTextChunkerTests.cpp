#include "ombrisonic/tts/frontend/TreskoTextChunker.h"

#include "FrontendText.h"
#include "TestSupport.h"
#include "ombrisonic/foundation/MappedData.h"
#include "ombrisonic/tts/frontend/SentencePieceTokenizer.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace ombrisonic {
namespace {

// One id per Unicode scalar (its code point); records its calls.
class CharacterTokenizer : public TreskoChunkTokenizer {
public:
    std::vector<int> encode(const std::string& text) override {
        calls.push_back("encode " + text);
        std::vector<int> ids;
        for (const char32_t c : detail::scalarsOf(text)) ids.push_back(static_cast<int>(c));
        return ids;
    }
    std::string decode(const std::vector<int>& ids) override {
        calls.push_back("decode " + std::to_string(ids.size()));
        // The current call is already in the log, and two encode calls come before the first
        // decode. The third sentence thus makes five entries, and 5 - 2 = 3.
        if (failOnDecode && calls.size() - 2 == static_cast<std::size_t>(*failOnDecode)) {
            throw std::runtime_error("tokenizer broke");
        }
        std::u32string text;
        for (const int id : ids) text += static_cast<char32_t>(id);
        return detail::utf8Of(text);
    }
    std::vector<std::string> calls;
    std::optional<int> failOnDecode;  // 1 = the first sentence
};

// The trained SentencePiece model with a decoder from its piece table.
class PieceTokenizer : public TreskoChunkTokenizer {
public:
    // Turns the table from text to id around for decoding. The tokenizer is held by reference and
    // must outlive this object.
    explicit PieceTokenizer(const SentencePieceTokenizer& tokenizer) : tokenizer_(tokenizer) {
        for (const auto& [piece, id] : tokenizer.pieceToId()) pieces_[id] = piece;
    }
    std::vector<int> encode(const std::string& text) override { return tokenizer_.encode(text); }
    std::string decode(const std::vector<int>& ids) override {
        std::string text;
        for (const int id : ids) {
            const auto found = pieces_.find(id);
            // An id without an entry in the piece table, such as the unknown piece's, is shown as
            // a question mark.
            text += found == pieces_.end() ? "?" : found->second;
        }
        std::string spaced;
        for (std::size_t k = 0; k < text.size();) {
            // The boundary mark takes three bytes in UTF-8, so it is compared and skipped as three
            // and replaced by one space.
            if (text.compare(k, 3, "\u2581") == 0) {
                spaced += ' ';
                k += 3;
            } else {
                spaced += text[k++];
            }
        }
        return spaced;
    }

private:
    const SentencePieceTokenizer& tokenizer_;
    std::unordered_map<int, std::string> pieces_;
};

std::string repeat(char c, std::size_t n) { return std::string(n, c); }

TEST(TreskoTextChunkerTest, PacksSentencesGreedily) {
    CharacterTokenizer tokenizer;
    // Three sentences of 20 ids each (the spaces belong to the next sentence).
    const std::string text = "a" + repeat('a', 18) + ". " + repeat('b', 18) + ". " + repeat('c', 18) + ".";
    // Two sentences make 40 tokens; a third would make 60, over the limit of 50, so it starts a
    // new chunk.
    const auto chunks = TreskoTextChunker::splitIntoBestSentences(text, tokenizer, 50);
    ASSERT_EQ(chunks.size(), 2u);
    // Two spaces: one joins the sentences, the other is the one decoded at the start of the
    // second. At the start of a chunk that decoded space is trimmed.
    EXPECT_EQ(chunks[0], "A" + repeat('a', 18) + ".  " + repeat('b', 18) + ".");
    EXPECT_EQ(chunks[1], repeat('c', 18) + ".");
    EXPECT_EQ(tokenizer.calls.front(), "encode " + std::string("A") + repeat('a', 18) + ". " + repeat('b', 18) + ". " +
                                           repeat('c', 18) + ".");
    // The marks are encoded by the same tokenizer, so that sentence ends can be found among the
    // ids.
    EXPECT_EQ(tokenizer.calls[1], "encode .!...?");
    EXPECT_EQ(std::vector<std::string>(tokenizer.calls.begin() + 2, tokenizer.calls.end()),
              (std::vector<std::string>{"decode 20", "decode 20", "decode 20"}));
}

TEST(TreskoTextChunkerTest, Table) {
    struct Row {
        std::string text;
        int maxTokens;
        std::vector<std::string> expected;
    };
    const std::string long80 = repeat('x', 79) + ".";
    // The limit steers packing but does not break a sentence: 200 letters and the added full stop
    // stay one chunk of 201 tokens, and a limit of 0 gives one chunk per sentence. A run such as
    // "?!" or "..." ends one sentence, not several. Text without an end mark gets a full stop, and
    // empty text gives no chunks.
    const Row rows[] = {
        {repeat('w', 200), 50, {"W" + repeat('w', 199) + "."}},
        {long80 + " ab. cd.", 50, {"X" + repeat('x', 78) + ".", "ab.  cd."}},
        {"ab. cd. ef.", 0, {"Ab.", "cd.", "ef."}},
        {"really?! yes...", 50, {"Really?!  yes..."}},
        {"really?! yes...", 3, {"Really?!", "yes..."}},
        {"hello world", 50, {"Hello world."}},
        {"", 50, {}},
    };
    for (const auto& row : rows) {
        CharacterTokenizer tokenizer;
        EXPECT_EQ(TreskoTextChunker::splitIntoBestSentences(row.text, tokenizer, row.maxTokens), row.expected)
            << row.text;
    }
}

// chunk runs the normalizer before splitting, so the price and the stars are already words when
// sentences are counted. The final full stop is added after that.
TEST(TreskoTextChunkerTest, ChunkNormalizesFirst) {
    CharacterTokenizer tokenizer;
    EXPECT_EQ(TreskoTextChunker::chunk("it costs $5. \u2605\u2605\u2605", tokenizer, TreskoTextChunker::maxTokensPerChunk),
              (std::vector<std::string>{"It costs 5 dollars.  3 stars."}));
}

TEST(TreskoTextChunkerTest, TokenizerErrorsDiscardTheChunks) {
    CharacterTokenizer tokenizer;
    // Fails on the last of three sentences, when two have already been decoded. The exception must
    // reach the caller, with no partial list returned.
    tokenizer.failOnDecode = 3;
    EXPECT_THROW(TreskoTextChunker::splitIntoBestSentences("ab. cd. ef.", tokenizer, 0), std::runtime_error);
}

TEST(TreskoTextChunkerTest, WithTheSentencePieceTokenizer) {
    const auto data = MappedData::mapFile(tvtest::fixturePath("tts/sentencepiece/plain.model"));
    const SentencePieceTokenizer model(data->bytes());
    PieceTokenizer tokenizer(model);
    // Starts with a digit: the model knows no capital letters.
    const std::string text = "42 quick brown foxes jump over a lazy dog. hello world! questions? yes";
    const auto chunks = TreskoTextChunker::splitIntoBestSentences(text, tokenizer, 12);
    // Where the cuts fall depends on the trained pieces, so the test asks just for more than one
    // chunk and then compares the joined text.
    ASSERT_GE(chunks.size(), 2u);
    std::string joined;
    for (const auto& chunk : chunks) {
        if (!joined.empty()) joined += ' ';
        joined += chunk;
    }
    std::string squeezed;
    for (const char c : joined) {
        // Keeps the first space of each run, since sentences packed into one chunk are separated
        // by two.
        if (c != ' ' || squeezed.empty() || squeezed.back() != ' ') squeezed += c;
    }
    EXPECT_EQ(squeezed, "42 quick brown foxes jump over a lazy dog. hello world! questions? yes.");
}

}  // namespace
}  // namespace ombrisonic
