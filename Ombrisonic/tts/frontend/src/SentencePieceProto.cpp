/*
 * Decodes a SentencePiece model from its protobuf bytes into a list of pieces and a byte-fallback
 * flag. parseModel walks the outer message and gives each nested message to readPiece or
 * readByteFallback, which run a ProtoReader of their own over just those bytes. Fields that are
 * not needed are skipped by wire type, and malformed input ends the parse with a ParseError.
 */
#include "ombrisonic/tts/frontend/SentencePieceProto.h"

#include <unicode/utf8.h>

#include <cstring>

namespace ombrisonic::SentencePieceProto {
namespace {

const char* parseErrorText(ParseError::Code code) {
    switch (code) {
        case ParseError::Code::invalidData: return "invalid SentencePiece model data";
        case ParseError::Code::unexpectedEnd: return "unexpected end of SentencePiece model data";
        case ParseError::Code::invalidUtf8: return "invalid UTF-8 in a SentencePiece piece";
    }
    return "invalid SentencePiece model";
}

// Reads one message between two offsets; every read stays inside it.
class ProtoReader {
public:
    ProtoReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool atEnd() const { return offset_ >= size_; }

    // Reads seven bits per byte, lowest group first, until a byte has its top bit clear. The bytes
    // AC 02 give 0x2C + (2 << 7) = 44 + 256 = 300.
    std::uint64_t varint() {
        std::uint64_t value = 0;
        for (int i = 0; i < 10; ++i) {
            if (offset_ >= size_) throw ParseError(ParseError::Code::unexpectedEnd);
            const std::uint8_t byte = data_[offset_++];
            // Nine bytes fill 63 bits, so the tenth can add only bit 63; a tenth byte that asks
            // for yet another one is invalid.
            if (i == 9) {
                if (byte & 0x80) throw ParseError(ParseError::Code::invalidData);
                return value | (static_cast<std::uint64_t>(byte & 0x01) << 63);
            }
            value |= static_cast<std::uint64_t>(byte & 0x7F) << (7 * i);
            if ((byte & 0x80) == 0) return value;
        }
        throw ParseError(ParseError::Code::invalidData);
    }

    // The result points into the caller's buffer and copies nothing, so it is valid only as long
    // as that buffer.
    std::span<const std::uint8_t> take(std::uint64_t count) {
        // Comparing with what is left, rather than adding count to offset_, cannot overflow even
        // for a huge length. It relies on offset_ never exceeding size_.
        if (count > size_ - offset_) throw ParseError(ParseError::Code::unexpectedEnd);
        const std::span<const std::uint8_t> out(data_ + offset_, static_cast<std::size_t>(count));
        offset_ += static_cast<std::size_t>(count);
        return out;
    }

    std::span<const std::uint8_t> lengthDelimited() { return take(varint()); }

    void skip(std::uint32_t wireType) {
        switch (wireType) {
            case 0: varint(); return;
            case 1: take(8); return;
            case 2: lengthDelimited(); return;
            case 5: take(4); return;
            // Without a known length for the field there is no way to find where the next one
            // starts, so the parse has to stop.
            default: throw ParseError(ParseError::Code::invalidData);
        }
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    // Only moves forward and stays at or below size_.
    std::size_t offset_ = 0;
};

struct ProtoTag {
    std::uint64_t field;
    std::uint32_t wireType;
};

ProtoTag readTag(ProtoReader& reader) {
    const std::uint64_t tag = reader.varint();
    // The low three bits are the wire type and the rest is the field number: 0x0A is field 1 with
    // wire type 2.
    return {tag >> 3, static_cast<std::uint32_t>(tag & 0x7)};
}

std::string strictUtf8(std::span<const std::uint8_t> bytes) {
    const auto* text = reinterpret_cast<const char*>(bytes.data());
    const auto length = static_cast<std::int32_t>(bytes.size());
    for (std::int32_t i = 0; i < length;) {
        UChar32 c = 0;
        U8_NEXT(text, i, length, c);
        // U8_NEXT moves i past one character and sets c negative when the bytes are ill-formed. An
        // empty piece passes.
        if (c < 0) throw ParseError(ParseError::Code::invalidUtf8);
    }
    return std::string(text, bytes.size());
}

Piece readPiece(std::span<const std::uint8_t> bytes) {
    Piece piece;
    ProtoReader reader(bytes.data(), bytes.size());
    while (!reader.atEnd()) {
        const auto [field, wireType] = readTag(reader);
        // Number and wire type must both match; a known field with another wire type is skipped
        // like an unknown one. If a field is repeated, the last one counts.
        if (field == 1 && wireType == 2) {
            piece.piece = strictUtf8(reader.lengthDelimited());
        } else if (field == 2 && wireType == 5) {
            const auto raw = reader.take(4);
            // Building the value with shifts reads the bytes as little-endian on any host: 00 00
            // 80 3F becomes 0x3F800000, which memcpy turns into the float 1.0.
            const std::uint32_t bits = static_cast<std::uint32_t>(raw[0]) | (static_cast<std::uint32_t>(raw[1]) << 8) |
                                       (static_cast<std::uint32_t>(raw[2]) << 16) |
                                       (static_cast<std::uint32_t>(raw[3]) << 24);
            std::memcpy(&piece.score, &bits, sizeof bits);
        } else if (field == 3 && wireType == 0) {
            const auto value = reader.varint();
            // The bound is tested while the value is still unsigned, so a huge number cannot turn
            // negative in the cast. 0 and anything above 6 count as a normal piece.
            piece.type = value <= 6 ? pieceTypeFromRawValue(static_cast<std::int64_t>(value)).value_or(PieceType::normal)
                                    : PieceType::normal;
        } else {
            reader.skip(wireType);
        }
    }
    return piece;
}

// The trainer settings message, scanned for its byte-fallback flag (field 35); the last one counts.
std::optional<bool> readByteFallback(std::span<const std::uint8_t> bytes) {
    // Stays empty when the field is absent, which lets parseModel tell "not given" from "false"
    // and leave the model's value alone.
    std::optional<bool> flag;
    ProtoReader reader(bytes.data(), bytes.size());
    while (!reader.atEnd()) {
        const auto [field, wireType] = readTag(reader);
        if (field == 35 && wireType == 0) {
            flag = reader.varint() != 0;
        } else {
            reader.skip(wireType);
        }
    }
    return flag;
}

}  // namespace

ParseError::ParseError(Code code) : std::runtime_error(parseErrorText(code)), code_(code) {}

std::optional<PieceType> pieceTypeFromRawValue(std::int64_t rawValue) {
    if (rawValue < 1 || rawValue > 6) return std::nullopt;
    return static_cast<PieceType>(rawValue);
}

Model parseModel(std::span<const std::uint8_t> bytes) {
    Model model;
    ProtoReader reader(bytes.data(), bytes.size());
    while (!reader.atEnd()) {
        const auto [field, wireType] = readTag(reader);
        if (field == 1 && wireType == 2) {
            // Order matters: the tokenizer uses a piece's position in this list as its id.
            model.pieces.push_back(readPiece(reader.lengthDelimited()));
        } else if (field == 2 && wireType == 2) {
            if (auto flag = readByteFallback(reader.lengthDelimited())) model.byteFallback = *flag;
        } else {
            reader.skip(wireType);
        }
    }
    return model;
}

}  // namespace ombrisonic::SentencePieceProto
