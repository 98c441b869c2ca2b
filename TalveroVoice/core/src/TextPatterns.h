#pragma once
// ICU regular expressions for the text rules. A pattern is compiled once and
// shared read-only (an ICU pattern is immutable and thread-safe); every use
// makes its own matcher with a time limit, so no pattern can run away on a
// long or hostile text: a use that reaches the limit reports failure and the
// rule keeps its input.

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <cstdint>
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

// The text as a pattern that matches it literally.
icu::UnicodeString literalPattern(const icu::UnicodeString& text);
// The text as a replacement template that inserts it literally ($ and \ quoted).
icu::UnicodeString literalTemplate(const icu::UnicodeString& text);

}  // namespace talvero::detail
