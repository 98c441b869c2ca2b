/*
 * Ties languages to their codes and scripts, and uses the scripts to filter candidate tokens. One
 * constexpr table, indexed by the enum value, backs the lookups. tokenMatchesLanguageScript
 * decides whether a token's letters fit a language, and bestScriptMatchingToken applies it to a
 * list of candidates to pick the highest-scoring fit along with its softmax probability.
 */
#include "ombrisonic/foundation/Language.h"

#include "Graphemes.h"

#include "ombrisonic/foundation/ScriptDetection.h"

#include <algorithm>
#include <cmath>

namespace ombrisonic {
namespace {

struct LanguageRow {
    Language language;
    std::string_view code;
    Script script;
};

// Rows must follow the order of the Language enumerators, because rowOf indexes by enum value. The
// static_assert below stops the build if a row is out of place.
constexpr std::array<LanguageRow, 28> kLanguages{{
    {Language::english, "en", Script::latin},       {Language::spanish, "es", Script::latin},
    {Language::french, "fr", Script::latin},        {Language::german, "de", Script::latin},
    {Language::italian, "it", Script::latin},       {Language::portuguese, "pt", Script::latin},
    {Language::romanian, "ro", Script::latin},      {Language::dutch, "nl", Script::latin},
    {Language::danish, "da", Script::latin},        {Language::swedish, "sv", Script::latin},
    {Language::finnish, "fi", Script::latin},       {Language::hungarian, "hu", Script::latin},
    {Language::estonian, "et", Script::latin},      {Language::latvian, "lv", Script::latin},
    {Language::lithuanian, "lt", Script::latin},    {Language::maltese, "mt", Script::latin},
    {Language::polish, "pl", Script::latin},        {Language::czech, "cs", Script::latin},
    {Language::slovak, "sk", Script::latin},        {Language::slovenian, "sl", Script::latin},
    {Language::croatian, "hr", Script::latin},      {Language::bosnian, "bs", Script::latin},
    {Language::russian, "ru", Script::cyrillic},    {Language::ukrainian, "uk", Script::cyrillic},
    {Language::belarusian, "be", Script::cyrillic}, {Language::bulgarian, "bg", Script::cyrillic},
    {Language::serbian, "sr", Script::cyrillic},    {Language::greek, "el", Script::greek},
}};

constexpr bool rowsInCaseOrder() {
    for (std::size_t i = 0; i < kLanguages.size(); ++i) {
        if (static_cast<std::size_t>(kLanguages[i].language) != i) return false;
    }
    return true;
}
static_assert(rowsInCaseOrder());

// The index is unchecked, so a value cast from an integer outside the table would read past its
// end.
const LanguageRow& rowOf(Language language) { return kLanguages[static_cast<std::size_t>(language)]; }

// Drops U+2581 wherever it occurs, so "▁dobrý" becomes "dobrý". Copying single bytes is fine in
// UTF-8, since the mark's three-byte sequence cannot begin in the middle of another character.
std::string withoutWordMarks(std::string_view token) {
    static constexpr std::string_view kMark = "\u2581";
    std::string text;
    text.reserve(token.size());
    while (!token.empty()) {
        if (token.starts_with(kMark)) {
            token.remove_prefix(kMark.size());
        } else {
            text += token.front();
            token.remove_prefix(1);
        }
    }
    return text;
}

// Compares whole NFC clusters instead of bytes, so "r" followed by a combining caron matches the
// precomposed "ř" in letters.
bool containsAnyOf(std::string_view token, const std::vector<std::string>& letters) {
    const auto clusters = detail::nfcGraphemeClusters(token);
    return std::any_of(clusters.begin(), clusters.end(), [&](const std::string& cluster) {
        return std::find(letters.begin(), letters.end(), cluster) != letters.end();
    });
}

}  // namespace

const std::vector<Language>& allLanguages() {
    static const std::vector<Language> all = [] {
        std::vector<Language> languages;
        for (const auto& row : kLanguages) languages.push_back(row.language);
        return languages;
    }();
    return all;
}

std::string_view rawValue(Language language) { return rowOf(language).code; }

// The match is exact and case-sensitive: "en" gives english, while "EN" gives nullopt.
std::optional<Language> languageFromRawValue(std::string_view text) {
    for (const auto& row : kLanguages) {
        if (row.code == text) return row.language;
    }
    return std::nullopt;
}

Script script(Language language) { return rowOf(language).script; }

const std::vector<std::string>& czechOnlyLetters() {
    static const std::vector<std::string> letters{"ř", "ů", "ě", "Ř", "Ů", "Ě"};
    return letters;
}

const std::vector<std::string>& slovakOnlyLetters() {
    static const std::vector<std::string> letters{"ä", "ô", "ľ", "ĺ", "ŕ", "Ä", "Ô", "Ľ", "Ĺ", "Ŕ"};
    return letters;
}

bool tokenMatchesLanguageScript(std::string_view token, Language language) {
    const std::string text = withoutWordMarks(token);
    // A token made up of word marks alone has no letters to judge, so it passes the script test
    // for each language.
    if (!text.empty()) {
        bool foreign = false;
        switch (script(language)) {
        case Script::latin: foreign = containsNonLatinScalar(text); break;
        case Script::cyrillic: foreign = containsNonCyrillicScalar(text); break;
        case Script::greek: foreign = containsNonGreekScalar(text); break;
        }
        if (foreign) return false;
    }
    // Czech and Slovak both use Latin script, so the test above cannot tell them apart. A token
    // with "ř" is refused for Slovak and one with "ľ" for Czech; other languages skip this step.
    if (language == Language::slovak && containsAnyOf(token, czechOnlyLetters())) return false;
    if (language == Language::czech && containsAnyOf(token, slovakOnlyLetters())) return false;
    return true;
}

std::optional<ScriptMatchingToken> bestScriptMatchingToken(const std::vector<int>& candidateIds,
                                                           const std::vector<float>& logits,
                                                           const std::unordered_map<int, std::string>& vocabulary,
                                                           Language language) {
    // Ids and logits are paired by position, and extra entries in the longer list are ignored. On
    // equal logits the earlier candidate stays chosen, as the comparison below is strict.
    const std::size_t count = std::min(candidateIds.size(), logits.size());
    std::optional<std::size_t> chosen;
    for (std::size_t i = 0; i < count; ++i) {
        const auto text = vocabulary.find(candidateIds[i]);
        if (text == vocabulary.end() || !tokenMatchesLanguageScript(text->second, language)) continue;
        // A NaN logit never wins over a number.
        if (!chosen || logits[i] > logits[*chosen] || (std::isnan(logits[*chosen]) && !std::isnan(logits[i]))) {
            chosen = i;
        }
    }
    if (!chosen) return std::nullopt;

    // The probability is a softmax over the first count candidates, including those the script
    // test refused. With logits 2.0 and 1.0 and the first refused, the second gets 0.368 / (1 +
    // 0.368), about 0.27.
    double maximum = -INFINITY;
    for (std::size_t i = 0; i < count; ++i) maximum = std::max(maximum, static_cast<double>(logits[i]));
    float probability = 0;
    // An infinite maximum, or logits that are all NaN, leaves the probability at 0, though the
    // chosen id is still returned.
    if (std::isfinite(maximum)) {
        double sum = 0;
        // Subtracting the maximum keeps the exponents at or below 0, so exp cannot overflow for
        // large logits.
        for (std::size_t i = 0; i < count; ++i) sum += std::exp(static_cast<double>(logits[i]) - maximum);
        // A single NaN among the logits makes sum NaN; the comparison is then false and the
        // probability stays 0.
        if (sum > 0) {
            const double share = std::exp(static_cast<double>(logits[*chosen]) - maximum) / sum;
            probability = static_cast<float>(std::clamp(share, 0.0, 1.0));
        }
    }
    return ScriptMatchingToken{candidateIds[*chosen], probability};
}

}  // namespace ombrisonic
