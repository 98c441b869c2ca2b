#pragma once
// Readings several languages share, said character by character with their own
// tables: digits one by one, telephone numbers, e-mail and web addresses. Each
// language wraps them in its own class token.

#include "ClassTokens.h"

namespace textnorm::grammargen {

// One digit word, then " " and a digit word per further digit.
Fst spelledDigits(const Fst& digit);

// Digit groups between separators, at least seven digits and one separator;
// each group said digit by digit, the groups joined as telephone_words.tsv says.
Fst telephoneReading(const LanguageRules& rules, const Fst& digit);

// E-mail addresses and web addresses ("http://", "https://", "www."), spelled
// character by character with electronic.tsv; a letter or digit at either end.
Fst electronicReading(const LanguageRules& rules);

}  // namespace textnorm::grammargen
