/*
 * Finds vocabulary terms in the audio with a CTC spotter and edits the transcript towards them,
 * word by word. boost fills in missing token ids, runs the spotter and hands its detections to
 * applyDetections, which needs no models and can be called alone. That step keeps the best
 * detection per term, then handles the terms one after another on a shared word list, so each term
 * sees the edits made before it. For a term not yet in the text it tries a replacement first and
 * an insertion second.
 */
#include "ombrisonic/asr/canary/CanaryKeywordBooster.h"

#include "ombrisonic/vocabulary/CtcModels.h"
#include "ombrisonic/vocabulary/VocabularyRescorer.h"

#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/locid.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

namespace ombrisonic {

namespace {

// Blank id of the ctc110m head.
constexpr std::int64_t kBoosterBlankId = 1024;

// Splits at the ASCII blank only and drops empty pieces, so "a  b " gives "a" and "b", while a tab
// or newline stays inside its word. Joining the words again therefore reduces runs of blanks to
// one.
std::vector<std::string> boosterWords(const std::string& text) {
    std::vector<std::string> words;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t blank = text.find(' ', start);
        const std::size_t end = blank == std::string::npos ? text.size() : blank;
        if (end > start) words.push_back(text.substr(start, end - start));
        if (blank == std::string::npos) break;
        start = blank + 1;
    }
    return words;
}

std::string boosterJoin(const std::vector<std::string>& words, std::size_t begin, std::size_t end) {
    std::string joined;
    for (std::size_t i = begin; i < end; ++i) {
        if (i > begin) joined += ' ';
        joined += words[i];
    }
    return joined;
}

std::string boosterLower(const std::string& text) {
    icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(text);
    unicode.toLower(icu::Locale::getRoot());
    std::string out;
    unicode.toUTF8String(out);
    return out;
}

// The term pointer refers into the caller's detections, so an entry must not outlive them; entries
// stay local to applyDetections.
struct BoosterEntry {
    const CustomVocabularyTerm* term;
    float score;
    double startTime;
    std::size_t wordCount;
};

}  // namespace

CanaryKeywordBooster::CanaryKeywordBooster(CtcKeywordSpotter spotter, CtcTokenizer tokenizer, Settings settings)
    : spotter_(std::move(spotter)), tokenizer_(std::move(tokenizer)), settings_(settings) {}

CanaryKeywordBooster CanaryKeywordBooster::load(float minScore, float minSimilarity, bool insertOnMiss,
                                                float insertScoreFloor) {
    CtcModels models =
        CtcModels::load(CtcModels::defaultCacheDirectory(CtcModelVariant::ctc110m), CtcModelVariant::ctc110m);
    CtcTokenizer tokenizer = CtcTokenizer::load(CtcTokenizer::defaultModelDirectory());
    return CanaryKeywordBooster(CtcKeywordSpotter(std::move(models), kBoosterBlankId), std::move(tokenizer),
                                Settings{minScore, minSimilarity, 0.97f, insertOnMiss, insertScoreFloor});
}

// Terms that already carry non-empty CTC ids are copied unchanged, so only the others are run
// through the tokenizer. The caller's context is not modified.
CustomVocabularyContext CanaryKeywordBooster::prepareVocabulary(const CustomVocabularyContext& vocabulary) const {
    std::vector<CustomVocabularyTerm> terms;
    terms.reserve(vocabulary.terms().size());
    for (const CustomVocabularyTerm& term : vocabulary.terms()) {
        if (term.ctcTokenIds() && !term.ctcTokenIds()->empty()) {
            terms.push_back(term);
            continue;
        }
        terms.emplace_back(term.text(), term.weight(), term.aliases(), term.tokenIds(),
                           tokenizer_.bpeTokenizer().encode(term.text(), false, true), std::nullopt);
    }
    return CustomVocabularyContext(std::move(terms), vocabulary.alpha(), vocabulary.minCtcScore(),
                                   vocabulary.minSimilarity(), vocabulary.minCombinedConfidence(),
                                   vocabulary.minTermLength());
}

// Works on code points, stepping over both halves of a surrogate pair, and lower-cases with the
// root locale so the result does not depend on the system language. Only punctuation is dropped,
// without a blank in its place: "Wi-Fi," becomes "wifi", while symbols such as "+" stay.
std::string CanaryKeywordBooster::normalizeForMatch(const std::string& text) {
    icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(text);
    unicode.toLower(icu::Locale::getRoot());
    icu::UnicodeString kept;
    for (int32_t i = 0; i < unicode.length();) {
        const UChar32 c = unicode.char32At(i);
        if (!u_ispunct(c)) kept.append(c);
        i += U16_LENGTH(c);
    }
    std::string out;
    kept.toUTF8String(out);
    return out;
}

