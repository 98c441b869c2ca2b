/*
 * Works out which tokens to remove where a new transcription window overlaps the stream before it,
 * and returns counts, leaving the removal to the caller. resolveWordSeam walks the window's
 * opening words against the words before the split, anchors differing words through two helpers,
 * judges the tail word that begins at the split, and then trims window tokens that repeat kept
 * ones. leadingCharacterDuplicateCount compares single characters instead and counts only window
 * tokens. No state is kept between calls. Both sides' timestamps must be on one timeline, since
 * they are subtracted directly.
 */
#include "ombrisonic/asr/SeamWordAlignment.h"

#include "PieceText.h"
#include "ombrisonic/asr/WordPieces.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <vector>

namespace ombrisonic {
namespace {

using Pieces = std::span<const std::string>;

std::size_t at(std::int64_t index) { return static_cast<std::size_t>(index); }

std::string wordText(Pieces pieces, std::int64_t from, std::int64_t to) {
    return normalizedWordText(pieces.subspan(at(from), at(to - from)));
}

bool isJoiner(std::string_view text) { return text == "'" || text == "\u2019" || text == "-"; }

// Leading window pieces that continue a word begun before the window.
std::int64_t continuationRunLength(Pieces pieces) {
    const auto n = static_cast<std::int64_t>(pieces.size());
    std::int64_t i = 0;
    while (i < n) {
        const std::string& piece = pieces[at(i)];
        if (isPrefixedPiece(piece)) break;
        const std::string trimmed = detail::trimWhiteSpace(piece);
        // A blank piece does not end the run; other pieces need some non-punctuation content.
        if (trimmed.empty() || containsNonPunctuation(trimmed)) {
            ++i;
        } else if (isJoiner(piece) && i + 1 < n && !isPrefixedPiece(pieces[at(i + 1)]) &&
                   !isPunctuationOnlyPiece(pieces[at(i + 1)])) {
            // A joiner counts only together with the word piece after it: "n", "'", "t" before a
            // prefixed piece gives 3, while "n", "'" before a prefixed piece gives 1.
            i += 2;
        } else {
            break;
        }
    }
    return i;
}

// Anchor of a window word among the previous words, by the words that follow it.
std::optional<std::int64_t> anchorByFollowers(const std::vector<SeamWord>& prevWords,
                                              const std::vector<SeamWord>& curWords, const std::string& tail,
                                              std::int64_t splitTs, std::int64_t wordEnd, std::int64_t wordTs,
                                              std::int64_t matchTolerance) {
    std::vector<const SeamWord*> followers;
    for (const SeamWord& word : curWords) {
        if (word.index >= wordEnd && word.timestamp <= splitTs + matchTolerance) followers.push_back(&word);
    }
    std::vector<std::pair<std::string, std::int64_t>> candidates;
    for (const SeamWord& word : prevWords) candidates.emplace_back(word.text, word.timestamp);
    // The tail goes last, so for every b below prevWords.size() candidates[b] and prevWords[b] are
    // the same word.
    candidates.emplace_back(tail, splitTs);

    for (std::size_t a = 0; a < followers.size(); ++a) {
        // The test comes before the decrement, so the unsigned index does not wrap inside the
        // body. Going backwards makes the latest occurrence of a repeated word win.
        for (std::size_t b = candidates.size(); b-- > 0;) {
            if (candidates[b].first != followers[a]->text ||
                std::llabs(candidates[b].second - followers[a]->timestamp) > matchTolerance) {
                continue;
            }
            // Follower a stands a + 1 words after the word sought, so the counterpart lies a + 1
            // places before the match: follower 1 found at candidate 5 points to prevWords[3]. As
            // b is at most prevWords.size(), c stays below that size.
            const auto c = static_cast<std::int64_t>(b) - 1 - static_cast<std::int64_t>(a);
            if (c >= 0 && std::llabs(prevWords[at(c)].timestamp - wordTs) <= 2) return prevWords[at(c)].index;
            // The first follower that matches settles the answer: if its slot is absent or more
            // than 2 frames from wordTs, later followers are not tried.
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// Anchor of a window word: the previous word nearest in time when it is close and similar.
std::optional<std::int64_t> anchorByNearestWord(const std::vector<SeamWord>& prevWords, const std::string& word,
                                                std::int64_t wordTs, std::int64_t splitTs,
                                                std::int64_t nearTolerance) {
    const SeamWord* nearest = nullptr;
    std::int64_t nearestDistance = 0;
    for (const SeamWord& candidate : prevWords) {
        const std::int64_t distance = std::llabs(candidate.timestamp - wordTs);
        // On equal distance the word with the higher index wins, which is the one closer to the
        // split.
        if (nearest == nullptr || distance < nearestDistance ||
            (distance == nearestDistance && candidate.index > nearest->index)) {
            nearest = &candidate;
            nearestDistance = distance;
        }
    }
    if (nearest == nullptr) return std::nullopt;
    // The word must also be strictly nearer than the split. With wordTs 97, splitTs 100 and a
    // previous word at 94, both distances are 3, so there is no anchor.
    if (nearestDistance <= nearTolerance && nearestDistance < std::llabs(splitTs - wordTs) &&
        wordsAreSimilar(word, nearest->text)) {
        return nearest->index;
    }
    return std::nullopt;
}

// Callers must check that i is in range first, because pieces is indexed directly.
bool isStrayPunctuation(Pieces pieces, std::int64_t i) {
    return isPunctuationOnlyPiece(pieces[at(i)]) && !isWordStartPiece(pieces, i);
}

}  // namespace

// Returns the number of tokens to drop from the end of the previous stream, then the number to
// drop from the start of the window. The second count includes the continuation pieces, as the
// walk starts behind them.
std::pair<std::int64_t, std::int64_t> resolveWordSeam(
    std::span<const std::int64_t> previousTokens, std::span<const std::int64_t> previousTimestamps,
    std::int64_t splitIndex, std::span<const std::int64_t> currentTokens,
    std::span<const std::int64_t> currentTimestamps, std::span<const std::string> currentPieces,
    std::span<const std::string> previousPieces, std::span<const std::string> suppressedPieces,
    std::span<const std::int64_t> suppressedTimestamps, std::int64_t stableTokenCount, std::int64_t nearTolerance,
    std::int64_t matchTolerance) {
    const auto m = static_cast<std::int64_t>(previousTokens.size());
    const auto n = static_cast<std::int64_t>(currentTokens.size());
    const std::int64_t split = splitIndex;
    // The split must leave at least one token on each side, and each token needs a timestamp and a
    // piece. Otherwise {0, 0} removes nothing. With n at least 1, max_element and CT[0] have an
    // element to read.
    if (split < 1 || split >= m || static_cast<std::int64_t>(previousTimestamps.size()) != m ||
        static_cast<std::int64_t>(previousPieces.size()) != m ||
        static_cast<std::int64_t>(currentTimestamps.size()) != n ||
        static_cast<std::int64_t>(currentPieces.size()) != n || n < 1) {
        return {0, 0};
    }
    const auto& PT = previousTimestamps;
    const auto& CT = currentTimestamps;
    const auto& CP = currentPieces;
    const auto& PP = previousPieces;

    const std::int64_t splitTs = PT[at(split)];
    // With the last previous token at 200 and a tolerance of 5, the window must reach 206. A
    // shorter window cannot cut at an earlier word or replace a differing tail.
    const bool extendsPast = *std::max_element(CT.begin(), CT.end()) > PT[at(m - 1)] + nearTolerance;
    const std::int64_t continuation = continuationRunLength(CP);

    const std::vector<SeamWord> prevWords = collectWords(PP, PT, split);
    const std::string tail = normalizedWordText(PP.subspan(at(split)));
    const std::vector<SeamWord> curWords = collectWords(CP, CT, n);

    // Walk the window's leading words while they repeat words already in the stream.
    std::int64_t i = continuation;
    // Highest previous index matched so far. A later anchor must exceed it, which keeps both word
    // sequences in the same order.
    std::int64_t maxAnchor = -1;
    std::optional<std::int64_t> cut;
    while (i < n) {
        if (isStrayPunctuation(CP, i) && CT[at(i)] <= splitTs) {
            ++i;
            continue;
        }
        if (!isWordStartPiece(CP, i)) break;
        const std::int64_t e = wordEndIndex(CP, i);
        const std::string word = wordText(CP, i, std::min(e, n));
        const std::int64_t wordTs = CT[at(i)];
        if (wordTs > splitTs + nearTolerance || word.empty()) break;

        bool repeated = false;
        // Searching backwards matches the latest of several equal words within tolerance.
        for (auto it = prevWords.rbegin(); it != prevWords.rend(); ++it) {
            if (it->text == word && std::llabs(it->timestamp - wordTs) <= matchTolerance) {
                maxAnchor = std::max(maxAnchor, it->index);
                repeated = true;
                break;
            }
        }
        if (repeated) {
            i = e;
            continue;
        }
        // A word that extends or shortens the tail, such as "transport" against "trans", is left
        // to the tail decision below instead of being anchored to an earlier word.
        if (!tail.empty() && (word.starts_with(tail) || tail.starts_with(word))) break;

        // Followers are tried first because they can place a word whose own text differs
        // completely; the fallback by time also demands similar text.
        std::optional<std::int64_t> anchor =
            anchorByFollowers(prevWords, curWords, tail, splitTs, e, wordTs, matchTolerance);
        if (!anchor) {
            if (prevWords.empty()) break;
            anchor = anchorByNearestWord(prevWords, word, wordTs, splitTs, nearTolerance);
            if (!anchor) break;
        }
        if (*anchor <= maxAnchor) break;
        // The previous wording stays, and the window's word is passed over, when a cut would leave
        // nothing, reach into the stable tokens or rely on a window that ends too early. With
        // stableTokenCount 10, anchor 8 skips the word, while anchor 12 cuts if extendsPast holds.
        if (*anchor < 1 || *anchor < stableTokenCount || !extendsPast) {
            i = e;
            continue;
        }
        cut = *anchor;
        break;
    }
    // i may hold an unclamped word end, so it is limited before serving as a subspan offset.
    const std::int64_t stop = std::min(i, n);

    const std::string firstWord = normalizedWordText(firstWordPieces(CP.subspan(at(stop))));
    std::optional<std::int64_t> next;
    for (std::int64_t j = stop; j < n; ++j) {
        if (isWordStartPiece(CP, j)) {
            next = j;
            break;
        }
    }
    // The 0 is only a filler: each use of nextTs below tests next first.
    const std::int64_t nextTs = next ? CT[at(*next)] : 0;

    // Closing punctuation may carry a later timestamp than the speech, so the last tail token with
    // content is used; a tail of pure punctuation falls back to the final token.
    std::int64_t lastContentTs = PT[at(m - 1)];
    for (std::int64_t k = m - 1; k >= split; --k) {
        if (!isPunctuationOnlyPiece(PP[at(k)])) {
            lastContentTs = PT[at(k)];
            break;
        }
    }
    const bool closeFollow = next && nextTs <= lastContentTs + nearTolerance;

    // The decoder already held the tail word back before the emission start.
    bool tailConfirmed = false;
    if (suppressedPieces.size() == suppressedTimestamps.size()) {
        const auto suppressedWords = collectWords(suppressedPieces, suppressedTimestamps,
                                                  static_cast<std::int64_t>(suppressedPieces.size()));
        for (const SeamWord& word : suppressedWords) {
            if (word.text != tail) continue;
            const std::int64_t w = word.timestamp;
            const std::int64_t ownDistance = std::llabs(w - splitTs);
            if (ownDistance > matchTolerance) continue;
            // The held-back word may be a copy of an earlier equal word. With splitTs 100, a
            // suppressed word at 96 and the same previous word at 95, the distance 1 beats 4, so
            // the tail is not confirmed.
            const bool nearerPrevious = std::any_of(prevWords.begin(), prevWords.end(), [&](const SeamWord& prev) {
                return prev.text == tail && std::llabs(prev.timestamp - w) < ownDistance;
            });
            if (!nearerPrevious) {
                tailConfirmed = true;
                break;
            }
        }
    }

    const bool lastPrevIsPunct = isPunctuationOnlyPiece(PP[at(m - 1)]);
    bool gapRule = false;
    // Holds when the window's next word sits at the split and another word follows it almost
    // without a pause, measured from the last token of the one to the first of the other.
    if (next && std::llabs(nextTs - splitTs) <= matchTolerance && !tailConfirmed) {
        const std::int64_t f = wordEndIndex(CP, *next);
        gapRule = f < n && isWordStartPiece(CP, f) && CT[at(f)] - CT[at(f - 1)] <= nearTolerance;
    }

    bool dropTail = false;
    if (firstWord.empty() || tail.empty()) {
        dropTail = false;
    } else if (firstWord == tail) {
        // Both sides have the same word, so the previous copy goes only if it ends in punctuation
        // although the window shows speech running on. The window's copy then replaces word and
        // punctuation together.
        dropTail = gapRule && lastPrevIsPunct;
    } else if (!extendsPast) {
        dropTail = false;
    } else if (firstWord.starts_with(tail) && closeFollow) {
        // The window completes a word that the previous stream had only begun.
        dropTail = true;
    } else if (continuation > 0) {
        // After a continuation run the window must also begin before the split; otherwise it did
        // not cover the tail's start.
        dropTail = closeFollow && CT[0] < splitTs;
    } else {
        dropTail = closeFollow;
    }

    // A cut found by the walk takes precedence over the split. With m 20 and split 18, dropping
    // the tail removes 2 tokens, while a cut at 15 removes 5.
    const std::int64_t cutIndex = cut.value_or(split);
    std::int64_t trailingDrop = 0;
    std::int64_t keptCount = m;
    if (dropTail || cut) {
        trailingDrop = m - cutIndex;
        keptCount = cutIndex;
    }
    const std::int64_t lastKeptTs = keptCount > 0 ? PT[at(keptCount - 1)] : -1;

    std::int64_t s = stop;
    // A confirmed tail is excluded: its repeat was already suppressed by the decoder, so an equal
    // word here is treated as a new one and stays.
    if (!dropTail && !cut && firstWord == tail && next && !tailConfirmed &&
        std::llabs(nextTs - splitTs) <= matchTolerance) {
        // The window only repeats the tail word: its copy goes instead.
        s = wordEndIndex(CP, *next);
        // The previous copy keeps its own punctuation, so marks after the removed copy would
        // appear twice.
        if (lastPrevIsPunct) {
            while (s < n && isStrayPunctuation(CP, s)) ++s;
        }
    }

    while (s < n) {
        if (isStrayPunctuation(CP, s) && CT[at(s)] <= splitTs) {
            ++s;
            continue;
        }
        if (CT[at(s)] > lastKeptTs + nearTolerance) break;
        // A word is dropped whole or not at all, so no word is left without its beginning.
        const std::int64_t f = isWordStartPiece(CP, s) ? std::min(wordEndIndex(CP, s), n) : s + 1;
        bool allKept = true;
        for (std::int64_t p = s; p < f && allKept; ++p) {
            bool found = false;
            // Only tokens that survive the drop count; a match with a dropped token would lose the
            // text on both sides.
            for (std::int64_t k = 0; k < keptCount; ++k) {
                if (previousTokens[at(k)] == currentTokens[at(p)] &&
                    std::llabs(PT[at(k)] - CT[at(p)]) <= matchTolerance) {
                    found = true;
                    break;
                }
            }
            allKept = found;
        }
        if (!allKept) break;
        s = f;
    }
    return {trailingDrop, s};
}

// Walks window tokens and previous tokens forward together and returns how many leading window
// tokens found a counterpart. Previous tokens may be skipped, but the first window token without a
// match ends the count. Unusable sizes give 0.
std::int64_t leadingCharacterDuplicateCount(std::span<const std::int64_t> previousTokens,
                                            std::span<const std::string> previousPieces,
                                            std::span<const std::int64_t> previousTimestamps, std::int64_t keptCount,
                                            std::span<const std::int64_t> currentTokens,
                                            std::span<const std::string> currentPieces,
                                            std::span<const std::int64_t> currentTimestamps,
                                            std::int64_t nearTolerance) {
    const auto m = static_cast<std::int64_t>(previousTokens.size());
    const auto n = static_cast<std::int64_t>(currentTokens.size());
    const std::int64_t k = keptCount;
    if (k <= 0 || k > m || static_cast<std::int64_t>(previousPieces.size()) != m ||
        static_cast<std::int64_t>(previousTimestamps.size()) != m ||
        static_cast<std::int64_t>(currentPieces.size()) != n || currentTimestamps.empty() ||
        static_cast<std::int64_t>(currentTimestamps.size()) != n) {
        return 0;
    }
    const auto& PT = previousTimestamps;
    const auto& CT = currentTimestamps;

    // Starts at the last kept token before the window's first one, or at 0 if there is none.
    std::int64_t j = 0;
    for (std::int64_t index = k - 1; index >= 0; --index) {
        if (PT[at(index)] < CT[0]) {
            j = index;
            break;
        }
    }
    std::int64_t count = 0;
    for (std::int64_t i = 0; i < n; ++i) {
        const std::optional<std::string> ch = firstContentCharacter(currentPieces[at(i)]);
        const std::int64_t ts = CT[at(i)];
        while (true) {
            // Applies to the last kept token alone and is lopsided in time: with that token at 50,
            // timestamps 40 to 55 are accepted.
            const bool tokenMatch = j == k - 1 && currentTokens[at(i)] == previousTokens[at(k - 1)] &&
                                    std::llabs(ts - PT[at(k - 1)]) <= 10 && ts <= PT[at(k - 1)] + 5;
            bool characterMatch = false;
            // j + 1 is checked against m, not k, so the first token after the kept part can still
            // bound the last kept one in time.
            if (!tokenMatch && ch && j + 1 < m && PT[at(j)] - nearTolerance <= ts && ts <= PT[at(j + 1)] &&
                firstContentCharacter(previousPieces[at(j)]) == ch) {
                const std::optional<std::string> nextCh = firstContentCharacter(previousPieces[at(j + 1)]);
                // If the next previous token starts with the same character, the nearer one takes
                // the match. With tokens at 30 and 34, a window token at 31 matches the first,
                // while 32 is a tie and moves j on.
                characterMatch = !nextCh || *nextCh != *ch || std::llabs(ts - PT[at(j)]) < PT[at(j + 1)] - ts;
            }
            if (tokenMatch || characterMatch) break;
            ++j;
            if (j >= k) return count;
        }
        ++count;
        // Each previous token can account for one window token only.
        ++j;
        if (j >= k || i == n - 1) return count;
    }
    return count;
}

}  // namespace ombrisonic
