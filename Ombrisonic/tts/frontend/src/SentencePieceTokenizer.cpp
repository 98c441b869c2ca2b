/*
 * Splits text into SentencePiece ids by finding the segmentation with the highest total score. The
 * constructor turns a parsed model into lookup tables: piece text to id, byte value to id, and a
 * score for each id. encode() marks the word boundaries and segment() runs the search, then walks
 * the best path backwards to collect the ids. Text that no piece covers is written as byte pieces
 * if the model has them all, otherwise as the unknown id.
 */
#include "ombrisonic/tts/frontend/SentencePieceTokenizer.h"

#include <unicode/utf8.h>

#include <algorithm>
#include <limits>

namespace ombrisonic {
namespace {

using SentencePieceProto::PieceType;

constexpr std::string_view kWordBoundary = "\u2581";

// Counts characters rather than bytes, because segment() measures its candidate pieces in scalars.
std::size_t pieceScalarCount(std::string_view text) {
    std::size_t count = 0;
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(text.size());) {
        UChar32 c = 0;
        U8_NEXT(text.data(), i, static_cast<std::int32_t>(text.size()), c);
        ++count;
    }
    return count;
}

std::optional<int> hexByteValue(std::string_view digits) {
    int value = 0;
    for (const char c : digits) {
        // Each digit shifts the value by four bits: "AB" gives 10 * 16 + 11 = 171. The length is
        // not checked, so the caller passes exactly two digits to stay within a byte.
        value <<= 4;
        if (c >= '0' && c <= '9') {
            value |= c - '0';
        } else if (c >= 'a' && c <= 'f') {
            value |= c - 'a' + 10;
        } else if (c >= 'A' && c <= 'F') {
            value |= c - 'A' + 10;
        } else {
            return std::nullopt;
        }
    }
    return value;
}

}  // namespace

SentencePieceTokenizer::SentencePieceTokenizer(std::span<const std::uint8_t> modelData) {
    const auto model = SentencePieceProto::parseModel(modelData);
    std::optional<float> lowestNormal;
    // Each case below pushes exactly one score, so scores_ can be indexed by id. A new case must
    // do the same or all later ids get the wrong score.
    scores_.reserve(model.pieces.size());
    for (std::size_t index = 0; index < model.pieces.size(); ++index) {
        const auto& piece = model.pieces[index];
        const int id = static_cast<int>(index);
        switch (piece.type) {
            case PieceType::normal:
                // If two pieces have the same text, the later id wins.
                pieceToId_.insert_or_assign(piece.piece, id);
                maxPieceLength_ = std::max(maxPieceLength_, static_cast<int>(pieceScalarCount(piece.piece)));
                scores_.push_back(piece.score);
                lowestNormal = lowestNormal ? std::min(*lowestNormal, piece.score) : piece.score;
                break;
            case PieceType::unknown:
                // Only the first unknown piece supplies the id. Its text stays out of pieceToId_,
                // as does that of byte, control and unused pieces, so input text cannot match them
                // directly.
                if (!unknownId_) unknownId_ = id;
                scores_.push_back(piece.score);
                break;
            case PieceType::userDefined:
                pieceToId_.insert_or_assign(piece.piece, id);
                maxPieceLength_ = std::max(maxPieceLength_, static_cast<int>(pieceScalarCount(piece.piece)));
                // Favour user-defined pieces by their length, whatever the file says.
                scores_.push_back(0.1f * static_cast<float>(static_cast<std::int64_t>(piece.piece.size()) - 1));
                break;
            case PieceType::byte: {
                // "<0xAB>": six characters, all ASCII when the hex digits parse.
                const auto& text = piece.piece;
                if (model.byteFallback && text.size() == 6 && text.starts_with("<0x") && text.ends_with(">")) {
                    if (auto value = hexByteValue(std::string_view(text).substr(3, 2))) {
                        byteToId_[static_cast<std::uint8_t>(*value)] = id;
                    }
                }
                scores_.push_back(piece.score);
                break;
            }
            case PieceType::control:
            case PieceType::unused: scores_.push_back(piece.score); break;
        }
    }
    // Ten below the worst normal piece makes an unknown character a last resort: with a lowest
    // score of -12.5 it costs -22.5.
    unknownScore_ = lowestNormal ? *lowestNormal - 10.0f : -10.0f;
}

// All or nothing: U+00E9 is the bytes C3 A9 and gives two ids, but if either byte has no piece the
// result is empty and the caller uses the unknown id.
std::optional<std::vector<int>> SentencePieceTokenizer::byteFallbackIds(
    char32_t scalar, const std::unordered_map<std::uint8_t, int>& byteToId) {
    if (byteToId.empty()) return std::nullopt;
    std::uint8_t bytes[4];
    std::int32_t length = 0;
    UBool failed = false;
    U8_APPEND(bytes, length, 4, static_cast<UChar32>(scalar), failed);
    if (failed) return std::nullopt;
    std::vector<int> ids;
    for (std::int32_t i = 0; i < length; ++i) {
        const auto found = byteToId.find(bytes[i]);
        if (found == byteToId.end()) return std::nullopt;
        ids.push_back(found->second);
    }
    return ids;
}

