/*
 * Adds replacement candidates that start from the audio and not from text similarity: keywords
 * spotted in the frame scores are mapped by time to words of the transcript.
 * appendSpotterRescueCandidates filters those pairs by text, scores the rest with the usual CTC
 * comparison and appends winners to the caller's pending list. wordIndicesForDetection does the
 * mapping, and nearestWordIndex helps when a detection falls where there is no word.
 */
#include "ombrisonic/vocabulary/VocabularyRescorer.h"

#include "RescorerText.h"

#include "ombrisonic/vocabulary/KeywordDetection.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace ombrisonic {

namespace rt = rescorertext;

void VocabularyRescorer::appendSpotterRescueCandidates(const std::vector<WordTiming>& words, const Acoustics& acoustics,
                                                       const ExactOccurrences& occurrences,
                                                       std::vector<PendingReplacement>& pending,
                                                       rescoring::EvidenceCollector* evidence) const {
    // Uses the configured spotter if there is one, otherwise the direct call with the stored blank
    // id. Both get the same scores, vocabulary and limit.
    auto detections =
        spotter_ ? spotter_->spotKeywordsFromLogProbs(acoustics.logProbs, acoustics.frameDuration, vocabulary_, -10.0f).detections
                 : spotKeywordsFromLogProbs(acoustics.logProbs, acoustics.frameDuration, vocabulary_, -10.0f, spotterBlankId_)
                       .detections;
    if (detections.empty()) return;
    // Highest score first, so when several detections map to the same term and span, the strongest
    // is the one that gets past the duplicate check.
    std::stable_sort(detections.begin(), detections.end(),
                     [](const KeywordDetection& a, const KeywordDetection& b) { return a.score > b.score; });
    std::set<std::string> seen;
    for (const auto& detection : detections) {
        const auto& term = detection.term;
        if (static_cast<std::int64_t>(rt::characterCount(term.text())) < vocabulary_.minTermLength()) continue;
        // A detection that overlaps no word may still use the nearest one if it is at most 0.5
        // seconds away.
        const auto indices = wordIndicesForDetection(words, detection.startTime, detection.endTime, 0.5);
        if (indices.empty() || indices.size() > 4) continue;
        // The indices form a consecutive run, so the first index and the count identify the span:
        // a key ending in 3:2 stands for words 3 and 4.
        const auto key = term.textLowercased() + ":" + std::to_string(indices.front()) + ":" + std::to_string(indices.size());
        if (!seen.insert(key).second) continue;

        const auto phrase = rt::joined(wordsAtIndices(indices, words), " ");
        const auto normalizedPhrase = normalizeForMatching(phrase);
        const auto forms = normalizedForms(term);
        std::set<std::string> termForms;
        for (const auto& form : forms) termForms.insert(form.normalized);
        // Words that already spell a different vocabulary term are left alone. A phrase that
        // equals one of this term's own forms passes here and is skipped further down, as there is
        // nothing to rescue.
        if (vocabularyNormalizedSet_.count(normalizedPhrase) && !termForms.count(normalizedPhrase)) continue;
        if (isPossessiveVariant(normalizeForMatching(rt::apostropheNormalized(phrase)),
                                normalizeForMatching(rt::apostropheNormalized(term.text()))))
            continue;
        if (termForms.count(normalizedPhrase)) continue;
        // CTC token ids are preferred, with the plain ids as fallback; a term with neither cannot
        // be scored.
        const auto& tokenList = term.ctcTokenIds() ? term.ctcTokenIds() : term.tokenIds();
        if (!tokenList || tokenList->empty()) continue;

        const auto& stopwords = singleWordStopwords();
        // Starts true and stays true only if every word is a stopword, so one other word is enough
        // to keep the span.
        bool allStopwords = true;
        for (const auto index : indices)
            allStopwords = allStopwords && stopwords.count(normalizeForMatching(words[static_cast<std::size_t>(index)].word));
        if (allStopwords) continue;

        // Only a strictly higher similarity replaces the best, so the first form wins a tie, and
        // the alias stays empty if nothing scores above 0.
        float best = 0;
        std::optional<std::string> alias;
        for (const auto& form : forms)
            if (const auto s = stringSimilarity(normalizedPhrase, form.normalized); s > best) {
                best = s;
                alias = form.matchedAlias;
            }
        const float floor = indices.size() == 1 ? config_.spotterRescueMinSimilarity : config_.spotterRescueMultiWordMinSimilarity;
        // The term's own minimum can raise the floor but not lower it: with a floor of 0.5, a term
        // minimum of 0.7 gives 0.7 and one of 0.3 still gives 0.5.
        const float threshold = std::max(floor, term.minSimilarity().value_or(0.0f));
        if (best < threshold) {
            if (debugMode_)
                debugLine("  [SPOTTER-RESCUE] Skipping '" + term.text() + "' over '" + phrase + "': " + "similarity " +
                          rt::formatFixed(best, 2) + " < floor " + rt::formatFixed(threshold, 2) +
                          " (span=" + std::to_string(indices.size()) + ")");
            continue;
        }

        CTCMatchCandidate candidate;
        candidate.origin = CandidateOrigin::spotterRescue;
        candidate.originalPhrase = phrase;
        candidate.vocabTerm = term.text();
        candidate.matchedAlias = alias;
        candidate.vocabTokens = *tokenList;
        candidate.similarity = best;
        candidate.spanLength = static_cast<std::int64_t>(indices.size());
        candidate.spanIndices = indices;
        candidate.tokenRange = tokenRangeForSpan(indices, words);
        candidate.spanStartTime = words[static_cast<std::size_t>(indices.front())].startTime;
        candidate.spanEndTime = words[static_cast<std::size_t>(indices.back())].endTime;
        // Exact occurrences are respected before scoring, so a vetoed candidate leaves no evidence
        // record.
        if (!respectsExactTermOccurrences(candidate, occurrences.ranges, words)) continue;
        auto result = compareCTCScores(candidate, words, occurrences.byText, acoustics.logProbs, acoustics.frameDuration,
                                       acoustics.cbw, acoustics.marginSeconds);
        // Recorded before the check below, so candidates that lose the comparison appear in the
        // evidence as well.
        const auto id = recordCandidateEvidence(candidate, result, evidence);
        if (!result.shouldReplace) continue;
        if (debugMode_)
            debugLine("  [SPOTTER-RESCUE] '" + phrase + "' \u2192 '" + term.text() + "' " + "spotter=" +
                      rt::formatFixed(detection.score, 2) + ", " + "sim=" + rt::formatFixed(best, 2));
        pending.push_back({id, std::move(candidate), std::move(result), best});
    }
}

