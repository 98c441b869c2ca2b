#pragma once
// The result of decoding one window. Plain value (its state shares arrays, see TdtDecoderState).

#include <optional>
#include <vector>

#include "ombrisonic/asr/TdtDecoderState.h"

namespace ombrisonic {

struct TdtHypothesis {
    // Sum of the confidences of the emitted (not suppressed) tokens.
    float score = 0;
    std::vector<int> ySequence;
    // The state whose LSTM arrays this decode advanced.
    std::optional<TdtDecoderState> decState;
    // Per emitted token: its encoder frame in the whole recording, the frames
    // the decoder advanced for it, and its confidence in [0, 1]. Same length as ySequence.
    std::vector<int> timestamps;
    std::vector<int> tokenDurations;
    std::vector<float> tokenConfidences;
    // Tokens decoded before the emission frame limit, with their recording frames.
    std::vector<int> suppressedTokens;
    std::vector<int> suppressedTimestamps;
    // Last token emitted or suppressed here; else the state's last token.
    std::optional<int> lastToken;
};

}  // namespace ombrisonic
