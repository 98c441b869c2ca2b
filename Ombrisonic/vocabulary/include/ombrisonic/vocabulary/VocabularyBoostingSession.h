#pragma once
// What a recognizer keeps to correct its transcripts with a custom
// vocabulary: the terms with CTC ids, the keyword spotter over the CTC
// models and the rescorer. An immutable value made once per vocabulary;
// calls from several threads at once are safe.

#include "ombrisonic/asr/TokenTiming.h"
#include "ombrisonic/foundation/AppLogger.h"
#include "ombrisonic/vocabulary/ContextBiasingConstants.h"
#include "ombrisonic/vocabulary/CtcKeywordSpotter.h"
#include "ombrisonic/vocabulary/CtcModels.h"
#include "ombrisonic/vocabulary/CustomVocabularyContext.h"
#include "ombrisonic/vocabulary/VocabularyBoostingThresholds.h"
#include "ombrisonic/vocabulary/VocabularyRescorer.h"

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace ombrisonic {

class VocabularyBoostingSession {
public:
    using Thresholds = VocabularyBoostingThresholds;

    // Terms without CTC ids are encoded with the tokenizer of the models'
    // folder (the variant's default folder when the set has none). Throws the
    // tokenizer's error when it is missing or unreadable; the models are used
    // as given, never loaded. config absent: VocabularyRescorer::Config::defaultConfig().
    VocabularyBoostingSession(const CustomVocabularyContext& vocabulary, const CtcModels& ctcModels,
                              const std::optional<VocabularyRescorer::Config>& config = std::nullopt,
                              Thresholds thresholds = Thresholds::defaultThresholds());

    // The unified engines' preset, read from the environment once per process.
    static const VocabularyRescorer::Config& itnDefaultConfig();

    // cbw, minSimilarity and margin for a rescoring.
    static VocabularyRescoreParameters rescoreParameters(const Thresholds& thresholds,
                                                         const ContextBiasingConstants::VocabSizeConfig& sizeConfig,
                                                         float vocabularyFloor);

    // Absent when there is nothing to apply: no timings or audio, a spotter
    // failure (logged), no frames, or neither a replacement nor a term heard.
    // 16 kHz mono samples. Never throws.
    std::optional<VocabularyRescorer::RescoreOutput> rescore(const std::string& text,
                                                             const std::vector<TokenTiming>& tokenTimings,
                                                             std::span<const float> audioSamples) const;
    // Whether a rescoring could change the transcript; runs no model.
    bool hasCTCRescoringCandidates(const std::string& text, const std::vector<TokenTiming>& tokenTimings) const;

    const CustomVocabularyContext& vocabulary() const { return vocabulary_; }
    const Thresholds& thresholds() const { return thresholds_; }
    const ContextBiasingConstants::VocabSizeConfig& vocabSizeConfig() const { return vocabSizeConfig_; }
    const CtcKeywordSpotter& spotter() const { return spotter_; }

private:
    AppLogger logger_;
    CustomVocabularyContext vocabulary_;
    Thresholds thresholds_;
    CtcKeywordSpotter spotter_;
    VocabularyRescorer rescorer_;
    ContextBiasingConstants::VocabSizeConfig vocabSizeConfig_;
};

}  // namespace ombrisonic
