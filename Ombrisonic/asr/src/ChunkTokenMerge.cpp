// Joining the token streams of two overlapping windows so that the overlap is
// transcribed once and words are not cut in half.
#include "ombrisonic/asr/ChunkProcessor.h"
#include "ombrisonic/asr/SequenceMatching.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <span>

namespace ombrisonic {

namespace {

// Folds the token list of each next window onto the stream built so far. mergeJoin chooses the
// method: plain joining when the two sides do not overlap in time, otherwise lining up tokens that
// agree in id and time, and a cut at the middle of the overlap when nothing lines up. The choice
// comes back as a Join, a kept prefix of the left side plus a new tail, which mergeInto applies to
// the tokens and their running maxima together. The maxima exist because timestamps may step
// backwards until enforceMonotonicTimestamps has run, and they still allow a binary search.
constexpr double kMergeFrameSeconds = 0.08;

// index is the token's place in the full left or right list, not in the overlap list that holds
// this entry. mergeUsingMatches needs it to get back to the full lists.
struct IndexedToken {
    std::size_t index;
    WindowToken token;
    double start;
    double end;
};

double startOf(const WindowToken& token) {
    return static_cast<double>(token.timestamp) * kMergeFrameSeconds;
}

// Every token is taken to last one frame, whatever its duration field says: timestamp 100 runs
// from 8.0 s to 8.08 s.
double endOf(const WindowToken& token) {
    return startOf(token) + kMergeFrameSeconds;
}

// A missing set contains nothing, so callers need no check of their own.
bool contains(const std::optional<ChunkProcessor::TokenIdSet>& set, int id) {
    return set && set->contains(id);
}

// Tokens match when their ids are equal or fold to the same canonical id, and their starts differ
// by less than half the overlap. With a 2 s overlap, 12 frames apart (0.96 s) still match and 13
// (1.04 s) do not. The time limit keeps a common word from pairing with a later use of itself.
bool overlapTokensMatch(const IndexedToken& a, const IndexedToken& b,
                        const std::optional<ChunkProcessor::CaseFoldMap>& caseFold, double halfOverlap) {
    bool same = a.token.tokenId == b.token.tokenId;
    if (!same && caseFold && !caseFold->empty()) {
        const auto left = caseFold->find(a.token.tokenId);
        const auto right = caseFold->find(b.token.tokenId);
        // Both ids must be in the map. An id without case variants is absent from it and can match
        // by equality alone.
        same = left != caseFold->end() && right != caseFold->end() && left->second == right->second;
    }
    return same && std::fabs(a.start - b.start) < halfOverlap;
}

// Both numbers are positions in the overlap lists and must go through IndexedToken::index to reach
// the full lists.
struct Pair {
    std::size_t left;
    std::size_t right;
};

// A merge's outcome: left[0, keep) stays as it is, `tail` follows it.
struct Join {
    // An exclusive end, so 0 discards the whole left side.
    std::size_t keep = 0;
    std::vector<WindowToken> tail;
};

void append(std::vector<WindowToken>& out, const std::vector<WindowToken>& from, std::size_t begin,
            std::size_t end) {
    // An empty or reversed range adds nothing, so callers may pass a start at or past the end of
    // the list.
    if (begin < end) out.insert(out.end(), from.begin() + static_cast<std::ptrdiff_t>(begin),
                                from.begin() + static_cast<std::ptrdiff_t>(end));
}

// The first index whose running maximum satisfies `reached` (a property that,
// once true for a timestamp, holds for every larger one): the first token that
// satisfies it, found without reading the tokens before it.
template <typename Reached>
std::size_t firstReaching(const std::vector<std::int64_t>& maxima, Reached reached) {
    // Returns maxima.size() when nothing reaches the mark. Timestamps 10, 14, 12, 20 have the
    // maxima 10, 14, 14, 20, and the search for 13 or more gives index 1. On the raw timestamps
    // the binary search would not be valid, because 12 breaks the order.
    return static_cast<std::size_t>(std::partition_point(maxima.begin(), maxima.end(),
                                                         [&](std::int64_t t) { return !reached(t); }) -
                                    maxima.begin());
}

double startAt(std::int64_t timestamp) { return static_cast<double>(timestamp) * kMergeFrameSeconds; }

Join concatenateJoin(const std::vector<WindowToken>& left, std::size_t keep, const std::vector<WindowToken>& right,
                     const std::optional<ChunkProcessor::TokenIdSet>& punctuationIds) {
    // Both windows may have written the same mark at the seam, so "hello ." followed by ". Then"
    // keeps one full stop. A repeated word is left alone, since a speaker may really have said it
    // twice.
    const bool repeated = keep > 0 && !right.empty() && left[keep - 1].tokenId == right.front().tokenId &&
                          contains(punctuationIds, right.front().tokenId);
    Join join{keep, {}};
    append(join.tail, right, repeated ? 1 : 0, right.size());
    return join;
}

// Splits the overlap at its middle: the left side supplies what starts before it, the right side
// the rest. With leftEnd 12.0 s and rightStart 10.0 s the cut is at 11.0 s. With boundary ids both
// cuts then move forward to a word start, so that no word is left in pieces.
Join midpointCut(const ChunkProcessor::TokenStream& stream, const std::vector<WindowToken>& right, double leftEnd,
                 double rightStart, const std::optional<ChunkProcessor::TokenIdSet>& boundaryIds) {
    const std::vector<WindowToken>& left = stream.tokens;
    const double mid = (leftEnd + rightStart) * 0.5;
    std::size_t cutLeft = firstReaching(stream.maxima, [&mid](std::int64_t t) { return startAt(t) >= mid; });
    std::size_t cutRight = 0;
    while (cutRight < right.size() && startOf(right[cutRight]) < mid) ++cutRight;
    if (boundaryIds) {
        // A word begun before the middle is finished from the left, up to the next boundary or the
        // end of the list. A cut at 0 is not moved, because no left word has been started there.
        if (cutLeft >= 1 && cutLeft < left.size()) {
            while (cutLeft < left.size() && !boundaryIds->contains(left[cutLeft].tokenId)) ++cutLeft;
        }
        if (cutRight < right.size()) {
            std::size_t moved = cutRight;
            while (moved < right.size() && !boundaryIds->contains(right[moved].tokenId)) ++moved;
            // The right cut moves only if a later boundary exists. Otherwise it stays where it
            // was, since moving it to the end would throw away the rest of the window.
            if (moved < right.size()) cutRight = moved;
        }
    }
    Join join{cutLeft, {}};
    append(join.tail, right, cutRight, right.size());
    return join;
}

// Drops the last word-boundary token of left[0, keep) + tail and everything
// after it; false when there is none.
bool truncateJoinAtLastBoundary(Join& join, const std::vector<WindowToken>& left,
                                const ChunkProcessor::TokenIdSet& boundaryIds) {
    // The tail comes after the kept prefix, so it is searched first. An empty tail yields no index
    // and the search goes on in the prefix.
    if (const auto inTail = ChunkProcessor::lastBoundaryIndex(join.tail, join.tail.size(), boundaryIds)) {
        join.tail.resize(*inTail);
        return true;
    }
    for (std::size_t i = join.keep; i-- > 0;) {
        if (boundaryIds.contains(left[i].tokenId)) {
            // The boundary lies in the kept prefix, so everything in the tail comes after it and
            // is dropped as well.
            join.keep = i;
            join.tail.clear();
            return true;
        }
    }
    // The join is unchanged here, and mergeUsingMatches relies on that when it goes on to finish
    // the word another way.
    return false;
}

// Keeps the left side up to the first match, then writes the matched tokens with the gaps between
// them, and goes on with the right side after the last match. The pairs must not be empty and must
// rise on both sides, because front() and back() are read and the gap sizes are unsigned
// subtractions.
Join mergeUsingMatches(const std::vector<Pair>& pairs, const std::vector<IndexedToken>& leftOverlap,
                       const std::vector<IndexedToken>& rightOverlap, const std::vector<WindowToken>& left,
                       const std::vector<WindowToken>& right,
                       const std::optional<ChunkProcessor::TokenIdSet>& boundaryIds,
                       const std::optional<ChunkProcessor::SeamFrames>& seamFrames) {
    std::vector<std::size_t> leftIndex;
    std::vector<std::size_t> rightIndex;
    std::vector<WindowToken> merged;
    for (const Pair& pair : pairs) {
        const std::size_t l = leftOverlap[pair.left].index;
        const std::size_t r = rightOverlap[pair.right].index;
        leftIndex.push_back(l);
        rightIndex.push_back(r);
        // A matched token keeps the left window's id and confidence. Only its timing may be
        // replaced below.
        WindowToken token = left[l];
        if (seamFrames) {
            const std::int64_t fromRightStart = right[r].timestamp - seamFrames->right.decodeStart;
            const std::int64_t fromLeftEnd = seamFrames->left.end - left[l].timestamp;
            // The left timing stays only if the match lies fewer than 6 frames after the right
            // window's decode start and at least as far from the left window's end. With
            // decodeStart 1000 and left end 1020, a match at 1003 on the right and 1004 on the
            // left gives 3 and 16, so the left timing stays. At 1010 on the right the distance is
            // 10 and the right timing is used.
            if (!(fromRightStart < 6 && fromLeftEnd >= fromRightStart)) {
                token.timestamp = right[r].timestamp;
                token.duration = right[r].duration;
            }
        }
        merged.push_back(token);
    }

    // The first matched token itself is left out of the kept prefix, because the loop below writes
    // it again with its chosen timing.
    Join join{leftOverlap[pairs.front().left].index, {}};
    std::vector<WindowToken>& out = join.tail;
    for (std::size_t p = 0; p < pairs.size(); ++p) {
        out.push_back(merged[p]);
        if (p + 1 == pairs.size()) break;
        const std::size_t leftGap = leftIndex[p + 1] - leftIndex[p] - 1;
        const std::size_t rightGap = rightIndex[p + 1] - rightIndex[p] - 1;
        // Where the windows disagree between two matches, the side with more tokens wins, and the
        // left wins a tie. The gap is taken whole from one side, so the two readings are not
        // mixed.
        const bool fromLeft = leftGap >= rightGap;
        const std::vector<WindowToken>& source = fromLeft ? left : right;
        const std::size_t begin = (fromLeft ? leftIndex[p] : rightIndex[p]) + 1;
        const std::size_t count = fromLeft ? leftGap : rightGap;
        // Left gap tokens move by as much as the match before them was moved, which keeps their
        // spacing. Gap tokens from the right keep their own times.
        const std::int64_t shift = fromLeft ? merged[p].timestamp - left[leftIndex[p]].timestamp : 0;
        for (std::size_t g = begin; g < begin + count; ++g) {
            WindowToken token = source[g];
            if (seamFrames) {
                // Holds gap tokens between the two matches around them. If the match moved from
                // 100 to 105, a gap token at 103 becomes 108, and a next match at 107 pulls it
                // back to 107.
                token.timestamp = std::min(merged[p + 1].timestamp, std::max(merged[p].timestamp, token.timestamp + shift));
            }
            out.push_back(token);
        }
    }

    const std::size_t m = rightIndex.back();
    const std::size_t t = m + 1;
    // The right window ends with the last match. Left tokens after that match are not carried
    // over.
    if (t >= right.size()) return join;
    // The next right token begins a word, or there are no word boundaries to respect, so the right
    // side can simply continue.
    if (!boundaryIds || boundaryIds->contains(right[t].tokenId)) {
        append(out, right, t, right.size());
        return join;
    }
    // The last match lies inside a word, so the whole word is taken from the right. If "▁trans"
    // and "lat" matched and the right goes on with "ion", the join is cut back to before "▁trans"
    // and the right side is appended from there.
    if (const auto k = ChunkProcessor::lastBoundaryIndex(right, m, *boundaryIds)) {
        if (truncateJoinAtLastBoundary(join, left, *boundaryIds)) {
            append(out, right, *k, right.size());
            return join;
        }
    }
    // The last match falls inside a word: finish it from the left window.
    for (std::size_t i = leftIndex.back() + 1; i < left.size() && !boundaryIds->contains(left[i].tokenId); ++i) {
        out.push_back(left[i]);
    }
    // The word's ending has just come from the left, so the right window's version of that ending
    // is skipped up to the next word start.
    std::size_t resume = t;
    while (resume < right.size() && !boundaryIds->contains(right[resume].tokenId)) ++resume;
    // With no further word start on the right, everything after the match is appended, so the rest
    // of the window is not lost.
    append(out, right, resume < right.size() ? resume : t, right.size());
    return join;
}

// Tries the methods from simplest to loosest: one side empty, no overlap in time, overlap caused
// only by late punctuation, one long run of matches, scattered matches, and finally the midpoint
// cut. It does not change the stream; mergeInto does that with the returned join.
Join mergeJoin(const ChunkProcessor::TokenStream& stream, const std::vector<WindowToken>& right,
               const std::optional<ChunkProcessor::TokenIdSet>& boundaryIds,
               const std::optional<ChunkProcessor::CaseFoldMap>& caseFold,
               const std::optional<ChunkProcessor::TokenIdSet>& punctuationIds,
               const std::optional<ChunkProcessor::SeamFrames>& seamFrames, double overlapSeconds) {
    const std::vector<WindowToken>& left = stream.tokens;
    if (left.empty()) return {0, right};
    if (right.empty()) return {left.size(), {}};
    const double halfOverlap = overlapSeconds * 0.5;
    const double leftEnd = endOf(left.back());
    const double rightStart = startOf(right.front());
    if (rightStart >= leftEnd) return concatenateJoin(left, left.size(), right, punctuationIds);

    // A mark placed late at the end of the left side can make the windows seem to overlap although
    // their words do not. This needs at least one trailing mark on the left and a real word on
    // each side.
    if (punctuationIds && !punctuationIds->empty()) {
        std::size_t words = left.size();
        while (words > 0 && punctuationIds->contains(left[words - 1].tokenId)) --words;
        std::size_t firstWord = 0;
        while (firstWord < right.size() && punctuationIds->contains(right[firstWord].tokenId)) ++firstWord;
        if (words > 0 && firstWord < right.size() && words != left.size()) {
            std::size_t cut = words;
            // Looks for the longest run of trailing marks that ends by rightStart; if none fits,
            // all of them are cut.
            for (std::size_t j = left.size(); j >= words + 1; --j) {
                if (endOf(left[j - 1]) <= rightStart) {
                    cut = j;
                    break;
                }
            }
            // Example with a 2 s overlap: a left word ends at 10.08 s, its full stop sits at 12.0
            // s, and the right begins with a word at 11.2 s. The words are 1.12 s apart, at least
            // half the overlap, so the lists are joined after the left word and the late full stop
            // is dropped.
            if (!(endOf(left[cut - 1]) > rightStart) &&
                startOf(right[firstWord]) - endOf(left[words - 1]) >= halfOverlap) {
                return concatenateJoin(left, cut, right, punctuationIds);
            }
        }
    }

    // Tokens ending after rightStart - overlapSeconds; none before the first
    // whose running maximum does.
    const double overlapFrom = rightStart - overlapSeconds;
    const auto endsInOverlap = [overlapFrom](std::int64_t t) { return startAt(t) + kMergeFrameSeconds > overlapFrom; };
    std::vector<IndexedToken> leftOverlap;
    for (std::size_t i = firstReaching(stream.maxima, endsInOverlap); i < left.size(); ++i) {
        // The search only skips tokens that cannot qualify. Later ones are still tested, because a
        // timestamp may fall back below the running maximum.
        if (endOf(left[i]) > overlapFrom) leftOverlap.push_back({i, left[i], startOf(left[i]), endOf(left[i])});
    }
    std::vector<IndexedToken> rightOverlap;
    for (std::size_t i = 0; i < right.size(); ++i) {
        // The range is widened by a full overlap on this side too, so tokens whose times drifted
        // between the two decodes can still be compared.
        if (startOf(right[i]) < leftEnd + overlapSeconds) rightOverlap.push_back({i, right[i], startOf(right[i]), endOf(right[i])});
    }
    // One token on either side is too little evidence for an alignment, so the cut is made by time
    // alone.
    if (leftOverlap.size() < 2 || rightOverlap.size() < 2) return midpointCut(stream, right, leftEnd, rightStart, boundaryIds);

    const auto match = [&](const IndexedToken& a, const IndexedToken& b) {
        return overlapTokensMatch(a, b, caseFold, halfOverlap);
    };
    // From 4 left tokens on, a run must cover half of them, so 9 tokens need a run of 4. Below
    // that a single match is enough.
    const std::size_t minRun = leftOverlap.size() >= 4 ? leftOverlap.size() / 2 : 1;
    // The longest run of consecutive matches (the first found on a tie).
    std::size_t bestK = 0;
    std::size_t bestL = 0;
    std::size_t bestLength = 0;
    for (std::size_t k = 0; k < leftOverlap.size(); ++k) {
        for (std::size_t l = 0; l < rightOverlap.size(); ++l) {
            std::size_t length = 0;
            while (k + length < leftOverlap.size() && l + length < rightOverlap.size() &&
                   match(leftOverlap[k + length], rightOverlap[l + length])) {
                ++length;
            }
            if (length > bestLength) {
                bestK = k;
                bestL = l;
                bestLength = length;
            }
        }
    }
    // Requiring a length above 0 guarantees mergeUsingMatches at least one pair. A run that is too
    // short is not used; the common subsequence, which allows unmatched tokens in between, is
    // tried instead.
    if (bestLength > 0 && bestLength >= minRun) {
        std::vector<Pair> best;
        for (std::size_t j = 0; j < bestLength; ++j) best.push_back({bestK + j, bestL + j});
        return mergeUsingMatches(best, leftOverlap, rightOverlap, left, right, boundaryIds, seamFrames);
    }
    const std::function<bool(const IndexedToken&, const IndexedToken&)> matches = match;
    const auto subsequence = findLongestCommonSubsequence<IndexedToken, IndexedToken>(
        std::span<const IndexedToken>(leftOverlap), std::span<const IndexedToken>(rightOverlap), matches);
    if (subsequence.empty()) return midpointCut(stream, right, leftEnd, rightStart, boundaryIds);
    std::vector<Pair> pairs;
    for (const SequenceMatch& pair : subsequence) {
        // Each match is read as one token pair through its start indices.
        pairs.push_back({static_cast<std::size_t>(pair.leftStartIndex), static_cast<std::size_t>(pair.rightStartIndex)});
    }
    return mergeUsingMatches(pairs, leftOverlap, rightOverlap, left, right, boundaryIds, seamFrames);
}

}  // namespace

// maxima[i] is the largest timestamp among tokens 0 to i. The two vectors must stay equally long,
// because an index found in one is used in the other.
ChunkProcessor::TokenStream::TokenStream(std::vector<WindowToken> initial) : tokens(std::move(initial)) {
    maxima.reserve(tokens.size());
    for (const WindowToken& token : tokens) {
        maxima.push_back(maxima.empty() ? token.timestamp : std::max(maxima.back(), token.timestamp));
    }
}

// The join holds copies of the tokens it adds, so the stream can be shortened before they are
// appended. Only the end of the stream is rewritten, and the new maxima carry on from the last
// kept one.
void ChunkProcessor::mergeInto(TokenStream& stream, const std::vector<WindowToken>& right,
                               const std::optional<TokenIdSet>& boundaryIds, const std::optional<CaseFoldMap>& caseFold,
                               const std::optional<TokenIdSet>& punctuationIds,
                               const std::optional<SeamFrames>& seamFrames) const {
    Join join = mergeJoin(stream, right, boundaryIds, caseFold, punctuationIds, seamFrames, overlapSeconds);
    stream.tokens.resize(join.keep);
    stream.maxima.resize(join.keep);
    for (const WindowToken& token : join.tail) {
        stream.maxima.push_back(stream.maxima.empty() ? token.timestamp : std::max(stream.maxima.back(), token.timestamp));
    }
    stream.tokens.insert(stream.tokens.end(), join.tail.begin(), join.tail.end());
}

std::vector<WindowToken> ChunkProcessor::mergeChunkTokens(const std::vector<WindowToken>& left,
                                                          const std::vector<WindowToken>& right,
                                                          const std::optional<TokenIdSet>& boundaryIds,
                                                          const std::optional<CaseFoldMap>& caseFold,
                                                          const std::optional<TokenIdSet>& punctuationIds,
                                                          const std::optional<SeamFrames>& seamFrames) const {
    TokenStream stream(left);
    mergeInto(stream, right, boundaryIds, caseFold, punctuationIds, seamFrames);
    // The move is written out because tokens is a member of a local object, which a plain return
    // would copy.
    return std::move(stream.tokens);
}

// Joins without looking at times. The kept part is always the whole left list, so only the tail of
// the join is used.
std::vector<WindowToken> ChunkProcessor::concatenateAtSeam(const std::vector<WindowToken>& left,
                                                           const std::vector<WindowToken>& right,
                                                           const std::optional<TokenIdSet>& punctuationIds) {
    std::vector<WindowToken> out = left;
    const Join join = concatenateJoin(left, left.size(), right, punctuationIds);
    out.insert(out.end(), join.tail.begin(), join.tail.end());
    return out;
}

std::optional<std::size_t> ChunkProcessor::lastBoundaryIndex(const std::vector<WindowToken>& tokens, std::size_t from,
                                                             const TokenIdSet& boundaryIds) {
    if (tokens.empty()) return std::nullopt;
    // The search includes position from and is clamped to the last token: from 7 in a list of 5
    // starts at index 4. Starting one higher and decrementing in the test lets the unsigned index
    // reach 0 without wrapping.
    for (std::size_t i = std::min(from, tokens.size() - 1) + 1; i-- > 0;) {
        if (boundaryIds.contains(tokens[i].tokenId)) return i;
    }
    return std::nullopt;
}

// The boundary token itself is removed too, since it begins the word being dropped. Without a
// boundary the list is unchanged and false is returned.
bool ChunkProcessor::truncateAtLastBoundary(std::vector<WindowToken>& tokens, const TokenIdSet& boundaryIds) {
    const auto last = lastBoundaryIndex(tokens, tokens.empty() ? 0 : tokens.size() - 1, boundaryIds);
    if (!last) return false;
    tokens.resize(*last);
    return true;
}

// Raises times and does not lower them, so 10, 14, 12, 20 becomes 10, 14, 14, 20. Durations are
// left as they are.
std::vector<WindowToken> ChunkProcessor::enforceMonotonicTimestamps(std::vector<WindowToken> tokens) {
    for (std::size_t i = 1; i < tokens.size(); ++i) {
        tokens[i].timestamp = std::max(tokens[i].timestamp, tokens[i - 1].timestamp);
    }
    return tokens;
}

}  // namespace ombrisonic
