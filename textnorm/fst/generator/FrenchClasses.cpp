// French classes of the classifier, put together from the tables the
// rule-based normalizer writes (tables/), so both paths speak a class the same
// way: its number words (ASCII, long scale), units, currencies, whitelist and
// the readings of ordinals, clock times and dates.

#include <string>

#include "ByteSets.h"
#include "ClassTokens.h"
#include "RomanceClasses.h"

namespace textnorm::grammargen {
namespace {

constexpr float kFrWhitelistCost = 0.50f;
constexpr float kFrMoneyCost = 0.52f;
constexpr float kFrMeasureCost = 0.55f;
constexpr float kFrDateCost = 0.56f;
constexpr float kFrTimeCost = 0.57f;
// "2:1", one digit on the right: a ratio or score, below a clock time.
constexpr float kFrRatioCost = 0.565f;
constexpr float kFrElectronicCost = 0.58f;
constexpr float kFrTelephoneCost = 0.60f;
// Two years joined by a dash ("1981-1989"), below a telephone number's groups.
constexpr float kFrYearRangeCost = 0.595f;
// After "téléphone", "appelez"...: digit groups are a telephone number, below
// the thousands a cardinal reads; the words stay plain words.
constexpr float kFrTelephoneAfterWordCost = 0.58f;
constexpr float kFrWordCost = 1.0f;
constexpr float kFrOrdinalCost = 0.62f;
constexpr float kFrDecimalCost = 0.63f;
constexpr float kFrCardinalCost = 0.65f;
// "1,000 km" is a thousand kilometres: the grouped reading goes before the decimal one.
constexpr float kFrMeasureDecimalCost = 0.001f;

// Digit group separators of a French number: none, space, no-break space, full stop, comma.
constexpr const char* kFrSeparators[] = {"", " ", "\xC2\xA0", ".", ","};

// Columns of card_hundreds.tsv: inside a longer number, and as the whole number ("deux cents").
constexpr std::size_t kFrInside = 1;
constexpr std::size_t kFrAlone = 2;
// Scales of three digits: mille, million, milliard, billion, billiard.
constexpr int kFrTopScale = 5;

struct French {
    const LanguageRules& rules;
    Rows hundreds;
    Rows scales;  // k, one of it, the word after other counts
    Pairs words;
    Fst digit;
    Fst separator;
    Fst number;  // a whole number without sign, leading zeros dropped

    explicit French(const LanguageRules& r)
        : rules(r), hundreds(r.table("card_hundreds", 3)), scales(r.table("scales", 3)), words(r.map("number_words")),
          digit(stringMap(r.map("digit"))), separator(separators()), number(plainNumber()) {}

    static Fst separators() {
        std::vector<Fst> parts;
        for (const char* sep : kFrSeparators) parts.push_back(*sep ? remove(sep) : insert({}));
        return compact(uniteAll(parts));
    }

    // Groups of three: `padded` reads "007" instead of "7"; rows from `from` on.
    Fst groups(bool padded, std::size_t column, const std::string& before, const std::string& after,
               int from = 1) const {
        Pairs rows;
        for (const auto& row : hundreds) {
            if (std::stoi(row[0]) < from) continue;
            rows.emplace_back(padded ? std::string(3 - row[0].size(), '0') + row[0] : row[0], before + row[column] + after);
        }
        return stringMap(rows);
    }

    // A group at scale k with its scale word; at k=0 `column` says whether it is the whole number.
    Fst groupAt(int k, bool padded, std::size_t column, const std::string& before) const {
        if (k == 0) return groups(padded, column, before, {});
        const auto& scale = scales.at(static_cast<std::size_t>(k - 1));
        Fst unit = rewrite(padded ? "001" : "1", before + scale.at(1));
        Fst others = groups(padded, kFrInside, before, " " + scale.at(2), 2);
        return unite({&unit, &others});
    }

    // A separator and three more digits at scale k; "000" is read and dropped.
    Fst inner(int k) const {
        Fst sep = separator;
        Fst said = groupAt(k, true, kFrInside, " ");
        Fst zeros = remove("000");
        Fst block = unite({&said, &zeros});
        return concat({&sep, &block});
    }

    // A whole number above zero up to 10^18 - 1, nested from the top group.
    Fst positive() const {
        Fst result = groupAt(kFrTopScale, false, kFrInside, {});
        for (int k = kFrTopScale - 1; k >= 0; --k) {
            Fst block = inner(k);
            Fst longer = concat({&result, &block});
            Fst here = groupAt(k, false, kFrAlone, {});
            result = unite({&longer, &here});
        }
        return compact(result);
    }

    Fst zero() const { return rewrite("0", lookupValue(words, "0")); }
    Fst minusSign() const { return rewrite("-", lookupValue(words, "-") + " "); }

