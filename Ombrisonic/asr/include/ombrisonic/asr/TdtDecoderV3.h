#pragma once
// Greedy decoding of a token-and-duration transducer over one window of
// encoder output, continuing a caller-owned TdtDecoderState. A decoder
// instance serves one decode at a time (its prediction options change before
// every prediction); make one per decode. The models are shared read-only.

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

#include "ombrisonic/asr/ASRConfig.h"
#include "ombrisonic/asr/AsrVocabulary.h"
#include "ombrisonic/asr/TdtDecoderState.h"
#include "ombrisonic/asr/TdtHypothesis.h"
#include "ombrisonic/asr/TdtModelInference.h"
#include "ombrisonic/foundation/AppLogger.h"
#include "ombrisonic/foundation/Language.h"
#include "platform/ml/Model.h"
#include "platform/ml/MultiArray.h"

namespace ombrisonic {

// Token id -> vocabulary piece ("\u2581" starts a word); the model set's vocabulary type.
using TdtVocabulary = AsrVocabulary;

class TdtDecoderV3 {
public:
    // Reads config.encoderHiddenSize and, of its decoder settings,
    // maxSymbolsPerStep, durationBins, blankId, maxTokensPerChunk and consecutiveBlankLimit.
    explicit TdtDecoderV3(ASRConfig config, AppLogger logger = AppLogger("TDT"),
                          TdtModelInference modelInference = {});

    // Decodes frames [start, min(encoderSequenceLength, validFrameCount)) of
    // encoderOutput (Float32 [1, H, T] or [1, T, H]) and updates decoderState
    // in place for the next window. Absent vocabulary / punctuation pointers
    // mean none / defaultPunctuationTokenIds(). A stop request ends the decode
    // with platform::CancellationError. Other failures: ASRError
    // processingFailed, ModelError from the models; decoderState may then be
    // partly advanced (decode on a copy to keep it).
    // The main loop emits at most maxTokensPerChunk tokens; when that binds, the
    // rest of the window is left undecoded and timeJump comes out negative.
    TdtHypothesis decodeTdtGreedy(const std::shared_ptr<platform::ml::MultiArray>& encoderOutput,
                                  int encoderSequenceLength, int validFrameCount,
                                  const platform::ml::Model& decoderModel, const platform::ml::Model& jointModel,
                                  TdtDecoderState& decoderState, int leadingContextFrames, bool isLastChunk,
                                  std::optional<bool> flushPendingTokens, int windowFrameOffset,
                                  std::optional<Language> language, const TdtVocabulary* vocabulary,
                                  const std::set<int>* punctuationTokenIds, std::optional<int> emitTokensAfterFrame,
                                  std::optional<int> initialTimeIndex, std::stop_token stop = {});

    // Token ids the French filter replaces by a Latin-script top-K alternative (44 ids).
    static const std::set<int>& frenchSuppressedTokenIds();
    // Used when the caller passes no punctuation set: {7883, 7956, 8020}.
    static const std::set<int>& defaultPunctuationTokenIds();

    // Frames for a duration bin; ASRError processingFailed
    // "Duration bin index out of range: <index>" outside the bins.
    static int durationForBin(int binIndex, const std::vector<std::int64_t>& durationBins);
    // Punctuation, or a vocabulary piece that continues a word (neither "\u2581" nor space first).
    static bool isWordContinuationToken(int token, const TdtVocabulary* vocabulary,
                                        const std::set<int>* punctuationTokenIds);

    const ASRConfig& config() const noexcept { return config_; }
    const AppLogger& logger() const noexcept { return logger_; }

private:
    AppLogger logger_;
    ASRConfig config_;
    TdtModelInference modelInference_;
};

}  // namespace ombrisonic
