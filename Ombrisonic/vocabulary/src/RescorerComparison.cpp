/*
 * Decides whether a vocabulary term should replace a span of transcript words by scoring both
 * texts against the same CTC log probabilities. Times become half-open frame windows, and the
 * term's window is narrowed so that it cannot draw on the audio of neighbouring words that already
 * account for part or all of the term. The term's score then receives a boost, which is withheld
 * in doubtful cases, and must strictly beat the score of the original phrase. The result carries
 * the decision, the scores, the frame ranges and a readable reason.
 */
#include "ombrisonic/vocabulary/VocabularyRescorer.h"

#include "RescorerText.h"

#include "ombrisonic/vocabulary/CtcDPAlgorithm.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace ombrisonic {

namespace rt = rescorertext;

namespace {

constexpr float comparisonNegativeInfinity = -std::numeric_limits<float>::infinity();

// Frame number of a time, or nothing when the quotient is not a usable integer
// (non-positive frame duration, non-finite or huge time).
std::optional<std::int64_t> comparisonFrames(double seconds, double frameDuration, double (*round)(double)) {
    // The negated test also turns away a NaN duration, which a plain "<= 0" would let through.
    if (!(frameDuration > 0)) return std::nullopt;
    const double quotient = round(seconds / frameDuration);
    // The limit lies below the largest 64-bit integer, about 9.22e18, so the cast that follows is
    // always defined.
    if (!std::isfinite(quotient) || std::fabs(quotient) >= 9.0e18) return std::nullopt;
    return static_cast<std::int64_t>(quotient);
}

std::optional<std::int64_t> comparisonWholeFrames(double seconds, double frameDuration) {
    return comparisonFrames(seconds, frameDuration, [](double v) { return std::trunc(v); });
}

struct ComparisonMarginWindow {
    std::int64_t lower = 0;
    std::int64_t upper = 0;
    bool valid = false;
};

// Widens the candidate's span by the margin and clips it to the available frames. With 0.25 s
// frames, a span of 1.0 to 1.5 s and a margin of 0.5 s give frames 4 - 2 = 2 up to but excluding 6
// + 2 = 8. A span beyond the audio can leave upper below lower, which comparisonScoreWindow treats
// as nothing to score.
ComparisonMarginWindow comparisonMarginWindow(const VocabularyRescorer::CTCMatchCandidate& candidate, std::int64_t totalFrames,
                                    double frameDuration, double margin) {
    const auto m = comparisonWholeFrames(margin, frameDuration);
    const auto start = comparisonWholeFrames(candidate.spanStartTime, frameDuration);
    const auto end = comparisonWholeFrames(candidate.spanEndTime, frameDuration);
    if (!m || !start || !end) return {};
    return {std::max<std::int64_t>(0, *start - *m), std::min(*end + *m, totalFrames), true};
}

struct ComparisonWindowScore {
    float score = comparisonNegativeInfinity;
    std::optional<VocabularyRescorer::IndexRange> alignment;
};

// Finds the best placement of the tokens inside [lower, upper) and returns its score per token. An
// empty token list, an empty window or fewer frames than tokens leaves the default: negative
// infinity and no alignment.
ComparisonWindowScore comparisonScoreWindow(const std::vector<std::int64_t>& tokens, std::int64_t lower, std::int64_t upper,
                                  const CtcLogProbs& logProbs, std::int64_t blankId) {
    const auto total = static_cast<std::int64_t>(logProbs.size());
    lower = std::max<std::int64_t>(lower, 0);
    upper = std::min(upper, total);
    if (tokens.empty() || lower >= upper) return {};
    const auto frames = upper - lower;
    const auto count = static_cast<std::int64_t>(tokens.size());
    if (frames < count) return {};
    const CtcLogProbs window(logProbs.begin() + lower, logProbs.begin() + upper);
    const auto scored = CtcDPAlgorithm::keywordScores(window, tokens, blankId);
    // Starting at the lowest finite float means a score of negative infinity is never picked. The
    // strict comparison keeps the earliest of equal end positions.
    float best = -std::numeric_limits<float>::max();
    std::int64_t endPosition = 0;
    for (auto t = count; t <= frames; ++t)
        if (scored.scores[static_cast<std::size_t>(t)] > best) {
            best = scored.scores[static_cast<std::size_t>(t)];
            endPosition = t;
        }
    const auto n = CtcDPAlgorithm::scoredTokenCount(tokens);
    ComparisonWindowScore out;
    // Dividing by the token count makes texts of different lengths comparable: a total of -12 over
    // 4 scored tokens becomes -3.
    out.score = n >= 1 ? best / static_cast<float>(n) : best;
    // The algorithm saw only the slice, so its positions are moved back to whole-recording frames
    // by adding lower.
    out.alignment = VocabularyRescorer::IndexRange{scored.starts[static_cast<std::size_t>(endPosition)] + lower,
                                                   scored.ends[static_cast<std::size_t>(endPosition)] + lower};
    return out;
}

std::optional<float> comparisonFinite(float value) {
    return std::isfinite(value) ? std::optional<float>(value) : std::nullopt;
}

// Matching form without a possessive ending.
std::string comparisonPossessiveBase(const std::string& text) {
    const auto form = VocabularyRescorer::normalizeForMatching(rt::apostropheNormalized(text));
    if (rt::endsWith(form, "'s")) return rt::droppingLastCharacters(form, 2);
    if (rt::endsWith(form, "s'")) return rt::droppingLastCharacters(form, 1);
    return form;
}

// Holds the term first and then the alias that matched, if there was one, so a phrase close to
// either spelling can count as similar.
std::vector<std::string> comparisonReducedForms(const VocabularyRescorer::CTCMatchCandidate& candidate) {
    std::vector<std::string> forms{comparisonPossessiveBase(candidate.vocabTerm)};
    if (candidate.matchedAlias) forms.push_back(comparisonPossessiveBase(*candidate.matchedAlias));
    return forms;
}

// Ranges are half-open: [2, 4) and [4, 6) touch without overlapping, and an empty range overlaps
// nothing.
bool comparisonOverlaps(const VocabularyRescorer::IndexRange& a, std::int64_t lower, std::int64_t upper) {
    return a.lowerBound < a.upperBound && lower < upper && a.lowerBound < upper && lower < a.upperBound;
}

}  // namespace

