/*
 * Cuts text into chunks that fit both a token limit and the room left in the cache. prepareText
 * normalises the text and tries it whole, then by sentences, then by clauses and finally by words,
 * and afterwards merges neighbours up to a preferred size. Candidates are judged by pocketFits,
 * which measures the text as cleanText would return it, because cleaning can change the token
 * count. The remaining functions estimate frames and work out how many cache positions the voice
 * leaves free.
 */
#include "ombrisonic/tts/pockettts/PocketTtsTextPreparation.h"

#include "PocketTtsTextChars.h"

#include <unicode/regex.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>

namespace ombrisonic::PocketTtsSynthesizer {

namespace {

using pockettts_text::blankSeparated;
using pockettts_text::isClosingMark;
using pockettts_text::isDigit;
using pockettts_text::isLetter;
using pockettts_text::isNumeric;
using pockettts_text::isOpeningMark;
using pockettts_text::isUpper;
using pockettts_text::isWhitespace;
using pockettts_text::isWhitespaceNotNewline;
using pockettts_text::lowerCased;
using pockettts_text::toU32;
using pockettts_text::toU8;
using pockettts_text::trimmed;
using pockettts_text::upperCased;

// Entries are lower case and lack the final dot, because splitSentences removes that dot and
// lowers the word before the lookup. Inner dots stay, as in "e.g".
const std::set<std::string>& pocketEnglishAbbreviations() {
    static const std::set<std::string> set{
        "dr",  "mr",  "mrs", "ms",  "prof", "sr",  "jr",  "st",   "vs",     "etc", "inc", "ltd", "co",
        "corp", "dept", "univ", "govt", "approx", "avg", "est", "gen", "gov", "hon", "sgt", "cpl", "pvt",
        "capt", "lt", "col", "maj", "cmdr", "adm", "rev", "sen", "rep", "e.g", "i.e"};
    return set;
}

// Lower-case single letters such as "p" must be listed: the initials rule in splitSentences covers
// capitals only.
const std::set<std::string>& pocketFrenchAbbreviations() {
    static const std::set<std::string> set{
        "m",  "mm",  "mme", "mmes", "mlle", "mlles", "mtre", "mtres", "dr",   "drs", "pr",  "prs", "me",
        "mes", "st", "ste", "sts",  "stes", "etc",   "cf",   "ibid",  "op",   "cit", "ndlr", "nb", "p",
        "pp", "vol", "chap", "tome", "fig", "av",    "bd",   "bld",   "rte",  "no",  "nos"};
    return set;
}

std::u32string pocketNormalized(std::u32string_view input, PocketTtsLanguage language) {
    std::u32string text = trimmed(input);
    const bool french = language == PocketTtsLanguage::french24L;
    for (auto& c : text) {
        if (c == U'\u2018' || c == U'\u2019') c = U'\'';
        else if (c == U'\u201C' || c == U'\u201D') c = U'"';
        else if (french && (c == U'\u00AB' || c == U'\u00BB')) c = U'"';
        else if (french && (c == U'\u00A0' || c == U'\u202F')) c = U' ';
    }
    // Each run of whitespace, line breaks included, becomes one U+0020. blankSeparated and the
    // tests for a neighbouring blank in splitClauses look for that character alone.
    std::u32string collapsed;
    collapsed.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (isWhitespace(text[i])) {
            while (i + 1 < text.size() && isWhitespace(text[i + 1])) ++i;
            collapsed.push_back(U' ');
        } else {
            collapsed.push_back(text[i]);
        }
    }
    return collapsed;
}

std::u32string pocketJoinWords(const std::vector<std::u32string>& words, std::size_t begin, std::size_t end) {
    std::u32string text;
    for (std::size_t i = begin; i < end; ++i) {
        if (i > begin) text.push_back(U' ');
        text += words[i];
    }
    return text;
}

// Applies the token limit first and then the cache room. With 126 reserved positions, 15 tokens
// and ten words, the estimate is 88 frames and the sum 229, which fits a capacity of 512.
bool pocketFits(const std::string& candidate, bool isMidSentence, const FitBudget& budget) {
    const auto cleaned = cleanText(candidate, isMidSentence, budget.language).first;
    const auto tokens = tokenCount(cleaned, *budget.tokenizer);
    if (tokens > budget.tokenLimit) return false;
    return budget.capacityCheckOff ||
           budget.reservedPositions + tokens + capacityFrameEstimate(cleaned) <= budget.capacity;
}

bool pocketFitsWords(const std::vector<std::u32string>& words, std::size_t begin, std::size_t end,
                     const FitBudget& budget) {
    return pocketFits(toU8(pocketJoinWords(words, begin, end)), false, budget);
}

// "\d[.,]\d+\W*$": a piece that ends inside a number ("3." then "5").
bool pocketEndsInsideNumber(const std::string& text) {
    // Compiled once and shared; a matcher is made per call because it holds the search state. If
    // compilation fails the answer is false, and chunkClauses simply doesn't rejoin pieces.
    static const std::unique_ptr<icu::RegexPattern> pattern = [] {
        UErrorCode status = U_ZERO_ERROR;
        UParseError parseError;
        std::unique_ptr<icu::RegexPattern> compiled(
            icu::RegexPattern::compile(icu::UnicodeString(u"\\d[.,]\\d+\\W*$"), parseError, status));
        return U_SUCCESS(status) ? std::move(compiled) : nullptr;
    }();
    if (!pattern) return false;
    UErrorCode status = U_ZERO_ERROR;
    const auto subject = icu::UnicodeString::fromUTF8(text);
    std::unique_ptr<icu::RegexMatcher> matcher(pattern->matcher(subject, status));
    return U_SUCCESS(status) && matcher->find(status) && U_SUCCESS(status);
}

}  // namespace

