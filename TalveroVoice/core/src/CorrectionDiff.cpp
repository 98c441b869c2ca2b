/*
 * Compares a delivered text with its edited form and reports word changes small enough to be
 * spelling corrections. Both texts are split into words and paired by position, and a pair is
 * reported only if it passes every filter in turn. An exception on the way gives an empty list, so
 * the caller sees no error.
 */
#include "ombrisonic/foundation/StringUtils.h"
#include "talvero/LearnedCorrection.h"

#include "TextPatterns.h"
#include "UnicodeText.h"

#include <memory>
#include <set>

namespace talvero {
namespace {

// A word starts at a letter or digit, so an opening quote stays outside, while "don't" and
// "well-known" stay whole.
const icu::RegexPattern* correctionWordPattern() {
    static const std::unique_ptr<icu::RegexPattern> pattern =
        detail::compilePattern(u"[\\p{L}\\p{N}][\\p{L}\\p{N}'’-]*", false);
    return pattern.get();
}

std::vector<icu::UnicodeString> correctionWords(const icu::UnicodeString& text) {
    std::vector<icu::UnicodeString> words;
    const auto spans = detail::findAll(correctionWordPattern(), text);
    if (!spans) return words;
    for (const auto& span : *spans) words.push_back(detail::substring(text, span.start, span.end));
    return words;
}

bool containsLetter(const icu::UnicodeString& word) {
    for (int32_t i = 0; i < word.length(); i = word.moveIndex32(i, 1)) {
        if (detail::isLetter(word.char32At(i))) return true;
    }
    return false;
}

// Works on graphemes, so a letter and its combining accent count as one character; an empty word
// gives an empty string.
icu::UnicodeString firstCharacter(const icu::UnicodeString& word) {
    const auto boundaries = detail::graphemeBoundaries(word);
    return boundaries.size() < 2 ? icu::UnicodeString() : detail::substring(word, 0, boundaries[1]);
}

std::vector<LearnedCorrection> corrections(std::string_view delivered, std::string_view edited, int limit) {
    std::vector<LearnedCorrection> found;
    if (limit <= 0) return found;
    const auto before = correctionWords(detail::toUnicode(delivered));
    const auto after = correctionWords(detail::toUnicode(edited));
    // One added or removed word would shift the pairs after it, so unequal counts report nothing
    // at all.
    if (before.size() != after.size()) return found;
    std::set<std::string> reported;
    for (std::size_t i = 0; i < before.size(); ++i) {
        // The pattern lets a word end in an apostrophe or hyphen, which should not count as part
        // of a correction.
        const icu::UnicodeString a = detail::trimmedWhere(before[i], detail::isPunctuation);
        const icu::UnicodeString b = detail::trimmedWhere(after[i], detail::isPunctuation);
        const std::size_t lengthA = detail::graphemeCount(a);
        const std::size_t lengthB = detail::graphemeCount(b);
        if (lengthA < 3 || lengthB < 3) continue;
        if (!containsLetter(a) || !containsLetter(b)) continue;
        if (detail::equalIgnoringCase(a, b)) continue;
        const std::string lowerA = detail::toUtf8(detail::lowercased(a));
        const std::string lowerB = detail::toUtf8(detail::lowercased(b));
        // "recieve" to "receive" is two substitutions, so it passes; a larger change is more
        // likely a different word.
        if (ombrisonic::StringUtils::levenshteinDistance(lowerA, lowerB) > 2) continue;
        if ((lengthA > lengthB ? lengthA - lengthB : lengthB - lengthA) > 2) continue;
        if (!detail::canonicallyEqual(detail::lowercased(firstCharacter(a)), detail::lowercased(firstCharacter(b)))) {
            continue;
        }
        // The key is lowercase, so a repeat in other casing is skipped and does not use up the
        // limit; the first spelling seen is the one returned.
        if (!reported.insert(lowerA + "→" + lowerB).second) continue;
        found.push_back(LearnedCorrection{detail::toUtf8(a), detail::toUtf8(b), false});
        if (found.size() >= static_cast<std::size_t>(limit)) break;
    }
    return found;
}

}  // namespace

std::vector<LearnedCorrection> diffCorrections(std::string_view delivered, std::string_view edited, int limit) {
    try {
        return corrections(delivered, edited, limit);
    } catch (...) {
        return {};
    }
}

}  // namespace talvero