// Computes the frames in which the term may be scored. It starts from the margin window and pulls
// the edges in wherever a protected neighbour lies, so that the term cannot win on audio belonging
// to words outside the span. The last field of the result tells compareCTCScores that such a
// neighbour sits directly beside the span. Span indices must be valid positions in words, and the
// span is treated as running from its first index through its last.
VocabularyRescorer::FrameWindow VocabularyRescorer::acousticFrameWindow(const CTCMatchCandidate& candidate,
                                                                        const std::vector<WordTiming>& words,
                                                                        const OccurrencesByText& occurrencesByText,
                                                                        std::int64_t totalFrames, double frameDuration,
                                                                        double margin) {
    const auto window = comparisonMarginWindow(candidate, totalFrames, frameDuration, margin);
    if (!window.valid) return {0, 0, false};
    auto lower = window.lower;
    auto upper = window.upper;
    if (candidate.spanIndices.empty()) return {lower, std::max(lower, upper), false};
    const auto first = candidate.spanIndices.front();
    const auto end = candidate.spanIndices.back() + 1;
    const auto termForm = normalizeForMatching(rt::apostropheNormalized(candidate.vocabTerm));
    const auto termWords = rt::splitOnSpaces(termForm);
    std::vector<std::string> spanWords;
    for (auto i = first; i < end; ++i) {
        const auto form = normalizeForMatching(rt::apostropheNormalized(words[static_cast<std::size_t>(i)].word));
        // A single transcript word can normalise to several pieces, so the span is flattened
        // before it is compared with the term word by word.
        for (auto& piece : rt::splitOnSpaces(form)) spanWords.push_back(std::move(piece));
    }

    std::vector<IndexRange> protectedRanges;
    for (const auto& [text, ranges] : occurrencesByText) {
        if (text == termForm) {
            for (const auto& r : ranges)
                if (comparisonOverlaps(r, first, end)) return {lower, lower, false};
            protectedRanges.insert(protectedRanges.end(), ranges.begin(), ranges.end());
            continue;
        }
        const auto keyWords = rt::splitOnSpaces(text);
        const auto q = keyWords.size();
        // Only texts with fewer words than the term can be a proper beginning or end of it.
        if (q >= termWords.size()) continue;
        const bool termStarts = std::equal(keyWords.begin(), keyWords.end(), termWords.begin());
        const std::vector<std::string> spanHead(spanWords.begin(), spanWords.begin() + static_cast<std::ptrdiff_t>(std::min(q, spanWords.size())));
        // Suppose the term is "new york city", the span is "city" and "new york" stands before it.
        // The key begins the term but the span's head does not match it, so the earlier "new york"
        // is protected; otherwise the term could score well by borrowing that audio.
        const bool prefixMismatch = termStarts && spanHead != keyWords;
        const bool termEnds = std::equal(keyWords.begin(), keyWords.end(), termWords.end() - static_cast<std::ptrdiff_t>(q));
        const std::vector<std::string> spanTail(spanWords.end() - static_cast<std::ptrdiff_t>(std::min(q, spanWords.size())), spanWords.end());
        // The mirror case: a text that ends the term and stands after the span is protected when
        // the span's own tail differs from it.
        const bool suffixMismatch = termEnds && spanTail != keyWords;
        for (const auto& r : ranges) {
            if (comparisonOverlaps(r, first, end)) continue;
            if (r.upperBound <= first && prefixMismatch) protectedRanges.push_back(r);
            else if (r.lowerBound >= end && suffixMismatch) protectedRanges.push_back(r);
        }
    }

    bool adjacent = false;
    for (const auto& r : protectedRanges) {
        const double ns = words[static_cast<std::size_t>(r.lowerBound)].startTime;
        const double ne = words[static_cast<std::size_t>(r.upperBound - 1)].endTime;
        // When the neighbour and the span share more than a millisecond of time, no frame edge can
        // separate them, so the window is left as it is.
        if (std::min(candidate.spanEndTime, ne) - std::max(candidate.spanStartTime, ns) > 0.001) continue;
        // Adjacent means next to the span by word index and also within reach of the margin in
        // time, allowing one millisecond of tolerance.
        if (r.upperBound == first || r.lowerBound == end)
            if (margin + 0.001 >= std::max(ns - candidate.spanEndTime, candidate.spanStartTime - ne)) adjacent = true;
        // Ranges that reach this point do not overlap the span, so ending after its first word
        // means lying behind it. The millisecond absorbs rounding at frame edges: with 0.25 s
        // frames, a neighbour starting at 1.0 s gives floor(4.004) = 4 as the upper limit, and one
        // ending at 1.0 s gives ceil(3.996) = 4 as the lower.
        if (first < r.upperBound) {
            if (const auto frame = comparisonFrames(ns + 0.001, frameDuration, [](double v) { return std::floor(v); }))
                upper = std::min(upper, *frame);
        } else if (const auto frame = comparisonFrames(ne - 0.001, frameDuration, [](double v) { return std::ceil(v); })) {
            lower = std::max(lower, *frame);
        }
    }
    // Clipping from both sides can cross the edges; taking the maximum yields an empty window
    // instead of an inverted one.
    return {lower, std::max(lower, upper), adjacent};
}