CanaryKeywordBooster::Result CanaryKeywordBooster::boost(const std::string& transcript,
                                                         std::span<const float> audioSamples,
                                                         const CustomVocabularyContext& vocabulary) const {
    const auto spotted =
        spotter_.spotKeywordsWithLogProbs(audioSamples, prepareVocabulary(vocabulary), settings_.minScore);
    return applyDetections(transcript, spotted.detections, audioSamples.size(), settings_);
}

CanaryKeywordBooster::Result CanaryKeywordBooster::applyDetections(const std::string& transcript,
                                                                   std::span<const KeywordDetection> detections,
                                                                   std::size_t sampleCount,
                                                                   const Settings& settings) {
    std::map<std::string, BoosterEntry> best;
    for (const KeywordDetection& detection : detections) {
        if (!(detection.score >= settings.minScore)) continue;  // NaN too
        const std::string& key = detection.term.textLowercased();
        const auto found = best.find(key);
        // The strict comparison keeps the earlier detection when scores are equal. The start time
        // is stored with the score, so a later insertion uses the place of the best detection.
        if (found == best.end() || found->second.score < detection.score) {
            best.insert_or_assign(key, BoosterEntry{&detection.term, detection.score, detection.startTime,
                                                    boosterWords(detection.term.text()).size()});
        }
    }
    Result result;
    for (const auto& [key, entry] : best) result.detected.push_back(key);
    // With nothing spotted the transcript is returned byte for byte; past this point it is split
    // and rejoined, which can change its spacing even when no term is applied.
    if (best.empty()) {
        result.text = transcript;
        return result;
    }

    std::vector<BoosterEntry> entries;
    for (const auto& [key, entry] : best) entries.push_back(entry);
    // Longer phrases go first, so a shorter term contained in one is found in the edited text and
    // skipped instead of being applied again. Within the same word count the higher score wins,
    // and the stable sort leaves remaining ties in key order.
    std::stable_sort(entries.begin(), entries.end(), [](const BoosterEntry& a, const BoosterEntry& b) {
        if (a.wordCount != b.wordCount) return a.wordCount > b.wordCount;
        return a.score > b.score;
    });

    std::vector<std::string> words = boosterWords(transcript);
    // The lower bound of 1 ms keeps the later division defined when sampleCount is 0.
    const double duration = std::max(static_cast<double>(sampleCount) / 16000.0, 0.001);
    for (const BoosterEntry& entry : entries) {
        const CustomVocabularyTerm& term = *entry.term;
        // The text is joined and lower-cased afresh for each term because earlier terms may have
        // changed the words. Punctuation is kept in this comparison, unlike in the similarity
        // search below.
        if (boosterLower(boosterJoin(words, 0, words.size())).find(term.textLowercased()) != std::string::npos)
            continue;
        const std::vector<std::string> termWords = boosterWords(term.text());
        const std::size_t k = std::max<std::size_t>(termWords.size(), 1);

        std::optional<std::size_t> bestStart;
        float bestSimilarity = 0;
        if (words.size() >= k) {
            // Slides a window of as many words as the term has over the text. Only a strictly
            // greater similarity replaces the best, so the leftmost of equal stretches is chosen
            // and one with similarity 0 is never a candidate.
            for (std::size_t start = 0; start + k <= words.size(); ++start) {
                const float similarity =
                    stringSimilarity(normalizeForMatch(boosterJoin(words, start, start + k)), term.textLowercased());
                if (similarity > bestSimilarity) {
                    bestSimilarity = similarity;
                    bestStart = start;
                }
            }
        }
        if (bestStart && bestSimilarity >= settings.minSimilarity && bestSimilarity < settings.maxSimilarity) {
            const auto at = words.begin() + static_cast<std::ptrdiff_t>(*bestStart);
            words.erase(at, at + static_cast<std::ptrdiff_t>(k));
            // The position is computed again from the index because erase invalidated the iterator
            // used above.
            words.insert(words.begin() + static_cast<std::ptrdiff_t>(*bestStart), termWords.begin(), termWords.end());
            result.applied.push_back(term.text());
            continue;
        }
        if (settings.insertOnMiss && entry.score >= settings.insertScoreFloor && !words.empty()) {
            double fraction = entry.startTime / duration;
            if (!(fraction > 0)) fraction = 0;  // negative or NaN
            fraction = std::min(fraction, 1.0);
            // Assumes words are spread evenly over the audio. With 10 words, 8 s of audio and a
            // start at 2 s, the fraction is 0.25 and 2.5 rounds to 3, so the term goes in after
            // the third word.
            const auto position = std::min(static_cast<std::size_t>(std::round(static_cast<double>(words.size()) * fraction)),
                                           words.size());
            words.insert(words.begin() + static_cast<std::ptrdiff_t>(position), termWords.begin(), termWords.end());
            result.applied.push_back(term.text());
        }
    }
    result.text = boosterJoin(words, 0, words.size());
    return result;
}

}  // namespace ombrisonic
