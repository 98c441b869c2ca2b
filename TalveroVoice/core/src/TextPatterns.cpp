#include "TextPatterns.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cstdio>
#include <limits>

namespace talvero::detail {
namespace {

std::unique_ptr<icu::RegexMatcher> limitedMatcher(const icu::RegexPattern* pattern, const icu::UnicodeString& input,
                                                  std::optional<int32_t> stepLimit) {
    if (pattern == nullptr) return nullptr;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(pattern->matcher(input, status));
    if (U_FAILURE(status) || !matcher) return nullptr;
    matcher->setTimeLimit(stepLimit.value_or(matchStepLimit(input)), status);
    return U_SUCCESS(status) ? std::move(matcher) : nullptr;
}

}  // namespace

std::unique_ptr<icu::RegexPattern> compilePattern(const icu::UnicodeString& pattern, bool caseInsensitive) {
    UParseError where{};
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexPattern> compiled(icu::RegexPattern::compile(
        pattern, caseInsensitive ? static_cast<uint32_t>(UREGEX_CASE_INSENSITIVE) : 0U, where, status));
    return U_SUCCESS(status) ? std::move(compiled) : nullptr;
}

int32_t matchStepLimit(const icu::UnicodeString& input) {
    // A step is some ten thousand engine operations (a fraction of a millisecond).
    constexpr int64_t kFixedSteps = 1000;
    constexpr int64_t kCharactersPerStep = 8;
    const int64_t steps = kFixedSteps + input.length() / kCharactersPerStep;
    return static_cast<int32_t>(std::min<int64_t>(steps, std::numeric_limits<int32_t>::max()));
}

std::optional<icu::UnicodeString> replaceAll(const icu::RegexPattern* pattern, const icu::UnicodeString& input,
                                             const icu::UnicodeString& replacementTemplate,
                                             std::optional<int32_t> stepLimit) {
    auto matcher = limitedMatcher(pattern, input, stepLimit);
    if (!matcher) return std::nullopt;
    // The matcher's own replaceAll drops a time-out and returns a partial
    // result, so the loop is spelled out to see every error.
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString result;
    while (matcher->find(status) && U_SUCCESS(status)) {
        matcher->appendReplacement(result, replacementTemplate, status);
        if (U_FAILURE(status)) return std::nullopt;
    }
    if (U_FAILURE(status)) return std::nullopt;
    matcher->appendTail(result);
    return result;
}

icu::UnicodeString replacedOrSame(const icu::RegexPattern* pattern, const icu::UnicodeString& input,
                                  const icu::UnicodeString& replacementTemplate) {
    auto result = replaceAll(pattern, input, replacementTemplate);
    return result ? std::move(*result) : input;
}

std::optional<std::vector<MatchSpan>> findAll(const icu::RegexPattern* pattern, const icu::UnicodeString& input,
                                              std::optional<int32_t> stepLimit) {
    auto matcher = limitedMatcher(pattern, input, stepLimit);
    if (!matcher) return std::nullopt;
    std::vector<MatchSpan> spans;
    UErrorCode status = U_ZERO_ERROR;
    while (matcher->find(status) && U_SUCCESS(status)) {
        const int32_t start = matcher->start(status);
        const int32_t end = matcher->end(status);
        if (U_FAILURE(status)) break;
        spans.push_back(MatchSpan{start, end});
    }
    if (U_FAILURE(status)) return std::nullopt;
    return spans;
}

icu::UnicodeString literalPattern(const icu::UnicodeString& text) {
    // Letters and digits stand for themselves; everything else by its code
    // point, which no quoting trick in the text can break out of.
    icu::UnicodeString pattern;
    for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1)) {
        const UChar32 c = text.char32At(i);
        if (u_isalnum(c)) {
            pattern.append(c);
        } else {
            char escape[16];
            std::snprintf(escape, sizeof escape, "\\x{%X}", static_cast<unsigned>(c));
            pattern.append(icu::UnicodeString(escape, -1, icu::UnicodeString::kInvariant));
        }
    }
    return pattern;
}

icu::UnicodeString literalTemplate(const icu::UnicodeString& text) {
    icu::UnicodeString quoted;
    for (int32_t i = 0; i < text.length(); ++i) {
        const char16_t unit = text.charAt(i);
        if (unit == u'$' || unit == u'\\') quoted.append(u'\\');
        quoted.append(unit);
    }
    return quoted;
}

}  // namespace talvero::detail
