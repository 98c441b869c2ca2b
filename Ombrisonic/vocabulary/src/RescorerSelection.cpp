/*
 * Decides which queued replacements survive when they compete for the same words or the same
 * stretch of audio, and keeps the evidence records that describe candidates. Selection walks the
 * ranked list greedily, and the helpers at the top tell it whether two entries concern the same
 * term, frames or words. Evidence is written in two stages: recordCandidateEvidence stores a
 * provisional outcome when a candidate is scored, and markSupersededEvidence corrects it once the
 * applied ids are known.
 */
#include "ombrisonic/vocabulary/VocabularyRescorer.h"

#include "RescorerText.h"

#include <algorithm>
#include <cmath>

namespace ombrisonic {

namespace rt = rescorertext;

namespace {

// Terms whose texts normalize alike share a key and count as the same term during selection.
std::string selectionTermKey(const VocabularyRescorer::PendingReplacement& p) {
    return VocabularyRescorer::normalizeForMatching(rt::apostropheNormalized(p.candidate.vocabTerm));
}

// The term's best alignment lies inside the span's own frames.
bool selectionAnchored(const VocabularyRescorer::PendingReplacement& p) {
    // A missing range means not anchored, and equal bounds count as inside: frames 10 to 20 are
    // anchored in a source of 10 to 25, frames 8 to 20 are not.
    const auto& acoustic = p.result.acousticFrameRange;
    const auto& source = p.result.sourceFrameRange;
    return acoustic && source && acoustic->lowerBound >= source->lowerBound && acoustic->upperBound <= source->upperBound;
}

// Ranges are half-open, so 10 to 20 and 20 to 30 only touch and do not overlap. A missing or empty
// range overlaps nothing.
bool selectionAcousticOverlap(const VocabularyRescorer::PendingReplacement& a,
                              const VocabularyRescorer::PendingReplacement& b) {
    const auto& x = a.result.acousticFrameRange;
    const auto& y = b.result.acousticFrameRange;
    return x && y && x->lowerBound < x->upperBound && y->lowerBound < y->upperBound && x->lowerBound < y->upperBound &&
           y->lowerBound < x->upperBound;
}

bool selectionSharesWord(const VocabularyRescorer::PendingReplacement& a,
                         const VocabularyRescorer::PendingReplacement& b) {
    for (const auto index : a.candidate.spanIndices)
        if (std::find(b.candidate.spanIndices.begin(), b.candidate.spanIndices.end(), index) != b.candidate.spanIndices.end())
            return true;
    return false;
}

// NaN and infinity become absent, so the scores stored in a record are finite or missing.
std::optional<float> selectionFinite(const std::optional<float>& value) {
    return value && std::isfinite(*value) ? value : std::nullopt;
}

}  // namespace

// Takes the best-ranked entry first and keeps it unless one of its words is already taken.
// Alignment adds an exception: an anchored entry can push out an unanchored one kept earlier for
// the same term and frames.
std::vector<VocabularyRescorer::PendingReplacement> VocabularyRescorer::selectNonOverlappingReplacements(
    std::vector<PendingReplacement> pending, const std::set<std::int64_t>& usedWordIndices) {
    // A stable sort leaves equally ranked entries in the order they were queued, so the outcome is
    // repeatable.
    std::stable_sort(pending.begin(), pending.end(), PendingReplacement::precedes);
    std::vector<PendingReplacement> kept;
    // Works on a copy; the caller's set of used words stays unchanged.
    auto used = usedWordIndices;
    for (auto& p : pending) {
        const auto key = selectionTermKey(p);
        std::vector<std::size_t> displaced;
        // An unanchored entry gives way to a kept one for the same term on overlapping frames.
        // Word indices alone would not catch this, and one stretch of audio could then put the
        // term into the text twice.
        if (!selectionAnchored(p)) {
            if (p.result.acousticFrameRange &&
                std::any_of(kept.begin(), kept.end(), [&](const PendingReplacement& q) {
                    return selectionTermKey(q) == key && selectionAcousticOverlap(p, q);
                }))
                continue;
        } else {
            // Only collects positions for now. A kept entry that shares a word with p is left out,
            // so that case falls to the ordinary word check below.
            for (std::size_t i = 0; i < kept.size(); ++i) {
                const auto& q = kept[i];
                if (!selectionAnchored(q) && q.result.acousticFrameRange && selectionTermKey(q) == key &&
                    selectionAcousticOverlap(p, q) && !selectionSharesWord(p, q))
                    displaced.push_back(i);
            }
        }
        const bool blocked = std::any_of(p.candidate.spanIndices.begin(), p.candidate.spanIndices.end(), [&](std::int64_t index) {
            if (!used.count(index)) return false;
            return std::none_of(displaced.begin(), displaced.end(), [&](std::size_t d) {
                const auto& indices = kept[d].candidate.spanIndices;
                return std::find(indices.begin(), indices.end(), index) != indices.end();
            });
        });
        // Displacement happens only after this test, so a blocked entry leaves the kept list as it
        // was.
        if (blocked) continue;
        // Erases from the back so that the remaining positions stay valid: with positions 1 and 3,
        // removing 1 first would shift the entry at 3. The words of a removed entry become free
        // again for later ones.
        for (auto d = displaced.rbegin(); d != displaced.rend(); ++d) {
            for (const auto index : kept[*d].candidate.spanIndices) used.erase(index);
            kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(*d));
        }
        used.insert(p.candidate.spanIndices.begin(), p.candidate.spanIndices.end());
        kept.push_back(std::move(p));
    }
    // The result is in rank order, not in word order.
    return kept;
}