std::vector<int> SentencePieceTokenizer::encode(std::string_view text) const {
    if (text.empty() || pieceToId_.empty()) return {};
    // The text starts with a boundary mark and each space becomes one too, so "hi there" is
    // searched as "▁hi▁there". Spaces are not merged, and tabs or line breaks pass through
    // unchanged.
    std::string prepared(kWordBoundary);
    prepared.reserve(text.size() * 2 + 3);
    for (const char c : text) {
        if (c == ' ') {
            prepared += kWordBoundary;
        } else {
            prepared += c;
        }
    }
    return segment(prepared);
}

std::vector<int> SentencePieceTokenizer::segment(std::string_view text) const {
    if (text.empty()) return {};
    // Scalar start offsets into the UTF-8 text, with the end as a last entry.
    std::vector<std::int32_t> offsets;
    std::vector<char32_t> scalars;
    offsets.reserve(text.size() + 1);
    scalars.reserve(text.size());
    const auto length = static_cast<std::int32_t>(text.size());
    for (std::int32_t i = 0; i < length;) {
        offsets.push_back(i);
        UChar32 c = 0;
        U8_NEXT(text.data(), i, length, c);
        // Ill-formed bytes are treated as the replacement character, so bad input is still encoded
        // rather than rejected.
        scalars.push_back(c < 0 ? U'\uFFFD' : static_cast<char32_t>(c));
    }
    offsets.push_back(length);
    const std::size_t n = scalars.size();

    constexpr int kUnknownEdge = -1;
    const float minusInfinity = -std::numeric_limits<float>::infinity();
    // best[i] is the highest score for the first i scalars. Only position 0 starts as reachable;
    // backPiece and backStart record the last step on the best way to each later position.
    std::vector<float> best{0.0f};
    best.resize(n + 1, minusInfinity);
    std::vector<int> backPiece(n + 1, kUnknownEdge);
    std::vector<std::size_t> backStart(n + 1, 0);
    for (std::size_t c = 0; c < n; ++c) {
        // Limiting the length to n - c keeps offsets[c + k] within its n + 1 entries.
        const std::size_t longest = std::min(static_cast<std::size_t>(maxPieceLength_), n - c);
        bool hasSingle = false;
        for (std::size_t k = 1; k <= longest; ++k) {
            const std::string_view piece = text.substr(static_cast<std::size_t>(offsets[c]),
                                                       static_cast<std::size_t>(offsets[c + k] - offsets[c]));
            const auto found = pieceToId_.find(piece);
            if (found == pieceToId_.end()) continue;
            if (k == 1) hasSingle = true;
            const float candidate = best[c] + scores_[static_cast<std::size_t>(found->second)];
            // The strict comparison lets the first candidate win a tie. Starts are tried from left
            // to right, so that is the one with the longer last piece.
            if (candidate > best[c + k]) {
                best[c + k] = candidate;
                backPiece[c + k] = found->second;
                backStart[c + k] = c;
            }
        }
        // A scalar with no piece of its own gets an unknown step of length one. This keeps every
        // position reachable, so the walk back from n cannot hit a gap.
        if (!hasSingle) {
            const float candidate = best[c] + unknownScore_;
            if (candidate > best[c + 1]) {
                best[c + 1] = candidate;
                backPiece[c + 1] = kUnknownEdge;
                backStart[c + 1] = c;
            }
        }
    }

    std::vector<int> ids;
    bool followedByBareUnknown = false;
    // Walks from the end to the start, so ids are gathered in reverse and turned round at the end.
    for (std::size_t pos = n; pos > 0;) {
        const int piece = backPiece[pos];
        const std::size_t start = backStart[pos];
        if (piece != kUnknownEdge) {
            ids.push_back(piece);
            followedByBareUnknown = false;
        } else if (auto bytes = byteFallbackIds(scalars[start], byteToId_)) {
            // The bytes of one character go in backwards so that the final reverse puts them in
            // the right order.
            ids.insert(ids.end(), bytes->rbegin(), bytes->rend());
            followedByBareUnknown = false;
        } else {
            // A run of unknown scalars gives one unknown id.
            if (unknownId_ && !followedByBareUnknown) ids.push_back(*unknownId_);
            followedByBareUnknown = true;
        }
        pos = start;
    }
    std::reverse(ids.begin(), ids.end());
    return ids;
}

}  // namespace ombrisonic
