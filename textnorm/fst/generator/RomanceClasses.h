#pragma once
// Classes the Spanish, French and Italian classifiers build the same way from
// their own words: decimals, measures, money, telephone numbers and addresses.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ClassTokens.h"
#include "SpelledClasses.h"

namespace textnorm::grammargen {

// `body`, or the minus sign then `body`.
Fst signedBy(const Fst& minusSign, const Fst& body);

// Whole part in plain digits read by `whole` (none reads as `zeroWord`), one
// of `marks`, the digits one by one: a second mark makes no decimal, so
// "1.000.000" stays a cardinal.
Fst markedDecimal(const Fst& whole, const std::string& zeroWord, const std::string& pointWord, const Fst& digit,
                  std::string_view marks = ",.");

// A number and a unit of unit.tsv: `one` and the singular after exactly 1,
// `many` (a whole number or a decimal) and the plural otherwise. A one-letter
// symbol stands after a space; any other may follow the digits.
Fst romanceMeasure(const LanguageRules& rules, const Fst& one, const Fst& many, const Fst& minusSign, float cost);

// How one language says the amounts of money_units.tsv rows.
struct RomanceMoneyWords {
    // The whole amount before the plural unit of this currency row.
    std::function<Fst(const std::vector<std::string>& row)> amount;
    // Minor units 1 to 99 before the minor unit of this currency row.
    std::function<std::string(const std::vector<std::string>& row, int cents)> cents;
    // Scale words after which the units are said as the table's last column
    // ("dos millones de euros"); none when the language joins them alike.
    std::vector<std::string> millionWords;
};

// The last words of the scale rows (k, one of it, the word after other counts)
// of scales.tsv from a million up: "millón" and "millones", "million" and
// "millions"; rows below `fromScale` are left out.
std::vector<std::string> millionWords(const Rows& scales, int fromScale);

// The amount and its unit, then the joiner of money_words.tsv and the cents;
// cents alone without the unit; zero with the plural unit. An amount that ends
// in one of the million words takes the units of the last column of
// money_units.tsv ("de euros", "d'euros", "di euro").
Fst romanceMoney(const LanguageRules& rules, const RomanceMoneyWords& words, float cost);

// Digit groups between separators, at least seven digits and one separator;
// each group said digit by digit, the groups joined as telephone_words.tsv says;
// digits grouped as thousands only after a word that announces the number.
Fst romanceTelephone(const LanguageRules& rules, const Fst& digit, float cost, bool thousandsToo = false);

// E-mail addresses and web addresses ("http://", "https://", "www."), spelled
// character by character with electronic.tsv; a letter or digit at either end.
Fst romanceElectronic(const LanguageRules& rules, float cost);

}  // namespace textnorm::grammargen