// Returns the first consecutive run of words that touches the time window, else the single nearest
// word within maxDistance, else nothing. An empty or reversed window, or one with a NaN bound,
// also gives nothing.
std::vector<std::int64_t> VocabularyRescorer::wordIndicesForDetection(const std::vector<WordTiming>& words, double start,
                                                                       double end, double maxDistance) const {
    if (words.empty() || !(start < end)) return {};
    std::vector<std::int64_t> collected;
    for (std::size_t i = 0; i < words.size(); ++i) {
        // Both bounds are inclusive, so a word that ends exactly at the start counts. The break
        // below relies on words being sorted by start time.
        if (words[i].endTime < start) continue;
        if (words[i].startTime > end) break;
        collected.push_back(static_cast<std::int64_t>(i));
    }
    if (!collected.empty()) {
        // Keeps only the words up to the first gap: 2, 3, 5 becomes 2, 3. The duplicate key and
        // the token range both need a run without gaps.
        std::vector<std::int64_t> run{collected.front()};
        for (std::size_t i = 1; i < collected.size() && collected[i] == run.back() + 1; ++i) run.push_back(collected[i]);
        return run;
    }
    // Distance runs from middle to middle, not from edge to edge. For a window of 1.0 to 1.4, a
    // word at 1.5 to 1.7 is 0.4 seconds away and is accepted at a limit of 0.5; one at 1.9 to 2.1
    // is 0.8 away and is not.
    const auto nearest = nearestWordIndex(words, (start + end) * 0.5);
    if (!nearest) return {};
    const auto& [index, distance] = *nearest;
    const auto& word = words[static_cast<std::size_t>(index)].word;
    if (distance <= maxDistance) {
        if (debugMode_)
            debugLine(fmt::format("  [SPOTTER-RESCUE] detection {:.2f}\u2013{:.2f}s overlaps no word; using nearest '{}' "
                                  "({:.2f}s away)",
                                  start, end, word, distance));
        return {index};
    }
    if (debugMode_)
        debugLine(fmt::format("  [SPOTTER-RESCUE] detection {:.2f}\u2013{:.2f}s overlaps no word; nearest '{}' is "
                              "{:.2f}s away (> {:.2f}s), skipped",
                              start, end, word, distance, maxDistance));
    return {};
}

// On a tie the earlier word wins. The result is empty only for an empty word list.
std::optional<std::pair<std::int64_t, double>> VocabularyRescorer::nearestWordIndex(const std::vector<WordTiming>& words,
                                                                                   double time) {
    std::optional<std::pair<std::int64_t, double>> best;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const double distance = std::fabs((words[i].startTime + words[i].endTime) * 0.5 - time);
        if (!best || distance < best->second) best = std::pair<std::int64_t, double>{static_cast<std::int64_t>(i), distance};
    }
    return best;
}

}  // namespace ombrisonic
