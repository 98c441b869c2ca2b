// Spanish classes of the classifier, put together from the tables the
// rule-based normalizer writes (tables/), so both paths speak a class the same
// way: its number words (with their accents, "veintiún" before a noun), units, currencies,
// whitelist and the readings of ordinals, clock times and dates.

#include <algorithm>
#include <stdexcept>

#include "ByteSets.h"
#include "ClassTokens.h"
#include "RomanceClasses.h"
#include "SpelledClasses.h"

namespace textnorm::grammargen {
namespace {

constexpr float kEsWhitelistCost = 0.50f;
constexpr float kEsMoneyCost = 0.52f;
constexpr float kEsMeasureCost = 0.55f;
constexpr float kEsDateCost = 0.56f;
constexpr float kEsTimeCost = 0.57f;
// "2:1", one digit on the right: a ratio or score, below a clock time.
constexpr float kEsRatioCost = 0.565f;
constexpr float kEsElectronicCost = 0.58f;
// Thousands grouped by full stops ("1.000.000"): below telephone numbers and decimals.
constexpr float kEsGroupedCost = 0.59f;
constexpr float kEsTelephoneCost = 0.60f;
// Two years joined by a dash ("1981-1989"), below a telephone number's groups.
constexpr float kEsYearRangeCost = 0.595f;
// After "teléfono" digit groups are a telephone number, below thousands grouped
// by full stops ("teléfono 612.345.678").
constexpr float kEsTelephoneAfterWordCost = 0.58f;
constexpr float kEsWordCost = 1.0f;
constexpr float kEsOrdinalCost = 0.62f;
constexpr float kEsDecimalCost = 0.63f;
constexpr float kEsCardinalCost = 0.65f;

// Digit group separators of a Spanish number: none, space, no-break space, full stop, comma.
constexpr const char* kEsSeparators[] = {"", " ", "\xC2\xA0", ".", ","};

// Columns of card_hundreds.tsv.
constexpr std::size_t kEsSaid = 1;
constexpr std::size_t kEsBeforeNoun = 2;

struct Spanish {
    const LanguageRules& rules;
    Rows hundreds;  // value, words, words before a noun
    Rows scales;    // 1 (millon) and 2 (billon): one of it, the plural word
    Pairs words;
    Fst digit;
    Fst separator;
    // The whole-number machines, built once: several classes hold copies.
    Fst saidNumber;
    Fst nounNumber;

    explicit Spanish(const LanguageRules& r)
        : rules(r), hundreds(r.table("card_hundreds", 3)), scales(r.table("scales", 3)), words(r.map("number_words")),
          digit(stringMap(r.map("digit"))), separator(separators()), saidNumber(plainNumber(kEsSaid)),
          nounNumber(plainNumber(kEsBeforeNoun)) {}

    const Fst& numberFor(std::size_t column) const { return column == kEsSaid ? saidNumber : nounNumber; }

    // The number of plain digits (no separators), `min` to `max` of them.
    Fst digitsNumber(int min, int max) const {
        Fst digits = repeat(byteClass(bytesOf(kDigits), true), min, max);
        return restrictInput(digits, saidNumber);
    }

