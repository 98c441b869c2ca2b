/*
 * Finds the vocabulary terms that a transcript word, alone or joined with the words after it, may
 * stand for. The queries are the bare word, run-together compounds of two or three words, and
 * spaced phrases. They go to a BK-tree when one is enabled and present, and otherwise to a scan of
 * the whole vocabulary. Both routes feed one threshold filter, and the survivors are returned best
 * first.
 */
#include "ombrisonic/vocabulary/VocabularyRescorer.h"

#include "RescorerText.h"

#include <algorithm>
#include <cmath>

namespace ombrisonic {

namespace rt = rescorertext;

namespace {

// Shrinks a compound's score when the lengths differ, softened by the square root: 4 characters
// against 9 give sqrt(4/9), about 0.67. At least one string must be non-empty, or the division has
// no meaning.
float candidateSearchLengthRatio(const std::string& a, const std::string& b) {
    const auto x = static_cast<float>(rt::characterCount(a));
    const auto y = static_cast<float>(rt::characterCount(b));
    return std::sqrt(std::min(x, y) / std::max(x, y));
}

}  // namespace

std::vector<VocabularyRescorer::CandidateMatch> VocabularyRescorer::findCandidateTerms(
    const std::string& word, const std::vector<std::string>& following, std::optional<float> searchThreshold,
    float minSimilarity) const {
    std::vector<CandidateMatch> found;
    if (word.empty()) return found;
    // A term's own minimum similarity, when set, takes precedence over the caller's.
    const auto thresholdOf = [&](const CustomVocabularyTerm& term) { return term.minSimilarity().value_or(minSimilarity); };
    const auto collect = [&](const CustomVocabularyTerm& term, float s, std::int64_t span) {
        if (s >= thresholdOf(term)) found.push_back({term, s, span});
    };
    const bool hasF1 = !following.empty() && !following[0].empty();
    // The second following word counts only when the first is non-empty, so a three-word compound
    // never bridges a gap.
    const bool hasF2 = following.size() >= 2 && hasF1 && !following[1].empty();
    const auto phraseOf = [&](std::size_t k) {
        std::string phrase = word;
        for (std::size_t i = 0; i < k; ++i) phrase += " " + following[i];
        return phrase;
    };
    const auto phraseCount = std::min<std::size_t>(following.size(), 3);

    if (useBKTree_ && bkTree_) {
        // A lower searchThreshold widens the tree search but does not loosen collect, which still
        // applies the term's or caller's minimum. With tt at 0.5, an 8-character query gets a
        // radius of trunc(8 * 0.5) = 4, or the cap if that is smaller.
        const float tt = searchThreshold ? std::min(minSimilarity, *searchThreshold) : minSimilarity;
        const float gap = 1.0f - tt;
        const auto radius = [&](const std::string& query, std::int64_t cap) {
            const auto length = static_cast<float>(std::max<std::size_t>(3, rt::characterCount(query)));
            return std::min(cap, static_cast<std::int64_t>(std::trunc(length * gap)));
        };
        const auto searchWith = [&](const std::string& query, std::int64_t cap, std::int64_t span, bool ratio) {
            for (const auto& result : bkTree_->search(query, radius(query, cap))) {
                float s = stringSimilarity(query, result.normalizedText);
                if (ratio) s *= candidateSearchLengthRatio(query, result.normalizedText);
                collect(result.term, s, span);
            }
        };
        searchWith(word, bkTreeMaxDistance_, 1, false);
        if (!following.empty()) {
            if (hasF1) searchWith(word + following[0], bkTreeMaxDistance_, 2, true);
            if (hasF2) {
                const auto c = word + following[0] + following[1];
                if (rt::characterCount(c) >= 6) searchWith(c, bkTreeMaxDistance_, 3, true);
            }
            // Spaced phrases may differ by one edit more than compounds and take no length
            // scaling; k following words make a span of k + 1.
            for (std::size_t k = 1; k <= phraseCount; ++k)
                searchWith(phraseOf(k), bkTreeMaxDistance_ + 1, static_cast<std::int64_t>(k + 1), false);
        }
    } else {
        for (const auto& term : vocabulary_.terms()) {
            const auto n = normalizeForMatching(term.text());
            if (n.empty()) continue;
            // One-word terms are compared with the word and its compounds, longer terms only with
            // spaced phrases.
            if (rt::splitOnSpaces(n).size() == 1) {
                collect(term, stringSimilarity(word, n), 1);
                if (hasF1) {
                    const auto c = word + following[0];
                    collect(term, stringSimilarity(c, n) * candidateSearchLengthRatio(c, n), 2);
                }
                if (hasF2) {
                    const auto c = word + following[0] + following[1];
                    if (rt::characterCount(c) >= 6)
                        collect(term, stringSimilarity(c, n) * candidateSearchLengthRatio(c, n), 3);
                }
            } else {
                for (std::size_t k = 1; k <= phraseCount; ++k)
                    collect(term, stringSimilarity(rt::lowercased(phraseOf(k)), n), static_cast<std::int64_t>(k + 1));
            }
        }
    }
    // On equal similarity the longer span comes first; the stable sort keeps discovery order for
    // full ties.
    std::stable_sort(found.begin(), found.end(), [](const CandidateMatch& a, const CandidateMatch& b) {
        if (a.similarity != b.similarity) return a.similarity > b.similarity;
        return a.spanLength > b.spanLength;
    });
    return found;
}

}  // namespace ombrisonic