    // A number, leading zeros read and dropped, or zero.
    Fst plainNumber() const {
        Fst zeros = star(remove("0"));
        Fst above = positive();
        Fst padded = concat({&zeros, &above});
        Fst manyZeros = star(remove("0"));
        Fst lastZero = zero();
        Fst onlyZeros = concat({&manyZeros, &lastZero});
        return compact(unite({&padded, &onlyZeros}));
    }

    // The number of plain digits (no separators), for years.
    Fst digitsNumber(int min, int max) const {
        Fst digits = repeat(byteClass(bytesOf(kDigits), true), min, max);
        return restrictInput(digits, number);
    }

    Fst decimalNumber() const {
        return markedDecimal(number, lookupValue(words, "0"), lookupValue(words, ","), digit);
    }

    Fst cardinal() const { return classToken("cardinal", withLetters(signedBy(minusSign(), number)), kFrCardinalCost); }
    Fst decimal() const { return classToken("decimal", signedBy(minusSign(), decimalNumber()), kFrDecimalCost); }
    Fst ordinal() const { return classToken("ordinal", stringMap(rules.map("ordinal")), kFrOrdinalCost); }

    Fst measure() const {
        Fst one = rewrite("1", lookupValue(pairsOf(hundreds, kFrAlone), "1"));
        Fst later = insert({}, kFrMeasureDecimalCost);
        Fst withMark = decimalNumber();
        Fst decimalMany = concat({&later, &withMark});
        Fst many = unite({&number, &decimalMany});
        return romanceMeasure(rules, one, many, minusSign(), kFrMeasureCost);
    }

    // "douze euros et cinquante centimes", "un euro", "une livre", "zero euros".
    Fst money() const {
        RomanceMoneyWords moneyWords;
        moneyWords.amount = [this](const std::vector<std::string>&) { return number; };
        moneyWords.cents = [this](const std::vector<std::string>&, int c) {
            return hundreds[static_cast<std::size_t>(c - 1)][kFrAlone];
        };
        // Groups of three digits: mille (1) takes no "de", million (2) and above do.
        moneyWords.millionWords = millionWords(scales, 2);
        return romanceMoney(rules, moneyWords, kFrMoneyCost);
    }

    Fst time() const { return classToken("time", stringMap(rules.map("time_hm")), kFrTimeCost); }
    Fst ratio() const { return classToken("score", stringMap(rules.map("ratio")), kFrRatioCost); }

    // "05/03/2020", "14 juillet 1789", "1er janvier", "January 15, 2024", "1980s".
    Fst date() const {
        Fst space = insert(" ");
        Fst dayMonth = stringMap(rules.map("date_dm"));
        Fst anyYear = digitsNumber(1, 9);
        Fst numeric = concat({&dayMonth, &space, &anyYear});
        Fst named = stringMap(rules.map("date_day_month"));
        Fst gap = spaceGap();
        Fst year = digitsNumber(4, 4);
        Fst yearAfter = concat({&gap, &year});
        Fst maybeYear = optional(yearAfter);
        Fst namedYear = concat({&named, &maybeYear});
        // "January 15, 2024" and "January 15 2024".
        Fst monthFirst = stringMap(rules.map("date_month_first"));
        Fst comma = optional(remove(","));
        Fst yearGap = spaceGap();
        Fst fourDigits = digitsNumber(4, 4);
        Fst yearLater = concat({&comma, &yearGap, &fourDigits});
        Fst maybeYearLater = optional(yearLater);
        Fst monthFirstYear = concat({&monthFirst, &maybeYearLater});
        Fst decade = stringMap(rules.map("decade"));
        return classToken("date", uniteAll({numeric, namedYear, monthFirstYear, decade}), kFrDateCost);
    }

    Fst whitelist() const { return classToken("abbreviation", stringMap(rules.map("whitelist")), kFrWhitelistCost); }
};

}  // namespace

LanguageClasses frenchClasses(const LanguageRules& rules) {
    const French fr(rules);
    LanguageClasses classes;
    classes.anywhere = {fr.whitelist(),
                        fr.money(),
                        fr.measure(),
                        fr.date(),
                        fr.ratio(),
                        fr.time(),
                        romanceElectronic(rules, kFrElectronicCost),
                        classToken("date", yearRangeReading(rules), kFrYearRangeCost),
                        romanceTelephone(rules, fr.digit, kFrTelephoneCost),
                        announcedTelephone(rules, romanceTelephone(rules, fr.digit, kFrTelephoneAfterWordCost, true),
                                           kFrWordCost),
                        fr.ordinal(),
                        fr.decimal(),
                        fr.cardinal()};
    return classes;
}

}  // namespace textnorm::grammargen
