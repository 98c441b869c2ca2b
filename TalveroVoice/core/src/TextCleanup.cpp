#include "talvero/TextCleanup.h"

#include "CleanupSteps.h"
#include "UnicodeText.h"

namespace talvero {
namespace {

struct CleanupSteps {
    bool removeFillers;
    bool collapseRepeats;
    bool capitalizeSentences;
    bool ensureTerminalPunctuation;
    bool addParagraphs;
};

CleanupSteps stepsFor(CleanupMode mode, const CustomCleanupRules& rules) {
    if (mode == CleanupMode::custom) {
        return CleanupSteps{rules.removeFillers, rules.collapseRepeats, rules.capitalizeSentences,
                            rules.ensureTerminalPunctuation, rules.addParagraphs};
    }
    return CleanupSteps{true, true, true, false, mode == CleanupMode::advanced};
}

icu::UnicodeString cleaned(const icu::UnicodeString& text, CleanupMode mode, const CustomCleanupRules& rules,
                           std::span<const VocabularyRule> vocabulary, bool numbersAsDigits) {
    icu::UnicodeString result = detail::trimmed(text);
    if (result.isEmpty()) return result;
    if (mode != CleanupMode::verbatim) {
        const CleanupSteps steps = stepsFor(mode, rules);
        if (steps.removeFillers) result = detail::removeFillers(result);
        if (steps.collapseRepeats) result = detail::collapseRepeatedWords(result);
        result = detail::collapseWhitespace(result);
        if (steps.capitalizeSentences) result = detail::capitalizeSentences(result);
        if (steps.ensureTerminalPunctuation) result = detail::ensureTerminalPunctuation(result);
        if (steps.addParagraphs) result = detail::addParagraphs(result);
    }
    result = detail::applyVocabulary(result, vocabulary);
    if (numbersAsDigits) result = detail::convertNumberWords(result);
    return result;
}

// One rule over UTF-8; on any failure (memory) the input comes back unchanged.
template <typename Rule>
std::string appliedOrSame(std::string_view text, Rule rule) {
    try {
        return detail::toUtf8(rule(detail::toUnicode(text)));
    } catch (...) {
        return std::string(text);
    }
}

}  // namespace

std::string cleanTranscript(std::string_view text, CleanupMode mode, const CustomCleanupRules& rules,
                            std::span<const VocabularyRule> vocabulary, bool numbersAsDigits) {
    return appliedOrSame(text, [&](const icu::UnicodeString& unicode) {
        return cleaned(unicode, mode, rules, vocabulary, numbersAsDigits);
    });
}

std::string applyVocabulary(std::string_view text, std::span<const VocabularyRule> vocabulary) {
    return appliedOrSame(
        text, [&](const icu::UnicodeString& unicode) { return detail::applyVocabulary(unicode, vocabulary); });
}

std::string removeFillers(std::string_view text) {
    return appliedOrSame(text, [](const icu::UnicodeString& unicode) { return detail::removeFillers(unicode); });
}

std::string collapseRepeatedWords(std::string_view text) {
    return appliedOrSame(text,
                         [](const icu::UnicodeString& unicode) { return detail::collapseRepeatedWords(unicode); });
}

std::string collapseWhitespace(std::string_view text) {
    return appliedOrSame(text, [](const icu::UnicodeString& unicode) { return detail::collapseWhitespace(unicode); });
}

std::string capitalizeSentences(std::string_view text) {
    return appliedOrSame(text, [](const icu::UnicodeString& unicode) { return detail::capitalizeSentences(unicode); });
}

std::string ensureTerminalPunctuation(std::string_view text) {
    return appliedOrSame(text,
                         [](const icu::UnicodeString& unicode) { return detail::ensureTerminalPunctuation(unicode); });
}

std::string addParagraphs(std::string_view text) {
    return appliedOrSame(text, [](const icu::UnicodeString& unicode) { return detail::addParagraphs(unicode); });
}

}  // namespace talvero
