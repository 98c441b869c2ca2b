/*
 * Cuts text into chunk ranges that respect a soft packing limit and a hard maximum. Ranges are
 * half-open indices into the caller's character list, so no text is copied. The text is trimmed,
 * divided into sentences, and each sentence is then emitted alone, split, or merged into a pending
 * chunk according to the policy.
 */
#include "ombrisonic/tts/kokoro/KokoroAneChunkPolicy.h"

#include "KokoroText.h"

#include <algorithm>
#include <optional>

namespace ombrisonic::KokoroAneChunking {

const std::unordered_set<std::string>& sentenceTerminators() {
    static const std::unordered_set<std::string> terminators{".", "!", "?"};
    return terminators;
}

std::vector<CharacterRange> sentenceRanges(std::size_t start, std::size_t end,
                                           const std::unordered_set<std::string>& terminators,
                                           std::span<const std::string> characters) {
    std::vector<CharacterRange> out;
    std::size_t sentenceStart = start;
    std::size_t i = start;
    while (i < end) {
        if (!terminators.contains(characters[i])) {
            ++i;
            continue;
        }
        std::size_t after = i + 1;
        // Closing marks stay with their sentence: in `Hi?!" Yes.` the first range is [0, 5), up to
        // the space.
        while (after < end && !kokoro_text::isLetter(characters[after]) && !kokoro_text::isNumber(characters[after]) &&
               !kokoro_text::isWhitespace(characters[after])) {
            ++after;
        }
        out.push_back({sentenceStart, after});
        sentenceStart = after;
        i = after;
    }
    if (sentenceStart < end) out.push_back({sentenceStart, end});
    return out;
}

std::vector<CharacterRange> chunkRanges(std::span<const std::string> characters, KokoroAneChunkPolicy policy,
                                        int softLimit, int hardLimit) {
    // The hard limit is raised first, because clamp requires its lower bound not to exceed the
    // upper.
    hardLimit = std::max(hardLimit, 1);
    softLimit = std::clamp(softLimit, 1, hardLimit);
    const auto whole = trimWhitespaceRange(0, characters.size(), characters);
    if (!whole) return {};
    const auto length = [](const CharacterRange& r) { return static_cast<long long>(r.end - r.start); };
    if (policy == KokoroAneChunkPolicy::packed && length(*whole) <= softLimit) return {*whole};

    std::vector<CharacterRange> out;
    std::optional<CharacterRange> pending;
    for (const auto& sentence : sentenceRanges(whole->start, whole->end, sentenceTerminators(), characters)) {
        const auto trimmed = trimWhitespaceRange(sentence.start, sentence.end, characters);
        if (!trimmed) continue;
        const auto n = length(*trimmed);
        // A limit of 0 sends a sentence out alone, since a trimmed one has at least one character.
        long long limit = 0;
        switch (policy) {
        case KokoroAneChunkPolicy::sentencePerChunk: limit = 0; break;
        case KokoroAneChunkPolicy::packed: limit = softLimit; break;
        case KokoroAneChunkPolicy::firstSentenceThenPacked: limit = out.empty() ? 0 : softLimit; break;
        }
        if (n > limit) {
            // The pending chunk precedes this sentence, so it must go out first to keep text
            // order.
            if (pending) out.push_back(*std::exchange(pending, std::nullopt));
            if (n > hardLimit) {
                const auto pieces = splitCharactersWithinBudget(characters.subspan(trimmed->start, n), hardLimit,
                                                                chunkBreakCharacters());
                // Pieces are relative to the subspan and are shifted back to whole-text indices.
                for (const auto& piece : pieces) out.push_back({piece.start + trimmed->start, piece.end + trimmed->start});
            } else {
                out.push_back(*trimmed);
            }
            continue;
        }
        if (!pending) {
            pending = trimmed;
            continue;
        }
        // The merged length includes the gap between sentences. With a limit of 10, [0, 4) and [5,
        // 9) merge into [0, 9); adding [10, 14) would make 14, so [0, 9) is emitted.
        const auto merged = trimWhitespaceRange(pending->start, trimmed->end, characters);
        if (merged && length(*merged) <= limit) {
            pending = merged;
        } else {
            out.push_back(*pending);
            pending = trimmed;
        }
    }
    if (pending) out.push_back(*pending);
    return out;
}

}  // namespace ombrisonic::KokoroAneChunking
