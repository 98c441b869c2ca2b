#pragma once
// A small reader of SentencePiece model files (a Protocol Buffers model
// message) that keeps only what tokenization needs: the pieces with their
// scores and types, and the byte-fallback flag. Stateless; thread-safe.

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace ombrisonic::SentencePieceProto {

enum class PieceType : int { normal = 1, unknown = 2, control = 3, userDefined = 4, unused = 5, byte = 6 };

// 1...6 give a type; anything else gives none.
std::optional<PieceType> pieceTypeFromRawValue(std::int64_t rawValue);

struct Piece {
    std::string piece;
    float score = 0;
    PieceType type = PieceType::normal;
    bool operator==(const Piece&) const = default;
};

class ParseError : public std::runtime_error {
public:
    enum class Code { invalidData, unexpectedEnd, invalidUtf8 };
    explicit ParseError(Code code);
    Code code() const noexcept { return code_; }

private:
    Code code_;
};

struct Model {
    std::vector<Piece> pieces;  // in file order; a piece's id is its position
    bool byteFallback = false;
};

// Throws ParseError: a wire type other than 0, 1, 2 or 5 or a varint longer
// than 10 bytes is invalidData; a read past the enclosing message (or a length
// beyond any offset) is unexpectedEnd; a piece text that is not UTF-8 is invalidUtf8.
Model parseModel(std::span<const std::uint8_t> bytes);

}  // namespace ombrisonic::SentencePieceProto
