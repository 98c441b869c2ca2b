/*
 * Runs ICU regular expressions over UTF-8 text by converting it to UTF-16, matching there and
 * converting the result back. Each public function builds its own matcher from a pattern held in
 * one process-wide cache, which is the state that threads share. When no matcher can be made, the
 * functions fall back to a neutral result: false, the input text or an empty list.
 */
#include "G2PRegex.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <map>
#include <memory>
#include <mutex>

namespace ombrisonic::g2pregex {

namespace {

icu::UnicodeString regexUnicode(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string regexUtf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

// Compiled patterns keyed by their text; null for one that does not compile.
const icu::RegexPattern* compiledPattern(const char* pattern) {
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<icu::RegexPattern>> patterns;
    // The lock covers the compile as well as the lookup, so two threads asking for the same new
    // pattern compile it once. The returned pointer outlives the lock because entries are not
    // erased and each pattern sits behind its own unique_ptr.
    std::lock_guard lock(mutex);
    const auto found = patterns.find(pattern);
    if (found != patterns.end()) return found->second.get();
    UParseError parseError{};
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexPattern> compiled(icu::RegexPattern::compile(regexUnicode(pattern), 0, parseError, status));
    // A failure is cached as null, so a bad pattern is not compiled again on its next use.
    if (U_FAILURE(status)) compiled.reset();
    return patterns.emplace(pattern, std::move(compiled)).first->second.get();
}

// The matcher refers to text instead of copying it, so the string must outlive the matcher.
// Callers therefore keep it in a named local declared first, not a temporary.
std::unique_ptr<icu::RegexMatcher> matcherFor(const char* pattern, const icu::UnicodeString& text) {
    const icu::RegexPattern* compiled = compiledPattern(pattern);
    if (!compiled) return nullptr;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(compiled->matcher(text, status));
    if (U_FAILURE(status)) return nullptr;
    return matcher;
}

}  // namespace

bool contains(std::string_view text, const char* pattern) {
    const icu::UnicodeString unicode = regexUnicode(text);
    const auto matcher = matcherFor(pattern, unicode);
    if (!matcher) return false;
    UErrorCode status = U_ZERO_ERROR;
    const bool found = matcher->find(0, status);
    return U_SUCCESS(status) && found;
}

std::string replaceAll(std::string_view text, const char* pattern, std::string_view replacement) {
    const icu::UnicodeString unicode = regexUnicode(text);
    const auto matcher = matcherFor(pattern, unicode);
    if (!matcher) return std::string(text);
    UErrorCode status = U_ZERO_ERROR;
    // ICU interprets the replacement: $1 inserts a group and a backslash escapes the next
    // character. A template naming a group the pattern lacks sets a failing status, which returns
    // the input.
    const icu::UnicodeString replaced = matcher->replaceAll(regexUnicode(replacement), status);
    return U_FAILURE(status) ? std::string(text) : regexUtf8(replaced);
}

std::string replaceFirst(std::string_view text, const char* pattern, std::string_view replacement) {
    const icu::UnicodeString unicode = regexUnicode(text);
    const auto matcher = matcherFor(pattern, unicode);
    if (!matcher) return std::string(text);
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString replaced = matcher->replaceFirst(regexUnicode(replacement), status);
    return U_FAILURE(status) ? std::string(text) : regexUtf8(replaced);
}

std::string replaceEach(std::string_view text, const char* pattern, const MatchRule& rule) {
    const icu::UnicodeString unicode = regexUnicode(text);
    const auto matcher = matcherFor(pattern, unicode);
    if (!matcher) return std::string(text);
    icu::UnicodeString out;
    // Offsets count UTF-16 units. For "a1b22", pattern "[0-9]+" and a rule that adds angle
    // brackets, the matches 1..2 and 3..5 append "a", "<1>", "b", "<22>", and copiedUpTo ends at 5
    // with no tail left.
    int32_t copiedUpTo = 0;
    bool matched = false;
    UErrorCode status = U_ZERO_ERROR;
    while (matcher->find(status) && U_SUCCESS(status)) {
        matched = true;
        const int32_t start = matcher->start(status);
        std::vector<std::string> groups;
        for (int32_t g = 0; g <= matcher->groupCount(); ++g) {
            UErrorCode groupStatus = U_ZERO_ERROR;
            // ICU reports start -1 for a group that took no part. The separate groupStatus keeps a
            // group error from ending the outer loop.
            const bool took = matcher->start(g, groupStatus) >= 0 && U_SUCCESS(groupStatus);
            groups.push_back(took ? regexUtf8(matcher->group(g, groupStatus)) : std::string());
        }
        out.append(unicode, copiedUpTo, start - copiedUpTo);
        // The rule's result goes in literally: a "$1" in it is not expanded, and it is not
        // searched again.
        out.append(regexUnicode(rule(groups)));
        copiedUpTo = matcher->end(status);
    }
    if (!matched) return std::string(text);
    out.append(unicode, copiedUpTo, unicode.length() - copiedUpTo);
    return regexUtf8(out);
}

std::vector<std::string> captures(std::string_view text, const char* pattern) {
    std::vector<std::string> out;
    const icu::UnicodeString unicode = regexUnicode(text);
    const auto matcher = matcherFor(pattern, unicode);
    if (!matcher || matcher->groupCount() < 1) return out;
    UErrorCode status = U_ZERO_ERROR;
    while (matcher->find(status) && U_SUCCESS(status)) {
        const int32_t start = matcher->start(1, status);
        const int32_t end = matcher->end(1, status);
        // A match in which group 1 took no part is skipped, so "(a)|b" on "ab" yields only "a". A
        // group that matched the empty string is kept as "".
        if (U_FAILURE(status) || start < 0 || end < start) {
            status = U_ZERO_ERROR;
            continue;
        }
        out.push_back(regexUtf8(icu::UnicodeString(unicode, start, end - start)));
    }
    return out;
}

}  // namespace ombrisonic::g2pregex
