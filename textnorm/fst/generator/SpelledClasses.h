#pragma once
// Readings several languages share, said character by character with their own
// tables: digits one by one, telephone numbers, e-mail and web addresses. Each
// language wraps them in its own class token.

#include "ClassTokens.h"

namespace textnorm::grammargen {

// One digit word, then " " and a digit word per further digit.
Fst spelledDigits(const Fst& digit);

// `number`, but a run of plain digits that opens with 0 and holds more than
// one ("079", "00399") said digit by digit, as the rule path's cardinals say
// codes: a number's words would drop its zeros.
Fst zeroLedKept(const Fst& number, const Fst& digit);

// Digits grouped as a number's thousands are ("1 234 567", "12.345"): one to
// three digits, the first not 0, then groups of three after one separator.
Fst thousandsGroupedDigits();

// Digit groups between separators, at least seven digits and one separator;
// each group said digit by digit, the groups joined as telephone_words.tsv says.
// Digits grouped as thousands are a number, not a telephone number, unless
// `thousandsToo` (a word announced the number).
Fst telephoneReading(const LanguageRules& rules, const Fst& digit, bool thousandsToo = false);

// A word of `table` (phone_word.tsv, score_word.tsv) that announces a number,
// as written (its first letter in either case, ".", ":" or "," glued after
// it), up to three of its linking words or lone colons, each a plain word
// costing `wordCost`, then `number`: "Mi teléfono es 912.345.678".
Fst announcedNumber(const LanguageRules& rules, const std::string& table, const Fst& number, float wordCost);

// announcedNumber over phone_word.tsv.
Fst announcedTelephone(const LanguageRules& rules, const Fst& number, float wordCost);

// "1981-1989": two years of year_range.tsv joined by a dash of
// year_range_words.tsv, said with the word it gives between them (and its
// "after" word behind them), as the rule path's year ranges.
Fst yearRangeReading(const LanguageRules& rules);

// E-mail addresses and web addresses ("http://", "https://", "www."), spelled
// character by character with electronic.tsv; a letter or digit at either end.
Fst electronicReading(const LanguageRules& rules);

}  // namespace textnorm::grammargen