std::string normalizeText(const std::string& text, PocketTtsLanguage language) {
    return toU8(pocketNormalized(toU32(text), language));
}

// Looks past blanks and closing marks at the end to find the last real character. A final mark
// there leaves the input alone, a soft mark is replaced, and anything else gets a full stop
// appended. For hello," the comma goes, s is hello, and the full stop and the quote follow:
// hello."
std::string ensureTerminalPunctuation(const std::string& input) {
    const auto text = toU32(input);
    std::u32string s = text;
    while (!s.empty() && (s.back() == U' ' || isClosingMark(s.back()))) s.pop_back();
    if (s.empty()) return input;
    static constexpr std::u32string_view final = U".!?\u2026";
    static constexpr std::u32string_view soft = U",;:\u2014\u2013-";
    if (final.find(s.back()) != std::u32string_view::npos) return input;
    if (soft.find(s.back()) != std::u32string_view::npos) {
        while (!s.empty() && (soft.find(s.back()) != std::u32string_view::npos || s.back() == U' ')) s.pop_back();
        // Nothing but soft marks and blanks was left, so the result is empty instead of a lone
        // full stop.
        if (s.empty()) return {};
        std::u32string result = s + U".";
        for (std::size_t i = s.size(); i < text.size(); ++i) {
            if (isClosingMark(text[i])) result.push_back(text[i]);
        }
        return toU8(result);
    }
    return input + ".";
}

// Normalises again, so it can be given raw text. Mid-sentence pieces get neither capital nor full
// stop, and never the short-text frames.
std::pair<std::string, std::int64_t> cleanText(const std::string& text, bool isMidSentence,
                                               PocketTtsLanguage language) {
    auto normalized = pocketNormalized(toU32(text), language);
    std::string result;
    if (!isMidSentence) {
        const auto first = std::find_if(normalized.begin(), normalized.end(),
                                        [](char32_t c) { return !isOpeningMark(c); });
        // Only the first character after opening marks counts: "3 cats" stays as it is, since the
        // search doesn't go on to the next letter.
        if (first != normalized.end() && isLetter(*first)) {
            const auto at = static_cast<std::size_t>(first - normalized.begin());
            normalized.replace(at, 1, upperCased(*first));
        }
        result = ensureTerminalPunctuation(toU8(normalized));
    } else {
        result = toU8(normalized);
    }
    const auto words = static_cast<std::int64_t>(blankSeparated(toU32(result)).size());
    const std::int64_t frames = !isMidSentence && words < PocketTtsConstants::shortTextWordThreshold
                                    ? PocketTtsConstants::shortTextPadFrames
                                    : PocketTtsConstants::longTextExtraFrames;
    return {result, frames};
}

