#include "CleanupSteps.h"
#include "TextPatterns.h"
#include "UnicodeText.h"

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace talvero::detail {
namespace {

// Term patterns are compiled on first use and kept, so a vocabulary costs its
// compilation once per process rather than once per transcript. Bounded: a
// full cache starts over.
class TermPatternCache {
public:
    std::shared_ptr<const icu::RegexPattern> patternFor(const icu::UnicodeString& term) {
        const std::u16string key(term.getBuffer(), static_cast<std::size_t>(term.length()));
        {
            std::lock_guard lock(mutex_);
            if (auto found = patterns_.find(key); found != patterns_.end()) return found->second;
        }
        std::shared_ptr<const icu::RegexPattern> compiled =
            compilePattern(u"\\b" + literalPattern(term) + u"\\b", /*caseInsensitive=*/true);
        std::lock_guard lock(mutex_);
        if (patterns_.size() >= kCapacity) patterns_.clear();
        patterns_.emplace(key, compiled);
        return compiled;
    }

private:
    static constexpr std::size_t kCapacity = 4096;
    std::mutex mutex_;
    std::unordered_map<std::u16string, std::shared_ptr<const icu::RegexPattern>> patterns_;
};

TermPatternCache& termPatternCache() {
    static TermPatternCache cache;
    return cache;
}

// Every whole-word, case-insensitive occurrence of `term` replaced. An ASCII
// term is tried only where the text may spell it; others search throughout.
icu::UnicodeString replacedTerm(const icu::RegexPattern* pattern, const icu::UnicodeString& term,
                                const icu::UnicodeString& text, const icu::UnicodeString& replacement) {
    std::u16string lowerTerm;
    for (int32_t i = 0; i < term.length(); ++i) {
        const char16_t unit = term.charAt(i);
        if (unit >= 0x80) return replacedOrSame(pattern, text, literalTemplate(replacement));
        lowerTerm.push_back((unit >= u'A' && unit <= u'Z') ? static_cast<char16_t>(unit + 32) : unit);
    }
    const auto starts = [&lowerTerm](const icu::UnicodeString& input, int32_t from) {
        return nextAsciiLiteralStart(input, from, lowerTerm);
    };
    auto replaced = replaceAllWhere(pattern, text, starts, [&replacement](const icu::RegexMatcher&, icu::UnicodeString& out) {
        out.append(replacement);
    });
    return replaced ? std::move(*replaced) : text;
}

}  // namespace

icu::UnicodeString applyVocabulary(const icu::UnicodeString& text, std::span<const VocabularyRule> vocabulary) {
    icu::UnicodeString result = text;
    // A term absent from the folded text cannot match; the folded text is
    // renewed whenever a replacement changed the text.
    icu::UnicodeString foldedResult = folded(result);
    for (const auto& rule : vocabulary) {
        if (!rule.isEnabled) continue;
        const icu::UnicodeString term = trimmed(toUnicode(rule.term));
        if (term.isEmpty() || foldedResult.indexOf(folded(term)) < 0) continue;
        icu::UnicodeString replacement = trimmed(toUnicode(rule.replacement));
        if (replacement.isEmpty()) replacement = term;
        const auto pattern = termPatternCache().patternFor(term);
        icu::UnicodeString replaced = replacedTerm(pattern.get(), term, result, replacement);
        if (replaced != result) {
            result = std::move(replaced);
            foldedResult = folded(result);
        }
    }
    return result;
}

}  // namespace talvero::detail
