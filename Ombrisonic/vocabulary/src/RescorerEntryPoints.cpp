/*
 * Offers the outer calls of the rescorer and the step that writes accepted replacements into the
 * text. The three entry calls turn token timings into words and hand them to the same runPass;
 * they differ in whether they want the new text, the evidence for each candidate, or just a yes or
 * no. applyPendingReplacements edits the word list in place and joins what remains.
 */
#include "ombrisonic/vocabulary/VocabularyRescorer.h"

#include "RescorerText.h"

namespace ombrisonic {

namespace rt = rescorertext;

VocabularyRescorer::RescoreOutput VocabularyRescorer::ctcTokenRescore(const std::string& transcript,
                                                                      const std::vector<TokenTiming>& tokenTimings,
                                                                      const Acoustics& acoustics) const {
    return runPass(transcript, wordTimingsFromTokens(tokenTimings), acoustics, nullptr, nullptr);
}

VocabularyRescorer::CandidateEvidenceOutput VocabularyRescorer::ctcTokenEvaluateCandidates(
    const std::string& transcript, const std::vector<TokenTiming>& tokenTimings, const Acoustics& acoustics) const {
    const auto timings = wordTimingsFromTokens(tokenTimings);
    std::vector<std::string> baseWords;
    baseWords.reserve(timings.size());
    for (const auto& timing : timings) baseWords.push_back(timing.word);
    // The base words are aligned to the transcript before the pass starts, and the pass fills the
    // collector's candidates. Its rescored text is ignored here, so the returned transcript is the
    // input. baseWords is moved out only after the pass has finished.
    rescoring::EvidenceCollector collector{transcript, baseWords, alignWordsToText(transcript, baseWords), {}};
    runPass(transcript, timings, acoustics, &collector, nullptr);
    return CandidateEvidenceOutput{transcript, std::move(baseWords), std::move(collector.candidates)};
}

bool VocabularyRescorer::hasCTCRescoringCandidates(const std::string& transcript,
                                                   const std::vector<TokenTiming>& tokenTimings,
                                                   float minSimilarity) const {
    if (vocabulary_.terms().empty() || tokenTimings.empty()) return false;
    // The spotter rescue may find what no text match reveals.
    if (config_.spotterRescueEnabled && vocabulary_.terms().size() <= 10 && !useBKTree_) return true;
    const CtcLogProbs none;
    // No frames are supplied, so the probe has to answer from the text and the timings.
    const Acoustics acoustics{none, 0, 0, 0, minSimilarity};
    // The probe starts out holding false rather than being empty, and its value after the pass is
    // the answer.
    std::optional<bool> probe = false;
    runPass(transcript, wordTimingsFromTokens(tokenTimings), acoustics, nullptr, &probe);
    return probe.value_or(false);
}

// Applies the non-overlapping part of the pending list. Span indices must be valid positions in
// words. The used indices and the replacements are extended, not reset, so the output also reports
// entries the caller had already gathered.
VocabularyRescorer::RescoreOutput VocabularyRescorer::applyPendingReplacements(
    const std::vector<PendingReplacement>& pending, std::vector<PassWord>& words, std::set<std::int64_t>& usedWordIndices,
    std::vector<RescoringResult>& replacements, rescoring::EvidenceCollector* evidence) const {
    const auto kept = selectNonOverlappingReplacements(pending, usedWordIndices);
    std::set<std::int64_t> appliedIDs;
    for (const auto& p : kept) {
        const auto& indices = p.candidate.spanIndices;
        if (!indices.empty()) {
            // The old words are collected before the first is overwritten, because
            // preservePunctuation needs their original spelling.
            std::vector<std::string> original;
            for (const auto index : indices) original.push_back(words[static_cast<std::size_t>(index)].word);
            words[static_cast<std::size_t>(indices.front())].word = preservePunctuation(p.result.replacement, original);
            // The replacement sits in the first word and the others are emptied, not erased, so
            // that the indices of later replacements stay correct. The join below drops the empty
            // ones.
            for (std::size_t i = 1; i < indices.size(); ++i) words[static_cast<std::size_t>(indices[i])].word.clear();
            usedWordIndices.insert(indices.begin(), indices.end());
            RescoringResult record;
            record.originalWord = p.candidate.originalPhrase;
            record.originalScore = p.result.originalScore;
            record.replacementWord = p.result.replacement;
            record.replacementScore = p.result.boostedVocabScore;
            record.shouldReplace = true;
            record.reason = p.result.reason;
            const auto first = indices.front();
            const auto last = first + static_cast<std::int64_t>(indices.size());
            // Indices 4, 5, 6 give the range [4, 7). A span with gaps cannot be expressed this
            // way, so its range stays unset.
            if (isContiguous(first, last, indices)) record.wordRange = IndexRange{first, last};
            record.tokenRange = p.candidate.tokenRange;
            replacements.push_back(std::move(record));
        }
        if (p.candidateID) appliedIDs.insert(*p.candidateID);
    }
    // Runs after all replacements are known, since it needs the full set of applied IDs.
    if (evidence) markSupersededEvidence(evidence->candidates, appliedIDs);
    std::vector<std::string> kept_words;
    for (const auto& word : words)
        if (!word.word.empty()) kept_words.push_back(word.word);
    auto text = rt::joined(kept_words, " ");
    if (debugMode_) {
        debugLine("Final: " + text);
        debugLine("Replacements: " + std::to_string(replacements.size()));
        debugLine(std::string(43, '='));
    }
    return RescoreOutput{std::move(text), replacements, !replacements.empty(), {}};
}

}  // namespace ombrisonic