// Collects characters until a mark ends the sentence. "Dr. Smith left. He ran." gives "Dr. Smith
// left." and "He ran.": the first dot follows a listed abbreviation, the second a plain word with
// a blank after it.
std::vector<std::string> splitSentences(const std::string& input, PocketTtsLanguage language) {
    const auto c = toU32(input);
    const auto& abbreviations =
        language == PocketTtsLanguage::french24L ? pocketFrenchAbbreviations() : pocketEnglishAbbreviations();
    const auto isMark = [](char32_t ch) { return ch == U'.' || ch == U'!' || ch == U'?'; };
    std::vector<std::string> sentences;
    std::u32string accumulator;
    std::size_t skipUntil = 0;
    const auto endSentence = [&] {
        const auto sentence = trimmed(accumulator, isWhitespaceNotNewline);
        if (!sentence.empty()) sentences.push_back(toU8(sentence));
        accumulator.clear();
    };
    const auto absorbClosing = [&](std::size_t i) {
        // Closing marks stay with the sentence they end; skipUntil makes the main loop pass over
        // them.
        skipUntil = i + 1;
        while (skipUntil < c.size() && isClosingMark(c[skipUntil])) accumulator.push_back(c[skipUntil++]);
    };
    for (std::size_t i = 0; i < c.size(); ++i) {
        if (i < skipUntil) continue;
        accumulator.push_back(c[i]);
        if (!isMark(c[i])) continue;
        // In a run such as "?!" or "..." only the last mark decides.
        if (i + 1 < c.size() && isMark(c[i + 1])) continue;
        if (c[i] == U'.') {
            auto stem = trimmed(accumulator);
            if (!stem.empty()) stem.pop_back();
            const auto pieces = blankSeparated(stem);
            const std::u32string word = pieces.empty() ? stem : pieces.back();
            // A single capital is taken as an initial, as in "J. Smith". When such a word ends the
            // text, the endSentence after the loop stores the rest.
            if (abbreviations.count(lowerCased(word)) || (word.size() == 1 && isUpper(word[0]))) continue;
            if (i + 1 == c.size()) {
                endSentence();
                continue;
            }
            // A dot directly followed by a letter or digit, as in "3.5", is not an end. The test
            // reads c[i + 1], so the end-of-text case must come first.
            if (isLetter(c[i + 1]) || isDigit(c[i + 1])) continue;
        }
        absorbClosing(i);
        endSentence();
    }
    endSentence();
    return sentences;
}

