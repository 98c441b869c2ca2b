#pragma once
// How a phoneme string is cut into synthesis chunks: sentences found at
// ". ! ?" (with whatever closing punctuation follows), grouped by policy up to
// a soft size, over-long sentences cut at a hard size. Positions are
// Characters (grapheme clusters). Stateless; thread-safe.

#include "ombrisonic/tts/frontend/TextBudgetSplitter.h"

#include <span>
#include <string>
#include <unordered_set>
#include <vector>

namespace ombrisonic {

enum class KokoroAneChunkPolicy {
    sentencePerChunk,         // every sentence alone
    packed,                   // sentences packed up to the soft limit
    firstSentenceThenPacked,  // the first sentence alone, the rest packed
};

namespace KokoroAneChunking {

// Characters per chunk at most: one model pass.
inline constexpr int maxChunkCharacters = 510;
// The soft chunk size of the seven-stage runtime.
inline constexpr int defaultBudget = 62;

// ".", "!" and "?".
const std::unordered_set<std::string>& sentenceTerminators();

// Sentences of characters[start, end): each ends after a terminator and the
// non-letter, non-number, non-whitespace characters right after it; the rest
// is a last sentence. Whitespace after a sentence opens the next one.
std::vector<CharacterRange> sentenceRanges(std::size_t start, std::size_t end,
                                           const std::unordered_set<std::string>& terminators,
                                           std::span<const std::string> characters);

// Trimmed chunk ranges. A chunk exceeds softLimit only as a single sentence and
// never exceeds hardLimit. softLimit is clamped to 1 ... hardLimit.
std::vector<CharacterRange> chunkRanges(std::span<const std::string> characters, KokoroAneChunkPolicy policy,
                                        int softLimit, int hardLimit);

}  // namespace KokoroAneChunking
}  // namespace ombrisonic
