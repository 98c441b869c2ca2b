/*
 * Goes through the vocabulary term by term and looks for stretches of the transcript that resemble
 * it. Forms of several words are compared with windows of words, and one-word forms with a single
 * word or with two or three neighbours glued together. Close matches go to finishCandidate, which
 * scores and queues them in the pass context. A probe leaves at the first acceptable match;
 * otherwise spotter candidates may join the queue before applyPendingReplacements turns it into
 * the output.
 */
#include "RescorerPass.h"

#include "RescorerText.h"

#include <algorithm>
#include <limits>
#include <numeric>
#include <set>
#include <unordered_set>

namespace ombrisonic {

namespace rt = rescorertext;

namespace {

// Consecutive word indices from first on: first 3 and count 2 give 3 and 4.
std::vector<std::int64_t> termPassSpan(std::size_t first, std::size_t count) {
    std::vector<std::int64_t> indices(count);
    std::iota(indices.begin(), indices.end(), static_cast<std::int64_t>(first));
    return indices;
}

}  // namespace

VocabularyRescorer::RescoreOutput VocabularyRescorer::ctcTokenRescoreTermCentric(
    const std::string& transcript, const std::vector<WordTiming>& wordTimings, const Acoustics& acoustics,
    rescoring::EvidenceCollector* evidence, std::optional<bool>* probe) const {
    const bool probing = probe && probe->has_value();
    // A probe may run without frame scores, because finishCandidate answers it before any scoring.
    if (wordTimings.empty() || (!probing && acoustics.logProbs.empty())) return RescoreOutput{transcript, {}, false, {}};
    if (debugMode_) {
        debugLine("=== VocabularyRescorer (Constrained CTC - Term-Centric) ===");
        debugLine("Words: " + std::to_string(wordTimings.size()) + ", Frames: " + std::to_string(acoustics.logProbs.size()));
        debugLine("Frame duration: " + rt::formatFixed(acoustics.frameDuration, 4) + "s");
        debugLine("CBW: " + rt::shortestDecimal(acoustics.cbw) + ", Margin: " + rt::shortestDecimal(acoustics.marginSeconds) +
                  "s, MinSimilarity: " + rt::shortestDecimal(acoustics.minSimilarity));
    }
    const auto& terms = vocabulary_.terms();
    PassContext pass(transcript, wordTimings, acoustics, evidence, probe, terms);
    const auto wordCount = pass.words.size();

    std::vector<std::size_t> pieceCounts;
    // Counts the pieces each word splits into, with at least 1 even for a word that normalized to
    // nothing.
    for (const auto& word : pass.normalizedWords)
        pieceCounts.push_back(std::max<std::size_t>(splitOnSpaceOrHyphen(word).size(), 1));
    // True when no word splits further, in which case a window shorter than the shortest form need
    // not be tried.
    const bool hyphenFree = std::all_of(pieceCounts.begin(), pieceCounts.end(), [](std::size_t n) { return n < 2; });

    for (const auto& term : terms) {
        const auto termLength = static_cast<std::int64_t>(rt::characterCount(term.text()));
        if (termLength < vocabulary_.minTermLength()) {
            if (debugMode_)
                debugLine("  Skipping '" + term.text() + "': too short (" + std::to_string(termLength) + " < " +
                          std::to_string(vocabulary_.minTermLength()) + " chars)");
            continue;
        }
        const auto& tokenList = term.ctcTokenIds() ? term.ctcTokenIds() : term.tokenIds();
        if (!tokenList || tokenList->empty()) continue;
        const auto forms = normalizedForms(term);
        if (forms.empty()) continue;
        const auto termText = normalizeForMatching(rt::apostropheNormalized(term.text()));
        // The term's own minimum replaces the pass-wide one, even if it is lower. Multi-word and
        // glued matches still apply a floor of 0.55 to it.
        const float threshold = term.minSimilarity().value_or(acoustics.minSimilarity);
        std::unordered_set<std::string> termForms;
        std::vector<NormalizedForm> multiForms, singleForms;
        for (const auto& form : forms) {
            // Holds both one-word and multi-word forms, so that otherTermsPhrase does not mistake
            // an alias of this term for another term.
            termForms.insert(form.normalized);
            (form.wordCount > 1 ? multiForms : singleForms).push_back(form);
        }
        const auto otherTermsPhrase = [&](const std::string& phrase) {
            return vocabularyNormalizedSet_.count(phrase) && !termForms.count(phrase);
        };
        // Shared by both kinds of match. The tokens are the term's own even when an alias matched.
        // The count must be at least 1 and the span must end within the word list, since the end
        // time is read from the last word without a check.
        const auto makeCandidate = [&](CandidateOrigin origin, std::string phrase, std::optional<std::string> alias,
                                       float similarity, std::size_t first, std::size_t count) {
            CTCMatchCandidate candidate;
            candidate.origin = origin;
            candidate.originalPhrase = std::move(phrase);
            candidate.vocabTerm = term.text();
            candidate.matchedAlias = std::move(alias);
            candidate.vocabTokens = *tokenList;
            candidate.similarity = similarity;
            candidate.spanLength = static_cast<std::int64_t>(count);
            candidate.spanIndices = termPassSpan(first, count);
            candidate.tokenRange = tokenRangeForSpan(candidate.spanIndices, wordTimings);
            candidate.spanStartTime = wordTimings[first].startTime;
            candidate.spanEndTime = wordTimings[first + count - 1].endTime;
            return candidate;
        };

        if (!multiForms.empty()) {
            std::int64_t maxCount = 0, minCount = std::numeric_limits<std::int64_t>::max();
            std::set<std::size_t> formPieceCounts;
            for (const auto& form : multiForms) {
                maxCount = std::max(maxCount, form.wordCount);
                minCount = std::min(minCount, form.wordCount);
                formPieceCounts.insert(splitOnSpaceOrHyphen(form.normalized).size());
            }
            if (minCount > 4) continue;
            // Windows may be one word longer than the longest form, up to 4, so that a term heard
            // as one word too many can still match: a longest form of 2 words gives windows of up
            // to 3. If some word splits into pieces, windows start at a single word.
            const auto longest = static_cast<std::size_t>(std::min<std::int64_t>(maxCount + 1, 4));
            const auto shortest = hyphenFree ? static_cast<std::size_t>(minCount) : std::size_t{1};
            for (auto length = shortest; length <= longest && length <= wordCount; ++length) {
                for (std::size_t i = 0; i + length <= wordCount; ++i) {
                    // A window with fewer words than any form is tried only if its pieces add up
                    // to a form's piece count, as when one word of two pieces faces a form of two
                    // pieces.
                    if (static_cast<std::int64_t>(length) < minCount) {
                        std::size_t pieces = 0;
                        for (auto k = i; k < i + length; ++k) pieces += pieceCounts[k];
                        if (!formPieceCounts.count(pieces)) continue;
                    }
                    std::vector<std::string> raw;
                    for (auto k = i; k < i + length; ++k) raw.push_back(pass.words[k].word);
                    const auto rawPhrase = rt::joined(raw, " ");
                    const auto phrase = normalizeForMatching(rawPhrase);
                    if (phrase.empty()) continue;
                    // The first form wins a tie, because only a strictly higher similarity
                    // replaces the best.
                    float best = 0;
                    std::optional<std::string> alias;
                    for (const auto& form : multiForms)
                        if (const auto s = stringSimilarity(phrase, form.normalized); s > best) {
                            best = s;
                            alias = form.matchedAlias;
                        }
                    const auto indices = termPassSpan(i, length);
                    // Uses the words with unified apostrophes, so a possessive is recognized
                    // whichever apostrophe the transcript has, and is left as it stands.
                    if (isPossessiveVariant(joinedPhrase(pass.apostropheWords, indices), termText)) continue;
                    if (otherTermsPhrase(phrase)) {
                        if (debugMode_)
                            debugLine("  [MULTI] Skipping '" + term.text() + "': phrase '" + rawPhrase +
                                      "' matches another vocab term");
                        continue;
                    }
                    // A term minimum of 0.4 is raised to 0.55, while one of 0.7 stays at 0.7.
                    if (!(best >= std::max(0.55f, threshold))) continue;
                    // True only for an answered probe. The answer is in the probe flag, so the
                    // transcript goes back as it came.
                    if (finishCandidate(pass, makeCandidate(CandidateOrigin::termCentricMultiWord, rawPhrase, alias,
                                                            best, i, length)))
                        return pass.unchanged();
                }
            }
        }

        if (singleForms.empty()) continue;
        const float compoundThreshold = std::max(0.55f, threshold);
        for (std::size_t i = 0; i < wordCount; ++i) {
            const auto& word = pass.normalizedWords[i];
            if (word.empty()) continue;
            // These checks come before the neighbours are considered, so a word that is a
            // possessive of the term or spells another term cannot start a glued span either.
            if (isPossessiveVariant(pass.apostropheWords[i], termText)) continue;
            if (otherTermsPhrase(word)) {
                if (debugMode_)
                    debugLine("  Skipping '" + term.text() + "': word '" + pass.words[i].word +
                              "' matches another vocab term");
                continue;
            }
            float best = 0;
            // Number of words in the best match so far. A longer span must score strictly higher
            // to take over, so on a tie fewer words are replaced.
            std::size_t n = 1;
            std::optional<std::string> alias;
            for (const auto& form : singleForms)
                if (const auto s = stringSimilarity(word, form.normalized); s > best) {
                    best = s;
                    alias = form.matchedAlias;
                }
            if (i + 1 < wordCount && !pass.normalizedWords[i + 1].empty()) {
                const auto& next1 = pass.normalizedWords[i + 1];
                // If the next word alone is already close to the term, gluing would replace both
                // words with one term and lose the current word.
                const bool nextIsTerm = std::any_of(singleForms.begin(), singleForms.end(), [&](const NormalizedForm& f) {
                    return stringSimilarity(next1, f.normalized) >= 0.9f;
                });
                // Gluing two words needs a term of at least 4 characters, and gluing three needs
                // 8.
                if (termLength >= 4 && !nextIsTerm) {
                    const auto glued = word + next1;
                    for (const auto& form : singleForms)
                        if (const auto s = stringSimilarity(glued, form.normalized); s > best) {
                            best = s;
                            n = 2;
                            alias = form.matchedAlias;
                        }
                }
                // Tried whether or not the two-word attempt ran, and it must beat the best of the
                // shorter spans.
                if (i + 2 < wordCount && !pass.normalizedWords[i + 2].empty() && termLength >= 8 &&
                    !hasSimilarForm(singleForms, next1, pass.normalizedWords[i + 2])) {
                    const auto glued = word + next1 + pass.normalizedWords[i + 2];
                    // An example: if one word scores 0.5, two glued 0.7 and three glued 0.8, n
                    // ends at 3 and the alias is that of the three-word match.
                    for (const auto& form : singleForms)
                        if (const auto s = stringSimilarity(glued, form.normalized); s > best) {
                            best = s;
                            n = 3;
                            alias = form.matchedAlias;
                        }
                }
            }
            float wordThreshold;
            if (n == 1) {
                wordThreshold = lengthAdjustedThreshold(word, term.text(), best, threshold);
                // A stopword is replaced only if it is itself one of the term's forms. This test
                // covers single words; glued spans get a higher threshold instead.
                if (singleWordStopwords().count(word) && !termForms.count(word)) {
                    if (debugMode_)
                        debugLine("    [STOPWORD] '" + word + "' is a stopword, skipping replacement with '" +
                                  term.text() + "'");
                    continue;
                }
            } else {
                wordThreshold = compoundThreshold;
                const std::vector<std::string> spanWords(pass.normalizedWords.begin() + static_cast<std::ptrdiff_t>(i),
                                                         pass.normalizedWords.begin() + static_cast<std::ptrdiff_t>(i + n));
                // One stopword anywhere in the span lifts the threshold to at least 0.85: 0.6
                // becomes 0.85, and 0.9 stays.
                if (std::any_of(spanWords.begin(), spanWords.end(), [](const std::string& w) { return spanStopwords().count(w) > 0; })) {
                    wordThreshold = std::max(0.85f, wordThreshold);
                    if (debugMode_) debugLine(stopwordSpanMessage(spanWords, wordThreshold));
                }
            }
            if (!(best >= wordThreshold)) continue;
            // The glued text serves only for comparison. The candidate carries the words as they
            // were timed, joined with spaces.
            const auto phrase = n == 1 ? pass.words[i].word : rt::joined(wordsAtIndices(termPassSpan(i, n), wordTimings), " ");
            if (finishCandidate(pass, makeCandidate(CandidateOrigin::termCentricSingleWord, phrase, alias, best, i, n)))
                return pass.unchanged();
        }
    }

    // Spotter rescue runs only for vocabularies of at most 10 terms. It comes after the loops and
    // adds to the same pending list and evidence.
    if (config_.spotterRescueEnabled && terms.size() <= 10) {
        appendSpotterRescueCandidates(wordTimings, acoustics, pass.occurrences, pass.pending, evidence);
    }
    // The loops above only queue candidates, so those of later terms are on the list too before
    // any replacement is made.
    return applyPendingReplacements(pass.pending, pass.words, pass.usedWordIndices, pass.replacements, evidence);
}

}  // namespace ombrisonic