// Cuts after clause marks and around bracketed parts, and records for each piece whether a blank
// stood before it, so that joining can restore the text. "one, two" gives "one," and "two" with
// spaceBefore set; in "a,b" it is not set for "b".
std::vector<ClausePiece> splitClauses(const std::string& input) {
    const auto c = toU32(input);
    std::vector<ClausePiece> pieces;
    std::vector<bool> openedAfterSpace;
    std::u32string accumulator;
    bool afterSpace = false;
    const auto flush = [&] {
        const auto text = trimmed(accumulator);
        if (!text.empty()) {
            pieces.push_back({toU8(text), afterSpace || isWhitespace(accumulator.front())});
            afterSpace = isWhitespace(accumulator.back());
        } else {
            // A blank-only stretch yields no piece, but its blank must still count for the next
            // one.
            afterSpace = afterSpace || !accumulator.empty();
        }
        accumulator.clear();
    };
    for (std::size_t i = 0; i < c.size(); ++i) {
        const bool prevSpace = i > 0 && c[i - 1] == U' ';
        const bool nextSpace = i + 1 < c.size() && c[i + 1] == U' ';
        if (c[i] == U'(' || c[i] == U'[') {
            // One entry per open bracket, so nested ones pair up. "word(s)" has no blank before
            // the bracket and isn't cut at either side.
            openedAfterSpace.push_back(prevSpace);
            if (prevSpace) flush();
        }
        accumulator.push_back(c[i]);
        bool breakHere = false;
        if (c[i] == U'\u2013' || c[i] == U'-') {
            breakHere = prevSpace && nextSpace;
        } else if (c[i] == U')' || c[i] == U']') {
            if (!openedAfterSpace.empty()) {
                const bool opened = openedAfterSpace.back();
                openedAfterSpace.pop_back();
                breakHere = opened && nextSpace;
            }
        } else if (c[i] == U'\u2026') {
            breakHere = nextSpace;
        } else if (c[i] == U',' || c[i] == U';' || c[i] == U':' || c[i] == U'\u2014') {
            breakHere = true;
        }
        if (!breakHere) continue;
        // Digit groups and decimal commas stay whole.
        if (c[i] == U',' && i > 0 && i + 1 < c.size() && isNumeric(c[i - 1]) && isNumeric(c[i + 1])) continue;
        flush();
    }
    flush();
    return pieces;
}

std::vector<std::string> chunkWords(const std::string& text, const FitBudget& budget) {
    const auto words = blankSeparated(toU32(text));
    const std::size_t n = words.size();
    // A single word can't be cut, so it comes back even when it is too long.
    if (n < 2) return {text};

    // The fewest chunks, packing from the end.
    std::vector<std::size_t> fromEnd{n};
    // Walks backwards and takes at least one word per chunk, fitting or not, so it always ends.
    // Ten words packed as 6 to 10, 2 to 6 and 0 to 2 give fromEnd = {10, 6, 2, 0} and a chunkCount
    // of 3.
    for (std::size_t e = n; e > 0;) {
        std::size_t s = e - 1;
        while (s > 0 && pocketFitsWords(words, s - 1, e, budget)) --s;
        fromEnd.push_back(s);
        e = s;
    }
    const std::size_t chunkCount = fromEnd.size() - 1;
    if (chunkCount == 1) return {text};

    std::vector<std::int64_t> prefix(n + 1, 0);
    for (std::size_t i = 0; i < n; ++i) prefix[i + 1] = prefix[i] + tokenCount(toU8(words[i]), *budget.tokenizer);

    std::vector<std::size_t> ends;
    std::size_t start = 0;
    for (std::size_t j = 0; j + 1 < chunkCount; ++j) {
        // lo is the earliest end that leaves the remaining chunks no more than the packing from
        // the end gave them, and hi leaves each of them one word. For fromEnd = {10, 6, 2, 0}, the
        // first end lies between 2 and 8.
        const std::size_t lo = std::max(fromEnd[chunkCount - 1 - j], start + 1);
        const std::size_t hi = std::max(n - (chunkCount - 1 - j), lo);
        // Recomputed per chunk from what is left: 90 tokens in three chunks aim at 30, and after a
        // first chunk of 34 the next aims at 28.
        const double ideal =
            static_cast<double>(prefix[n] - prefix[start]) / static_cast<double>(chunkCount - j);
        const auto distance = [&](std::size_t end) {
            return std::abs(static_cast<double>(prefix[end] - prefix[start]) - ideal);
        };
        // Moves up while the next end is nearer the ideal, then the second loop backs off until
        // the words fit. At lo it stops without a test, which is why the ranges are checked again
        // below.
        std::size_t f = lo;
        while (f < hi && distance(f + 1) < distance(f)) ++f;
        while (f > lo && !pocketFitsWords(words, start, f, budget)) --f;
        ends.push_back(f);
        start = f;
    }
    ends.push_back(n);

    bool allFit = true;
    // begin must take ends[k] before k advances. One-word ranges pass untested, as they can't get
    // smaller.
    for (std::size_t k = 0, begin = 0; k < ends.size(); begin = ends[k], ++k) {
        if (ends[k] - begin > 1 && !pocketFitsWords(words, begin, ends[k], budget)) {
            allFit = false;
            break;
        }
    }
    if (!allFit) {
        ends.clear();
        // Falls back to filling each chunk from the front. At least one word is taken each time,
        // so g always advances.
        for (std::size_t g = 0; g < n;) {
            std::size_t e = g + 1;
            while (e < n && pocketFitsWords(words, g, e + 1, budget)) ++e;
            ends.push_back(e);
            g = e;
        }
    }

    std::vector<std::pair<std::size_t, std::size_t>> ranges;
    for (std::size_t k = 0, begin = 0; k < ends.size(); begin = ends[k], ++k) ranges.emplace_back(begin, ends[k]);
    // A lone last word borrows one from the chunk before when both still fit.
    if (ranges.size() >= 2) {
        auto& last = ranges.back();
        auto& before = ranges[ranges.size() - 2];
        // The chunk before needs two words, or it would be left empty.
        if (last.second - last.first == 1 && before.second - before.first >= 2 &&
            pocketFitsWords(words, before.first, before.second - 1, budget) &&
            pocketFitsWords(words, before.second - 1, last.second, budget)) {
            before.second -= 1;
            last.first -= 1;
        }
    }
    std::vector<std::string> chunks;
    for (const auto& [begin, end] : ranges) chunks.push_back(toU8(pocketJoinWords(words, begin, end)));
    return chunks;
}

