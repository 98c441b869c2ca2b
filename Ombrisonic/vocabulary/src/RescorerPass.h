#pragma once
// Working values one rescoring pass builds once and its steps share.

#include "ombrisonic/vocabulary/VocabularyRescorer.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace ombrisonic {

struct VocabularyRescorer::PassContext {
    const std::string& transcript;
    const std::vector<WordTiming>& wordTimings;
    const Acoustics& acoustics;
    rescoring::EvidenceCollector* evidence;
    std::optional<bool>* probe;  // null or empty: a real rescoring

    std::vector<PassWord> words;
    std::vector<std::string> normalizedWords;
    std::vector<std::string> apostropheWords;  // U+2019 as "'", then normalized
    ExactOccurrences occurrences;
    std::vector<PendingReplacement> pending;
    std::set<std::int64_t> usedWordIndices;
    std::vector<RescoringResult> replacements;

    PassContext(const std::string& transcript, const std::vector<WordTiming>& wordTimings, const Acoustics& acoustics,
                rescoring::EvidenceCollector* evidence, std::optional<bool>* probe,
                const std::vector<CustomVocabularyTerm>& terms);

    bool probing() const { return probe && probe->has_value(); }
    // The transcript untouched: early exits and probe answers.
    RescoreOutput unchanged() const { return RescoreOutput{transcript, {}, false, {}}; }
};

}  // namespace ombrisonic
