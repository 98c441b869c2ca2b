/*
 * Builds weighted transducers for measures, money, decimals and other classes out of table rows
 * and the number machines a caller passes in. Each builder gathers its alternatives, unites them
 * and, except for the helpers, wraps the union with classToken at the caller's cost. Where two
 * alternatives read the same input, a small extra cost on the plural one settles the choice.
 */
#include "RomanceClasses.h"

#include <cctype>

#include "ByteSets.h"

namespace textnorm::grammargen {
namespace {

// Above the exact reading of "1" with a unit, so the singular wins there.
constexpr float kRomancePluralCost = 0.01f;

}  // namespace


// Nothing is inserted between the two parts, so `minusSign` must write its own trailing space.
Fst signedBy(const Fst& minusSign, const Fst& body) {
    Fst negative = concat({&minusSign, &body});
    return unite({&body, &negative});
}

Fst markedDecimal(const Fst& whole, const std::string& zeroWord, const std::string& pointWord, const Fst& digit,
                  std::string_view marks) {
    std::vector<Fst> parts;
    for (const char mark : marks) {
        Fst digits0 = star(byteClass(bytesOf(kDigits), true));
        // Keeps `whole` to unbroken digits, even when that machine also reads grouped ones.
        Fst plainWhole = restrictInput(digits0, whole);
        Fst none = insert(zeroWord);
        Fst wholeOrNone = unite({&plainWhole, &none});
        Fst point = rewrite(std::string(1, mark), " " + pointWord + " ");
        Fst fraction = spelledDigits(digit);
        parts.push_back(concat({&wholeOrNone, &point, &fraction}));
    }
    return uniteAll(parts);
}

Fst romanceMeasure(const LanguageRules& rules, const Fst& one, const Fst& many, const Fst& minusSign, float cost) {
    const Rows units = rules.table("unit", 3);
    Rows letters;
    Rows others;
    for (const auto& row : units) {
        // The size counts bytes, so a symbol such as "°" in UTF-8 falls in `others`, as does "%",
        // which is no letter. The cast is needed because isalpha is undefined for negative char
        // values.
        const bool oneLetter = row[0].size() == 1 && std::isalpha(static_cast<unsigned char>(row[0][0]));
        (oneLetter ? letters : others).push_back(row);
    }
    std::vector<Fst> parts;
    for (int side = 0; side < 2; ++side) {
        const Rows& rows = side == 0 ? letters : others;
        if (rows.empty()) continue;
        Fst gap = side == 0 ? spaceGap() : optionalSpaceGap();
        Fst singular = stringMap(pairsOf(rows, 1));
        Fst pluralUnit = stringMap(pairsOf(rows, 2), kRomancePluralCost);
        parts.push_back(concat({&one, &gap, &singular}));
        parts.push_back(concat({&many, &gap, &pluralUnit}));
    }
    // The sign goes round the whole union, so the singular and the plural both take it.
    return classToken("measure", signedBy(minusSign, uniteAll(parts)), cost);
}

std::vector<std::string> millionWords(const Rows& scales, int fromScale) {
    std::vector<std::string> words;
    for (const auto& row : scales) {
        if (std::stoi(row.at(0)) < fromScale) continue;
        // Keeps what follows the last space: "un millón" gives "millón". With no space, rfind
        // returns npos and adding 1 wraps to 0, which keeps the whole word.
        for (const std::string& said : {row.at(1), row.at(2)}) words.push_back(said.substr(said.rfind(' ') + 1));
    }
    return words;
}

Fst romanceMoney(const LanguageRules& rules, const RomanceMoneyWords& words, float cost) {
    const Rows currencies = rules.table("money_units", 8);
    const Pairs moneyWords = rules.map("money_words");
    Fst mark = uniteAll({remove(","), remove(".")});
    // A zero fraction is read and says nothing, so "5,00" sounds like "5".
    Fst noCents = uniteAll({remove(",00"), remove(".00")});
    std::vector<Fst> forms;
    for (const auto& row : currencies) {
        Fst unitOne = rewrite("1", row[6] + " " + row[2]);
        // Writes nothing and only adds cost: `amount` may read "1" too, and the exact form above
        // must win.
        Fst dearer = insert({}, kRomancePluralCost);
        Fst amount = words.amount(row);
        Fst units = insert(" " + row[3]);
        Fst unitMany = concat({&dearer, &amount, &units});
        if (!words.millionWords.empty()) {
            // Splits the amounts by their last word so that each gets one unit form: 2000000 ends
            // in a million word and takes row[7], while 2000001 does not and takes row[3].
            Fst otherAmount = restrictLastWord(amount, words.millionWords, false);
            Fst other = concat({&dearer, &otherAmount, &units});
            Fst millions = restrictLastWord(amount, words.millionWords, true);
            Fst unitsAfterMillions = insert(" " + row[7]);
            Fst round = concat({&dearer, &millions, &unitsAfterMillions});
            unitMany = unite({&other, &round});
        }
        Fst whole = unite({&unitOne, &unitMany});
        Pairs centRows;
        // Starts at 1 because `noCents` handles "00".
        for (int c = 1; c < 100; ++c) {
            const std::string spoken = words.cents(row, c) + " " + (c == 1 ? row[4] : row[5]);
            centRows.emplace_back((c < 10 ? "0" : "") + std::to_string(c), spoken);
            // A single digit after the mark counts tens: "3,5" has 50 cents, the same as "3,50",
            // while "3,05" has 5.
            if (c % 10 == 0) centRows.emplace_back(std::to_string(c / 10), spoken);
        }
        Fst cents = stringMap(centRows);
        Fst joiner = insert(" " + lookupValue(moneyWords, "and") + " ");
        Fst centsAfter = concat({&mark, &joiner, &cents});
        Fst tail = optional(unite({&centsAfter, &noCents}));
        Fst wholeAndCents = concat({&whole, &tail});
        // The zero is dropped unsaid, so "0,50" and ",50" share one reading.
        Fst zeroWhole = optional(remove("0"));
        Fst centsOnly = concat({&zeroWhole, &mark, &cents});
        Fst zeroAmount = rewrite("0", lookupValue(moneyWords, "0") + " " + row[3]);
        Fst amounts = uniteAll({wholeAndCents, centsOnly, zeroAmount});
        Fst sign = remove(row[0]);
        // A front sign may touch the amount or stand apart; a sign after it needs at least one
        // whitespace byte. Any value but "front" in row[1] puts the sign after.
        Fst gap = row[1] == "front" ? star(byteClass(bytesOf(kWhitespace), false))
                                    : plus(byteClass(bytesOf(kWhitespace), false));
        forms.push_back(row[1] == "front" ? concat({&sign, &gap, &amounts}) : concat({&amounts, &gap, &sign}));
    }
    return classToken("money", uniteAll(forms), cost);
}

Fst romanceTelephone(const LanguageRules& rules, const Fst& digit, float cost, bool thousandsToo) {
    return classToken("telephone", telephoneReading(rules, digit, thousandsToo), cost);
}

Fst romanceElectronic(const LanguageRules& rules, float cost) {
    return classToken("electronic", electronicReading(rules), cost);
}

}  // namespace textnorm::grammargen
