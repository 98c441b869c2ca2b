#include "TextPatterns.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <array>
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

namespace {

// Runs `found` for each match tried at the offsets `starts` names, in order,
// never overlapping. False when a try failed (the step limit).
template <typename Found>
bool eachMatchWhere(const icu::RegexPattern* pattern, const icu::UnicodeString& input, const MatchStarts& starts,
                    const QuickMatch& quick, Found found) {
    auto matcher = limitedMatcher(pattern, input, std::nullopt);
    if (!matcher) return false;
    const int32_t stepLimit = matchStepLimit(input);
    // Word boundaries and look-around see the text outside the tried region.
    matcher->useTransparentBounds(true);
    matcher->useAnchoringBounds(false);
    const int32_t length = input.length();
    int32_t from = 0;
    while (from <= length) {
        const int32_t at = starts(input, from);
        if (at < 0 || at > length) break;
        if (const auto decided = quick ? quick(input, at) : std::nullopt) {
            if (*decided < 0) {
                from = at < length ? input.moveIndex32(at, 1) : length + 1;
            } else {
                found(nullptr, at, *decided);
                from = *decided > at ? *decided : (*decided < length ? input.moveIndex32(*decided, 1) : length + 1);
            }
            continue;
        }
        UErrorCode status = U_ZERO_ERROR;
        matcher->region(at, length, status);
        matcher->setTimeLimit(stepLimit, status);
        const bool matched = matcher->lookingAt(status);
        if (U_FAILURE(status)) return false;
        if (!matched) {
            from = at < length ? input.moveIndex32(at, 1) : length + 1;
            continue;
        }
        const int32_t end = matcher->end(status);
        if (U_FAILURE(status)) return false;
        found(matcher.get(), at, end);
        // An empty match moves on by one character, as a search does.
        from = end > at ? end : (end < length ? input.moveIndex32(end, 1) : length + 1);
    }
    return true;
}

}  // namespace

std::optional<icu::UnicodeString> replaceAllWhere(const icu::RegexPattern* pattern, const icu::UnicodeString& input,
                                                  const MatchStarts& starts, const MatchReplacement& replacement) {
    return replaceAllWhere(pattern, input, starts, replacement, {}, {});
}

std::optional<icu::UnicodeString> replaceAllWhere(const icu::RegexPattern* pattern, const icu::UnicodeString& input,
                                                  const MatchStarts& starts, const MatchReplacement& replacement,
                                                  const QuickMatch& quick, const QuickReplacement& quickReplacement) {
    icu::UnicodeString result;
    bool matched = false;
    int32_t copied = 0;
    const bool ok = eachMatchWhere(pattern, input, starts, quick,
                                   [&](const icu::RegexMatcher* match, int32_t start, int32_t end) {
                                       // Room for the whole input at once, so appending never moves the text.
                                       if (!matched && result.getBuffer(input.length()) != nullptr) {
                                           result.releaseBuffer(0);
                                       }
                                       matched = true;
                                       result.append(input, copied, start - copied);
                                       if (match != nullptr) {
                                           replacement(*match, result);
                                       } else {
                                           quickReplacement(input, start, end, result);
                                       }
                                       copied = end;
                                   });
    if (!ok) return std::nullopt;
    // Without a match the input comes back as it is (a shared copy, no new text).
    if (!matched) return input;
    result.append(input, copied, input.length() - copied);
    return result;
}

std::optional<std::vector<MatchSpan>> findAllWhere(const icu::RegexPattern* pattern, const icu::UnicodeString& input,
                                                   const MatchStarts& starts, const QuickMatch& quick) {
    std::vector<MatchSpan> spans;
    const bool ok = eachMatchWhere(pattern, input, starts, quick, [&](const icu::RegexMatcher*, int32_t start, int32_t end) {
        spans.push_back(MatchSpan{start, end});
    });
    if (!ok) return std::nullopt;
    return spans;
}

namespace {

constexpr int32_t kBlock = 16;

// A literal's first two units in both ASCII cases; `anySecond` for a
// literal of one unit.
struct LiteralHead {
    char16_t first;
    char16_t upperFirst;
    char16_t second;
    char16_t upperSecond;
    bool anySecond;
};

// Whether a literal may begin in the block of kBlock units (the unit after
// the block is read too): somewhere either form of its first unit followed
// by either form of its second or a non-ASCII unit, or a non-ASCII unit.
// Tested without branches, so the compiler does it in a few vector
// instructions (which it does only when this stays a call of its own).
[[gnu::noinline]] bool blockMayHold(const char16_t* block, LiteralHead head) {
    unsigned any = 0;
    for (int32_t k = 0; k < kBlock; ++k) {
        const char16_t unit = block[k];
        const char16_t next = block[k + 1];
        const unsigned firstMatches =
            static_cast<unsigned>(unit == head.first) | static_cast<unsigned>(unit == head.upperFirst);
        const unsigned secondMatches = static_cast<unsigned>(next == head.second) |
                                       static_cast<unsigned>(next == head.upperSecond) |
                                       static_cast<unsigned>(next >= 0x80) | static_cast<unsigned>(head.anySecond);
        any |= (firstMatches & secondMatches) | static_cast<unsigned>(unit >= 0x80);
    }
    return any != 0;
}

}  // namespace

int32_t nextAsciiLiteralStart(const icu::UnicodeString& input, int32_t from, std::u16string_view lowerLiteral) {
    if (lowerLiteral.empty()) return from <= input.length() ? from : -1;
    const char16_t* units = input.getBuffer();
    const int32_t length = input.length();
    const char16_t first = lowerLiteral.front();
    const char16_t upperFirst = (first >= u'a' && first <= u'z') ? static_cast<char16_t>(first - 32) : first;
    // The second unit is compared here too, so most candidates cost no call.
    const bool pair = lowerLiteral.size() >= 2;
    const char16_t second = pair ? lowerLiteral[1] : u'\0';
    const char16_t upperSecond = (second >= u'a' && second <= u'z') ? static_cast<char16_t>(second - 32) : second;
    for (int32_t at = from; at < length; ++at) {
        if (at % kBlock == 0) {
            const LiteralHead head{first, upperFirst, second, upperSecond, !pair};
            while (at + kBlock < length && !blockMayHold(units + at, head)) at += kBlock;
            if (at >= length) break;
        }
        const char16_t unit = units[at];
        if (unit < 0x80 && unit != first && unit != upperFirst) continue;
        if (pair && unit < 0x80 && at + 1 < length) {
            const char16_t next = units[at + 1];
            if (next < 0x80 && next != second && next != upperSecond) continue;
        }
        if (mayMatchAsciiLiteral(input, at, lowerLiteral)) return at;
    }
    return -1;
}

bool mayBePatternSpaceBeyondAscii(UChar32 c) {
    return u_isUWhiteSpace(c) || u_isspace(c) || c == u'\t' || c == u'\n' || c == u'\f' || c == u'\r';
}

bool mayMatchAsciiLiteral(const icu::UnicodeString& input, int32_t at, std::u16string_view lowerLiteral) {
    for (std::size_t k = 0; k < lowerLiteral.size(); ++k) {
        const int32_t index = at + static_cast<int32_t>(k);
        if (index >= input.length()) return false;
        const char16_t unit = input.charAt(index);
        if (unit >= 0x80) return true;  // a folding may map it onto ASCII
        const char16_t lower = (unit >= u'A' && unit <= u'Z') ? static_cast<char16_t>(unit + 32) : unit;
        if (lower != lowerLiteral[k]) return false;
    }
    return true;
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
