/*
 * Groups subword pieces into words and compares the resulting words. A leading word marker or
 * space opens a word, and unprefixed pieces extend it until punctuation or the next prefix ends
 * it. isWordStartPiece and wordEndIndex hold these rules, and firstWordPieces and collectWords
 * walk the pieces with them. The trailing-word functions look at prefixes alone, or at timestamps
 * for tdtJa.
 */
#include "ombrisonic/asr/WordPieces.h"

#include "PieceText.h"
#include "ombrisonic/foundation/StringUtils.h"

#include <algorithm>

namespace ombrisonic {
namespace {

constexpr std::string_view kPieceWordMarker = "\u2581";
constexpr std::string_view kUnknownPiece = "<unk>";

bool isPieceJoiner(std::string_view text) { return text == "'" || text == "\u2019" || text == "-"; }

// Content empty or holding a non-punctuation scalar: such a piece continues a word.
bool continuesWord(std::string_view piece) {
    const std::string content = pieceContent(piece);
    return content.empty() || containsNonPunctuation(content);
}

std::size_t size(std::span<const std::string> pieces) { return pieces.size(); }

}  // namespace

bool containsNonPunctuation(std::string_view text) {
    const auto scalars = detail::scalarsOf(text);
    return std::any_of(scalars.begin(), scalars.end(),
                       [](char32_t c) { return !detail::isPunctuationScalar(c); });
}

bool isPrefixedPiece(std::string_view piece) {
    return piece.starts_with(kPieceWordMarker) || piece.starts_with(' ');
}

// Removes at most one marker, then surrounding white space, so a lone marker has empty content.
std::string pieceContent(std::string_view piece) {
    if (piece.starts_with(kPieceWordMarker)) piece.remove_prefix(kPieceWordMarker.size());
    return detail::trimWhiteSpace(piece);
}

bool isPunctuationOnlyPiece(std::string_view piece) {
    const std::string content = pieceContent(piece);
    return !content.empty() && !containsNonPunctuation(content);
}

// A lone marker counts as a start because its empty content is not punctuation only. An unprefixed
// first piece does not, so a sequence that begins in mid-word has no start there.
bool isWordStartPiece(std::span<const std::string> pieces, std::int64_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= size(pieces)) return false;
    const std::string& piece = pieces[static_cast<std::size_t>(index)];
    if (!isPrefixedPiece(piece)) return false;
    if (!isPunctuationOnlyPiece(piece)) return true;
    // A prefixed joiner opens a word when an unprefixed word piece follows ("▁'" + "s").
    const std::string bare = detail::trimWhiteSpace(detail::replacingAll(piece, kPieceWordMarker, ""));
    const auto next = static_cast<std::size_t>(index) + 1;
    return isPieceJoiner(bare) && next < size(pieces) && !isPrefixedPiece(pieces[next]) &&
           !isPunctuationOnlyPiece(pieces[next]);
}

// Returns the exclusive end, at least start + 1, which lets callers advance by it. With "▁don",
// "'", "t", ".", "▁go" and start 0, the apostrophe joins "t", the full stop ends the word, and the
// result is 3.
std::int64_t wordEndIndex(std::span<const std::string> pieces, std::int64_t start) {
    const auto count = static_cast<std::int64_t>(size(pieces));
    std::int64_t i = start + 1;
    while (i < count) {
        const std::string& piece = pieces[static_cast<std::size_t>(i)];
        if (isPrefixedPiece(piece)) return i;
        if (continuesWord(piece)) {
            ++i;
            continue;
        }
        // A joiner belongs to the word only when a continuing piece follows; otherwise it ends the
        // word like other punctuation. Both pieces are consumed at once.
        if (isPieceJoiner(piece) && i + 1 < count) {
            const std::string& next = pieces[static_cast<std::size_t>(i + 1)];
            if (!isPrefixedPiece(next) && continuesWord(next)) {
                i += 2;
                continue;
            }
        }
        return i;
    }
    return i;
}

std::vector<std::string> firstWordPieces(std::span<const std::string> pieces) {
    const auto count = static_cast<std::int64_t>(size(pieces));
    for (std::int64_t i = 0; i < count; ++i) {
        if (!isWordStartPiece(pieces, i)) continue;
        const std::int64_t end = std::min(wordEndIndex(pieces, i), count);
        return {pieces.begin() + i, pieces.begin() + end};
    }
    return {};
}

