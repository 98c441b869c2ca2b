/*
 * Maintains a transcript in two parts, confirmed and volatile, as text arrives window by window. A
 * window's leading fragment can be glued to the last word already held, and the remainder is then
 * added as volatile text, which a later confirmed window pushes into the confirmed part. Text can
 * also be taken back from the end, and because vocabulary replacements may have rewritten it,
 * several spellings are tried. Words are split on the ASCII space, while trimming and character
 * limits follow Unicode through ICU.
 */
#include "SlidingWindowTranscript.h"

#include "ombrisonic/vocabulary/VocabularyRescorer.h"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <memory>

namespace ombrisonic::SlidingWindowTranscript {

namespace {

// Runs of spaces and spaces at either end produce no empty words, so splitting and rejoining also
// collapses spacing.
std::vector<std::string> transcriptWords(const std::string& text) {
    std::vector<std::string> words;
    std::size_t position = 0;
    while (position < text.size()) {
        const std::size_t end = text.find(' ', position);
        const std::size_t stop = end == std::string::npos ? text.size() : end;
        if (stop > position) words.push_back(text.substr(position, stop - position));
        position = stop + 1;
    }
    return words;
}

std::string transcriptJoin(const std::vector<std::string>& words) {
    std::string out;
    for (const std::string& word : words) {
        if (!out.empty()) out += ' ';
        out += word;
    }
    return out;
}

bool transcriptPunctOrSymbol(UChar32 c) { return (U_GET_GC_MASK(c) & (U_GC_P_MASK | U_GC_S_MASK)) != 0; }
// Unlike the test above, this one leaves symbols in place: "$5." trims to "$5" here but to "5"
// there.
bool transcriptSpaceOrPunct(UChar32 c) { return u_isUWhiteSpace(c) || (U_GET_GC_MASK(c) & U_GC_P_MASK) != 0; }

// Lower-cased, then trimmed at both ends of the characters `strip` accepts.
std::string transcriptNormalized(const std::string& text, bool (*strip)(UChar32)) {
    icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(text);
    unicode.toLower(icu::Locale::getRoot());
    std::int32_t start = 0;
    std::int32_t end = unicode.length();
    while (start < end && strip(unicode.char32At(start))) start = unicode.moveIndex32(start, 1);
    // Steps by whole code points, so a surrogate pair is never cut in half.
    while (end > start) {
        const std::int32_t previous = unicode.moveIndex32(end, -1);
        if (!strip(unicode.char32At(previous))) break;
        end = previous;
    }
    std::string out;
    unicode.tempSubStringBetween(start, end).toUTF8String(out);
    return out;
}

// Whether `text` ends with `suffix` and the cut before it falls between two
// user-perceived characters.
bool transcriptEndsWithCharacters(const std::string& text, const std::string& suffix) {
    if (suffix.size() > text.size() || text.compare(text.size() - suffix.size(), suffix.size(), suffix) != 0) {
        return false;
    }
    // The cut is a UTF-8 byte offset, but ICU counts UTF-16 units, so the head is converted
    // separately to get its length. A suffix that begins with a combining mark is refused, because
    // removing it would split a character.
    const std::size_t cut = text.size() - suffix.size();
    if (cut == 0) return true;
    const icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(text);
    const icu::UnicodeString head = icu::UnicodeString::fromUTF8(text.substr(0, cut));
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> breaks(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    // Without a break iterator the plain byte match decides.
    if (U_FAILURE(status)) return true;
    breaks->setText(unicode);
    return breaks->isBoundary(head.length()) != 0;
}

}  // namespace

// Skips leading spaces and those after the first word, but leaves the rest as it is: "  ab  cd ef"
// gives "ab" and "cd ef".
std::pair<std::string, std::string> splitFirstWord(const std::string& text) {
    std::size_t start = text.find_first_not_of(' ');
    if (start == std::string::npos) return {"", ""};
    std::size_t end = text.find(' ', start);
    if (end == std::string::npos) return {text.substr(start), ""};
    const std::size_t restStart = text.find_first_not_of(' ', end);
    return {text.substr(start, end - start), restStart == std::string::npos ? "" : text.substr(restStart)};
}

std::string joinNonEmpty(const std::string& first, const std::string& second, const std::string& separator) {
    if (first.empty()) return second;
    if (second.empty()) return first;
    return first + separator + second;
}

// Glues the first rendered word to the target without a space and returns the new target with what
// is left. With target "play" and text "ing, now" the result is "playing," and "now". If a
// replacement has already made the target "Playing" while the previous last word was "play", only
// the comma is added, giving "Playing,".
std::pair<std::string, std::string> stitchWordContinuation(const std::string& target, const std::string& rendered,
                                                           const std::string& raw,
                                                           const std::string& previousLastWord) {
    auto [first, rest] = splitFirstWord(rendered);
    if (first.empty()) return {target, rendered};
    // A first word that differs from the raw one was rewritten in rendering, so it is no longer a
    // bare fragment and nothing is glued.
    if (first != splitFirstWord(raw).first) return {target, rendered};

    // The fragment: the letters of the first word before any punctuation or symbol.
    std::size_t fragmentBytes = 0;
    while (fragmentBytes < first.size()) {
        UChar32 c = 0;
        std::int32_t next = static_cast<std::int32_t>(fragmentBytes);
        U8_NEXT(first.data(), next, static_cast<std::int32_t>(first.size()), c);
        // Malformed UTF-8 gives a negative value and is counted as part of the fragment.
        if (c >= 0 && transcriptPunctOrSymbol(c)) break;
        fragmentBytes = static_cast<std::size_t>(next);
    }
    const std::vector<std::string> targetWords = transcriptWords(target);
    const std::string last = targetWords.empty() ? std::string() : targetWords.back();

    std::string tail = first;
    if (fragmentBytes > 0 && transcriptNormalized(last, transcriptPunctOrSymbol) !=
                                 transcriptNormalized(previousLastWord, transcriptPunctOrSymbol)) {
        // The transcript's last word is no longer the token fragment (a
        // replacement wrote the whole word): keep only what follows the letters.
        tail = first.substr(fragmentBytes);
    }
    return {target + tail, rest};
}

// Edits the volatile text if there is any, otherwise the confirmed text, and returns what the
// caller still has to add. With both empty there is nothing to continue, so the whole text comes
// back.
std::string joinWordContinuation(Transcripts& transcripts, const std::string& rendered, const std::string& raw,
                                 const std::string& previousLastWord) {
    std::string& target = transcripts.volatileText.empty() ? transcripts.confirmed : transcripts.volatileText;
    if (target.empty()) return rendered;
    auto [newTarget, remaining] = stitchWordContinuation(target, rendered, raw, previousLastWord);
    target = std::move(newTarget);
    return remaining;
}

// A confirmed window confirms the text before it, not itself. From confirmed "a" and volatile "b",
// window "c" gives "a b" and "c" when confirmed, but leaves "a" and gives "b c" when not, with a
// space as joiner.
void applyWindowText(Transcripts& transcripts, const std::string& windowText, bool confirmed,
                     const std::string& joiner) {
    if (confirmed) {
        if (!transcripts.volatileText.empty()) {
            transcripts.confirmed = joinNonEmpty(transcripts.confirmed, transcripts.volatileText, joiner);
        }
        transcripts.volatileText = windowText;
    } else {
        transcripts.volatileText = joinNonEmpty(transcripts.volatileText, windowText, joiner);
    }
}

// The order matters, since retract stops at the first candidate that fits: the text as given, then
// with the last replacements applied, then the last rendered word alone. That last one is offered
// only when words are joined by a space.
std::vector<std::string> retractionCandidates(const std::string& retractedText,
                                              const std::vector<RescoringResult>& lastReplacements,
                                              const std::optional<std::string>& lastRenderedWord,
                                              const std::string& joiner) {
    std::vector<std::string> candidates{retractedText};
    std::string replaced = applyWindowReplacements(retractedText, lastReplacements);
    if (replaced != retractedText) candidates.push_back(std::move(replaced));
    if (lastRenderedWord && joiner == " ") candidates.push_back(*lastRenderedWord);
    return candidates;
}

// Removes at most one candidate, trying the volatile text before the confirmed text for each. If
// none fits, both stay unchanged.
void retract(Transcripts& transcripts, const std::vector<std::string>& candidates, const std::string& joiner) {
    for (const std::string& candidate : candidates) {
        for (std::string* transcript : {&transcripts.volatileText, &transcripts.confirmed}) {
            // A transcript that consists of the candidate alone has no space before it, so the
            // suffix test below would miss it.
            if (*transcript == candidate) {
                transcript->clear();
                return;
            }
            const std::string suffix = joiner.empty() ? candidate : " " + candidate;
            if (!candidate.empty() && transcriptEndsWithCharacters(*transcript, suffix)) {
                transcript->resize(transcript->size() - suffix.size());
                return;
            }
        }
    }
}

// Replacements run in order on the same word list, so a later one sees the result of earlier ones.
// Each changes only the match nearest the end: replacing "a" by "x" in "a b a" gives "a b x".
std::string applyWindowReplacements(const std::string& text, const std::vector<RescoringResult>& replacements) {
    std::vector<std::string> words = transcriptWords(text);
    for (const RescoringResult& replacement : replacements) {
        if (!replacement.shouldReplace || !replacement.replacementWord || replacement.replacementWord->empty()) {
            continue;
        }
        const std::vector<std::string> source = transcriptWords(replacement.originalWord);
        const std::size_t n = source.size();
        if (n == 0 || words.size() < n) continue;
        // Testing before the decrement lets the unsigned index reach 0 and stop without wrapping.
        // Three words and a one-word source try 2, 1, 0.
        for (std::size_t start = words.size() - n + 1; start-- > 0;) {
            if (!std::equal(source.begin(), source.end(), words.begin() + static_cast<std::ptrdiff_t>(start))) continue;
            const std::string word = VocabularyRescorer::preservePunctuation(*replacement.replacementWord, source);
            words.erase(words.begin() + static_cast<std::ptrdiff_t>(start),
                        words.begin() + static_cast<std::ptrdiff_t>(start + n));
            // The replacement goes in as one element even if it contains spaces, so later
            // replacements can't match a part of it.
            words.insert(words.begin() + static_cast<std::ptrdiff_t>(start), word);
            break;
        }
    }
    return transcriptJoin(words);
}

// Looks for the newest replacement whose original equals the last raw word, ignoring case and
// outer punctuation. Raw "met ana." with "Ana" replaced by "Anna" returns "Anna", without the full
// stop. Otherwise the last word of the rendered text is used.
std::optional<std::string> lastRenderedWord(const std::string& raw, const std::string& rendered,
                                            const std::vector<RescoringResult>& replacements) {
    const std::vector<std::string> rawWords = transcriptWords(raw);
    if (rawWords.empty()) return std::nullopt;
    const std::string lastRaw = transcriptNormalized(rawWords.back(), transcriptSpaceOrPunct);
    for (auto it = replacements.rbegin(); it != replacements.rend(); ++it) {
        if (!it->shouldReplace || transcriptNormalized(it->originalWord, transcriptSpaceOrPunct) != lastRaw) continue;
        if (it->replacementWord && !it->replacementWord->empty()) return *it->replacementWord;
        // The newest match settles it: if it has no replacement word, older ones are not
        // consulted.
        break;
    }
    const std::vector<std::string> renderedWords = transcriptWords(rendered);
    if (renderedWords.empty()) return std::nullopt;
    return renderedWords.back();
}

// Counts user-perceived characters, so "e" followed by a combining accent counts as 1. If ICU
// can't supply an iterator, code points are counted and the same text gives 2.
std::size_t characterCount(const std::string& text) {
    if (text.empty()) return 0;
    const icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(text);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> breaks(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) return static_cast<std::size_t>(unicode.countChar32());
    breaks->setText(unicode);
    std::size_t count = 0;
    while (breaks->next() != icu::BreakIterator::DONE) ++count;
    return count;
}

}  // namespace ombrisonic::SlidingWindowTranscript
