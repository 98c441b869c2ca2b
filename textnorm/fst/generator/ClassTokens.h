#pragma once
// Pieces every language's classifier puts its class tokens together with.

#include <string>
#include <string_view>
#include <vector>

#include "FstBuilders.h"
#include "RuleData.h"

namespace textnorm::grammargen {

// tokens { <cls> { words: "<what body writes>" preserve_order: true } }; `cost`
// ranks this reading against the others of the same text.
Fst classToken(std::string_view cls, const Fst& body, float cost);

// tokens { name: "<what body writes>" }: a plain word.
Fst nameToken(const Fst& body);

// tokens { <cls> { <fields> } } without preserve_order: the verbalizer then
// picks the order it speaks the fields in.
Fst unorderedToken(std::string_view cls, const Fst& fields, float cost);

// <key>: "<what body writes>"
Fst field(std::string_view key, const Fst& body);

// One or more whitespace bytes read, one space written.
Fst spaceGap();
// As spaceGap, or nothing read and a space written.
Fst optionalSpaceGap();

// A cardinal class's number, and the same with small letters glued after it
// that no class reads ("52115a", "2000000b"): the letters kept as written
// after a space, as the rule path's read_lettered_number says them, a little
// dearer than the number alone. Capitals make serials ("12B"), left as
// written. One copy of the number machine, so every sentence pays nothing more.
inline constexpr float kLetteredCost = 0.03f;
Fst withLetters(const Fst& number);

// A unit symbol spelled as a word ("in"): read only glued to its number, as the
// rule path's `tn::detail::in_is_a_word` says.
bool isWordSymbol(const std::string& symbol);

// A table whose rows with an empty output become "read and drop".
Fst mapOrDrop(const Pairs& rows, std::string_view before);

// The output of the row whose input is `key`; throws when there is none.
std::string lookupValue(const Pairs& rows, const std::string& key);

// The rows of `rows` whose input passes `keep`.
Pairs filterRows(const Pairs& rows, bool (*keep)(const std::string& input));

// The classes of one language's classifier, or none when it has only the shared ones.
std::vector<Fst> englishClasses(const LanguageRules& rules);
// English readings written as a plain word's ("A4" is "A four").
std::vector<Fst> englishWordReadings(const LanguageRules& rules);

struct LanguageClasses {
    std::vector<Fst> anywhere;
    // Readings a plain word's token writes instead of the word, each with its
    // cost at its end: they share the word's first bytes ("A" of "A4").
    std::vector<Fst> asWords;
    // Classes read only where whitespace follows (never at the end of the text).
    std::vector<Fst> beforeSpace;
};

LanguageClasses germanClasses(const LanguageRules& rules);
LanguageClasses spanishClasses(const LanguageRules& rules);
LanguageClasses hindiClasses(const LanguageRules& rules);
LanguageClasses frenchClasses(const LanguageRules& rules);
LanguageClasses italianClasses(const LanguageRules& rules);

}  // namespace textnorm::grammargen
