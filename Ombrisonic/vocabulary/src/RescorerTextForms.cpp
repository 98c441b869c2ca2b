/*
 * Prepares transcript words and vocabulary terms for comparison, and fits a chosen replacement to
 * the words it displaces. Comparisons rest on normalizeForMatching, which drops the typographic
 * apostrophe, so callers pass text through apostropheNormalized first where possessives matter.
 * findExactTermOccurrences marks the word ranges that already spell a term, and
 * respectsExactTermOccurrences tests a candidate against such ranges. Other methods carry the
 * possessive ending, outer punctuation and leading capital of the original words over to the
 * replacement.
 */
#include "ombrisonic/vocabulary/VocabularyRescorer.h"

#include "RescorerText.h"

#include <algorithm>
#include <set>

namespace ombrisonic {

namespace rt = rescorertext;

namespace {

// Entries are whole characters, to be looked up with the output of characters(). The straight
// quote is in both sets because it can open or close, while apostrophes are in neither, so "dogs'"
// keeps its ending.
const std::set<std::string>& rescorerLeadingWordPunctuation() {
    static const std::set<std::string> set{"(", "[", "{", "\"", "\u201C", "\u00AB", "\u00BF", "\u00A1"};
    return set;
}

// A period counts only at the end of a word, so ".5" keeps its point while "5." loses it.
const std::set<std::string>& rescorerTrailingWordPunctuation() {
    static const std::set<std::string> set{".", ",", "!", "?", ";", ":", "\u2026", ")", "]", "}", "\"", "\u201D", "\u00BB"};
    return set;
}

}  // namespace

// Characters that are neither kept nor treated as blanks vanish without leaving a space, so "A&B"
// becomes "ab" and "Hello,  World!" becomes "hello world".
std::string VocabularyRescorer::normalizeForMatching(const std::string& text) {
    const auto lower = rt::lowercased(text);
    std::string out;
    out.reserve(lower.size());
    // Starting as if a separator had just been written keeps leading blanks out of the result.
    bool lastWasSeparator = true;
    for (const auto scalar : rt::scalars(lower)) {
        if (rt::isAlphanumericScalar(scalar) || scalar == '\'' || scalar == '-') {
            rt::appendScalar(out, scalar);
            lastWasSeparator = false;
        } else if (scalar == '\t' || scalar == '\n' || scalar == ' ') {
            if (!lastWasSeparator) {
                out.push_back(' ');
                lastWasSeparator = true;
            }
        }
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// A word made up only of such punctuation gives nullopt, so callers can tell it from a trimmed
// word: "(hello)," gives "hello", "?!" gives nullopt.
std::optional<std::string> VocabularyRescorer::trimWordPunctuation(const std::string& word) {
    const auto chars = rt::characters(word);
    std::size_t begin = 0, end = chars.size();
    while (begin < end && rescorerLeadingWordPunctuation().count(chars[begin])) ++begin;
    while (end > begin && rescorerTrailingWordPunctuation().count(chars[end - 1])) --end;
    if (begin == end) return std::nullopt;
    std::string out;
    for (auto i = begin; i < end; ++i) out += chars[i];
    return out;
}

// Pieces that are only punctuation disappear together with their space: "(one , two)" becomes "one
// two".
std::string VocabularyRescorer::stripWordPunctuation(const std::string& phrase) {
    std::vector<std::string> kept;
    for (const auto& piece : rt::splitOnSpaces(phrase))
        if (auto trimmed = trimWordPunctuation(piece)) kept.push_back(std::move(*trimmed));
    return rt::joined(kept, " ");
}

// Returns the replacement either unchanged or with the possessive ending of the original phrase
// added. It stays unchanged when the phrase has no such ending, when the replacement already has
// one, or when the ending seems to belong to something other than the term.
std::string VocabularyRescorer::transferPossessive(const std::string& replacement, const std::string& originalPhrase) {
    // Punctuation other than the two apostrophes comes off both ends.
    auto scalars = rt::scalars(originalPhrase);
    const auto trimmed = [](rt::Scalar c) { return rt::isPunctuationScalar(c) && c != '\'' && c != 0x2019; };
    std::size_t begin = 0, end = scalars.size();
    while (begin < end && trimmed(scalars[begin])) ++begin;
    while (end > begin && trimmed(scalars[end - 1])) --end;
    std::string t;
    for (auto i = begin; i < end; ++i) rt::appendScalar(t, scalars[i]);

    // This copy only serves to detect the ending. The ending itself is later taken from the phrase
    // as written.
    const auto lower = rt::lowercased(rt::apostropheNormalized(t));
    const bool apostropheS = rt::endsWith(lower, "'s");
    const bool sApostrophe = !apostropheS && rt::endsWith(lower, "s'");
    if (!apostropheS && !sApostrophe) return replacement;
    // With fewer than three characters, nothing would be left in front of "'s".
    const auto tChars = rt::characters(t);
    if (tChars.size() < 3) return replacement;
    const auto v = normalizeForMatching(rt::apostropheNormalized(replacement));
    if (rt::endsWith(v, "'s") || rt::endsWith(v, "'")) return replacement;
    // The base loses "'s" as two characters but only the apostrophe of "s'", so "cat's" gives
    // "cat" and "dogs'" gives "dogs".
    const auto b = normalizeForMatching(rt::apostropheNormalized(rt::droppingLastCharacters(t, apostropheS ? 2 : 1)));

    const auto bWords = rt::splitOnSpaces(b);
    // In a phrase of several words the ending sits on the last one, so it is carried over only if
    // that word helps the match. If the words before it fit the term equally well or better, the
    // last word is taken as no part of the term and the replacement stays unchanged.
    if (bWords.size() >= 2) {
        const auto letters = [](const std::string& x) { return rt::lettersAndNumbers(normalizeForMatching(x)); };
        const auto whole = stringSimilarity(letters(b), letters(v));
        const auto leading = stringSimilarity(letters(rt::joined({bWords.begin(), bWords.end() - 1}, " ")), letters(v));
        if (!(whole > leading)) return replacement;
    }
    if (apostropheS) {
        // The "'s" may be the term's own final "s" written as a possessive. For "wing's" and the
        // term "Wings", the base "wing" is 0 edits from "wing" and 1 from "wings", so nothing is
        // added. For "James's" and "James" the distances are 1 and 0, so the ending is added.
        if (rt::endsWith(v, "s") &&
            rt::editDistance(b, rt::droppingLastCharacters(v, 1)) < rt::editDistance(b, v))
            return replacement;
        // Taking the last two characters from the phrase keeps its own apostrophe style and letter
        // case.
        return replacement + tChars[tChars.size() - 2] + tChars[tChars.size() - 1];
    }
    // A bare apostrophe fits only a term ending in "s": "Dogs" becomes "Dogs'", while "Cat" stays
    // as it is.
    return rt::endsWith(v, "s") ? replacement + "'" : replacement;
}

// Compares bytes, so both arguments need the same case and straight apostrophes. "cat's" matches
// "cat" and "dogs'" matches "dogs"; a form that itself ends in "'s" matches only an equal phrase.
bool VocabularyRescorer::isPossessiveVariant(const std::string& phrase, const std::string& form) {
    if (phrase == form) return true;
    if (rt::endsWith(phrase, "'s") && !rt::endsWith(form, "'s")) return phrase.substr(0, phrase.size() - 2) == form;
    if (rt::endsWith(phrase, "s'") && rt::endsWith(form, "s")) return phrase.substr(0, phrase.size() - 1) == form;
    return false;
}

// Leading punctuation comes from the first non-empty word and trailing punctuation from the last,
// so punctuation between the words is not carried over.
std::string VocabularyRescorer::preservePunctuation(const std::string& replacement,
                                                    const std::vector<std::string>& originalWords) {
    std::vector<std::string> words;
    for (const auto& word : originalWords)
        if (!word.empty()) words.push_back(word);
    if (words.empty() || replacement.empty()) return replacement;
    const auto first = rt::characters(words.front());
    const auto last = rt::characters(words.back());
    std::size_t trailingStart = last.size();
    while (trailingStart > 0 && rescorerTrailingWordPunctuation().count(last[trailingStart - 1])) --trailingStart;
    std::size_t leadingEnd = 0;
    while (leadingEnd < first.size() && rescorerLeadingWordPunctuation().count(first[leadingEnd])) ++leadingEnd;
    // If the last word is all trailing punctuation, or the first all leading, there is no word to
    // border on and the replacement is returned as it is.
    if (trailingStart == 0 || leadingEnd == first.size()) return replacement;

    const std::vector<std::string> trailing(last.begin() + static_cast<std::ptrdiff_t>(trailingStart), last.end());
    const std::vector<std::string> leading(first.begin(), first.begin() + static_cast<std::ptrdiff_t>(leadingEnd));
    auto chars = rt::characters(replacement);
    // Punctuation the replacement already carries is not doubled.
    std::size_t k = trailing.size();
    // Finds the longest start of the trailing punctuation that the replacement already ends with,
    // and the insertion adds only the rest. With trailing ".," and the replacement "Inc.", k stops
    // at 1 and the result is "Inc.,".
    while (k > 0 && !(chars.size() >= k && std::equal(trailing.begin(), trailing.begin() + static_cast<std::ptrdiff_t>(k),
                                                      chars.end() - static_cast<std::ptrdiff_t>(k))))
        --k;
    chars.insert(chars.end(), trailing.begin() + static_cast<std::ptrdiff_t>(k), trailing.end());
    std::size_t m = leading.size();
    // The mirror case: the longest end of the leading punctuation that the replacement already
    // begins with. The size test must come first, or the comparison could run past the characters.
    while (m > 0 && !(chars.size() >= m && std::equal(leading.end() - static_cast<std::ptrdiff_t>(m), leading.end(), chars.begin())))
        --m;
    chars.insert(chars.begin(), leading.begin(), leading.end() - static_cast<std::ptrdiff_t>(m));
    return rt::joined(chars, "");
}

// Only ever raises the first letter. A replacement that already begins with a capital, or an
// original word without one, leaves it untouched.
std::string VocabularyRescorer::matchLeadingCapital(const std::string& firstOriginalWord, const std::string& replacement) {
    if (firstOriginalWord.empty() || replacement.empty()) return replacement;
    const auto originalChars = rt::characters(firstOriginalWord);
    auto chars = rt::characters(replacement);
    if (!rt::isUppercaseCharacter(originalChars.front()) || !rt::isLowercaseCharacter(chars.front())) return replacement;
    chars.front() = rt::uppercased(chars.front());
    return rt::joined(chars, "");
}

// Groups the normalized terms by word count, then slides a window of each such length over the
// transcript and looks the joined words up in that group. Terms that normalize to nothing, or that
// have more words than the transcript, are left out.
VocabularyRescorer::ExactOccurrences VocabularyRescorer::findExactTermOccurrences(
    const std::vector<WordTiming>& words, const std::vector<CustomVocabularyTerm>& terms) {
    ExactOccurrences out;
    const auto wordCount = words.size();
    std::map<std::size_t, std::unordered_set<std::string>> formsByLength;
    for (const auto& term : terms) {
        auto form = normalizeForMatching(rt::apostropheNormalized(term.text()));
        const auto n = rt::splitOnSpaces(form).size();
        if (n >= 1 && n <= wordCount) formsByLength[n].insert(std::move(form));
    }
    std::vector<std::string> normalized;
    normalized.reserve(wordCount);
    // Words that normalize to nothing keep their place as empty strings, so positions here still
    // match those in words.
    for (const auto& word : words) normalized.push_back(normalizeForMatching(rt::apostropheNormalized(word.word)));

    std::set<std::pair<std::int64_t, std::int64_t>> found;
    for (const auto& [n, forms] : formsByLength) {
        for (std::size_t s = 0; s + n <= wordCount; ++s) {
            std::vector<std::string> parts;
            for (auto i = s; i < s + n; ++i)
                if (!normalized[i].empty()) parts.push_back(normalized[i]);
            const auto phrase = rt::joined(parts, " ");
            std::vector<std::string> candidates{phrase};
            // A possessive phrase is also tried without its ending, so "smith's" finds the term
            // "smith". Three characters guarantee that something remains once the ending is cut.
            if (rt::characterCount(phrase) >= 3) {
                if (rt::endsWith(phrase, "'s"))
                    candidates.push_back(phrase.substr(0, phrase.size() - 2));
                else if (rt::endsWith(phrase, "s'"))
                    candidates.push_back(phrase.substr(0, phrase.size() - 1));
            }
            const IndexRange range{static_cast<std::int64_t>(s), static_cast<std::int64_t>(s + n)};
            for (const auto& text : candidates) {
                if (!forms.count(text)) continue;
                // One range can match under two texts. The set keeps it once and in order of
                // start, then end, while byText records it under each text that matched.
                found.insert({range.lowerBound, range.upperBound});
                out.byText[text].push_back(range);
            }
        }
    }
    for (const auto& [lower, upper] : found) out.ranges.push_back({lower, upper});
    for (auto& [text, ranges] : out.byText)
        std::stable_sort(ranges.begin(), ranges.end(),
                         [](const IndexRange& a, const IndexRange& b) { return a.lowerBound < b.lowerBound; });
    return out;
}

// Tells whether applying the candidate leaves the exact occurrences it touches intact. The ranges
// must index into this same words vector, and the span indices must ascend, because the extent
// runs from the first to just past the last.
bool VocabularyRescorer::respectsExactTermOccurrences(const CTCMatchCandidate& candidate,
                                                      const std::vector<IndexRange>& ranges,
                                                      const std::vector<WordTiming>& words) {
    if (candidate.spanIndices.empty()) return false;
    const IndexRange extent{candidate.spanIndices.front(), candidate.spanIndices.back() + 1};
    // Compares against what would be inserted, with the possessive ending already transferred, and
    // by letters and digits only, so spacing and hyphens make no difference.
    const auto termLetters = rt::characters(rt::lettersAndNumbers(
        normalizeForMatching(rt::apostropheNormalized(transferPossessive(candidate.vocabTerm, candidate.originalPhrase)))));
    for (const auto& r : ranges) {
        const bool overlaps = r.lowerBound < r.upperBound && extent.lowerBound < extent.upperBound &&
                              r.lowerBound < extent.upperBound && extent.lowerBound < r.upperBound;
        if (!overlaps) continue;
        // An occurrence only partly inside the span would be cut in two, so the candidate is
        // refused.
        if (r.lowerBound < extent.lowerBound || r.upperBound > extent.upperBound) return false;
        std::string joinedWords;
        for (auto i = r.lowerBound; i < r.upperBound; ++i) joinedWords += words[static_cast<std::size_t>(i)].word;
        const auto occurrence = rt::characters(rt::lettersAndNumbers(normalizeForMatching(rt::apostropheNormalized(joinedWords))));
        if (occurrence.empty()) continue;
        if (termLetters.empty()) return false;
        bool accepted = false;
        // Every position is tried, since the letters of the occurrence can appear in the term more
        // than once.
        for (std::size_t start = 0; start + occurrence.size() <= termLetters.size() && !accepted; ++start) {
            if (!std::equal(occurrence.begin(), occurrence.end(), termLetters.begin() + static_cast<std::ptrdiff_t>(start)))
                continue;
            const bool atStart = start == 0;
            const bool beforeEnd = start + occurrence.size() < termLetters.size();
            // The occurrence must sit in the term as it sits in the span: at the start of both or
            // neither, with something after it in both or neither. If "new york" fills the whole
            // span, "New York City" is refused because no word stands for "city"; if the span has
            // one more word after it, the term is accepted.
            accepted = (r.lowerBound == extent.lowerBound) == atStart && (r.upperBound < extent.upperBound) == beforeEnd;
        }
        if (!accepted) return false;
    }
    return true;
}

// Demands more similarity from a word of at most four characters that is shorter than three
// quarters of the form. "cat" against "cattle" has a ratio of 0.5, so a threshold of 0.6 becomes
// 0.8, while 0.9 stays. The similarity affects only logging: the message appears when the word
// would have passed the old threshold.
float VocabularyRescorer::lengthAdjustedThreshold(const std::string& word, const std::string& form, float similarity,
                                                  float threshold) const {
    const auto wordLength = rt::characterCount(word);
    const float ratio = static_cast<float>(wordLength) / static_cast<float>(rt::characterCount(form));
    if (!(ratio < 0.75f) || wordLength > 4) return threshold;
    const float raised = std::max(0.8f, threshold);
    if (threshold <= similarity && debugMode_)
        debugLine("    [LENGTH] '" + word + "' too short (ratio=" + rt::formatFixed(ratio, 2) + "), " +
                  "raising threshold to " + rt::formatFixed(raised, 2));
    return raised;
}

std::string VocabularyRescorer::stopwordSpanMessage(const std::vector<std::string>& spanWords, float threshold) {
    return "    [STOPWORD] span '" + rt::joined(spanWords, " ") + "' contains stopword, " + "raising threshold to " +
           rt::formatFixed(threshold, 2);
}

// Empty words are skipped so that they leave no double space. The indices are not range-checked.
std::string VocabularyRescorer::joinedPhrase(const std::vector<std::string>& words,
                                             const std::vector<std::int64_t>& indices) {
    std::vector<std::string> parts;
    for (const auto index : indices)
        if (const auto& word = words[static_cast<std::size_t>(index)]; !word.empty()) parts.push_back(word);
    return rt::joined(parts, " ");
}

// Unlike joinedPhrase, keeps empty words, so the result has one entry per index.
std::vector<std::string> VocabularyRescorer::wordsAtIndices(const std::vector<std::int64_t>& indices,
                                                            const std::vector<WordTiming>& words) {
    std::vector<std::string> out;
    out.reserve(indices.size());
    for (const auto index : indices) out.push_back(words[static_cast<std::size_t>(index)].word);
    return out;
}

// maxSplits limits the cuts, and the remainder keeps its own separators: "a-b c" with a limit of 1
// gives "a" and "b c". Without omitEmpty, "a--b" gives an empty middle piece, and empty text still
// gives one piece.
std::vector<std::string> VocabularyRescorer::splitOnSpaceOrHyphen(const std::string& text,
                                                                  std::optional<std::size_t> maxSplits, bool omitEmpty) {
    std::vector<std::string> out;
    std::size_t splits = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != ' ' && text[i] != '-') continue;
        if (maxSplits && splits >= *maxSplits) break;
        if (!(omitEmpty && i == start)) {
            out.push_back(text.substr(start, i - start));
            ++splits;
        }
        start = i + 1;
    }
    if (!(omitEmpty && start == text.size())) out.push_back(text.substr(start));
    return out;
}

bool VocabularyRescorer::hasSimilarForm(const std::vector<NormalizedForm>& forms, const std::string& a,
                                        const std::string& b) {
    return std::any_of(forms.begin(), forms.end(), [&](const NormalizedForm& form) {
        return stringSimilarity(a, form.normalized) >= 0.9f || stringSimilarity(b, form.normalized) >= 0.9f;
    });
}

// The range is half-open and the indices must be in ascending order: 3 to 6 matches 3, 4, 5. An
// empty list matches only when lower equals upper.
bool VocabularyRescorer::isContiguous(std::int64_t lower, std::int64_t upper, const std::vector<std::int64_t>& indices) {
    if (upper - lower != static_cast<std::int64_t>(indices.size())) return false;
    for (std::size_t i = 0; i < indices.size(); ++i)
        if (indices[i] != lower + static_cast<std::int64_t>(i)) return false;
    return true;
}

bool containsAlphanumeric(const std::string& text) {
    const auto all = rt::scalars(text);
    return std::any_of(all.begin(), all.end(), rt::isAlphanumericScalar);
}

// Entries are lower-case, so words must be lower-cased before the lookup.
const std::unordered_set<std::string>& VocabularyRescorer::singleWordStopwords() {
    static const std::unordered_set<std::string> set{
        "a", "an", "the", "some", "any", "no", "every", "each", "all", "and", "or", "but", "so", "if", "then",
        "than", "as", "in", "on", "at", "to", "for", "of", "with", "by", "from", "up", "down", "out", "about",
        "into", "over", "after", "before", "between", "under", "is", "are", "was", "were", "be", "been", "being",
        "am", "have", "has", "had", "do", "does", "did", "will", "would", "can", "could", "go", "goes", "went",
        "come", "comes", "came", "get", "got", "take", "took", "make", "made", "say", "said", "see", "saw",
        "know", "knew", "think", "thought", "i", "you", "he", "she", "it", "we", "they", "me", "him", "her",
        "us", "them", "my", "your", "his", "its", "our", "their", "this", "that", "these", "those", "who",
        "what", "which", "where", "when", "how", "why", "just", "also", "only", "even", "still", "now", "here",
        "there", "very", "well", "back", "way", "own", "new", "old", "good", "great", "first", "last"};
    return set;
}

// Each entry is also in singleWordStopwords, which adds common verbs and words such as "new" and
// "great". They are left out here, so a span like "new york" contains no stopword.
const std::unordered_set<std::string>& VocabularyRescorer::spanStopwords() {
    static const std::unordered_set<std::string> set{
        "a", "an", "the", "some", "any", "no", "every", "each", "all", "and", "or", "but", "so", "if", "then",
        "than", "as", "in", "on", "at", "to", "for", "of", "with", "by", "from", "up", "down", "out", "about",
        "into", "over", "after", "before", "between", "under", "is", "are", "was", "were", "be", "been", "being",
        "am", "have", "has", "had", "do", "does", "did", "will", "would", "can", "could", "i", "you", "he",
        "she", "it", "we", "they", "me", "him", "her", "us", "them", "my", "your", "his", "its", "our", "their",
        "this", "that", "these", "those", "who", "what", "which", "where", "when", "how", "why"};
    return set;
}

}  // namespace ombrisonic
