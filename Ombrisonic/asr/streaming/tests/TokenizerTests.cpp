/*
 * Checks how a vocabulary file becomes a Tokenizer and how the shared streaming helpers treat
 * sample buffers. The tokenizer tests write JSON into a scratch folder, build a Tokenizer from
 * that path, then compare decoded text or the two vocabulary tables. The helper tests pass plain
 * vectors by reference and look at what is left in them afterwards, because padding, appending and
 * clearing happen in the caller's own buffer.
 */
#include "ombrisonic/asr/streaming/StreamingAsrUtils.h"
#include "ombrisonic/asr/streaming/Tokenizer.h"

#include "ombrisonic/asr/ASRError.h"
#include "ombrisonic/foundation/AudioConverter.h"
#include "platform/audio/AudioPCMBuffer.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace ombrisonic {
namespace {

// Spelled as its three UTF-8 bytes. Decoding turns each mark into a blank.
const std::string kMark = "\xE2\x96\x81";  // U+2581

std::filesystem::path writeVocab(const tvtest::ScratchDir& dir, const std::string& json) {
    const auto path = dir / "vocab.json";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before a Tokenizer reads it.
    std::ofstream(path, std::ios::binary) << json;
    return path;
}

class TokenizerTest : public ::testing::Test {
protected:
    // Writes to the same file name on each call, so a second load in one test replaces the first
    // file.
    Tokenizer load(const std::string& json) { return Tokenizer(writeVocab(dir_, json)); }
    tvtest::ScratchDir dir_;
};

// The name becomes the test's suffix, so it must be unique in the table and hold just letters,
// digits or underscores.
struct PieceDecodeCase {
    const char* name;
    std::vector<std::int64_t> ids;
    std::string text;
};

class TokenizerDecode : public TokenizerTest, public ::testing::WithParamInterface<PieceDecodeCase> {};

TEST_P(TokenizerDecode, JoinsPieces) {
    // The raw literals keep \t and \n as JSON escapes, so the JSON parser makes the tab and line
    // break. Piece 3 is a mark with nothing after it.
    const Tokenizer tokenizer = load(R"({"1": ")" + kMark + R"(the", "2": "re", "3": ")" + kMark +
                                     R"(", "4": "\tx", "5": "a b", "6": "y\n"})");
    EXPECT_EQ(tokenizer.decode(GetParam().ids), GetParam().text);
    EXPECT_EQ(StreamingAsrUtils::decodeTokens(GetParam().ids, tokenizer), GetParam().text);
}

// Marks become blanks first and the joined text is trimmed afterwards: {3, 2, 3} gives " re " and
// then "re", while {2, 3, 1} keeps both inner blanks. Trimming takes the leading tab of piece 4
// but leaves the trailing line break of piece 6. Ids without a piece add nothing.
INSTANTIATE_TEST_SUITE_P(Table, TokenizerDecode, ::testing::Values(
    PieceDecodeCase{"wordThenPiece", {1, 2}, "there"},
    PieceDecodeCase{"pieceThenWord", {2, 1}, "re the"},
    PieceDecodeCase{"empty", {}, ""},
    PieceDecodeCase{"unknownOnly", {99, -1}, ""},
    PieceDecodeCase{"unknownSkipped", {2, 99, 2}, "rere"},
    PieceDecodeCase{"markAloneAtEnds", {3, 2, 3}, "re"},
    PieceDecodeCase{"markBetweenPlainPieces", {2, 3, 2}, "re re"},
    PieceDecodeCase{"markBeforeAWord", {2, 3, 1}, "re  the"},
    PieceDecodeCase{"tabTrimmed", {4, 2}, "xre"},
    PieceDecodeCase{"innerBlankKept", {5}, "a b"},
    PieceDecodeCase{"lineBreakKept", {2, 6}, "rey\n"}),
    [](const auto& param) { return std::string(param.param.name); });

// The whole key must parse as a signed 64-bit integer. A single sign is accepted, so "+4" becomes
// 4, but a leading blank, trailing letters, a lone sign, two signs, an empty key or a value beyond
// the 64-bit range keeps the entry out of the integer table.
TEST_F(TokenizerTest, KeysThatAreNotIntegersStayInTheRawTableOnly) {
    const Tokenizer tokenizer = load(R"({"abc": "x", "-3": "neg", "+4": "plus", "5": "five", " 6": "b",
                                         "7x": "c", "99999999999999999999": "big", "-": "d", "+-2": "e", "": "f"})");
    EXPECT_EQ(tokenizer.vocab().size(), 10u);
    EXPECT_EQ(tokenizer.vocab().at("abc"), "x");
    EXPECT_EQ(tokenizer.vocabulary(), (std::map<std::int64_t, std::string>{{-3, "neg"}, {4, "plus"}, {5, "five"}}));
    // Ids 6 and 2 have no entry, so the two lookups must also agree on a miss.
    for (const std::int64_t id : {-3, 4, 5, 6, 2}) EXPECT_EQ(tokenizer.piece(id), tokenizer.rawToken(id)) << id;
    EXPECT_EQ(tokenizer.piece(6), std::nullopt);
}

