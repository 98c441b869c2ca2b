#include "CleanupSteps.h"
#include "TextPatterns.h"
#include "UnicodeText.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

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

// Which of the folded terms occur in the folded text, found in one pass: the
// terms are indexed by their first two units, and a bitmap of those pairs
// rejects most positions at once. The same answer as a substring search per term.
std::vector<bool> presentTerms(const icu::UnicodeString& foldedText, const std::vector<std::u16string>& foldedTerms,
                               const std::vector<bool>& wanted) {
    std::vector<bool> present(foldedTerms.size(), false);
    std::vector<std::pair<uint32_t, std::size_t>> byPair;  // (first two units, term), sorted
    std::vector<std::size_t> single;  // one-unit terms
    std::vector<uint64_t> pairBits(1024, 0);  // pairs hashed to 16 bits
    const auto pairHash = [](char16_t a, char16_t b) { return (static_cast<uint32_t>(a) * 31U + b) & 0xFFFFU; };
    std::size_t remaining = 0;
    for (std::size_t i = 0; i < foldedTerms.size(); ++i) {
        const std::u16string& term = foldedTerms[i];
        if (!wanted[i] || term.empty()) continue;
        ++remaining;
        if (term.size() == 1) {
            single.push_back(i);
            continue;
        }
        byPair.emplace_back((static_cast<uint32_t>(term[0]) << 16) | term[1], i);
        const uint32_t hash = pairHash(term[0], term[1]);
        pairBits[hash >> 6] |= uint64_t{1} << (hash & 63);
    }
    if (remaining == 0) return present;
    std::sort(byPair.begin(), byPair.end());
    const std::u16string_view text(foldedText.getBuffer(), static_cast<std::size_t>(foldedText.length()));
    for (const std::size_t i : single) {
        if (text.find(foldedTerms[i][0]) != std::u16string_view::npos) {
            present[i] = true;
            --remaining;
        }
    }
    if (byPair.empty()) return present;
    for (std::size_t at = 0; at + 1 < text.size() && remaining > 0; ++at) {
        const uint32_t hash = pairHash(text[at], text[at + 1]);
        if ((pairBits[hash >> 6] & (uint64_t{1} << (hash & 63))) == 0) continue;
        const uint32_t key = (static_cast<uint32_t>(text[at]) << 16) | text[at + 1];
        auto found = std::lower_bound(byPair.begin(), byPair.end(), std::pair<uint32_t, std::size_t>(key, 0));
        for (; found != byPair.end() && found->first == key; ++found) {
            const std::size_t i = found->second;
            if (present[i]) continue;
            if (text.substr(at).starts_with(foldedTerms[i])) {
                present[i] = true;
                --remaining;
            }
        }
    }
    return present;
}

}  // namespace

icu::UnicodeString applyVocabulary(const icu::UnicodeString& text, std::span<const VocabularyRule> vocabulary) {
    icu::UnicodeString result = text;
    std::vector<icu::UnicodeString> terms(vocabulary.size());
    std::vector<std::u16string> foldedTerms(vocabulary.size());
    std::vector<bool> wanted(vocabulary.size(), false);
    for (std::size_t i = 0; i < vocabulary.size(); ++i) {
        if (!vocabulary[i].isEnabled) continue;
        terms[i] = trimmed(toUnicode(vocabulary[i].term));
        if (terms[i].isEmpty()) continue;
        const icu::UnicodeString foldedTerm = folded(terms[i]);
        foldedTerms[i].assign(foldedTerm.getBuffer(), static_cast<std::size_t>(foldedTerm.length()));
        wanted[i] = true;
    }
    // A term absent from the folded text cannot match; which terms are
    // present is renewed for the later terms whenever a replacement changed the text.
    std::vector<bool> present = presentTerms(folded(result), foldedTerms, wanted);
    for (std::size_t i = 0; i < vocabulary.size(); ++i) {
        if (!present[i]) continue;
        const VocabularyRule& rule = vocabulary[i];
        const icu::UnicodeString& term = terms[i];
        icu::UnicodeString replacement = trimmed(toUnicode(rule.replacement));
        if (replacement.isEmpty()) replacement = term;
        const auto pattern = termPatternCache().patternFor(term);
        icu::UnicodeString replaced = replacedTerm(pattern.get(), term, result, replacement);
        if (replaced != result) {
            result = std::move(replaced);
            // Case folding maps each code point alone, so a term absent so far can
            // appear only across an inserted replacement: only a later term sharing
            // a unit with the folded replacement is looked for again. Present ones
            // stay present (a try that finds nothing changes nothing).
            const icu::UnicodeString foldedReplacement = folded(replacement);
            const std::u16string_view inserted(foldedReplacement.getBuffer(),
                                               static_cast<std::size_t>(foldedReplacement.length()));
            std::vector<bool> recheck(vocabulary.size(), false);
            bool anyRecheck = false;
            for (std::size_t k = i + 1; k < vocabulary.size(); ++k) {
                if (!wanted[k] || present[k]) continue;
                recheck[k] = foldedTerms[k].find_first_of(inserted) != std::u16string::npos;
                anyRecheck = anyRecheck || recheck[k];
            }
            if (anyRecheck) {
                const std::vector<bool> found = presentTerms(folded(result), foldedTerms, recheck);
                for (std::size_t k = i + 1; k < vocabulary.size(); ++k) present[k] = present[k] || found[k];
            }
        }
    }
    return result;
}

}  // namespace talvero::detail
