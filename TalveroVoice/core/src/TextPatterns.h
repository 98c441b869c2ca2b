#pragma once
// ICU regular expressions for the text rules. A pattern is compiled once and
// shared read-only (an ICU pattern is immutable and thread-safe); every use
// makes its own matcher with a time limit, so no pattern can run away on a
// long or hostile text: a use that reaches the limit reports failure and the
// rule keeps its input.

#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/utf16.h>
#include <unicode/unistr.h>

#include <cstdint>
#include <functional>
#include <string_view>
#include <memory>
#include <optional>
#include <vector>

namespace talvero::detail {

// Null when the pattern does not compile.
std::unique_ptr<icu::RegexPattern> compilePattern(const icu::UnicodeString& pattern, bool caseInsensitive);

// The limit in ICU match-engine steps for one use over `input`: a fixed
// allowance plus one in proportion to the text, so work that grows linearly
// with the text always finishes and runaway backtracking does not.
int32_t matchStepLimit(const icu::UnicodeString& input);

// Every match replaced by the ICU template ($1 for a group, \ to quote).
// Nothing when the pattern is null, the template is bad or the limit is reached.
std::optional<icu::UnicodeString> replaceAll(const icu::RegexPattern* pattern, const icu::UnicodeString& input,
                                             const icu::UnicodeString& replacementTemplate,
                                             std::optional<int32_t> stepLimit = std::nullopt);
// replaceAll, or the input unchanged when it fails.
icu::UnicodeString replacedOrSame(const icu::RegexPattern* pattern, const icu::UnicodeString& input,
                                  const icu::UnicodeString& replacementTemplate);

struct MatchSpan {
    int32_t start;  // UTF-16 offsets, half-open
    int32_t end;
};
// Every match in order; nothing on failure (as replaceAll).
std::optional<std::vector<MatchSpan>> findAll(const icu::RegexPattern* pattern, const icu::UnicodeString& input,
                                              std::optional<int32_t> stepLimit = std::nullopt);

// The next offset at or after `from` where a match may begin, or -1 when
// none may. It may name offsets where nothing matches; it must never skip
// one where something would.
using MatchStarts = std::function<int32_t(const icu::UnicodeString& input, int32_t from)>;

// The replacement of one match, from its matcher.
using MatchReplacement = std::function<void(const icu::RegexMatcher& match, icu::UnicodeString& out)>;

// replaceAll (and findAll) that try the pattern only where `starts` says a
// match may begin, so a long text with few matches is not searched position
// by position: the same matches and result as the plain search. The step
// limit applies to each try.
std::optional<icu::UnicodeString> replaceAllWhere(const icu::RegexPattern* pattern, const icu::UnicodeString& input,
                                                  const MatchStarts& starts, const MatchReplacement& replacement);
// Decides a try without the pattern where it can: the end of the match at
// `at`, -1 for none there, or nothing to leave it to the pattern.
using QuickMatch = std::function<std::optional<int32_t>(const icu::UnicodeString& input, int32_t at)>;
// The replacement of a match that `quick` decided, input[start, end).
using QuickReplacement = std::function<void(const icu::UnicodeString& input, int32_t start, int32_t end,
                                            icu::UnicodeString& out)>;
// replaceAllWhere with the tries `quick` decides replaced by `quickReplacement`.
std::optional<icu::UnicodeString> replaceAllWhere(const icu::RegexPattern* pattern, const icu::UnicodeString& input,
                                                  const MatchStarts& starts, const MatchReplacement& replacement,
                                                  const QuickMatch& quick, const QuickReplacement& quickReplacement);
std::optional<std::vector<MatchSpan>> findAllWhere(const icu::RegexPattern* pattern, const icu::UnicodeString& input,
                                                   const MatchStarts& starts, const QuickMatch& quick = {});

// Cheap tests for the start finders: a code point that is certainly a \w of
// ICU patterns (letters and decimal digits), and one that may be a \s.
inline bool isCertainlyWordCharacter(UChar32 c) {
    if (c < 0x80) return ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') || (c >= '0' && c <= '9');
    return u_isalpha(c) || u_isdigit(c);
}
// The ASCII ones are U+0009 to U+000D, U+001C to U+001F and the space (the
// White_Space ones and those u_isspace adds); a test holds them to ICU.
bool mayBePatternSpaceBeyondAscii(UChar32 c);
inline bool mayBePatternSpace(UChar32 c) {
    if (static_cast<uint32_t>(c) >= 0x80) return mayBePatternSpaceBeyondAscii(c);
    return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20);
}
// Letters as \p{L}, with the ASCII ones decided inline.
inline bool isLetterFast(UChar32 c) {
    if (c < 0x80) return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
    return u_isalpha(c) != 0;
}
// The code point at `index` and the offset after it.
inline UChar32 codePointAt(std::u16string_view units, std::size_t index, std::size_t& next) {
    UChar32 c;
    std::size_t i = index;
    U16_NEXT(units.data(), i, units.size(), c);
    next = i;
    return c;
}
// The code point before `index`.
inline UChar32 codePointBefore(std::u16string_view units, std::size_t index) {
    UChar32 c;
    std::size_t i = index;
    U16_PREV(units.data(), 0, i, c);
    return c;
}
// The first offset at or after `from` where `lowerLiteral` may match (see
// mayMatchAsciiLiteral), or -1.
int32_t nextAsciiLiteralStart(const icu::UnicodeString& input, int32_t from, std::u16string_view lowerLiteral);

// Whether the ASCII-only `lowerLiteral` may match case-insensitively at
// `at`: false only when an ASCII character there differs from it.
bool mayMatchAsciiLiteral(const icu::UnicodeString& input, int32_t at, std::u16string_view lowerLiteral);

// The text as a pattern that matches it literally.
icu::UnicodeString literalPattern(const icu::UnicodeString& text);
// The text as a replacement template that inserts it literally ($ and \ quoted).
icu::UnicodeString literalTemplate(const icu::UnicodeString& text);

}  // namespace talvero::detail
