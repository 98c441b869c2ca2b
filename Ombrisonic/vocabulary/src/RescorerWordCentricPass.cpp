/*
 * Looks for vocabulary terms that resemble what was transcribed, starting at each word in turn,
 * and forwards the plausible ones for further scoring. PassContext carries the state of one run:
 * the words, their normalized forms, the pending replacements and the word indices already used.
 * findCandidateTerms proposes terms for a span that starts at the current word, the checks here
 * drop those that fail on text alone, and finishCandidate takes the rest. The result is built by
 * applyPendingReplacements once the loop has seen the last word, unless finishCandidate ends the
 * run early.
 */
#include "RescorerPass.h"

#include "RescorerText.h"

#include <algorithm>
#include <unordered_set>

namespace ombrisonic {

namespace rt = rescorertext;

VocabularyRescorer::RescoreOutput VocabularyRescorer::ctcTokenRescoreWordCentric(
    const std::string& transcript, const std::vector<WordTiming>& wordTimings, const Acoustics& acoustics,
    rescoring::EvidenceCollector* evidence, std::optional<bool>* probe) const {
    // Probing depends on the optional holding a value on entry, so passing a pointer to an empty
    // optional runs a normal pass. A probing run may go ahead without log probs.
    const bool probing = probe && probe->has_value();
    if (wordTimings.empty() || (!probing && acoustics.logProbs.empty())) return RescoreOutput{transcript, {}, false, {}};
    const auto& terms = vocabulary_.terms();
    if (debugMode_) {
        debugLine("=== VocabularyRescorer (Constrained CTC - Word-Centric) ===");
        debugLine("Words: " + std::to_string(wordTimings.size()) + ", Frames: " + std::to_string(acoustics.logProbs.size()) +
                  ", Vocab: " + std::to_string(terms.size()));
        debugLine("Frame duration: " + rt::formatFixed(acoustics.frameDuration, 4) + "s");
        debugLine("CBW: " + rt::shortestDecimal(acoustics.cbw) + ", Margin: " + rt::shortestDecimal(acoustics.marginSeconds) +
                  "s, MinSimilarity: " + rt::shortestDecimal(acoustics.minSimilarity));
        debugLine(std::string("Mode: ") + (useBKTree_ ? "BK-tree O(W \u00D7 log V)" : "Linear scan O(W \u00D7 V)"));
    }
    PassContext pass(transcript, wordTimings, acoustics, evidence, probe, terms);
    float searchThreshold = acoustics.minSimilarity;
    // The search uses the loosest minimum of the whole vocabulary, so that a term with a low
    // minimum of its own is still found. With a general 0.5 and one term at 0.3 the search runs at
    // 0.3; a term without its own value is still held to 0.5 further down.
    for (const auto& term : terms) searchThreshold = std::min(searchThreshold, term.minSimilarity().value_or(acoustics.minSimilarity));
    const auto wordCount = pass.words.size();

    for (std::size_t k = 0; k < wordCount; ++k) {
        const auto& word = pass.normalizedWords[k];
        if (word.empty()) continue;
        std::vector<std::string> following;
        // Looks at no more than three following words and stops at the first that normalizes to
        // nothing, so the list has no gap. For k = 4 these are words 5, 6 and 7.
        for (auto i = k + 1; i < wordCount && i <= k + 3 && !pass.normalizedWords[i].empty(); ++i)
            following.push_back(pass.normalizedWords[i]);
        const auto candidates = findCandidateTerms(word, following, searchThreshold, acoustics.minSimilarity);
        if (candidates.empty()) continue;
        if (debugMode_) {
            std::vector<std::string> shown;
            for (std::size_t i = 0; i < candidates.size() && i < 5; ++i)
                shown.push_back(candidates[i].term.text() + "(sim=" + rt::formatFixed(candidates[i].similarity, 2) +
                                ", span=" + std::to_string(candidates[i].spanLength) + ")");
            debugLine("  '" + pass.words[k].word + "' -> " + std::to_string(candidates.size()) + " candidates: " +
                      rt::joined(shown, ", "));
        }
        for (const auto& match : candidates) {
            const auto& term = match.term;
            if (static_cast<std::int64_t>(rt::characterCount(term.text())) < vocabulary_.minTermLength()) continue;
            // CTC ids win over the general token ids. The fallback applies only when the CTC list
            // is absent; one that is present but empty makes the term drop out on the next line.
            const auto& tokenList = term.ctcTokenIds() ? term.ctcTokenIds() : term.tokenIds();
            if (!tokenList || tokenList->empty()) continue;
            const auto length = static_cast<std::size_t>(match.spanLength);
            // Keeps the span inside the transcript, since the indexing below relies on it: with 5
            // words, a span of 3 from k = 3 would need word 5 and is skipped.
            if (k + length > wordCount) continue;
            std::vector<std::int64_t> indices;
            for (std::size_t i = k; i < k + length; ++i) indices.push_back(static_cast<std::int64_t>(i));
            std::string originalPhrase, normalizedPhrase;
            if (length == 1) {
                originalPhrase = pass.words[k].word;
                normalizedPhrase = word;
            } else {
                std::vector<std::string> spoken, normalized;
                for (const auto index : indices) {
                    spoken.push_back(pass.words[static_cast<std::size_t>(index)].word);
                    normalized.push_back(pass.normalizedWords[static_cast<std::size_t>(index)]);
                }
                originalPhrase = rt::joined(spoken, " ");
                normalizedPhrase = rt::joined(normalized, " ");
            }
            // A span that counts as a possessive variant of the term is dropped here, however
            // similar it is, before a threshold is looked at.
            if (isPossessiveVariant(joinedPhrase(pass.apostropheWords, indices),
                                    normalizeForMatching(rt::apostropheNormalized(term.text()))))
                continue;
            std::unordered_set<std::string> termForms;
            for (const auto& form : normalizedForms(term)) termForms.insert(form.normalized);
            // The spoken phrase is already a vocabulary entry in its own right, so another term
            // must not overwrite it. A phrase that is also a form of this term goes on.
            if (vocabularyNormalizedSet_.count(normalizedPhrase) && !termForms.count(normalizedPhrase)) {
                if (debugMode_)
                    debugLine("  Skipping '" + term.text() + "': phrase '" + originalPhrase + "' matches another vocab term");
                continue;
            }
            float threshold = term.minSimilarity().value_or(acoustics.minSimilarity);
            // Spans of two or more words need at least 0.55 even when the term asks for less: 0.4
            // becomes 0.55, while 0.7 stays.
            if (length >= 2) threshold = std::max(threshold, 0.55f);
            if (length == 1) {
                threshold = lengthAdjustedThreshold(word, term.text(), match.similarity, threshold);
                if (singleWordStopwords().count(word) && !termForms.count(word)) {
                    if (debugMode_)
                        debugLine("    [STOPWORD] '" + word + "' is a stopword, skipping replacement with '" + term.text() + "'");
                    continue;
                }
            } else {
                std::vector<std::string> spanWords;
                for (const auto index : indices) spanWords.push_back(pass.normalizedWords[static_cast<std::size_t>(index)]);
                if (std::any_of(spanWords.begin(), spanWords.end(), [](const std::string& w) { return spanStopwords().count(w) > 0; })) {
                    // One stopword anywhere in the span is enough to raise the bar to 0.85; a
                    // threshold of 0.9 is left alone.
                    threshold = std::max(0.85f, threshold);
                    if (debugMode_) debugLine(stopwordSpanMessage(spanWords, threshold));
                }
            }
            // Equality passes. Written as a negated comparison, the test also rejects a similarity
            // that is NaN.
            if (!(match.similarity >= threshold)) continue;

            CTCMatchCandidate candidate;
            candidate.origin = CandidateOrigin::wordCentric;
            candidate.originalPhrase = originalPhrase;
            candidate.vocabTerm = term.text();
            candidate.vocabTokens = *tokenList;
            candidate.similarity = match.similarity;
            candidate.spanLength = match.spanLength;
            candidate.spanIndices = indices;
            candidate.tokenRange = tokenRangeForSpan(indices, wordTimings);
            // wordTimings is read with the same index as pass.words, so the two must stay aligned
            // one to one.
            candidate.spanStartTime = wordTimings[k].startTime;
            candidate.spanEndTime = wordTimings[k + length - 1].endTime;
            // True stops the whole pass, not just this word, and returns pass.unchanged() without
            // applying what is pending. The candidate is moved from and must not be read
            // afterwards.
            if (finishCandidate(pass, std::move(candidate))) return pass.unchanged();
        }
    }
    return applyPendingReplacements(pass.pending, pass.words, pass.usedWordIndices, pass.replacements, evidence);
}

}  // namespace ombrisonic
