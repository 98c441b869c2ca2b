/*
 * Finds phoneme, sub and say-as elements by regular expression and returns them with their
 * attributes, content and position. parse runs one pattern per kind, passes the captured
 * attributes and content to the matching parse function, and sorts the results from last to first
 * so that a caller can replace ranges without shifting those still to come. Positions are kept
 * both as character counts and as UTF-16 offsets.
 */
#include "ombrisonic/tts/frontend/SSMLTagParser.h"

#include "FrontendText.h"

#include <unicode/brkiter.h>

#include <algorithm>
#include <memory>

namespace ombrisonic::SSMLTagParser {
namespace {

using detail::compilePattern;

// In the element patterns group 1 is the attribute text and group 2 the content; in the attribute
// patterns group 1 is the value. Content excludes '<', so an element that wraps another tag
// doesn't match, though the inner one can.
struct SSMLPatterns {
    std::unique_ptr<icu::RegexPattern> phoneme =
        compilePattern(uR"(<phoneme\s+([^>]+)>([^<]*)</phoneme>)", UREGEX_CASE_INSENSITIVE);
    std::unique_ptr<icu::RegexPattern> sub = compilePattern(uR"(<sub\s+([^>]+)>([^<]*)</sub>)", UREGEX_CASE_INSENSITIVE);
    std::unique_ptr<icu::RegexPattern> sayAs =
        compilePattern(uR"(<say-as\s+([^>]+)>([^<]*)</say-as>)", UREGEX_CASE_INSENSITIVE);
    std::unique_ptr<icu::RegexPattern> ph = compilePattern(uR"(\bph\s*=\s*["']([^"']*)["'])", UREGEX_CASE_INSENSITIVE);
    std::unique_ptr<icu::RegexPattern> alphabet =
        compilePattern(uR"(\balphabet\s*=\s*["']([^"']*)["'])", UREGEX_CASE_INSENSITIVE);
    std::unique_ptr<icu::RegexPattern> alias =
        compilePattern(uR"(\balias\s*=\s*["']([^"']*)["'])", UREGEX_CASE_INSENSITIVE);
    std::unique_ptr<icu::RegexPattern> interpretAs =
        compilePattern(uR"(\binterpret-as\s*=\s*["']([^"']*)["'])", UREGEX_CASE_INSENSITIVE);
    std::unique_ptr<icu::RegexPattern> format =
        compilePattern(uR"(\bformat\s*=\s*["']([^"']*)["'])", UREGEX_CASE_INSENSITIVE);
};

// Compiled once, on first use, and then shared as const; each lookup creates its own matcher.
const SSMLPatterns& ssmlPatterns() {
    static const SSMLPatterns patterns;
    return patterns;
}

std::optional<std::string> attributeValue(const icu::RegexPattern& pattern, std::string_view attributes) {
    UErrorCode status = U_ZERO_ERROR;
    const auto text = detail::toUnicode(attributes);
    // The matcher refers to the text instead of copying it, so the string has to be a named local
    // that outlives it.
    std::unique_ptr<icu::RegexMatcher> matcher(pattern.matcher(text, status));
    if (U_FAILURE(status) || !matcher || !matcher->find(status)) return std::nullopt;
    return detail::toUtf8(matcher->group(1, status));
}

// UTF-16 offset -> character position, for offsets on character boundaries.
class CharacterPositions {
public:
    // Records each grapheme boundary in ascending order, including 0 and the end of the text. If
    // ICU can't supply an iterator the list stays empty, position() finds nothing and parse
    // returns no tags.
    explicit CharacterPositions(const icu::UnicodeString& text) {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> breaks(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status) || !breaks) return;
        breaks->setText(text);
        for (std::int32_t b = breaks->first(); b != icu::BreakIterator::DONE; b = breaks->next()) boundaries_.push_back(b);
    }
    std::optional<std::size_t> position(std::int32_t utf16Offset) const {
        // The index of a boundary equals the number of characters before it. For "e", a combining
        // acute and "<" the boundaries are 0, 2, 3: offset 2 gives position 1, and offset 1,
        // inside a cluster, gives nullopt.
        const auto found = std::lower_bound(boundaries_.begin(), boundaries_.end(), utf16Offset);
        if (found == boundaries_.end() || *found != utf16Offset) return std::nullopt;
        return static_cast<std::size_t>(found - boundaries_.begin());
    }

private:
    std::vector<std::int32_t> boundaries_;
};

}  // namespace

std::optional<SSMLParsedTag::TagType> parsePhoneme(std::string_view attributes, std::string_view content) {
    auto ph = attributeValue(*ssmlPatterns().ph, attributes);
    // Without the attribute it depends on, a tag is not reported, so parse drops it. parseSub and
    // parseSayAs do the same for alias and interpret-as.
    if (!ph) return std::nullopt;
    auto alphabet = attributeValue(*ssmlPatterns().alphabet, attributes);
    // A missing alphabet is read as "ipa".
    return SSMLParsedTag::Phoneme{alphabet.value_or("ipa"), std::move(*ph), std::string(content)};
}

std::optional<SSMLParsedTag::TagType> parseSub(std::string_view attributes, std::string_view content) {
    auto alias = attributeValue(*ssmlPatterns().alias, attributes);
    if (!alias) return std::nullopt;
    return SSMLParsedTag::Sub{std::move(*alias), std::string(content)};
}

std::optional<SSMLParsedTag::TagType> parseSayAs(std::string_view attributes, std::string_view content) {
    auto interpretAs = attributeValue(*ssmlPatterns().interpretAs, attributes);
    if (!interpretAs) return std::nullopt;
    // format is optional and stays empty when absent.
    return SSMLParsedTag::SayAs{std::move(*interpretAs), attributeValue(*ssmlPatterns().format, attributes),
                                std::string(content)};
}

std::vector<SSMLParsedTag> parse(std::string_view text) {
    const auto unicode = detail::toUnicode(text);
    const CharacterPositions positions(unicode);
    using Parse = std::optional<SSMLParsedTag::TagType> (*)(std::string_view, std::string_view);
    const std::pair<const icu::RegexPattern*, Parse> kinds[] = {{ssmlPatterns().phoneme.get(), parsePhoneme},
                                                                {ssmlPatterns().sub.get(), parseSub},
                                                                {ssmlPatterns().sayAs.get(), parseSayAs}};
    std::vector<SSMLParsedTag> tags;
    for (const auto& [pattern, parseType] : kinds) {
        for (const auto& match : detail::findMatches(*pattern, unicode)) {
            const auto start = positions.position(match.start);
            const auto end = positions.position(match.end);
            // A combining mark right after the closing '>' joins its cluster, so the end is no
            // boundary and the match is skipped.
            if (!start || !end) continue;
            auto type = parseType(match.groups[1], match.groups[2]);
            if (!type) continue;
            tags.push_back({std::move(*type), *start, *end, match.start, match.end});
        }
    }
    // Descending order is relied on by SSMLProcessor::process, which edits the text while walking
    // this list.
    std::stable_sort(tags.begin(), tags.end(),
                     [](const SSMLParsedTag& a, const SSMLParsedTag& b) { return a.start > b.start; });
    return tags;
}

}  // namespace ombrisonic::SSMLTagParser