// Accepts at most one edit between the spoken phrase and the term or matched alias, after
// possessive endings are dropped. In compareCTCScores this lets a candidate keep its boost beside
// a protected neighbour.
bool VocabularyRescorer::isNearExactMatch(const CTCMatchCandidate& candidate) {
    if (candidate.similarity == 1.0f) return true;
    const auto spoken = comparisonPossessiveBase(candidate.originalPhrase);
    for (const auto& form : comparisonReducedForms(candidate))
        if (rt::editDistance(spoken, form) < 2) return true;
    return false;
}

// Judges likeness again without possessive endings, since the candidate's own similarity may have
// been lowered by them. One edit in ten characters gives 0.9 and passes; three give 0.7 and fail.
bool VocabularyRescorer::isHighSimilarityMatch(const CTCMatchCandidate& candidate) {
    if (candidate.similarity >= 0.8f) return true;
    const auto spoken = rt::lowercased(comparisonPossessiveBase(candidate.originalPhrase));
    for (const auto& reduced : comparisonReducedForms(candidate)) {
        const auto form = rt::lowercased(reduced);
        const auto longer = std::max(rt::characterCount(spoken), rt::characterCount(form));
        // Two empty forms are taken as equal, which also avoids dividing by zero below.
        if (longer == 0) return true;
        if (1.0f - static_cast<float>(rt::editDistance(spoken, form)) / static_cast<float>(longer) >= 0.8f) return true;
    }
    return false;
}

// True when the span has at least one word with letters or digits and every such word reaches
// 0.99. Punctuation-only words are passed over. An index outside words or a missing confidence
// makes the whole span count as not confident.
bool VocabularyRescorer::spanWordsAreConfident(const CTCMatchCandidate& candidate, const std::vector<WordTiming>& words) {
    const auto count = static_cast<std::int64_t>(words.size());
    bool any = false;
    for (const auto index : candidate.spanIndices) {
        const bool inside = index >= 0 && index < count;
        if (inside && !containsAlphanumeric(words[static_cast<std::size_t>(index)].word)) continue;
        any = true;
        if (!inside) return false;
        const auto& confidence = words[static_cast<std::size_t>(index)].minConfidence;
        // Written as a negation so that a NaN confidence fails as well.
        if (!confidence || !(*confidence >= 0.99f)) return false;
    }
    return any;
}