// Markers become spaces so that the trimming below removes them at the edges. Punctuation inside
// the word survives: "▁Don’t," becomes "don't". Text with nothing but punctuation becomes empty.
std::string normalizedWordText(std::span<const std::string> pieces) {
    std::string joined;
    for (const std::string& piece : pieces) joined += piece;
    joined = detail::replacingAll(joined, kPieceWordMarker, " ");
    joined = detail::replacingAll(joined, "\u2019", "'");
    const auto scalars = detail::scalarsOf(detail::lowercased(joined));
    const auto trimmed = [](char32_t c) { return detail::isWhiteSpaceScalar(c) || detail::isPunctuationScalar(c); };
    std::size_t first = 0;
    std::size_t last = scalars.size();
    while (first < last && trimmed(scalars[first])) ++first;
    while (last > first && trimmed(scalars[last - 1])) --last;
    return detail::utf8Of(std::vector<char32_t>(scalars.begin() + static_cast<std::ptrdiff_t>(first),
                                                scalars.begin() + static_cast<std::ptrdiff_t>(last)));
}

std::vector<SeamWord> collectWords(std::span<const std::string> pieces, std::span<const std::int64_t> values,
                                   std::int64_t limit) {
    std::vector<SeamWord> words;
    // The smallest of the three bounds keeps values[i] in range; a negative limit yields no words.
    const std::int64_t c = std::min({limit, static_cast<std::int64_t>(pieces.size()),
                                     static_cast<std::int64_t>(values.size())});
    std::int64_t i = 0;
    while (i < c) {
        if (!isWordStartPiece(pieces, i)) {
            ++i;
            continue;
        }
        // Word boundaries are judged on all pieces, then cut at the bound, so a word that crosses
        // the limit is kept shortened.
        const std::int64_t e = std::min(wordEndIndex(pieces, i), c);
        words.push_back({normalizedWordText(pieces.subspan(static_cast<std::size_t>(i), static_cast<std::size_t>(e - i))),
                         values[static_cast<std::size_t>(i)], i});
        i = e;
    }
    return words;
}

// Empty text matches nothing, not even other empty text. The prefix rule accepts "go" and "going",
// whose distance of 3 would fail (6 > 5). Otherwise the distance may be at most half the longer
// length: "cat" and "cart" pass with 2 <= 4. A one-character prefix gets no shortcut, so "a" and
// "apple" fail.
bool wordsAreSimilar(std::string_view first, std::string_view second) {
    if (first.empty() || second.empty()) return false;
    const std::size_t firstCount = detail::characters(first).size();
    const std::size_t secondCount = detail::characters(second).size();
    if (std::min(firstCount, secondCount) >= 2 && (first.starts_with(second) || second.starts_with(first))) {
        return true;
    }
    return 2 * StringUtils::levenshteinDistance(first, second) <= std::max(firstCount, secondCount);
}

std::optional<std::string> firstContentCharacter(std::string_view piece) {
    if (piece == kUnknownPiece) return std::nullopt;
    // Strips any mix of leading markers and spaces, unlike pieceContent, which takes one marker.
    while (true) {
        if (piece.starts_with(kPieceWordMarker)) {
            piece.remove_prefix(kPieceWordMarker.size());
        } else if (piece.starts_with(' ')) {
            piece.remove_prefix(1);
        } else {
            break;
        }
    }
    const auto clusters = detail::characters(piece);
    if (clusters.empty()) return std::nullopt;
    return clusters.front();
}

// A last prefix at index 0 gives nothing, since no earlier word precedes it;
// trailingWordStartIndex turns that into 0.
std::optional<std::int64_t> lastWordStartIndex(std::span<const std::string> pieces) {
    for (std::size_t i = pieces.size(); i-- > 0;) {
        if (!isPrefixedPiece(pieces[i])) continue;
        if (i >= 1) return static_cast<std::int64_t>(i);
        return std::nullopt;
    }
    return std::nullopt;
}

std::int64_t trailingWordStartIndex(std::span<const std::string> pieces, std::span<const std::int64_t> timestamps,
                                    std::optional<AsrModelVersion> version) {
    // An unset version also differs from tdtJa and takes the prefix rule.
    if (version != AsrModelVersion::tdtJa) return lastWordStartIndex(pieces).value_or(0);
    // The emptiness check must precede max_element, whose result is dereferenced.
    if (pieces.size() != timestamps.size() || pieces.empty()) return 0;
    // The trailing "word" of this model is the run of tokens within the last 12 frames.
    const std::int64_t largest = *std::max_element(timestamps.begin(), timestamps.end());
    // The first match wins: timestamps 3, 10, 20, 30 give a threshold of 18 and index 2.
    for (std::size_t i = 0; i < timestamps.size(); ++i) {
        if (timestamps[i] >= largest - 12) return static_cast<std::int64_t>(i);
    }
    return 0;
}

bool startsWithWordContinuation(std::span<const std::string> pieces, std::optional<AsrModelVersion> version) {
    if (version == AsrModelVersion::tdtJa) return false;
    for (const std::string& piece : pieces) {
        // Empty and unknown pieces say nothing about word boundaries, so the first other piece
        // decides.
        if (piece.empty() || piece == kUnknownPiece) continue;
        return !isPrefixedPiece(piece);
    }
    return false;
}

}  // namespace ombrisonic
