#pragma once
// Unigram SentencePiece tokenization: a Viterbi search over Unicode scalars
// with byte fallback and an unknown-token penalty. No normalization beyond
// spaces becoming U+2581. Immutable once built; thread-safe.

#include "ombrisonic/tts/frontend/SentencePieceProto.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace ombrisonic {

class SentencePieceTokenizer {
public:
    struct PieceHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
    };
    using PieceMap = std::unordered_map<std::string, int, PieceHash, std::equal_to<>>;

    // The bytes of a ".model" file. Throws SentencePieceProto::ParseError.
    explicit SentencePieceTokenizer(std::span<const std::uint8_t> modelData);

    // Spaces become U+2581 and one U+2581 leads. Empty text, or a model
    // without normal or user-defined pieces, gives no ids.
    std::vector<int> encode(std::string_view text) const;
    // The search on prepared UTF-8 text.
    std::vector<int> segment(std::string_view text) const;

    // The ids of the byte pieces of the scalar's UTF-8 bytes, in byte order;
    // none when the map is empty or lacks one of the bytes.
    static std::optional<std::vector<int>> byteFallbackIds(char32_t scalar,
                                                           const std::unordered_map<std::uint8_t, int>& byteToId);

    const std::vector<float>& scores() const { return scores_; }
    const PieceMap& pieceToId() const { return pieceToId_; }
    int maxPieceLength() const { return maxPieceLength_; }
    const std::unordered_map<std::uint8_t, int>& byteToId() const { return byteToId_; }
    std::optional<int> unknownId() const { return unknownId_; }
    float unknownScore() const { return unknownScore_; }

private:
    std::vector<float> scores_;
    PieceMap pieceToId_;
    int maxPieceLength_ = 0;
    std::unordered_map<std::uint8_t, int> byteToId_;
    std::optional<int> unknownId_;
    float unknownScore_ = -10;
};

}  // namespace ombrisonic
