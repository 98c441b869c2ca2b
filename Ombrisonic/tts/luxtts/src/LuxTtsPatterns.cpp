/*
 * Applies ICU patterns to UTF-8 text by way of UTF-16, because ICU reports match offsets in UTF-16
 * units. Matches are collected first, with the rule run on each, and spliced in afterwards. Text
 * comes back unchanged when no matcher can be made or nothing matches.
 */
#include "LuxTtsPatterns.h"

#include <cstdint>
#include <stdexcept>

namespace ombrisonic::luxtts_patterns {

icu::UnicodeString utf16(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
}

std::string utf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

std::unique_ptr<icu::RegexPattern> compile(const char* pattern) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError{};
    std::unique_ptr<icu::RegexPattern> compiled(icu::RegexPattern::compile(utf16(pattern), 0, parseError, status));
    if (U_FAILURE(status)) throw std::logic_error(std::string("bad LuxTTS pattern: ") + pattern);
    return compiled;
}

std::string replaceMatches(const icu::RegexPattern& pattern, std::string_view text, const Rule& rule) {
    // The matcher refers to this string without copying it, so it must outlive the matcher and
    // stay unmodified; the edits go into a copy.
    const icu::UnicodeString input = utf16(text);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(pattern.matcher(input, status));
    if (U_FAILURE(status)) return std::string(text);
    struct Match {
        std::int32_t start;
        std::int32_t end;
        std::string replacement;
    };
    std::vector<Match> matches;
    while (matcher->find(status) && U_SUCCESS(status)) {
        std::vector<std::string> groups;
        for (std::int32_t g = 0; g <= matcher->groupCount(); ++g) {
            UErrorCode groupStatus = U_ZERO_ERROR;
            const std::int32_t start = matcher->start(g, groupStatus);
            if (U_FAILURE(groupStatus) || start < 0) {
                // An empty entry keeps the later groups at their own index.
                groups.emplace_back();
                continue;
            }
            groups.push_back(utf8(matcher->group(g, groupStatus)));
        }
        matches.push_back({matcher->start(status), matcher->end(status), rule(groups)});
    }
    if (matches.empty()) return std::string(text);
    icu::UnicodeString output = input;
    // Going backwards keeps earlier offsets valid: in "a1b2", lengthening the 2 at offset 3 leaves
    // the 1 at offset 1.
    for (auto it = matches.rbegin(); it != matches.rend(); ++it) {
        output.replace(it->start, it->end - it->start, utf16(it->replacement));
    }
    return utf8(output);
}

}  // namespace ombrisonic::luxtts_patterns