std::vector<std::string> chunkClauses(const std::string& text, const FitBudget& budget) {
    std::vector<ClausePiece> repaired;
    for (auto& piece : splitClauses(text)) {
        // A piece ending in a number like "3,50," is first joined to its successor, provided the
        // pair still fits.
        if (!repaired.empty() && pocketEndsInsideNumber(repaired.back().text)) {
            const auto joined = repaired.back().text + (piece.spaceBefore ? " " : "") + piece.text;
            if (pocketFits(joined, false, budget)) {
                repaired.back().text = joined;
                continue;
            }
        }
        repaired.push_back(std::move(piece));
    }
    std::vector<std::string> chunks;
    std::string accumulator;
    for (const auto& piece : repaired) {
        const auto candidate =
            accumulator.empty() ? piece.text : accumulator + (piece.spaceBefore ? " " : "") + piece.text;
        if (pocketFits(candidate, false, budget)) {
            accumulator = candidate;
            continue;
        }
        if (!accumulator.empty()) chunks.push_back(accumulator);
        if (pocketFits(piece.text, false, budget)) {
            accumulator = piece.text;
        } else {
            // Too long even alone, so it is cut by words. These chunks go out as they are; the
            // accumulator is empty afterwards and the next clause starts afresh.
            for (auto& chunk : chunkWords(piece.text, budget)) chunks.push_back(std::move(chunk));
            accumulator.clear();
        }
    }
    if (!accumulator.empty()) chunks.push_back(accumulator);
    if (chunks.empty()) return {text};
    return chunks;
}

