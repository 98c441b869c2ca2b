#pragma once
// CTC prefix beam search, optionally fused with a word bigram model: every
// completed word adds (model score × weight + word bonus) to its hypothesis.

#include "ombrisonic/vocabulary/ARPALanguageModel.h"
#include "ombrisonic/vocabulary/CtcDecoding.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ombrisonic {

// log(exp(a) + exp(b)) in float arithmetic; −∞ is the identity.
float logAddExp(float a, float b);

struct CtcBeam {
    std::vector<std::int64_t> prefix;
    float pBlank = 0;
    float pNonBlank = 0;
    float lmScore = 0;
    std::vector<std::string> wordPieces;
    std::optional<std::string> prevWord;

    float totalAcoustic() const { return logAddExp(pBlank, pNonBlank); }
    float total() const { return totalAcoustic() + lmScore; }
    std::optional<std::int64_t> lastToken() const {
        if (prefix.empty()) return std::nullopt;
        return prefix.back();
    }
};

// A negative beam width or candidate count acts as 0.
std::string ctcBeamSearch(const CtcLogProbs& logProbs, const CtcVocabulary& vocabulary,
                          const std::optional<ARPALanguageModel>& languageModel, std::int64_t beamWidth,
                          float lmWeight, float wordBonus, std::int64_t blankId, std::int64_t tokenCandidates);

// The same over the first batch item of a contiguous float32 [batch, T, V] array.
std::string ctcBeamSearch(const platform::ml::MultiArray& logProbs, const CtcVocabulary& vocabulary,
                          const std::optional<ARPALanguageModel>& languageModel, std::int64_t beamWidth,
                          float lmWeight, float wordBonus, std::int64_t blankId, std::int64_t tokenCandidates);

}  // namespace ombrisonic
