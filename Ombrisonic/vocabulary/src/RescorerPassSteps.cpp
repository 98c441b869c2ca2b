/*
 * Sets up the shared values of one rescoring pass, handles a proposed candidate and picks which
 * pass runs. The constructor prepares the words in several forms and finds where vocabulary terms
 * already occur exactly. finishCandidate reads those values to veto a candidate, answer a probe,
 * or score the candidate and queue it. runPass chooses between the word-centric and term-centric
 * passes.
 */
#include "RescorerPass.h"

#include "RescorerText.h"

namespace ombrisonic {

namespace rt = rescorertext;

VocabularyRescorer::PassContext::PassContext(const std::string& transcriptText, const std::vector<WordTiming>& timings,
                                             const Acoustics& passAcoustics, rescoring::EvidenceCollector* collector,
                                             std::optional<bool>* probeFlag,
                                             const std::vector<CustomVocabularyTerm>& terms)
    : transcript(transcriptText), wordTimings(timings), acoustics(passAcoustics), evidence(collector), probe(probeFlag) {
    // One entry per timing goes into each array, so an index names the same word in all three. A
    // word that normalizes to nothing keeps its slot.
    words.reserve(timings.size());
    normalizedWords.reserve(timings.size());
    apostropheWords.reserve(timings.size());
    for (const auto& timing : timings) {
        words.push_back({timing.word, timing.startTime, timing.endTime});
        normalizedWords.push_back(normalizeForMatching(timing.word));
        apostropheWords.push_back(normalizeForMatching(rt::apostropheNormalized(timing.word)));
    }
    occurrences = findExactTermOccurrences(timings, terms);
}

// Returns true only once a probe is answered, which tells the caller to stop. False means carry
// on, whether the candidate was vetoed, lost or was queued.
bool VocabularyRescorer::finishCandidate(PassContext& pass, CTCMatchCandidate candidate) const {
    if (!respectsExactTermOccurrences(candidate, pass.occurrences.ranges, pass.wordTimings)) return false;
    // A probe ends before any CTC scoring, so its yes does not promise that the candidate would
    // win.
    if (pass.probing()) {
        *pass.probe = true;
        return true;
    }
    const auto& a = pass.acoustics;
    auto result = compareCTCScores(candidate, pass.wordTimings, pass.occurrences.byText, a.logProbs, a.frameDuration,
                                   a.cbw, a.marginSeconds);
    // Recorded before the shouldReplace test so that losers are logged too, and before the moves
    // below take the candidate's contents.
    const auto id = recordCandidateEvidence(candidate, result, pass.evidence);
    if (result.shouldReplace) {
        const float similarity = candidate.similarity;
        pass.pending.push_back({id, std::move(candidate), std::move(result), similarity});
    }
    return false;
}

VocabularyRescorer::RescoreOutput VocabularyRescorer::runPass(const std::string& transcript, const std::vector<WordTiming>& wordTimings,
                                          const Acoustics& acoustics, rescoring::EvidenceCollector* evidence,
                                          std::optional<bool>* probe) const {
    return useBKTree_ ? ctcTokenRescoreWordCentric(transcript, wordTimings, acoustics, evidence, probe)
                      : ctcTokenRescoreTermCentric(transcript, wordTimings, acoustics, evidence, probe);
}

}  // namespace ombrisonic
