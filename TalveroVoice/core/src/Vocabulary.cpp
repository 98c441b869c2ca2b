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

// The term pattern "\b<term>\b" decided by hand where the place tried and the
// units around it are ASCII: there case-insensitive means ASCII case, and a
// word boundary lies between a word unit (letter, digit, "_") and another.
// Anything else is left to the pattern.
std::optional<int32_t> asciiTermMatch(std::u16string_view text, std::size_t at, std::u16string_view lowerTerm) {
    const std::size_t end = at + lowerTerm.size();
    if (lowerTerm.empty() || end > text.size()) return std::nullopt;
    if ((at > 0 && text[at - 1] >= 0x80) || (end < text.size() && text[end] >= 0x80)) return std::nullopt;
    bool same = true;
    for (std::size_t k = 0; k < lowerTerm.size(); ++k) {
        const char16_t unit = text[at + k];
        if (unit >= 0x80) return std::nullopt;
        same = same && ((unit >= u'A' && unit <= u'Z') ? static_cast<char16_t>(unit + 32) : unit) == lowerTerm[k];
    }
    if (!same) return -1;
    const bool startsWord = (at > 0 && isAsciiWordUnit(text[at - 1])) != isAsciiWordUnit(text[at]);
    const bool endsWord = isAsciiWordUnit(text[end - 1]) != (end < text.size() && isAsciiWordUnit(text[end]));
    return startsWord && endsWord ? static_cast<int32_t>(end) : -1;
}

// Every whole-word, case-insensitive occurrence of `term` replaced; nothing
// when there is none (or the search failed). An ASCII term is tried only
// where the text may spell it; others search throughout.
std::optional<icu::UnicodeString> replacedTerm(const icu::RegexPattern* pattern, const icu::UnicodeString& term,
                                               const icu::UnicodeString& text, const icu::UnicodeString& replacement) {
    std::u16string lowerTerm;
    for (int32_t i = 0; i < term.length(); ++i) {
        const char16_t unit = term.charAt(i);
        if (unit >= 0x80) {
            auto replaced = replaceAll(pattern, text, literalTemplate(replacement));
            if (replaced && *replaced == text) return std::nullopt;
            return replaced;
        }
        lowerTerm.push_back((unit >= u'A' && unit <= u'Z') ? static_cast<char16_t>(unit + 32) : unit);
    }
    const auto starts = [&lowerTerm](const icu::UnicodeString& input, int32_t from) {
        return nextAsciiLiteralStart(input, from, lowerTerm);
    };
    const auto quick = [&lowerTerm](const icu::UnicodeString& input, int32_t at) {
        return asciiTermMatch(view(input), static_cast<std::size_t>(at), lowerTerm);
    };
    const auto found = findAllWhere(pattern, text, starts, quick);
    if (!found || found->empty()) return std::nullopt;
    icu::UnicodeString result;
    if (result.getBuffer(text.length()) != nullptr) result.releaseBuffer(0);
    int32_t copied = 0;
    for (const MatchSpan& match : *found) {
        result.append(text, copied, match.start - copied);
        result.append(replacement);
        copied = match.end;
    }
    result.append(text, copied, text.length() - copied);
    return result;
}

bool isAscii(const icu::UnicodeString& text) {
    const std::u16string_view units = view(text);
    return std::all_of(units.begin(), units.end(), [](char16_t unit) { return unit < 0x80; });
}

std::u16string lowerAscii(std::u16string_view text) {
    std::u16string lower(text);
    for (char16_t& unit : lower) {
        if (unit >= u'A' && unit <= u'Z') unit = static_cast<char16_t>(unit + 32);
    }
    return lower;
}

// The text as the term search sees it: default case folding, which for
// ASCII is lower-casing.
std::u16string foldedForSearch(const icu::UnicodeString& text) {
    if (isAscii(text)) return lowerAscii(view(text));
    return std::u16string(view(folded(text)));
}

