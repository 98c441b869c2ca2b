/*
 * Checks the parser of SentencePiece model files and the tokenizer built on it, against trained
 * models with stored reference ids and against small models written byte by byte. The helpers at
 * the top encode pieces and the trainer's byte fallback flag in protobuf wire format, so a test
 * can state a vocabulary as a plain list. A piece's place in that list is its id, which is what
 * the expected id vectors refer to. The later tests feed damaged or unusual bytes straight to the
 * parser and look at the error code or the parsed pieces.
 */
#include "ombrisonic/tts/frontend/SentencePieceTokenizer.h"

#include "TestSupport.h"
#include "ombrisonic/foundation/MappedData.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstring>
#include <fstream>

namespace ombrisonic {
namespace {

using SentencePieceProto::ParseError;
using SentencePieceProto::PieceType;
using Bytes = std::vector<std::uint8_t>;

// A tiny writer of the model message, for hand-built models.
void putVarint(Bytes& out, std::uint64_t value) {
    // Writes seven bits at a time, lowest first, with the top bit set while more follow. 300
    // becomes AC 02: its low seven bits are 2C, marked as AC, and 300 >> 7 leaves 2.
    while (value >= 0x80) {
        out.push_back(static_cast<std::uint8_t>(value | 0x80));
        value >>= 7;
    }
    // The last byte has its top bit clear, which ends the number. Zero skips the loop and still
    // writes this one byte.
    out.push_back(static_cast<std::uint8_t>(value));
}

// Wire type 2: key, byte count, payload. Strings and nested messages are written the same way, so
// a finished message can be passed as the payload of its parent.
void putLengthDelimited(Bytes& out, std::uint64_t field, const Bytes& payload) {
    putVarint(out, (field << 3) | 2);
    putVarint(out, payload.size());
    out.insert(out.end(), payload.begin(), payload.end());
}

Bytes pieceMessage(const std::string& text, float score, int type) {
    Bytes piece;
    putLengthDelimited(piece, 1, Bytes(text.begin(), text.end()));
    // Wire type 5 announces exactly four bytes with no length, here the score as a float.
    putVarint(piece, (2 << 3) | 5);
    std::uint32_t bits = 0;
    std::memcpy(&bits, &score, 4);
    // Shifting instead of copying memory puts the lowest byte first on any host, as the wire
    // format demands.
    for (int shift = 0; shift < 32; shift += 8) piece.push_back(static_cast<std::uint8_t>(bits >> shift));
    putVarint(piece, 3 << 3);
    putVarint(piece, static_cast<std::uint64_t>(type));
    return piece;
}

struct HandPiece {
    std::string text;
    float score;
    PieceType type;
};

// Pieces are written in list order, so the first gets id 0. Leaving byteFallback empty writes no
// trainer message at all, which differs from writing the flag as false.
Bytes modelBytes(const std::vector<HandPiece>& pieces, std::optional<bool> byteFallback = std::nullopt) {
    Bytes model;
    for (const auto& piece : pieces) {
        putLengthDelimited(model, 1, pieceMessage(piece.text, piece.score, static_cast<int>(piece.type)));
    }
    if (byteFallback) {
        Bytes trainer;
        putVarint(trainer, (1 << 3) | 2);  // an input path, skipped
        putVarint(trainer, 1);
        trainer.push_back('x');
        // Field 35 gives the key 280, which no longer fits in seven bits and takes two bytes, 98
        // 02. This also tests keys longer than one byte.
        putVarint(trainer, 35 << 3);
        putVarint(trainer, *byteFallback ? 1 : 0);
        putLengthDelimited(model, 2, trainer);
    }
    return model;
}

// Ten becomes "<0x0A>". For 0 to 255 the text has six characters, so the buffer has room for the
// closing null.
std::string byteText(int value) {
    char text[8];
    std::snprintf(text, sizeof text, "<0x%02X>", value);
    return text;
}

// <unk> 0, ▁ 1, a 2, b 3, ab 4, then the 256 byte pieces from 5.
std::vector<HandPiece> bytePieces() {
    std::vector<HandPiece> pieces{{"<unk>", 0, PieceType::unknown},
                                  {"\u2581", -1, PieceType::normal},
                                  {"a", -2, PieceType::normal},
                                  {"b", -2, PieceType::normal},
                                  {"ab", -3, PieceType::normal}};
    // Pushed in value order after five pieces, so byte v has id 5 + v; the tests compute their
    // expected ids that way.
    for (int value = 0; value < 256; ++value) pieces.push_back({byteText(value), 0, PieceType::byte});
    return pieces;
}

// Returns the code of the error that parsing throws. If parsing succeeds, the failure is recorded
// first, so the code returned afterwards can't make a test for invalidData pass by accident.
ParseError::Code parseFailure(const Bytes& bytes) {
    try {
        SentencePieceProto::parseModel(bytes);
    } catch (const ParseError& error) {
        return error.code();
    }
    ADD_FAILURE() << "parsed";
    return ParseError::Code::invalidData;
}

// The stored rows are keyed by model name, and each holds a text and the ids it must give. One
// tokenizer per model serves all its rows, so encoding must not depend on earlier calls.
TEST(SentencePieceTokenizerTest, TrainedModelsGiveTheReferenceIds) {
    std::ifstream in(tvtest::fixturePath("tts/sentencepiece/expected.json"));
    const auto expected = nlohmann::json::parse(in);
    for (const char* name : {"plain", "bytes"}) {
        const auto data = MappedData::mapFile(tvtest::fixturePath(std::string("tts/sentencepiece/") + name + ".model"));
        const SentencePieceTokenizer tokenizer(data->bytes());
        for (const auto& row : expected.at(name)) {
            const auto text = row.at("text").get<std::string>();
            EXPECT_EQ(tokenizer.encode(text), row.at("ids").get<std::vector<int>>()) << name << ": " << text;
        }
    }
}

TEST(SentencePieceTokenizerTest, WordBoundariesAndTies) {
    const SentencePieceTokenizer tokenizer(modelBytes({{"<unk>", 0, PieceType::unknown},
                                                       {"\u2581", -1, PieceType::normal},
                                                       {"hello", -1, PieceType::normal},
                                                       {"world", -1, PieceType::normal},
                                                       {"x", -1, PieceType::normal},
                                                       {"xx", -2, PieceType::normal},
                                                       {"\u2581x", -2, PieceType::normal}}));
    // A boundary mark, id 1, goes in front of the text and also replaces each space. A leading
    // space therefore gives two marks in a row.
    EXPECT_EQ(tokenizer.encode("hello world"), (std::vector<int>{1, 2, 1, 3}));
    EXPECT_EQ(tokenizer.encode(" hello"), (std::vector<int>{1, 1, 2}));
    EXPECT_EQ(tokenizer.encode(""), std::vector<int>{});
    // Every segmentation of "▁xxx" scores -4; at each end position the candidate
    // with the smaller start wins: ▁x (0..2), then xx (2..4).
    EXPECT_EQ(tokenizer.encode("xxx"), (std::vector<int>{6, 5}));
    // Ten below the lowest score in the model, here -2, so an unknown scalar costs more than any
    // single piece.
    EXPECT_EQ(tokenizer.unknownScore(), -12.0f);
    EXPECT_EQ(tokenizer.maxPieceLength(), 5);
}

// The same vocabulary is loaded with the fallback flag set, cleared and absent, which gives the
// three ways of handling a scalar no piece covers: byte ids, one unknown id per run, or nothing.
TEST(SentencePieceTokenizerTest, ByteFallbackAndUnknownRuns) {
    const SentencePieceTokenizer withBytes(modelBytes(bytePieces(), true));
    EXPECT_EQ(withBytes.byteToId().size(), 256u);
    // "€" is E2 82 AC: three byte ids in byte order.
    EXPECT_EQ(withBytes.encode("a\u20ACb"), (std::vector<int>{1, 2, 5 + 0xE2, 5 + 0x82, 5 + 0xAC, 3}));

    // Byte pieces without the flag stay out of the map: runs give one unknown id.
    const SentencePieceTokenizer withoutFlag(modelBytes(bytePieces(), false));
    EXPECT_TRUE(withoutFlag.byteToId().empty());
    EXPECT_EQ(withoutFlag.encode("zzz"), (std::vector<int>{1, 0}));
    EXPECT_EQ(withoutFlag.encode("zaz"), (std::vector<int>{1, 0, 2, 0}));
    // The space becomes a boundary mark, a known piece, and so ends the unknown run.
    EXPECT_EQ(withoutFlag.encode("zz a"), (std::vector<int>{1, 0, 1, 2}));

    // Without an unknown piece, unknown scalars are dropped.
    auto noUnknown = bytePieces();
    noUnknown[0].type = PieceType::control;
    const SentencePieceTokenizer dropping(modelBytes(noUnknown));
    EXPECT_FALSE(dropping.unknownId());
    // The dropped scalars still keep their neighbours apart: a and b stay ids 2 and 3 and are not
    // joined into "ab", id 4.
    EXPECT_EQ(dropping.encode("azzb"), (std::vector<int>{1, 2, 3}));
}

TEST(SentencePieceTokenizerTest, ByteFallbackIds) {
    const std::unordered_map<std::uint8_t, int> some{{0x41, 7}, {0xC3, 8}, {0xA9, 9}};
    EXPECT_EQ(SentencePieceTokenizer::byteFallbackIds(U'A', some), (std::vector<int>{7}));
    // This scalar is C3 A9 in UTF-8, so it needs two entries of the map, and their ids come in
    // byte order.
    EXPECT_EQ(SentencePieceTokenizer::byteFallbackIds(U'\u00E9', some), (std::vector<int>{8, 9}));
    EXPECT_FALSE(SentencePieceTokenizer::byteFallbackIds(U'B', some));
    EXPECT_FALSE(SentencePieceTokenizer::byteFallbackIds(U'A', {}));
}

TEST(SentencePieceTokenizerTest, UserDefinedScoreAndTypes) {
    const SentencePieceTokenizer tokenizer(modelBytes({{"<unk>", 5, PieceType::unknown},
                                                       {"<s>", 7, PieceType::control},
                                                       {"\u00E9\u00E9", -50, PieceType::userDefined},
                                                       {"q", -4, PieceType::normal},
                                                       {"q", -1, PieceType::normal},
                                                       {"skip", 2, PieceType::unused}}));
    ASSERT_EQ(tokenizer.scores().size(), 6u);
    EXPECT_FLOAT_EQ(tokenizer.scores()[2], 0.3f);  // four UTF-8 bytes
    EXPECT_EQ(tokenizer.scores()[1], 7.0f);
    EXPECT_EQ(tokenizer.pieceToId().at("q"), 4);  // a later duplicate replaces an earlier one
    EXPECT_FALSE(tokenizer.pieceToId().contains("<s>"));
    EXPECT_FALSE(tokenizer.pieceToId().contains("skip"));
    // The score 5 of the unknown piece plays no part in matching; the piece supplies the id for
    // text that nothing else covers.
    EXPECT_EQ(tokenizer.unknownId(), 0);
    // Ten below -4, the score of the first "q". That piece still counts although the second one
    // took over its text, while the stored -50 of the user-defined piece does not.
    EXPECT_EQ(tokenizer.unknownScore(), -14.0f);
    // Counted in scalars, not bytes, and over pieces that can match: "skip" and "<s>" are longer
    // but are left out.
    EXPECT_EQ(tokenizer.maxPieceLength(), 2);
    // Unlike encode, segment puts no boundary mark in front, or an unknown id would come first
    // here.
    EXPECT_EQ(tokenizer.segment("\u00E9\u00E9q"), (std::vector<int>{2, 4}));
}

// Empty input is a valid model with no pieces. The lowest score is then taken as 0, giving -10,
// and with neither pieces nor an unknown id the text yields nothing.
TEST(SentencePieceTokenizerTest, ModelsWithoutWordPieces) {
    const SentencePieceTokenizer empty(Bytes{});
    EXPECT_TRUE(empty.scores().empty());
    EXPECT_EQ(empty.unknownScore(), -10.0f);
    EXPECT_TRUE(empty.encode("text").empty());
}

TEST(SentencePieceTokenizerTest, ParseErrors) {
    using Code = ParseError::Code;
    auto truncated = modelBytes({{"hello", -1, PieceType::normal}});
    // Takes away the last byte of the piece, while the length written before it still counts that
    // byte.
    truncated.pop_back();
    EXPECT_EQ(parseFailure(truncated), Code::unexpectedEnd);
    // C3 opens a two-byte sequence, but the bracket after it is no continuation byte.
    EXPECT_EQ(parseFailure(modelBytes({{"bad\xC3(", -1, PieceType::normal}})), Code::invalidUtf8);
    // Wire types 3 and 4, the group markers, are refused even in a field the parser would
    // otherwise skip.
    EXPECT_EQ(parseFailure(Bytes{(9 << 3) | 3}), Code::invalidData);
    EXPECT_EQ(parseFailure(Bytes{(9 << 3) | 4}), Code::invalidData);
    Bytes longVarint{(9 << 3) | 0};
    // Ten bytes are the most a 64-bit varint can take. With the tenth still asking for more, the
    // number is malformed, not cut short, hence a different code from the lone 0x80 below.
    for (int i = 0; i < 10; ++i) longVarint.push_back(0x80);
    longVarint.push_back(0x00);
    EXPECT_EQ(parseFailure(longVarint), Code::invalidData);
    EXPECT_EQ(parseFailure(Bytes{(9 << 3) | 0, 0x80}), Code::unexpectedEnd);
    // A length beyond any offset.
    Bytes hugeLength{(9 << 3) | 2};
    // The largest 64-bit length, which would wrap around if it were simply added to the current
    // offset.
    putVarint(hugeLength, ~std::uint64_t{0});
    EXPECT_EQ(parseFailure(hugeLength), Code::unexpectedEnd);
    // A nested length that crosses the piece message's end.
    Bytes crossing{(1 << 3) | 2, 3, (1 << 3) | 2, 5, 'a'};
    EXPECT_EQ(parseFailure(crossing), Code::unexpectedEnd);
}

TEST(SentencePieceTokenizerTest, ReaderDefaultsAndSkips) {
    Bytes model;
    // A ten-byte varint whose last byte gives bit 63, in an unknown field.
    putVarint(model, 9 << 3);
    // Nine bytes carry 63 bits, and the tenth adds the last one. The parser must accept this
    // number even though it throws the value away.
    for (int i = 0; i < 9; ++i) model.push_back(0xFF);
    model.push_back(0x01);
    putLengthDelimited(model, 1, Bytes{});  // every default
    Bytes typed;
    putVarint(typed, 3 << 3);
    putVarint(typed, 9);  // out of range: normal
    // An unknown field of wire type 1, whose eight bytes must be stepped over inside the piece
    // message.
    putVarint(typed, (7 << 3) | 1);
    for (int i = 0; i < 8; ++i) typed.push_back(0);
    putLengthDelimited(model, 1, typed);
    putVarint(model, (1 << 3) | 5);  // field 1 with another wire type is skipped
    for (int i = 0; i < 4; ++i) model.push_back(0);
    const auto parsed = SentencePieceProto::parseModel(model);
    // Two pieces, not three: the empty message counts as a piece, the field with the wrong wire
    // type does not.
    ASSERT_EQ(parsed.pieces.size(), 2u);
    EXPECT_EQ(parsed.pieces[0], (SentencePieceProto::Piece{"", 0, PieceType::normal}));
    EXPECT_EQ(parsed.pieces[1].type, PieceType::normal);
    EXPECT_FALSE(parsed.byteFallback);
    EXPECT_EQ(SentencePieceProto::pieceTypeFromRawValue(6), PieceType::byte);
    EXPECT_FALSE(SentencePieceProto::pieceTypeFromRawValue(0));
    EXPECT_FALSE(SentencePieceProto::pieceTypeFromRawValue(7));
}

}  // namespace
}  // namespace ombrisonic
