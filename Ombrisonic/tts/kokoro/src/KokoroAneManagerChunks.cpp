/*
 * Cuts phonemized text into chunks, synthesizes them in order and hands each result to the
 * caller's action. synthesizeChunks phonemizes the whole text once, asks for a token budget, then
 * cuts with textChunks. Two or more v3 chunks go to the overlapping encode and decode loop of
 * synthesizeChunksV3; other work goes through synthesizePhonemeChunk, which splits a chunk further
 * when the model reports too many acoustic frames. Pause overrides are keyed by scalar offset
 * within their own phoneme string, so each cut must rebase them.
 */
#include "ombrisonic/g2p/KokoroAneError.h"
#include "ombrisonic/tts/frontend/Graphemes.h"
#include "ombrisonic/tts/kokoro/KokoroAneManager.h"
#include "ombrisonic/tts/kokoro/KokoroAneSynthesizer.h"
#include "platform/concurrency/CancellationError.h"

#include <algorithm>
#include <cmath>

namespace ombrisonic {

int KokoroAneManager::chunkTokenBudget(float speed) {
    // The seven-stage chain only ever cuts above one pass; the soft size serves the v3 runtime.
    if (store_->version().value() != KokoroAneVersion::Case::v3) return KokoroAneChunking::defaultBudget;
    // The fold and albert buckets are read from the pipeline below, so the store has to be loaded
    // first.
    store_->loadIfNeeded();
    if (variant_.value() == KokoroAneVariant::Case::mandarin || variant_.value() == KokoroAneVariant::Case::japanese) {
        return KokoroAneChunking::defaultBudget;
    }
    const auto pipeline = store_->v3Pipeline();
    const auto frames = pipeline ? pipeline->availableFoldBuckets() : std::vector<std::int64_t>{};
    // A missing pipeline and one without fold buckets end up here alike, as both give an empty
    // list.
    if (frames.empty()) return KokoroAneChunking::defaultBudget;
    const auto tokens = pipeline->albertBuckets().empty() ? 0 : pipeline->albertBuckets().back();
    const auto byFrames = tokenBudgetForFrames(static_cast<int>(frames.back()), speed);
    // The smaller of the token and frame limits wins. Without albert buckets tokens is 0, the min
    // is at most -2, and the outer max lifts it to 1, so this path never returns a budget below 1.
    return std::max<int>(1, std::min<int>(static_cast<int>(tokens) - 2, byFrames));
}

int KokoroAneManager::tokenBudgetForFrames(int maxFrames, float speed) {
    // isfinite also turns away NaN, which would pass the comparison with 0 and make the cast to
    // int undefined.
    if (maxFrames <= 0 || !std::isfinite(speed) || speed <= 0) return 1;
    const double budget = std::floor(double(speed) * (double(maxFrames) - 25.0) / 2.5);
    return budget < 1 ? 1 : static_cast<int>(budget);
}

// Policy and budget matter for v3 only; the other branch cuts by character count and break
// characters alone.
std::vector<KokoroAneManager::Chunk> KokoroAneManager::textChunks(
    std::string_view phonemes, const std::optional<KokoroAnePauses::Overrides>& overrides, bool isV3,
    KokoroAneChunkPolicy policy, int budget) {
    const auto characters = graphemeClusters(phonemes);
    const auto ranges = isV3 ? KokoroAneChunking::chunkRanges(characters, policy, budget, KokoroAneChunking::maxChunkCharacters)
                             : splitCharactersWithinBudget(characters, KokoroAneChunking::maxChunkCharacters,
                                                           chunkBreakCharacters());
    // Override offsets count scalars, ranges count Characters: rebase in scalars.
    std::vector<std::int64_t> scalarStart(characters.size() + 1, 0);
    // Running sum of scalars before each character: characters of 1, 2 and 1 scalars give 0, 1, 3,
    // 4. The extra last entry keeps scalarStart[range.end] valid for a range that ends with the
    // text.
    for (std::size_t i = 0; i < characters.size(); ++i) {
        scalarStart[i + 1] = scalarStart[i] + std::int64_t(unicodeScalarCount(characters[i]));
    }
    std::vector<Chunk> chunks;
    chunks.reserve(ranges.size());
    for (const auto& range : ranges) {
        Chunk chunk;
        for (std::size_t i = range.start; i < range.end; ++i) chunk.phonemes += characters[i];
        if (overrides) {
            const auto lower = scalarStart[range.start];
            const auto upper = scalarStart[range.end];
            // The map is created even if no override falls into this chunk, so a chunk has
            // overrides exactly when the caller passed some.
            chunk.overrides.emplace();
            // Takes offsets from lower up to but not including upper. In a chunk covering scalars
            // 10 to 25, an override at 12 is stored as 2, while one at 25 is left for a chunk that
            // starts there.
            for (auto it = overrides->lower_bound(lower); it != overrides->end() && it->first < upper; ++it) {
                chunk.overrides->emplace(it->first - lower, it->second);
            }
        }
        chunks.push_back(std::move(chunk));
    }
    return chunks;
}

KokoroAneManager::TextPhonemes KokoroAneManager::synthesizeChunks(std::string_view text, const Voice& voice,
                                                                  float speed, const ChunkAction& action,
                                                                  std::stop_token stop) {
    auto phonemized = phonemizeText(text);
    const bool isV3 = store_->version().value() == KokoroAneVersion::Case::v3;
    const auto policy = chunkPolicy();
    const auto budget = chunkTokenBudget(speed);
    const auto chunks = textChunks(phonemized.phonemes, phonemized.overrides, isV3, policy, budget);
    if (chunks.size() >= 2 && isV3) {
        synthesizeChunksV3(chunks, phonemized.normalizedText, voice, speed, action, stop);
    } else if (chunks.size() < 2) {
        // The whole string, so its leading and trailing blanks stay in.
        action(synthesizePhonemeChunk(phonemized.phonemes, phonemized.normalizedText, voice, phonemized.overrides,
                                      speed, stop));
    } else {
        for (std::size_t i = 0; i < chunks.size(); ++i) {
            logger_.debug("Chunk " + std::to_string(i + 1) + "/" + std::to_string(chunks.size()) + ": " +
                          std::to_string(KokoroAneVocab::phonemeLength(chunks[i].phonemes)) + " phonemes");
            platform::checkCancellation(stop);
            // Each result carries the normalized text of the whole input, but only the phonemes of
            // its own chunk.
            action(synthesizePhonemeChunk(chunks[i].phonemes, phonemized.normalizedText, voice, chunks[i].overrides,
                                          speed, stop));
        }
    }
    // Moved out only here, since the calls above still read both strings.
    return {std::move(phonemized.normalizedText), std::move(phonemized.phonemes)};
}

KokoroAneManager::Inputs KokoroAneManager::prepareInputs(std::string_view phonemes, const Voice& voice,
                                                         const std::optional<KokoroAnePauses::Overrides>& overrides) {
    store_->loadIfNeeded();
    const auto vocab = store_->vocabulary();  // modelNotLoaded("vocab.json") when none
    // A null voice stands for the default voice.
    const auto pack = store_->voicePack(voice ? *voice : defaultVoice());
    Inputs inputs;
    inputs.inputIds = vocab.encode(phonemes);
    // The style vectors are picked by the phoneme length of this very string, so a chunk that is
    // split again needs fresh inputs for each piece.
    auto slice = pack.slice(std::int64_t(KokoroAneVocab::phonemeLength(phonemes)));
    inputs.styleS = std::move(slice.styleS);
    inputs.styleTimbre = std::move(slice.styleTimbre);
    // Override offsets must count from the start of the phonemes passed in, not from the start of
    // the full text.
    inputs.pauses = KokoroAnePauses::spans(phonemes, vocab, overrides, punctuationPauses());
    return inputs;
}

// Synthesizes one string and, if it proves too long for the acoustic stage, halves it at a pause
// and calls itself on both pieces. The recursion ends when a piece fits or has no pause to split
// at. If only the second half is still too long, that half alone is split again and joined before
// the outer join.
KokoroAneSynthesisResult KokoroAneManager::synthesizePhonemeChunk(
    std::string_view phonemes, const std::optional<std::string>& normalizedText, const Voice& voice,
    const std::optional<KokoroAnePauses::Overrides>& overrides, float speed, std::stop_token stop) {
    const auto inputs = prepareInputs(phonemes, voice, overrides);
    try {
        auto result = store_->version().value() == KokoroAneVersion::Case::v3
                          ? store_->decodeV3(encodeV3(inputs, speed, stop), stop)
                          : KokoroAneSynthesizer::synthesize(inputs.inputIds, inputs.styleS, inputs.styleTimbre,
                                                             speed, *store_, inputs.pauses, stop);
        result.normalizedText = normalizedText;
        result.phonemes = std::string(phonemes);
        return result;
    } catch (const KokoroAneError& e) {
        if (e.errorCase() != KokoroAneError::Case::acousticFramesExceedCap) throw;
        const auto pieces = KokoroAnePauses::splitAtMiddlePause(phonemes, inputs.pauses, overrides);
        // With no place to split, the caller gets the original frame-cap error.
        if (!pieces) throw;
        std::vector<KokoroAneSynthesisResult> parts;
        // The pieces are synthesized first half first, because concatenate receives them in this
        // order.
        for (const auto* piece : {&pieces->first, &pieces->second}) {
            platform::checkCancellation(stop);
            parts.push_back(
                synthesizePhonemeChunk(piece->phonemes, std::nullopt, voice, piece->overrides, speed, stop));
        }
        auto joined = KokoroAneSynthesisResult::concatenate(parts);
        // The pieces ran without a normalized text and with partial phonemes, so the joined result
        // gets the values of the full string, as if it had been made in one pass.
        joined.normalizedText = normalizedText;
        joined.phonemes = std::string(phonemes);
        return joined;
    }
}

}  // namespace ombrisonic