std::vector<TextChunk> prepareText(const std::string& text, std::int64_t preferredBudget, bool mergeUpToLimit,
                                   const FitBudget& budget) {
    const std::int64_t mergeBudget = mergeUpToLimit ? budget.tokenLimit : std::min(budget.tokenLimit, preferredBudget);
    const auto normalized = normalizeText(text, budget.language);
    if (tokenCount(normalized, *budget.tokenizer) <= mergeBudget && pocketFits(normalized, false, budget)) {
        return {{normalized, false}};
    }
    std::vector<TextChunk> pieces;
    for (const auto& sentence : splitSentences(normalized, budget.language)) {
        if (pocketFits(sentence, false, budget)) {
            pieces.push_back({sentence, false});
            continue;
        }
        bool first = true;
        for (auto& chunk : chunkClauses(sentence, budget)) {
            // Only the first chunk of a cut sentence counts as a start; for three chunks the flags
            // are false, true, true, which stops cleanText from capitalising the later ones.
            pieces.push_back({std::move(chunk), !first});
            first = false;
        }
    }
    if (pieces.empty()) return {{normalized, false}};

    std::vector<TextChunk> merged;
    TextChunk current = pieces.front();
    for (std::size_t i = 1; i < pieces.size(); ++i) {
        const auto& next = pieces[i];
        // Only neighbours with equal flags merge, since the joined text keeps a single flag for
        // cleanText.
        if (next.isMidSentence == current.isMidSentence) {
            const auto candidate = current.text + " " + next.text;
            if (tokenCount(candidate, *budget.tokenizer) <= mergeBudget &&
                pocketFits(candidate, current.isMidSentence, budget)) {
                current.text = candidate;
                continue;
            }
        }
        merged.push_back(std::move(current));
        current = next;
    }
    merged.push_back(std::move(current));
    return merged;
}

std::int64_t tokenCount(const std::string& text, const SentencePieceTokenizer& tokenizer) {
    if (text.empty()) return 0;
    return static_cast<std::int64_t>(tokenizer.encode(text).size());
}

// Rounded up: ten words give (10 * 0.5 + 2) * 12.5 = 87.5, so 88. Empty text gives 25.
std::int64_t capacityFrameEstimate(const std::string& text) {
    const auto c = toU32(text);
    std::int64_t words = 0;
    bool inWord = false;
    for (const char32_t ch : c) {
        const bool space = isWhitespace(ch);
        if (!space && !inWord) ++words;
        inWord = !space;
    }
    return static_cast<std::int64_t>(std::ceil((static_cast<double>(words) * 0.5 + 2.0) * 12.5));
}

// Counts each word in full where capacityFrameEstimate counts half, and rounds down: ten words
// give 12 * 12.5 = 150.
std::int64_t estimatedMaxFrames(const std::string& text) {
    const auto words = static_cast<double>(blankSeparated(toU32(text)).size());
    return static_cast<std::int64_t>((words + 2.0) * 12.5);
}

std::int64_t checkChunkCapacity(std::int64_t maxTokens, std::int64_t position, std::int64_t capacity) {
    if (maxTokens < 1) throw PocketTTSError::processingFailed("PocketTTS maxTokensPerChunk must be greater than zero");
    if (position < 0) throw PocketTTSError::processingFailed("PocketTTS voice cache position cannot be negative");
    // One position is kept free beyond the voice: 512 - 126 - 1 = 385. The result is the smaller
    // of this and maxTokens, so it is at least 1.
    const std::int64_t room = capacity - position - 1;
    if (room > 0) return std::min(room, maxTokens);
    throw PocketTTSError::processingFailed("PocketTTS voice conditioning uses " + std::to_string(position) + " of " +
                                           std::to_string(capacity) +
                                           " cache positions, leaving too little room for generation");
}

std::int64_t voiceCachePosition(const PocketTtsVoiceData& voice) {
    if (voice.cacheSnapshot) {
        // The largest layer offset is used, so the reservation covers the layer that is furthest
        // along.
        const auto& layers = voice.cacheSnapshot->layers;
        if (layers.empty()) return voice.cacheSnapshot->cacheSeqLen;
        std::int64_t largest = layers.front().offset;
        for (const auto& layer : layers) largest = std::max(largest, layer.offset);
        return largest;
    }
    // A prompt of 125 takes 126 positions; without a prompt nothing is reserved.
    return voice.promptLength > 0 ? voice.promptLength + 1 : 0;
}

}  // namespace ombrisonic::PocketTtsSynthesizer
