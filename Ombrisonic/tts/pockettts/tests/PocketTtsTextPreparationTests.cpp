/*
 * Pins the text stage of PocketTTS to exact results: cleaning, sentence and clause splitting,
 * chunk packing, cache capacity arithmetic and the arrays built from embeddings and latents. The
 * chunking tests build a FitBudget around one shared fixture tokenizer, run the splitter, then
 * measure its chunks again with an independent fit check. They also join the chunks' words and
 * compare them with the input, so a lost, repeated or reordered word fails even when the sizes are
 * right.
 */
#include "ombrisonic/tts/pockettts/PocketTtsInputArrays.h"
#include "ombrisonic/tts/pockettts/PocketTtsTextPreparation.h"

#include "LogCapture.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

namespace ombrisonic {
namespace {

namespace S = PocketTtsSynthesizer;
using Strings = std::vector<std::string>;

// Built once, on first use, and kept for the whole run. The static lifetime matters because
// budget() hands out a raw pointer to this object.
const SentencePieceTokenizer& fixtureTokenizer() {
    static const SentencePieceTokenizer tokenizer = [] {
        std::ifstream in(tvtest::fixturePath("tts/sentencepiece/plain.model"), std::ios::binary);
        std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
        return SentencePieceTokenizer(bytes);
    }();
    return tokenizer;
}

// The last two parameters come in the opposite order to the fields they fill: reserved goes in
// before checkOff. The capacity is fixed at 512 positions.
S::FitBudget budget(std::int64_t tokenLimit, PocketTtsLanguage language = PocketTtsLanguage::english,
                    bool checkOff = false, std::int64_t reserved = 0) {
    return {&fixtureTokenizer(), tokenLimit, reserved, checkOff, language, 512};
}

// Splits on whitespace, so two texts that differ only in spacing compare equal.
Strings wordsOf(const std::string& text) {
    std::istringstream in(text);
    Strings words;
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

// Restates the fit rule apart from the splitter. The text is cleaned first because cleaning can
// add a full stop or change letters, and so change the token count. With the capacity check on,
// reserved positions, tokens and estimated frames must together stay within the capacity.
bool fits(const std::string& text, bool mid, const S::FitBudget& b) {
    const auto cleaned = S::cleanText(text, mid, b.language).first;
    const auto tokens = S::tokenCount(cleaned, *b.tokenizer);
    return tokens <= b.tokenLimit &&
           (b.capacityCheckOff || b.reservedPositions + tokens + S::capacityFrameEstimate(cleaned) <= b.capacity);
}

TEST(PocketTtsTextTest, CleanTextAndShortTexts) {
    const auto chunks = S::prepareText("Hello world", 50, false, budget(100));
    // The chunk still lacks its full stop: prepareText returns the text uncleaned, and cleanText
    // adds the ending.
    ASSERT_EQ(chunks, (std::vector<S::TextChunk>{{"Hello world", false}}));
    // The second value depends on the length and the position: two words give 3 here, five words
    // give 1, and two words in mid-sentence give 1 as well.
    EXPECT_EQ(S::cleanText("Hello world", false, PocketTtsLanguage::english), std::make_pair(std::string("Hello world."), std::int64_t{3}));
    EXPECT_EQ(S::cleanText("One two three four five.", false, PocketTtsLanguage::english).second, 1);
    // In mid-sentence the lower-case start and the closing comma stay; only the spacing is tidied.
    EXPECT_EQ(S::cleanText("  and  then,", true, PocketTtsLanguage::english), std::make_pair(std::string("and then,"), std::int64_t{1}));
    // The capital goes to the first letter after the opening quote, and ß grows to two letters, so
    // cleaning can lengthen the text.
    EXPECT_EQ(S::cleanText("\u201Cßen\u201D", false, PocketTtsLanguage::english).first, "\"SSen\".");
    EXPECT_EQ(S::cleanText("(wait,)", false, PocketTtsLanguage::english).first, "(Wait.)");
}

TEST(PocketTtsTextTest, Normalization) {
    const std::string text = "\u00ABOui\u00BB\u00A0dit-il \u2018x\u2019\n\n  y";
    // Guillemets become straight quotes for French but stay as they are for English. The no-break
    // space, curly apostrophes and line breaks are normalized for both.
    EXPECT_EQ(S::normalizeText(text, PocketTtsLanguage::french24L), "\"Oui\" dit-il 'x' y");
    EXPECT_EQ(S::normalizeText(text, PocketTtsLanguage::english), "\u00ABOui\u00BB dit-il 'x' y");
}

TEST(PocketTtsTextTest, TerminalPunctuation) {
    // Closing quotes and brackets are looked through to find the real ending. "(Yes.)" already
    // ends a sentence and stays, "(Wait,)" has its comma swapped in place, and "(Hi)" has nothing
    // to swap, so the full stop goes after the bracket. Text of commas alone becomes empty, while
    // closers alone stay unchanged.
    const std::pair<const char*, const char*> cases[] = {
        {"Hello", "Hello."},       {"Hello!", "Hello!"}, {"Hello\u2026", "Hello\u2026"}, {"Hello,", "Hello."},
        {"(Yes.)", "(Yes.)"},      {",,,", ""},          {"\")'", "\")'"},              {"(Hi)", "(Hi)."},
        {"(Wait,)", "(Wait.)"},    {"a -- ", "a."},      {"", ""},
    };
    for (const auto& [input, expected] : cases) EXPECT_EQ(S::ensureTerminalPunctuation(input), expected) << input;
}

TEST(PocketTtsTextTest, Sentences) {
    const auto english = PocketTtsLanguage::english;
    // A full stop does not end a sentence after a title, a single initial or "e.g.", nor inside a
    // number. A run such as "!?" and a closing bracket stay with the sentence before them, a last
    // sentence needs no end mark, and blank text gives no sentences.
    const std::pair<const char*, Strings> cases[] = {
        {"Dr. Smith arrived. He sat.", {"Dr. Smith arrived.", "He sat."}},
        {"J. Smith came. Pi is 3.5 now.", {"J. Smith came.", "Pi is 3.5 now."}},
        {"Wait!? Yes.", {"Wait!?", "Yes."}},
        {"(Really?) she asked.", {"(Really?)", "she asked."}},
        {"See e.g. this one. Fine", {"See e.g. this one.", "Fine"}},
        {"   ", {}},
    };
    for (const auto& [input, expected] : cases) EXPECT_EQ(S::splitSentences(input, english), expected) << input;
    // The abbreviation list depends on the language: "p." is held together in French but ends a
    // sentence in English.
    EXPECT_EQ(S::splitSentences("Voir p. 12 et 13.", PocketTtsLanguage::french24L), (Strings{"Voir p. 12 et 13."}));
    EXPECT_EQ(S::splitSentences("Voir p. 12 et 13.", english), (Strings{"Voir p.", "12 et 13."}));
    // Sentences that fit together are packed into one chunk, so splitting does not by itself mean
    // more chunks.
    EXPECT_EQ(S::prepareText("Dr. Smith arrived. He sat.", 50, false, budget(100)).size(), 1u);
}

TEST(PocketTtsTextTest, Clauses) {
    using P = std::vector<S::ClausePiece>;
    // The flag is false on the first piece and true on those after it. Commas between digits,
    // hyphens inside words and a bracket attached to a word do not split; a dash needs spaces
    // around it.
    const std::pair<const char*, P> cases[] = {
        {"1,000 and 3,5", {{"1,000 and 3,5", false}}},
        {"a, b", {{"a,", false}, {"b", true}}},
        {"x - y", {{"x -", false}, {"y", true}}},
        {"well-known", {{"well-known", false}}},
        {"say (this) now", {{"say", false}, {"(this)", true}, {"now", true}}},
        {"f(x) now", {{"f(x) now", false}}},
        {"wait\u2026 then; ok", {{"wait\u2026", false}, {"then;", true}, {"ok", true}}},
    };
    for (const auto& [input, expected] : cases) EXPECT_EQ(S::splitClauses(input), expected) << input;
}

TEST(PocketTtsTextTest, CapacityAndEstimates) {
    // The result is the smaller of the request and capacity - position - 1. With 100 positions
    // used, 512 - 100 - 1 = 411; a request of 50 is below that and comes back unchanged.
    EXPECT_EQ(S::checkChunkCapacity(512, 0, 512), 511);
    EXPECT_EQ(S::checkChunkCapacity(512, 100, 512), 411);
    EXPECT_EQ(S::checkChunkCapacity(50, 100, 512), 50);
    // Position 511 is the first to fail, since 512 - 511 - 1 leaves nothing.
    const std::tuple<std::int64_t, std::int64_t, const char*> failures[] = {
        {512, 511, "Processing failed: PocketTTS voice conditioning uses 511 of 512 cache positions, leaving too little "
                   "room for generation"},
        {0, 0, "Processing failed: PocketTTS maxTokensPerChunk must be greater than zero"},
        {512, -1, "Processing failed: PocketTTS voice cache position cannot be negative"},
    };
    for (const auto& [tokens, position, message] : failures) {
        try {
            S::checkChunkCapacity(tokens, position, 512);
            // Reached only when nothing was thrown, so a missing error fails the test too.
            ADD_FAILURE() << message;
        } catch (const PocketTTSError& error) {
            EXPECT_STREQ(error.what(), message);
        }
    }
    PocketTtsVoiceData prompt;
    prompt.promptLength = 125;
    // A prompt takes one position more than its length, but an empty voice takes none.
    EXPECT_EQ(S::voiceCachePosition(prompt), 126);
    EXPECT_EQ(S::voiceCachePosition(PocketTtsVoiceData{}), 0);
    PocketTtsVoiceData snapshot;
    snapshot.cacheSnapshot = PocketTtsVoiceCacheSnapshot{{{{}, 130}, {{}, 128}}, 200};
    // The layer offsets decide while there are any, and 130 is the larger of the two. The
    // snapshot's own length of 200 counts only once the layers are gone.
    EXPECT_EQ(S::voiceCachePosition(snapshot), 130);
    snapshot.cacheSnapshot->layers.clear();
    EXPECT_EQ(S::voiceCachePosition(snapshot), 200);

    // These values fit 25 + 6.25 per word, rounded up: three words give 43.75, so 44. The
    // estimatedMaxFrames values fit 25 + 12.5 per word, rounded down: three words give 62.5, so
    // 62. Tabs and double spaces count as one gap.
    EXPECT_EQ(S::capacityFrameEstimate(""), 25);
    EXPECT_EQ(S::capacityFrameEstimate("one"), 32);
    EXPECT_EQ(S::capacityFrameEstimate("one\ttwo  three"), 44);
    EXPECT_EQ(S::estimatedMaxFrames(""), 25);
    EXPECT_EQ(S::estimatedMaxFrames("one"), 37);
    EXPECT_EQ(S::estimatedMaxFrames("one two  three"), 62);
    EXPECT_EQ(S::estimatedMaxFrames("a b c d e f g h i j"), 150);
}

TEST(PocketTtsTextTest, EmbeddingClampsAndArrays) {
    PocketTtsConstantsBundle constants;
    constants.textEmbedTable.resize(3 * 1024);
    // Each table row holds its own index, so a value in the output tells which row it was copied
    // from.
    for (std::size_t i = 0; i < constants.textEmbedTable.size(); ++i) constants.textEmbedTable[i] = static_cast<float>(i / 1024);
    dltest::LogCapture logs;
    // With three rows, -5 clamps to row 0 and 3 to row 2, and each clamp is logged.
    const auto rows = S::embedTokens({-5, 1, 3}, constants);
    ASSERT_EQ(rows.size(), 3u * 1024);
    EXPECT_EQ(rows[0], 0.0f);
    EXPECT_EQ(rows[1024], 1.0f);
    EXPECT_EQ(rows[2048 + 1023], 2.0f);
    EXPECT_TRUE(logs.contains("Token ID -5 out of range [0, 3), clamping"));
    EXPECT_TRUE(logs.contains("Token ID 3 out of range [0, 3), clamping"));
    EXPECT_TRUE(S::embedTokens({}, constants).empty());

    // Longer than the 32 values needed, to show that the rest is ignored; 31 values are refused
    // below.
    std::vector<float> latent(40);
    for (std::size_t i = 0; i < latent.size(); ++i) latent[i] = static_cast<float>(i);
    const auto sequence = S::makeSequenceInput(latent);
    EXPECT_EQ(sequence->shape(), (std::vector<std::int64_t>{1, 1, 32}));
    EXPECT_EQ(sequence->value(31), 31.0);
    EXPECT_EQ(S::makeBosEmbeddingArray(latent)->shape(), (std::vector<std::int64_t>{32}));
    const auto nan = S::makeNaNSequenceInput();
    EXPECT_TRUE(std::isnan(nan->data<float>()[0]));
    // NaN never equals itself, so the exact bit pattern is compared instead.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(nan->data<float>()[31]), 0x7FC00000u);
    EXPECT_THROW(S::makeSequenceInput(std::vector<float>(31)), PocketTTSError);
}

TEST(PocketTtsTextTest, WordChunksFitAndKeepEveryWord) {
    const std::string clause =
        "the quick brown fox jumps over the lazy dog while seven tired models read plain english text aloud "
        "to a patient listener who waits";
    for (const std::int64_t limit : {12, 20, 33, 60}) {
        // The capacity check is off, so the token limit alone decides where the clause breaks.
        const auto b = budget(limit, PocketTtsLanguage::english, true);
        const auto chunks = S::chunkWords(clause, b);
        Strings joined;
        for (const auto& chunk : chunks) {
            const auto words = wordsOf(chunk);
            // A word is never cut, so a chunk of one word may exceed the limit and is not
            // measured.
            if (words.size() > 1) {
                EXPECT_TRUE(fits(chunk, false, b)) << limit << ": " << chunk;
            }
            joined.insert(joined.end(), words.begin(), words.end());
        }
        EXPECT_EQ(joined, wordsOf(clause)) << limit;
        if (chunks.size() >= 2) {
            // The last chunk must not be a lone leftover word when there are earlier chunks to
            // share with.
            EXPECT_GT(wordsOf(chunks.back()).size(), 1u) << limit;
        }
    }
    EXPECT_EQ(S::chunkWords("single", budget(1)), (Strings{"single"}));
}

TEST(PocketTtsTextTest, LongTextChunksFitTheBudget) {
    std::string text;
    for (int i = 0; i < 6; ++i) {
        text += "Sentence number " + std::to_string(i) +
                " talks about brown foxes, lazy dogs and plain english text that is read aloud. ";
    }
    // Here the capacity check stays on, so a chunk must meet both the limit of 40 tokens and the
    // 512 positions.
    const auto b = budget(40);
    const auto chunks = S::prepareText(text, 30, false, b);
    ASSERT_GT(chunks.size(), 1u);
    Strings joined;
    for (const auto& chunk : chunks) {
        const auto words = wordsOf(chunk.text);
        if (words.size() > 1) {
            // The chunk's own flag is passed on because cleaning, and with it the token count,
            // differs in mid-sentence.
            EXPECT_TRUE(fits(chunk.text, chunk.isMidSentence, b)) << chunk.text;
        }
        joined.insert(joined.end(), words.begin(), words.end());
    }
    // Equality with the raw text also shows that chunking adds no full stops or capitals of its
    // own.
    EXPECT_EQ(joined, wordsOf(text));
    EXPECT_FALSE(chunks.front().isMidSentence);
}

}  // namespace
}  // namespace ombrisonic
