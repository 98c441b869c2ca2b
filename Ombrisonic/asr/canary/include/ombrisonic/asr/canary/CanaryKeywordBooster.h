#pragma once
// Corrects a finished transcript towards a custom vocabulary with a separate
// CTC keyword spotter over the same audio: terms already in the text stay, a
// stretch of words that looks like a spotted term is replaced by it and,
// optionally, a confidently spotted term that matches nothing is inserted
// where it was heard. An immutable value: boost() may run concurrently.

#include "ombrisonic/vocabulary/CtcKeywordSpotter.h"
#include "ombrisonic/vocabulary/CtcTokenizer.h"
#include "ombrisonic/vocabulary/CustomVocabularyContext.h"
#include "ombrisonic/vocabulary/KeywordDetection.h"

#include <span>
#include <string>
#include <vector>

namespace ombrisonic {

class CanaryKeywordBooster {
public:
    struct Result {
        std::string text;
        // Lower-cased texts of the terms spotted with at least minScore, once each, ascending.
        std::vector<std::string> detected;
        // Terms (as spelled in the vocabulary) written into the text, in the order applied.
        std::vector<std::string> applied;
        bool operator==(const Result&) const = default;
    };

    struct Settings {
        float minScore = 0;
        float minSimilarity = 0;
        float maxSimilarity = 0.97f;  // a stretch this similar is left as it is
        bool insertOnMiss = false;
        float insertScoreFloor = 0;
    };

    CanaryKeywordBooster(CtcKeywordSpotter spotter, CtcTokenizer tokenizer, Settings settings);

    // The ctc110m models from their default folder (downloading what is
    // missing) and the default CTC tokenizer; their errors pass through.
    static CanaryKeywordBooster load(float minScore, float minSimilarity, bool insertOnMiss, float insertScoreFloor);

    const Settings& settings() const { return settings_; }

    // 16 kHz mono samples. Spotter errors pass through; nothing else fails.
    Result boost(const std::string& transcript, std::span<const float> audioSamples,
                 const CustomVocabularyContext& vocabulary) const;

    // Terms without CTC token ids get them from the tokenizer (with the
    // leading word marker); settings and order are kept.
    CustomVocabularyContext prepareVocabulary(const CustomVocabularyContext& vocabulary) const;

    // Lower-cased, Unicode punctuation removed, blanks kept.
    static std::string normalizeForMatch(const std::string& text);

    // The editing steps on given detections, for audio of sampleCount samples.
    static Result applyDetections(const std::string& transcript, std::span<const KeywordDetection> detections,
                                  std::size_t sampleCount, const Settings& settings);

private:
    CtcKeywordSpotter spotter_;
    CtcTokenizer tokenizer_;
    Settings settings_;
};

}  // namespace ombrisonic
