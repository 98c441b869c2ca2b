#include "CleanupSteps.h"
#include "TextPatterns.h"
#include "UnicodeText.h"

#include <array>
#include <memory>
#include <vector>

namespace talvero::detail {
namespace {

struct CleanupPatterns {
    std::vector<std::unique_ptr<icu::RegexPattern>> fillerPhrases;
    std::vector<icu::UnicodeString> fillerWords;
    std::unique_ptr<icu::RegexPattern> repeatedWord;
    std::unique_ptr<icu::RegexPattern> spaceRun;
    std::unique_ptr<icu::RegexPattern> spacesAroundLineBreak;
    std::unique_ptr<icu::RegexPattern> blankLines;
    std::unique_ptr<icu::RegexPattern> sentenceEnd;

    CleanupPatterns() {
        for (const char16_t* phrase : {u"you know", u"i mean", u"sort of", u"kind of"}) {
            fillerPhrases.push_back(
                compilePattern(u"\\b" + literalPattern(phrase) + u"\\b[,]?\\s*", /*caseInsensitive=*/true));
        }
        for (const char16_t* word : {u"um", u"umm", u"uh", u"uhh", u"erm", u"er", u"hmm", u"mmm", u"uh-huh", u"eh",
                                     u"ähm", u"äh", u"ähem", u"öhm", u"mhm"}) {
            fillerWords.emplace_back(word);
        }
        repeatedWord = compilePattern(u"\\b([\\p{L}\\p{N}']+)(?:\\s+\\1\\b)+", true);
        spaceRun = compilePattern(u"[\\t ]+", false);
        spacesAroundLineBreak = compilePattern(u" *\\n *", false);
        blankLines = compilePattern(u"\\n{3,}", false);
        sentenceEnd = compilePattern(u"([.!?…])\\s+", false);
    }
};

const CleanupPatterns& cleanupPatterns() {
    static const CleanupPatterns patterns;
    return patterns;
}

bool isFillerWord(const icu::UnicodeString& piece) {
    const icu::UnicodeString key =
        lowercased(trimmedWhere(piece, [](UChar32 c) { return isPunctuation(c) || isWhiteSpace(c); }));
    for (const auto& filler : cleanupPatterns().fillerWords) {
        if (key == filler) return true;
    }
    return false;
}

bool isSingleUnit(const icu::UnicodeString& text, int32_t start, int32_t end, char16_t unit) {
    return end - start == 1 && text.charAt(start) == unit;
}

}  // namespace

icu::UnicodeString removeFillers(const icu::UnicodeString& text) {
    icu::UnicodeString result = text;
    for (const auto& phrase : cleanupPatterns().fillerPhrases) result = replacedOrSame(phrase.get(), result, u"");
    // Split at single spaces, keeping empty pieces so that runs of spaces survive the join.
    icu::UnicodeString kept;
    bool first = true;
    int32_t start = 0;
    while (start <= result.length()) {
        int32_t space = result.indexOf(u' ', start);
        if (space < 0) space = result.length();
        const icu::UnicodeString piece = substring(result, start, space);
        if (!isFillerWord(piece)) {
            if (!first) kept.append(u' ');
            kept.append(piece);
            first = false;
        }
        start = space + 1;
    }
    return kept;
}

icu::UnicodeString collapseRepeatedWords(const icu::UnicodeString& text) {
    return replacedOrSame(cleanupPatterns().repeatedWord.get(), text, u"$1");
}

icu::UnicodeString collapseWhitespace(const icu::UnicodeString& text) {
    const auto& patterns = cleanupPatterns();
    icu::UnicodeString result = replacedOrSame(patterns.spaceRun.get(), text, u" ");
    result = replacedOrSame(patterns.spacesAroundLineBreak.get(), result, u"\n");
    result = replacedOrSame(patterns.blankLines.get(), result, u"\n\n");
    return trimmed(result);
}

icu::UnicodeString capitalizeSentences(const icu::UnicodeString& text) {
    const auto boundaries = graphemeBoundaries(text);
    icu::UnicodeString result;
    bool capitalizeNext = true;
    for (std::size_t i = 1; i < boundaries.size(); ++i) {
        const int32_t start = boundaries[i - 1];
        const int32_t end = boundaries[i];
        const UChar32 first = text.char32At(start);
        if (capitalizeNext && isLetter(first)) {
            result.append(uppercased(substring(text, start, end)));
            capitalizeNext = false;
            continue;
        }
        result.append(text, start, end - start);
        if (isSingleUnit(text, start, end, u'.') || isSingleUnit(text, start, end, u'!') ||
            isSingleUnit(text, start, end, u'?') || isNewline(first)) {
            capitalizeNext = true;
        }
    }
    return result;
}

icu::UnicodeString ensureTerminalPunctuation(const icu::UnicodeString& text) {
    if (text.isEmpty()) return text;
    const auto boundaries = graphemeBoundaries(text);
    const int32_t start = boundaries[boundaries.size() - 2];
    const int32_t end = boundaries.back();
    for (char16_t mark : {u'.', u'!', u'?', u'…'}) {
        if (isSingleUnit(text, start, end, mark)) return text;
    }
    icu::UnicodeString result = text;
    return result.append(u'.');
}

icu::UnicodeString addParagraphs(const icu::UnicodeString& text) {
    const auto broken = replaceAll(cleanupPatterns().sentenceEnd.get(), text, u"$1\n");
    if (!broken) return text;
    std::vector<icu::UnicodeString> sentences;
    int32_t start = 0;
    while (start <= broken->length()) {
        int32_t lineBreak = broken->indexOf(u'\n', start);
        if (lineBreak < 0) lineBreak = broken->length();
        icu::UnicodeString sentence = trimmedWhere(substring(*broken, start, lineBreak),
                                                   [](UChar32 c) { return isWhiteSpace(c) && !isNewline(c); });
        if (!sentence.isEmpty()) sentences.push_back(std::move(sentence));
        start = lineBreak + 1;
    }
    if (sentences.size() <= 3) return text;
    icu::UnicodeString result = sentences.front();
    for (std::size_t i = 1; i < sentences.size(); ++i) {
        result.append(u' ');
        if (i % 3 == 0) result.append(u'\n');
        result.append(sentences[i]);
    }
    return result;
}

}  // namespace talvero::detail