// Winning candidates are first recorded as applied; those whose id is not among the applied ones
// are changed here. Records that failed the comparison keep their outcome.
void VocabularyRescorer::markSupersededEvidence(std::vector<CandidateEvidence>& candidates,
                                                const std::set<std::int64_t>& appliedIDs) {
    for (auto& record : candidates) {
        if (!record.comparisonPassed) continue;
        record.legacyOutcome = appliedIDs.count(record.candidateID) ? LegacyApplicationOutcome::applied
                                                                    : LegacyApplicationOutcome::supersededByOverlap;
    }
}

// Joins the token ranges of neighbouring words into one, or returns nothing if they leave a gap.
// Ranges 3 to 5 and 5 to 6 give 3 to 6, while 3 to 5 and 6 to 7 give none. The word indices must
// also rise by exactly one.
std::optional<VocabularyRescorer::IndexRange> VocabularyRescorer::tokenRangeForSpan(const std::vector<std::int64_t>& indices,
                                                                                    const std::vector<WordTiming>& words) {
    const auto count = static_cast<std::int64_t>(words.size());
    if (indices.empty()) return std::nullopt;
    // Every index is checked before the first subscript, since the accesses below are unchecked.
    for (const auto index : indices)
        if (index < 0 || index >= count) return std::nullopt;
    const auto& firstRange = words[static_cast<std::size_t>(indices.front())].tokenRange;
    if (!firstRange) return std::nullopt;
    IndexRange range = *firstRange;
    for (std::size_t i = 1; i < indices.size(); ++i) {
        const auto& next = words[static_cast<std::size_t>(indices[i])].tokenRange;
        if (indices[i] != indices[i - 1] + 1 || !next || next->lowerBound != range.upperBound) return std::nullopt;
        range.upperBound = next->upperBound;
    }
    return range;
}

// Appends one record and returns its id, or returns nothing without a collector. The id is the
// record's position in the list, so it stays unique only while records are appended and not
// removed.
std::optional<std::int64_t> VocabularyRescorer::recordCandidateEvidence(const CTCMatchCandidate& candidate,
                                                                        const CTCMatchResult& result,
                                                                        rescoring::EvidenceCollector* evidence) {
    if (!evidence) return std::nullopt;
    const auto id = static_cast<std::int64_t>(evidence->candidates.size());
    const auto& indices = candidate.spanIndices;
    const bool consecutive =
        !indices.empty() && isContiguous(indices.front(), indices.front() + static_cast<std::int64_t>(indices.size()), indices);
    // A span that is not consecutive cannot be given as one range and is stored as the empty range
    // 0 to 0.
    const IndexRange wordRange =
        consecutive ? IndexRange{indices.front(), indices.front() + static_cast<std::int64_t>(indices.size())} : IndexRange{0, 0};

    std::optional<IndexRange> byteRange;
    // Checking the first and last index is enough, because the ones between are consecutive.
    if (consecutive && indices.front() >= 0 &&
        indices.back() < static_cast<std::int64_t>(evidence->wordUTF8Ranges.size())) {
        bool allPresent = true;
        for (const auto index : indices) allPresent = allPresent && evidence->wordUTF8Ranges[static_cast<std::size_t>(index)].has_value();
        if (allPresent) {
            const auto lower = evidence->wordUTF8Ranges[static_cast<std::size_t>(indices.front())]->lowerBound;
            const auto upper = evidence->wordUTF8Ranges[static_cast<std::size_t>(indices.back())]->upperBound;
            // The byte range is kept only if the text it cuts out normalizes to the same string as
            // the original phrase, so a range that does not line up with the base text is dropped.
            const auto text = substringForUTF8Range(evidence->baseText, lower, upper);
            if (text && normalizeForMatching(*text) == normalizeForMatching(candidate.originalPhrase))
                byteRange = IndexRange{lower, upper};
        }
    }

    CandidateEvidence record;
    record.candidateID = id;
    record.origin = candidate.origin;
    record.basePhrase = candidate.originalPhrase;
    record.canonicalTerm = candidate.vocabTerm;
    record.matchedAlias = candidate.matchedAlias;
    record.similarity = candidate.similarity;
    record.rawVocabularyCTCScore = selectionFinite(result.rawVocabularyCTCScore);
    record.rawOriginalCTCScore = selectionFinite(result.rawOriginalCTCScore);
    record.effectiveBoost = selectionFinite(result.effectiveBoost);
    record.wordRange = wordRange;
    record.tokenRange = candidate.tokenRange;
    record.baseTextUTF8Range = byteRange;
    if (std::isfinite(candidate.spanStartTime)) record.startTime = candidate.spanStartTime;
    if (std::isfinite(candidate.spanEndTime)) record.endTime = candidate.spanEndTime;
    if (result.comparisonWasPerformed) {
        record.comparisonPassed = result.shouldReplace;
        // Applied is provisional here, as selection may still drop the candidate.
        record.legacyOutcome =
            result.shouldReplace ? LegacyApplicationOutcome::applied : LegacyApplicationOutcome::rejectedByComparison;
    } else {
        record.comparisonPassed = false;
        record.legacyOutcome = LegacyApplicationOutcome::unavailableEvidence;
    }
    record.reason = result.reason;
    // When a score is missing or was dropped as not finite, the reason is rebuilt from the
    // comparison state and no longer copied from the result.
    if (!record.rawVocabularyCTCScore || !record.rawOriginalCTCScore || !record.effectiveBoost)
        record.reason = evidenceReason(result.reason, result.comparisonWasPerformed, record.comparisonPassed);
    evidence->candidates.push_back(std::move(record));
    return id;
}

}  // namespace ombrisonic
