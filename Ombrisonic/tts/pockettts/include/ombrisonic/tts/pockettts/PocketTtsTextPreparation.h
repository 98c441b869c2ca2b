#pragma once
// Turns text into chunks that fit the PocketTTS key-value cache together with
// their generated frames: sentences first, then clauses, then balanced word
// ranges, merged back up to a token budget; plus the per-chunk clean-up,
// capacity arithmetic, frame estimates and token embedding. Pure functions;
// thread-safe.

#include "ombrisonic/tts/frontend/SentencePieceTokenizer.h"
#include "ombrisonic/tts/pockettts/PocketTtsConstantsLoader.h"
#include "ombrisonic/tts/pockettts/PocketTtsTypes.h"
#include "ombrisonic/tts/pockettts/PocketTtsVoiceData.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace ombrisonic::PocketTtsSynthesizer {

struct TextChunk {
    std::string text;  // normalized, not yet cleaned
    bool isMidSentence = false;
    bool operator==(const TextChunk&) const = default;
};

struct ClausePiece {
    std::string text;
    bool spaceBefore = false;
    bool operator==(const ClausePiece&) const = default;
};

// What every fit test needs besides the candidate.
struct FitBudget {
    const SentencePieceTokenizer* tokenizer = nullptr;
    std::int64_t tokenLimit = 0;
    std::int64_t reservedPositions = 0;
    bool capacityCheckOff = false;
    PocketTtsLanguage language = PocketTtsLanguage::english;
    std::int64_t capacity = PocketTtsConstants::kvCacheMaxLen;
};

// Trim, plain quotes (and for french24L guillemets and no-break spaces), runs
// of whitespace to one blank.
std::string normalizeText(const std::string& text, PocketTtsLanguage language);
// (cleaned text, frames after end of speech: 3 for a short whole sentence, else 1).
std::pair<std::string, std::int64_t> cleanText(const std::string& text, bool isMidSentence,
                                               PocketTtsLanguage language);
std::string ensureTerminalPunctuation(const std::string& text);
std::vector<std::string> splitSentences(const std::string& text, PocketTtsLanguage language);
std::vector<ClausePiece> splitClauses(const std::string& text);
std::vector<std::string> chunkWords(const std::string& text, const FitBudget& budget);
std::vector<std::string> chunkClauses(const std::string& text, const FitBudget& budget);
std::vector<TextChunk> prepareText(const std::string& text, std::int64_t preferredBudget, bool mergeUpToLimit,
                                   const FitBudget& budget);

// Ids of U+2581 + text with blanks as U+2581; 0 for an empty text.
std::int64_t tokenCount(const std::string& text, const SentencePieceTokenizer& tokenizer);
// ceil((words * 0.5 + 2) * 12.5), words split at any whitespace.
std::int64_t capacityFrameEstimate(const std::string& text);
// trunc((words + 2) * 12.5), words split at blanks.
std::int64_t estimatedMaxFrames(const std::string& text);
// min(capacity - position - 1, maxTokens); throws PocketTTSError::processingFailed.
std::int64_t checkChunkCapacity(std::int64_t maxTokens, std::int64_t voiceCachePosition, std::int64_t capacity);
std::int64_t voiceCachePosition(const PocketTtsVoiceData& voice);
// One 1,024-float row per id, out-of-range ids clamped with a warning.
std::vector<float> embedTokens(const std::vector<int>& ids, const PocketTtsConstantsBundle& constants);

}  // namespace ombrisonic::PocketTtsSynthesizer