// Valid JSON of the wrong shape gives ASRError, and a path that does not exist gives a
// filesystem_error.
TEST_F(TokenizerTest, RefusesWhatIsNotAnObjectOfStrings) {
    EXPECT_THROW(load("[\"a\"]"), ASRError);
    EXPECT_THROW(load(R"({"1": 2})"), ASRError);
    EXPECT_THROW(load("{not json"), std::exception);
    EXPECT_THROW(Tokenizer(dir_ / "missing.json"), std::filesystem::filesystem_error);
}

TEST(StreamingAsrUtils, RemainingAudioIsPaddedToOneChunk) {
    std::vector<float> buffer(100, 0.5f);
    std::vector<std::vector<float>> chunks;
    const auto record = [&](std::span<const float> chunk) { chunks.emplace_back(chunk.begin(), chunk.end()); };
    EXPECT_TRUE(StreamingAsrUtils::processRemainingAudio(buffer, 2560, record));
    ASSERT_EQ(chunks.size(), 1u);
    ASSERT_EQ(chunks[0].size(), 2560u);
    EXPECT_EQ(chunks[0][99], 0.5f);
    // 2560 less the 100 real samples leaves 2460 zeros, all after the audio.
    EXPECT_EQ(std::count(chunks[0].begin() + 100, chunks[0].end(), 0.0f), 2460);
    EXPECT_TRUE(buffer.empty());

    // The first call emptied the buffer, so this one returns false and does not invoke the
    // callback.
    EXPECT_FALSE(StreamingAsrUtils::processRemainingAudio(buffer, 2560, record));
    EXPECT_EQ(chunks.size(), 1u);

    std::vector<float> longer(3000, 1.0f);
    EXPECT_TRUE(StreamingAsrUtils::processRemainingAudio(longer, 2560, record));
    EXPECT_EQ(chunks.back().size(), 2560u);
    EXPECT_TRUE(longer.empty());
}

// Padding is done in place before the callback and clearing after it. When the callback throws,
// the 10 samples have already grown to 16 and stay in the buffer.
TEST(StreamingAsrUtils, AFailedChunkKeepsThePaddedBuffer) {
    std::vector<float> buffer(10, 1.0f);
    EXPECT_THROW(StreamingAsrUtils::processRemainingAudio(
                     buffer, 16, [](std::span<const float>) { throw std::runtime_error("model failed"); }),
                 std::runtime_error);
    EXPECT_EQ(buffer.size(), 16u);
    EXPECT_THROW(StreamingAsrUtils::processRemainingAudio(buffer, 0, [](std::span<const float>) {}),
                 std::invalid_argument);
}

TEST(StreamingAsrUtils, AppendsAndResets) {
    using platform::audio::AudioFormat;
    using platform::audio::CommonFormat;
    AudioConverter converter;
    platform::audio::AudioPCMBuffer pcm(AudioFormat{16000, 1, CommonFormat::float32, false}, 4);
    const std::vector<float> samples{0.1f, -0.2f, 0.3f, -0.4f};
    std::copy(samples.begin(), samples.end(), pcm.floatChannelData()[0]);
    pcm.setFrameLength(4);

    std::vector<float> audio{9.0f};
    StreamingAsrUtils::appendAudio(pcm, converter, audio);
    // Mono 16 kHz float input is appended value for value behind what the vector already holds.
    EXPECT_EQ(audio, (std::vector<float>{9.0f, 0.1f, -0.2f, 0.3f, -0.4f}));

    platform::audio::AudioPCMBuffer stereo(AudioFormat{48000, 2, CommonFormat::float32, false}, 4800);
    stereo.setFrameLength(4800);
    StreamingAsrUtils::appendAudio(stereo, converter, audio);
    // 4800 frames at 48 kHz last 0.1 s, which is 1600 samples at 16 kHz, added to the 5 already
    // there. The tolerance leaves room for the resampler's edges.
    EXPECT_NEAR(static_cast<double>(audio.size()), 5 + 1600, 32);

    std::vector<std::int64_t> ids{1, 2};
    std::int64_t chunks = 4;
    StreamingAsrUtils::resetSharedState(audio, ids, chunks);
    EXPECT_TRUE(audio.empty());
    EXPECT_TRUE(ids.empty());
    EXPECT_EQ(chunks, 0);
}

}  // namespace
}  // namespace ombrisonic