// Replaces the reason text when it holds a score comparison, recognised by the " > " or " <= "
// that compareCTCScores writes into it. Other reasons, such as a missing tokenizer, pass through
// unchanged.
std::string VocabularyRescorer::evidenceReason(const std::string& reason, bool comparisonPerformed, bool passed) {
    if (reason.find(" > ") == std::string::npos && reason.find(" <= ") == std::string::npos) return reason;
    if (!comparisonPerformed) return "CTC comparison unavailable: required finite score evidence was missing";
    return std::string("CTC comparison ") + (passed ? "passed" : "rejected") + ": " +
           "one or more finite diagnostic scores were unavailable";
}

// Scores the replacement text in the narrowed window and the original phrase in the full margin
// window, then compares them after the boost. Each side is tried in up to two tokenisations and
// keeps its better score.
VocabularyRescorer::CTCMatchResult VocabularyRescorer::compareCTCScores(const CTCMatchCandidate& candidate,
                                                                        const std::vector<WordTiming>& words,
                                                                        const OccurrencesByText& occurrencesByText,
                                                                        const CtcLogProbs& logProbs,
                                                                        double frameDuration, float boost,
                                                                        double margin) const {
    const auto totalFrames = static_cast<std::int64_t>(logProbs.size());
    const auto termWindow = acousticFrameWindow(candidate, words, occurrencesByText, totalFrames, frameDuration, margin);
    const auto replacementText = transferPossessive(candidate.vocabTerm, candidate.originalPhrase);
    const auto score = [&](const std::vector<std::int64_t>& tokens, std::int64_t lower, std::int64_t upper) {
        return comparisonScoreWindow(tokens, lower, upper, logProbs, spotterBlankId_);
    };

    // Builds the result for the cases where the original phrase cannot be scored. The term's score
    // is reported without a boost, and the fields not set here keep their defaults.
    const auto notCompared = [&](float vocabScore, std::string reason) {
        CTCMatchResult result;
        result.originalScore = comparisonNegativeInfinity;
        result.boostedVocabScore = vocabScore;
        result.rawVocabularyCTCScore = comparisonFinite(vocabScore);
        result.replacement = candidate.vocabTerm;
        result.reason = std::move(reason);
        return result;
    };
    // Without a tokenizer encode returns nothing, so the candidate's ready-made tokens are all
    // that can be scored.
    if (!ctcTokenizer_) {
        const auto v = score(candidate.vocabTokens, termWindow.lower, termWindow.upper).score;
        if (debugMode_) debugLine("  [WARN] No tokenizer - skipping CTC comparison for '" + candidate.originalPhrase + "'");
        return notCompared(v, "No tokenizer available");
    }

    // The prepared tokens fit only when no possessive ending was carried over; otherwise the
    // changed text has to be encoded again.
    const auto boundaryTokens =
        replacementText == candidate.vocabTerm ? candidate.vocabTokens : encode(replacementText, true);
    auto termScore = score(boundaryTokens, termWindow.lower, termWindow.upper);
    float v = termScore.score;
    const std::vector<std::int64_t>* chosen = &boundaryTokens;
    std::optional<IndexRange> acoustic;
    if (termScore.alignment && termScore.alignment->lowerBound < termScore.alignment->upperBound)
        acoustic = termScore.alignment;
    // The same text without a leading word boundary may fit the audio better. On a tie the
    // boundary version stays, and chosen records the winner because its token count sets the
    // boost.
    const auto plainTokens = encode(replacementText, false);
    if (!plainTokens.empty() && plainTokens != boundaryTokens) {
        const auto plain = score(plainTokens, termWindow.lower, termWindow.upper);
        if (plain.score > v) {
            v = plain.score;
            chosen = &plainTokens;
            if (plain.alignment && plain.alignment->lowerBound < plain.alignment->upperBound) acoustic = plain.alignment;
        }
    }

    const auto originalTokens = encode(candidate.originalPhrase, true);
    if (originalTokens.empty()) {
        if (debugMode_) debugLine("  [WARN] Empty tokens for '" + candidate.originalPhrase + "' - skipping");
        return notCompared(v, "Empty tokens for original phrase");
    }
    const auto margins = comparisonMarginWindow(candidate, totalFrames, frameDuration, margin);
    float o = margins.valid ? score(originalTokens, margins.lower, margins.upper).score : comparisonNegativeInfinity;
    // Surrounding punctuation can cost the original phrase score, so the cleaned text is tried too
    // and the higher value counts.
    if (const auto stripped = stripWordPunctuation(candidate.originalPhrase); stripped != candidate.originalPhrase) {
        const auto strippedTokens = encode(stripped, true);
        if (!strippedTokens.empty() && strippedTokens != originalTokens && margins.valid)
            o = std::max(o, score(strippedTokens, margins.lower, margins.upper).score);
    }

    const auto tokenCount = static_cast<std::int64_t>(chosen->size());
    float e = config_.adaptiveCbw(boost, tokenCount);
    // The boost is withheld in two cases: a protected neighbour touches the span and the match is
    // not nearly exact, or the gate is on and confidently recognised words differ clearly from the
    // term. Using the minimum leaves a negative boost in force.
    if ((termWindow.protectedNeighbourAdjacent && !isNearExactMatch(candidate)) ||
        (config_.confidentWordBiasGate && !isHighSimilarityMatch(candidate) && spanWordsAreConfident(candidate, words)))
        e = std::min(e, 0.0f);

    const auto f2 = [](double value) { return rt::formatFixed(value, 2); };
    if (debugMode_) {
        debugLine(std::string("  ") + (candidate.spanLength >= 2 ? "[MULTI] " : "") + "'" + candidate.originalPhrase +
                  "' vs '" + candidate.vocabTerm + "' " + "(sim=" + f2(candidate.similarity) +
                  ", span=" + std::to_string(candidate.spanLength) + ")");
        debugLine("    TDT span: [" + f2(candidate.spanStartTime) + "-" + f2(candidate.spanEndTime) + "s]");
        debugLine("    CTC('" + candidate.originalPhrase + "'): " + f2(o));
    }
    const float b = v + e;
    // A tie keeps the original. With v = -2.5 and e = 1.0, b is -1.5: that replaces an original at
    // -2.0 but not one at -1.0.
    const bool replace = b > o;
    if (debugMode_) {
        debugLine("    CTC('" + replacementText + "' [" + (chosen == &boundaryTokens ? "boundary" : "no-boundary") +
                  "]): " + f2(v) + " + cbw=" + "effective=" + f2(e) + " (base=" + rt::shortestDecimal(boost) +
                  ", tokens=" + std::to_string(tokenCount) + ")" + " " + "= " + f2(b));
        debugLine(std::string("    -> ") + (replace ? "REPLACE" : "KEEP") + " (vocab " + (replace ? ">" : "<=") +
                  " original)");
    }

    // Records the span's own frames without the margin, rounded outwards with the same millisecond
    // tolerance. With 0.25 s frames, 1.0 to 1.6 s becomes [4, 7).
    std::optional<IndexRange> source;
    const auto sourceLower = comparisonFrames(candidate.spanStartTime + 0.001, frameDuration, [](double x) { return std::floor(x); });
    const auto sourceUpper = comparisonFrames(candidate.spanEndTime - 0.001, frameDuration, [](double x) { return std::ceil(x); });
    if (sourceLower && sourceUpper) source = IndexRange{*sourceLower, std::max(*sourceLower, *sourceUpper)};

    const auto pieces = rt::splitOnSpaces(candidate.originalPhrase);
    CTCMatchResult result;
    result.shouldReplace = replace;
    result.comparisonWasPerformed = true;
    result.originalScore = o;
    result.boostedVocabScore = b;
    // The raw fields are left unset for infinite scores, while originalScore and boostedVocabScore
    // keep the infinity.
    result.rawVocabularyCTCScore = comparisonFinite(v);
    result.rawOriginalCTCScore = comparisonFinite(o);
    result.effectiveBoost = comparisonFinite(e);
    result.replacement = matchLeadingCapital(pieces.empty() ? candidate.originalPhrase : pieces.front(), replacementText);
    result.reason = std::string(candidate.spanLength >= 2 ? "CTC-vs-CTC (multi-word)" : "CTC-vs-CTC") + ": '" +
                    replacementText + "'=" + f2(b) + " " + (replace ? ">" : "<=") + " '" + candidate.originalPhrase +
                    "'=" + f2(o);
    result.acousticFrameRange = acoustic;
    result.sourceFrameRange = source;
    return result;
}

}  // namespace ombrisonic