// Which of the folded terms occur in the folded text, found in one pass: the
// terms are indexed by their first two units (those of four units or more by
// their first four), and bitmaps of those keys reject most positions at once.
// The same answer as a substring search per term.
std::vector<bool> presentTerms(std::u16string_view text, const std::vector<std::u16string>& foldedTerms,
                               const std::vector<bool>& wanted) {
    std::vector<bool> present(foldedTerms.size(), false);
    std::vector<std::pair<uint64_t, std::size_t>> byPair;  // (first two units, term), sorted
    std::vector<std::pair<uint64_t, std::size_t>> byQuad;  // (first four units, term), sorted
    std::vector<std::size_t> single;                        // one-unit terms
    std::vector<uint64_t> pairBits(1024, 0);               // keys hashed to 16 bits
    std::vector<uint64_t> quadBits(1024, 0);
    std::vector<uint64_t> anyPairBits(1024, 0);  // the first two units of every term, long ones too
    const auto pairKey = [](const char16_t* units) {
        return (static_cast<uint64_t>(units[0]) << 16) | units[1];
    };
    const auto quadKey = [](const char16_t* units) {
        return (static_cast<uint64_t>(units[0]) << 48) | (static_cast<uint64_t>(units[1]) << 32) |
               (static_cast<uint64_t>(units[2]) << 16) | units[3];
    };
    const auto pairHash = [](const char16_t* units) { return (units[0] * 31U + units[1]) & 0xFFFFU; };
    const auto quadHash = [](const char16_t* units) {
        return (((units[0] * 31U + units[1]) * 31U + units[2]) * 31U + units[3]) & 0xFFFFU;
    };
    const auto test = [](const std::vector<uint64_t>& bits, uint32_t h) {
        return (bits[h >> 6] & (uint64_t{1} << (h & 63))) != 0;
    };
    std::size_t remaining = 0;
    for (std::size_t i = 0; i < foldedTerms.size(); ++i) {
        const std::u16string& term = foldedTerms[i];
        if (!wanted[i] || term.empty()) continue;
        ++remaining;
        if (term.size() == 1) {
            single.push_back(i);
            continue;
        }
        const bool isLong = term.size() >= 4;
        const uint64_t key = isLong ? quadKey(term.data()) : pairKey(term.data());
        const uint32_t h = isLong ? quadHash(term.data()) : pairHash(term.data());
        (isLong ? quadBits : pairBits)[h >> 6] |= uint64_t{1} << (h & 63);
        (isLong ? byQuad : byPair).emplace_back(key, i);
        const uint32_t anyPair = pairHash(term.data());
        anyPairBits[anyPair >> 6] |= uint64_t{1} << (anyPair & 63);
    }
    if (remaining == 0) return present;
    std::sort(byPair.begin(), byPair.end());
    std::sort(byQuad.begin(), byQuad.end());
    for (const std::size_t i : single) {
        if (text.find(foldedTerms[i][0]) != std::u16string_view::npos) {
            present[i] = true;
            --remaining;
        }
    }
    if (byPair.empty() && byQuad.empty()) return present;
    const auto check = [&](const std::vector<std::pair<uint64_t, std::size_t>>& byKey, uint64_t key, std::size_t at) {
        auto found = std::lower_bound(byKey.begin(), byKey.end(), std::pair<uint64_t, std::size_t>(key, 0));
        for (; found != byKey.end() && found->first == key; ++found) {
            const std::size_t i = found->second;
            if (present[i]) continue;
            if (text.substr(at).starts_with(foldedTerms[i])) {
                present[i] = true;
                --remaining;
            }
        }
    };
    for (std::size_t at = 0; at + 1 < text.size() && remaining > 0; ++at) {
        if (!test(anyPairBits, pairHash(text.data() + at))) continue;
        if (test(pairBits, pairHash(text.data() + at))) check(byPair, pairKey(text.data() + at), at);
        if (at + 3 < text.size() && test(quadBits, quadHash(text.data() + at))) {
            check(byQuad, quadKey(text.data() + at), at);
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
    std::vector<bool> present = presentTerms(foldedForSearch(result), foldedTerms, wanted);
    for (std::size_t i = 0; i < vocabulary.size(); ++i) {
        if (!present[i]) continue;
        const VocabularyRule& rule = vocabulary[i];
        const icu::UnicodeString& term = terms[i];
        icu::UnicodeString replacement = trimmed(toUnicode(rule.replacement));
        if (replacement.isEmpty()) replacement = term;
        const auto pattern = termPatternCache().patternFor(term);
        auto replaced = replacedTerm(pattern.get(), term, result, replacement);
        if (replaced) {
            result = std::move(*replaced);
            // A match folds as the term does; a replacement that folds so too
            // leaves the folded text, and so which terms are in it, as it was.
            if (isAscii(term) && isAscii(replacement) && lowerAscii(view(term)) == lowerAscii(view(replacement))) {
                continue;
            }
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
                const std::vector<bool> found = presentTerms(foldedForSearch(result), foldedTerms, recheck);
                for (std::size_t k = i + 1; k < vocabulary.size(); ++k) present[k] = present[k] || found[k];
            }
        }
    }
    return result;
}

}  // namespace talvero::detail