    static Fst separators() {
        std::vector<Fst> parts;
        for (const char* sep : kEsSeparators) parts.push_back(*sep ? remove(sep) : insert({}));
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

    std::string plural(int k) const { return " " + scales.at(static_cast<std::size_t>(k - 1)).at(2); }
    std::string one(int k) const { return scales.at(static_cast<std::size_t>(k - 1)).at(1); }

    // The low group of a block; at k=0 it ends the number, so `column` may say it before a noun.
    Fst low(bool padded, int k, std::size_t column, const std::string& before) const {
        if (k == 0) return groups(padded, column, before, {});
        Fst unit = rewrite(padded ? "001" : "1", before + one(k));
        Fst others = groups(padded, kEsSaid, before, plural(k), 2);
        return unite({&unit, &others});
    }

    // The thousands of a block and the group after it: "mil", "dos mil trescientos".
    Fst withThousands(bool padded, int k, std::size_t column, const std::string& before) const {
        const std::string thousand = lookupValue(words, "1000");
        Fst unit = rewrite(padded ? "001" : "1", before + thousand);
        Fst others = groups(padded, kEsSaid, before, " " + lookupValue(words, "x000"), 2);
        Fst high = unite({&unit, &others});
        Fst sep = separator;
        Fst rest = groups(true, column, " ", {});
        Fst zeros = remove("000");
        Fst tail = unite({&rest, &zeros});
        Fst scale = insert(k == 0 ? std::string() : plural(k));
        return concat({&high, &sep, &tail, &scale});
    }

    // The leading block at scale k (millones for k=1, billones for k=2).
    Fst lead(int k, std::size_t column) const {
        Fst small = low(false, k, column, {});
        Fst large = withThousands(false, k, column, {});
        return unite({&small, &large});
    }

    // A separator and six more digits at scale k; all zeros are read and dropped.
    Fst inner(int k, std::size_t column) const {
        Fst sep = separator;
        Fst zeros = remove("000");
        Fst emptyHigh = concat({&zeros, &sep});
        Fst small = low(true, k, column, " ");
        Fst onlyLow = concat({&emptyHigh, &small});
        Fst large = withThousands(true, k, column, " ");
        Fst allZeros = remove("000");
        Fst none = concat({&emptyHigh, &allZeros});
        Fst block = uniteAll({onlyLow, large, none});
        return concat({&sep, &block});
    }

    // A whole number above zero up to 10^18 - 1, nested from the top block.
    Fst positive(std::size_t column) const {
        Fst result = lead(2, column);
        for (int k = 1; k >= 0; --k) {
            Fst block = inner(k, column);
            Fst longer = concat({&result, &block});
            Fst here = lead(k, column);
            result = unite({&longer, &here});
        }
        return compact(result);
    }

    Fst zero() const { return rewrite("0", lookupValue(words, "0")); }
    Fst minusSign() const { return rewrite("-", lookupValue(words, "-") + " "); }

    // A number, leading zeros read and dropped, or zero.
    Fst plainNumber(std::size_t column) const {
        Fst zeros = star(remove("0"));
        Fst number = positive(column);
        Fst padded = concat({&zeros, &number});
        Fst manyZeros = star(remove("0"));
        Fst lastZero = zero();
        Fst onlyZeros = concat({&manyZeros, &lastZero});
        return compact(unite({&padded, &onlyZeros}));
    }

    Fst signedOf(const Fst& body) const { return signedBy(minusSign(), body); }

    Fst cardinal() const { return classToken("cardinal", withLetters(signedOf(saidNumber)), kEsCardinalCost); }

    // One to three digits, the first not 0, then groups of a full stop and three
    // digits: how Spanish writes thousands ("2.500", "1.000.000").
    static Fst pointGroupedDigits() {
        Fst d = byteClass(bytesOf(kDigits), true);
        Fst first = byteClass(bytesOf("123456789"), true);
        Fst more = repeat(d, 0, 2);
        Fst point = byteClass(bytesOf("."), true);
        Fst three = repeat(d, 3, 3);
        Fst group = concat({&point, &three});
        Fst groups = plus(group);
        return concat({&first, &more, &groups});
    }

    // The whole part read from plain or point-grouped digits, none read as zero, a
    // comma, the digits one by one; or plain digits, a full stop that does not group
    // thousands, the digits one by one.
    Fst decimalNumber() const {
        Fst d = byteClass(bytesOf(kDigits), true);
        Fst digits0 = star(d);
        Fst plainWhole = restrictInput(digits0, saidNumber);
        Fst none = insert(lookupValue(words, "0"));
        Fst groupedWhole = restrictInput(pointGroupedDigits(), saidNumber);
        Fst commaWhole = uniteAll({plainWhole, none, groupedWhole});
        Fst comma = rewrite(",", " " + lookupValue(words, ",") + " ");
        Fst fraction = spelledDigits(digit);
        Fst afterComma = concat({&commaWhole, &comma, &fraction});
        Fst pointWhole = unite({&plainWhole, &none});
        Fst stop = rewrite(".", " " + lookupValue(words, ",") + " ");
        Fst afterStop = concat({&pointWhole, &stop, &fraction});
        // "1.5", "1.5000", "0.500", "1234.567": not three digits after the stop, or a whole part that cannot lead a group.
        Fst point = byteClass(bytesOf("."), true);
        Fst digits = plus(d);
        Fst shortFraction = repeat(d, 1, 2);
        Fst four = repeat(d, 4, 4);
        Fst fourUp = concat({&four, &digits0});
        Fst notThree = unite({&shortFraction, &fourUp});
        Fst anyWhole = concat({&digits0, &point, &notThree});
        Fst zero = byteClass(bytesOf("0"), true);
        Fst zeroLed = concat({&zero, &digits0});
        Fst wide = concat({&four, &digits0});
        Fst empty = insert({});
        Fst noLead = uniteAll({empty, zeroLed, wide});
        Fst three = repeat(d, 3, 3);
        Fst threeAfter = concat({&noLead, &point, &three});
        Fst accepted = unite({&anyWhole, &threeAfter});
        Fst pointDecimal = restrictInput(accepted, afterStop);
        return compact(unite({&afterComma, &pointDecimal}));
    }

    // Point-grouped thousands read as their value, with or without a decimal comma
    // after them, ahead of the telephone reading of digit groups.
    // "912.345.678": a telephone number's shape, never hundreds of millions.
    static Fst telephoneShape() {
        Fst anyDigit = byteClass(bytesOf(kDigits), true);
        Fst high = byteClass(bytesOf("6789"), true);
        Fst two = repeat(anyDigit, 2, 2);
        Fst three = repeat(anyDigit, 3, 3);
        Fst point = rewrite(".", ".");
        Fst group = concat({&point, &three});
        return concat({&high, &two, &group, &group});
    }

    Fst grouped() const {
        Fst whole = restrictInputExcept(telephoneShape(), restrictInput(pointGroupedDigits(), saidNumber));
        Fst cardinalGroups = classToken("cardinal", signedOf(whole), kEsGroupedCost);
        Fst groupedWhole = restrictInput(pointGroupedDigits(), saidNumber);
        Fst comma = rewrite(",", " " + lookupValue(words, ",") + " ");
        Fst fraction = spelledDigits(digit);
        Fst withComma = concat({&groupedWhole, &comma, &fraction});
        Fst decimalGroups = classToken("decimal", signedOf(withComma), kEsGroupedCost);
        return unite({&cardinalGroups, &decimalGroups});
    }

    Fst decimal() const { return classToken("decimal", signedOf(decimalNumber()), kEsDecimalCost); }

    // Up to 999 from the table; above it, a mark with its "." or indicator
    // reads as the cardinal, as the rule path says them (letters alone there
    // are the number's and its letters': "52115a"). Leading zeros are read and dropped.
    Fst ordinal() const {
        Fst small = stringMap(rules.map("ordinal"));
        Fst first = byteClass(bytesOf("123456789"), true);
        Fst rest = repeat(byteClass(bytesOf(kDigits), true), 3, 17);
        Fst digits = concat({&first, &rest});
        Fst number = restrictInput(digits, saidNumber);
        std::vector<Fst> marks;
        for (const char* mark : {".o", ".a", ".er", ".os", ".as", ".\u00BA", ".\u00AA", "\u00BA", "\u00AA"}) {
            marks.push_back(remove(mark));
        }
        Fst mark = uniteAll(marks);
        Fst large = concat({&number, &mark});
        Fst zeros = star(remove("0"));
        Fst value = unite({&small, &large});
        return classToken("ordinal", concat({&zeros, &value}), kEsOrdinalCost);
    }

    // A number and a unit: "un" and the singular after exactly 1, the plural otherwise.
    Fst measure() const {
        Fst oneAmount = rewrite("1", lookupValue(pairsOf(hundreds, kEsBeforeNoun), "1"));
        const Fst& whole = nounNumber;
        Fst withMark = decimalNumber();
        Fst many = unite({&whole, &withMark});
        return romanceMeasure(rules, oneAmount, many, minusSign(), kEsMeasureCost);
    }

    // The amount and its unit, then "con" and the cents; cents alone without the unit.
    Fst money() const {
        const std::string un = lookupValue(pairsOf(hundreds, kEsBeforeNoun), "1");
        RomanceMoneyWords moneyWords;
        moneyWords.amount = [this, un](const std::vector<std::string>& row) {
            return numberFor(row[6] != un ? kEsSaid : kEsBeforeNoun);
        };
        moneyWords.cents = [this](const std::vector<std::string>&, int c) {
            return hundreds[static_cast<std::size_t>(c - 1)][kEsBeforeNoun];
        };
        // Blocks of six digits: millón is the first scale.
        moneyWords.millionWords = millionWords(scales, 1);
        return romanceMoney(rules, moneyWords, kEsMoneyCost);
    }

    // A scale word after an amount, sign in front ("$2,5 millones", "$3 mil
    // millones"): the number, a decimal's digits one by one after "coma", then
    // the scale and the units as the table says. A comma is always the decimal
    // mark there; a full stop only where it does not group thousands.
    Fst scaledMoney() const {
        // Counts below a million, so that each sign's copy of the number stays small.
        Fst d = byteClass(bytesOf(kDigits), true);
        Fst digits = plus(d);
        Fst upToSix = repeat(d, 1, 6);
        Fst point = byteClass(bytesOf("."), true);
        Fst three = repeat(d, 3, 3);
        Fst lead = repeat(d, 1, 3);
        Fst grouped = concat({&lead, &point, &three});
        Fst wholeInput = unite({&upToSix, &grouped});
        // The leading block alone reads every count below a million, as the whole number machine would.
        const Fst count = this->lead(0, kEsSaid);
        Fst whole = compact(restrictInput(wholeInput, count));
        Fst plainWhole = compact(restrictInput(upToSix, count));
        Fst fraction = spelledDigits(digit);
        Fst comma = rewrite(",", " " + lookupValue(words, ",") + " ");
        Fst afterComma = concat({&comma, &fraction});
        // Not three digits after the full stop: "1.000" groups thousands.
        Fst shortFraction = repeat(d, 1, 2);
        Fst four = repeat(d, 4, 4);
        Fst longFraction = concat({&four, &digits});
        Fst pointDigits = uniteAll({shortFraction, four, longFraction});
        Fst stop = rewrite(".", " " + lookupValue(words, ",") + " ");
        Fst pointFraction = restrictInput(pointDigits, spelledDigits(digit));
        Fst afterStop = concat({&stop, &pointFraction});
        Fst marks = unite({&afterComma, &afterStop});
        Fst withMark = concat({&plainWhole, &marks});
        // Compacted once: each sign holds its own copy.
        Fst number = compact(unite({&whole, &withMark}));
        const Rows rows = rules.table("money_scale", 3);
        Fst gap = star(byteClass(bytesOf(kWhitespace), false));
        std::vector<Fst> forms;
        std::vector<std::string> signs;
        for (const auto& row : rows) {
            if (std::find(signs.begin(), signs.end(), row[0]) == signs.end()) signs.push_back(row[0]);
        }
        for (const std::string& sign : signs) {
            Pairs said;
            for (const auto& row : rows) {
                if (row[0] == sign) said.emplace_back(row[1], " " + row[2]);
            }
            Fst mark = remove(sign);
            Fst scale = stringMap(said);
            forms.push_back(concat({&mark, &gap, &number, &gap, &scale}));
        }
        return classToken("money", uniteAll(forms), kEsMoneyCost);
    }

    Fst time() const { return classToken("time", stringMap(rules.map("time_hm")), kEsTimeCost); }
    Fst ratio() const { return classToken("score", stringMap(rules.map("ratio")), kEsRatioCost); }

    // "5/3/2020", "5/3/20", "5 de mayo", "5 de mayo de 2020", "January 15, 2024", "1990s".
    Fst date() const {
        // A numeric date takes a year of any length, as the rule path does; a named one four digits.
        Fst anyYear = digitsNumber(1, 9);
        Fst space = insert(" ");
        Fst dayMonth = stringMap(rules.map("date_dm"));
        Fst numeric = concat({&dayMonth, &space, &anyYear});
        Fst year = digitsNumber(4, 4);
        Fst named = stringMap(rules.map("date_day_month"));
        Fst gapDe = spaceGap();
        const std::string deWord = lookupValue(rules.map("date_words"), "de");
        Fst de = rewrite("de", deWord);
        Fst gapYear = spaceGap();
        Fst yearAfter = concat({&gapDe, &de, &gapYear, &year});
        Fst maybeYear = optional(yearAfter);
        Fst namedYear = concat({&named, &maybeYear});
        // English month names: "January 15, 2024" and "January 15 2024" say "de" before the year.
        Fst monthFirst = stringMap(rules.map("date_month_first"));
        Fst comma = optional(remove(","));
        Fst yearGap = spaceGap();
        Fst deLater = insert(deWord + " ");
        Fst yearLater = concat({&comma, &yearGap, &deLater, &year});
        Fst maybeYearLater = optional(yearLater);
        Fst monthFirstYear = concat({&monthFirst, &maybeYearLater});
        Fst decade = stringMap(rules.map("decade"));
        return classToken("date", uniteAll({numeric, namedYear, monthFirstYear, decade}), kEsDateCost);
    }

    // Thousands grouped by full stops, save a telephone number's shape
    // ("912.345.678": three groups of three opening with 6 to 9).
    static Fst pointGroupedNumber() {
        Fst anyDigit = byteClass(bytesOf(kDigits), true);
        Fst point = rewrite(".", ".");
        Fst three = repeat(anyDigit, 3, 3);
        Fst group = concat({&point, &three});
        Fst groups = plus(group);
        Fst nonZero = byteClass(bytesOf("123456789"), true);
        Fst upToOne = repeat(anyDigit, 0, 1);
        Fst shortLead = concat({&nonZero, &upToOne, &groups});
        Fst low = byteClass(bytesOf("12345"), true);
        Fst two = repeat(anyDigit, 2, 2);
        Fst lowLead = concat({&low, &two, &groups});
        Fst high = byteClass(bytesOf("6789"), true);
        Fst oneGroup = concat({&high, &two, &group});
        Fst longerThanPhone = concat({&high, &two, &group, &group, &groups});
        return uniteAll({shortLead, lowLead, oneGroup, longerThanPhone});
    }

    // Digits grouped by spaces as thousands are ("912 345 678" alone).
    static Fst spaceGroupedNumber() {
        Fst anyDigit = byteClass(bytesOf(kDigits), true);
        Fst nonZero = byteClass(bytesOf("123456789"), true);
        Fst more = repeat(anyDigit, 0, 2);
        Fst space = rewrite(" ", " ");
        Fst three = repeat(anyDigit, 3, 3);
        Fst group = concat({&space, &three});
        Fst groups = plus(group);
        return concat({&nonZero, &more, &groups});
    }

    Fst telephone() const {
        Fst excluded = uniteAll({pointGroupedNumber(), spaceGroupedNumber()});
        return classToken("telephone", restrictInputExcept(excluded, telephoneReading(rules, digit, true)),
                          kEsTelephoneCost);
    }

    // "teléfono 612.345.678", "Mi teléfono es 912 345 678": the words as written,
    // then the number in groups; "1.200.000 pesos" after it stays an amount.
    Fst telephoneAfterWord() const {
        Fst number = classToken("telephone", restrictInputExcept(pointGroupedNumber(), telephoneReading(rules, digit, true)),
                                kEsTelephoneAfterWordCost);
        return announcedTelephone(rules, number, kEsWordCost);
    }

    // "612.345.678 euros": a currency name after a telephone number's shape
    // makes it an amount; the name as written, after the number's words.
    Fst amountBeforeCurrencyWord() const {
        Fst whole = restrictInput(telephoneShape(), restrictInput(pointGroupedDigits(), saidNumber));
        std::vector<Fst> names;
        for (const auto& row : rules.map("currency_word")) {
            std::string title = row.first;
            title[0] = static_cast<char>(title[0] - 'a' + 'A');
            for (const std::string& form : {row.first, title}) names.push_back(rewrite(form, form));
        }
        Fst name = uniteAll(names);
        Fst gap = spaceGap();
        Fst body = concat({&whole, &gap, &name});
        return classToken("cardinal", body, kEsGroupedCost);
    }

    Fst electronic() const { return romanceElectronic(rules, kEsElectronicCost); }

    Fst whitelist() const { return classToken("abbreviation", stringMap(rules.map("whitelist")), kEsWhitelistCost); }
};

}  // namespace

LanguageClasses spanishClasses(const LanguageRules& rules) {
    const Spanish es(rules);
    LanguageClasses classes;
    classes.anywhere = {es.whitelist(), es.money(),     es.scaledMoney(), es.measure(), es.date(),     es.ratio(), es.time(),     es.electronic(),
                        es.grouped(),   es.amountBeforeCurrencyWord(), classToken("date", yearRangeReading(rules), kEsYearRangeCost), es.telephone(), es.telephoneAfterWord(), es.ordinal(), es.decimal(), es.cardinal()};
    return classes;
}

}  // namespace textnorm::grammargen
