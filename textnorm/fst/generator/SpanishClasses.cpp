// Spanish classes of the classifier, put together from the tables the
// rule-based normalizer writes (tables/), so both paths speak a class the same
// way: its number words (ASCII, "veintiun" before a noun), units, currencies,
// whitelist and the readings of ordinals, clock times and dates.

#include <cctype>
#include <stdexcept>

#include "ByteSets.h"
#include "ClassTokens.h"

namespace textnorm::grammargen {
namespace {

constexpr float kEsWhitelistCost = 0.50f;
constexpr float kEsMoneyCost = 0.52f;
constexpr float kEsMeasureCost = 0.55f;
constexpr float kEsDateCost = 0.56f;
constexpr float kEsTimeCost = 0.57f;
constexpr float kEsElectronicCost = 0.58f;
constexpr float kEsTelephoneCost = 0.60f;
constexpr float kEsOrdinalCost = 0.62f;
constexpr float kEsDecimalCost = 0.63f;
constexpr float kEsCardinalCost = 0.65f;
// Above the exact reading of "1" with a unit ("un"), so the singular wins there.
constexpr float kEsPluralCost = 0.01f;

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

    explicit Spanish(const LanguageRules& r)
        : rules(r), hundreds(r.table("card_hundreds", 3)), scales(r.table("scales", 3)), words(r.map("number_words")),
          digit(stringMap(r.map("digit"))), separator(separators()) {}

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

    Fst spelled() const {
        Fst space = insert(" ");
        Fst next = concat({&space, &digit});
        Fst more = star(next);
        return concat({&digit, &more});
    }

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

    Fst signedOf(const Fst& body) const {
        Fst sign = minusSign();
        Fst negative = concat({&sign, &body});
        return unite({&body, &negative});
    }

    Fst cardinal() const { return classToken("cardinal", signedOf(plainNumber(kEsSaid)), kEsCardinalCost); }

    // Whole part in plain digits (none reads as zero), decimal mark, digits one
    // by one: a second mark makes no decimal, so "1.000.000" stays a cardinal.
    Fst markedNumber(std::string_view mark) const {
        Fst digits0 = star(byteClass(bytesOf(kDigits), true));
        Fst whole = restrictInput(digits0, plainNumber(kEsSaid));
        Fst none = insert(lookupValue(words, "0"));
        Fst wholeOrNone = unite({&whole, &none});
        Fst point = rewrite(mark, " " + lookupValue(words, ",") + " ");
        Fst fraction = spelled();
        return concat({&wholeOrNone, &point, &fraction});
    }

    Fst decimalNumber() const {
        Fst comma = markedNumber(",");
        Fst point = markedNumber(".");
        return unite({&comma, &point});
    }

    Fst decimal() const { return classToken("decimal", signedOf(decimalNumber()), kEsDecimalCost); }

    Fst ordinal() const { return classToken("ordinal", stringMap(rules.map("ordinal")), kEsOrdinalCost); }

    // A number and a unit: "un" and the singular after exactly 1, the plural otherwise.
    Fst measure() const {
        const Rows units = rules.table("unit", 3);
        Rows letters;
        Rows others;
        for (const auto& row : units) {
            const bool oneLetter = row[0].size() == 1 && std::isalpha(static_cast<unsigned char>(row[0][0]));
            (oneLetter ? letters : others).push_back(row);
        }
        Fst oneAmount = rewrite("1", lookupValue(pairsOf(hundreds, kEsBeforeNoun), "1"));
        Fst whole = plainNumber(kEsBeforeNoun);
        Fst withMark = decimalNumber();
        Fst many = unite({&whole, &withMark});
        std::vector<Fst> parts;
        for (int side = 0; side < 2; ++side) {
            const Rows& rows = side == 0 ? letters : others;
            if (rows.empty()) continue;
            // A one-letter symbol stands after a space; any other may follow the digits.
            Fst gap = side == 0 ? spaceGap() : optionalSpaceGap();
            Fst singular = stringMap(pairsOf(rows, 1));
            Fst pluralUnit = stringMap(pairsOf(rows, 2), kEsPluralCost);
            parts.push_back(concat({&oneAmount, &gap, &singular}));
            parts.push_back(concat({&many, &gap, &pluralUnit}));
        }
        return classToken("measure", signedOf(uniteAll(parts)), kEsMeasureCost);
    }

    // The amount and its unit, then "con" and the cents; cents alone without the unit.
    Fst money() const {
        const Rows currencies = rules.table("money_units", 7);
        const Pairs moneyWords = rules.map("money_words");
        Fst mark = uniteAll({remove(","), remove(".")});
        Fst noCents = uniteAll({remove(",00"), remove(".00")});
        std::vector<Fst> forms;
        for (const auto& row : currencies) {
            const bool feminine = row[6] != lookupValue(pairsOf(hundreds, kEsBeforeNoun), "1");
            Fst unitOne = rewrite("1", row[6] + " " + row[2]);
            Fst dearer = insert({}, kEsPluralCost);
            Fst amount = plainNumber(feminine ? kEsSaid : kEsBeforeNoun);
            Fst units = insert(" " + row[3]);
            Fst unitMany = concat({&dearer, &amount, &units});
            Fst whole = unite({&unitOne, &unitMany});
            Pairs centRows;
            for (int c = 1; c < 100; ++c) {
                const std::string spoken = hundreds[static_cast<std::size_t>(c - 1)][kEsBeforeNoun] + " " +
                                           (c == 1 ? row[4] : row[5]);
                centRows.emplace_back((c < 10 ? "0" : "") + std::to_string(c), spoken);
                if (c % 10 == 0) centRows.emplace_back(std::to_string(c / 10), spoken);
            }
            Fst cents = stringMap(centRows);
            Fst joiner = insert(" " + lookupValue(moneyWords, "and") + " ");
            Fst centsAfter = concat({&mark, &joiner, &cents});
            Fst tail = optional(unite({&centsAfter, &noCents}));
            Fst wholeAndCents = concat({&whole, &tail});
            Fst zeroWhole = optional(remove("0"));
            Fst centsOnly = concat({&zeroWhole, &mark, &cents});
            Fst zeroAmount = rewrite("0", lookupValue(moneyWords, "0") + " " + row[3]);
            Fst amounts = uniteAll({wholeAndCents, centsOnly, zeroAmount});
            Fst sign = remove(row[0]);
            Fst gap = row[1] == "front" ? star(byteClass(bytesOf(kWhitespace), false)) : plus(byteClass(bytesOf(kWhitespace), false));
            forms.push_back(row[1] == "front" ? concat({&sign, &gap, &amounts}) : concat({&amounts, &gap, &sign}));
        }
        return classToken("money", uniteAll(forms), kEsMoneyCost);
    }

    Fst time() const { return classToken("time", stringMap(rules.map("time_hm")), kEsTimeCost); }

    // "5/3/2020", "5 de mayo", "5 de mayo de 2020".
    Fst date() const {
        Fst year = stringMap(rules.map("year"));
        Fst space = insert(" ");
        Fst dayMonth = stringMap(rules.map("date_dm"));
        Fst numeric = concat({&dayMonth, &space, &year});
        Fst named = stringMap(rules.map("date_day_month"));
        Fst gapDe = spaceGap();
        Fst de = rewrite("de", lookupValue(rules.map("date_words"), "de"));
        Fst gapYear = spaceGap();
        Fst yearAfter = concat({&gapDe, &de, &gapYear, &year});
        Fst maybeYear = optional(yearAfter);
        Fst namedYear = concat({&named, &maybeYear});
        return classToken("date", unite({&numeric, &namedYear}), kEsDateCost);
    }

    // Digit groups between separators, at least seven digits and one separator;
    // each group said digit by digit, the groups joined by a comma.
    Fst telephone() const {
        const Pairs phoneWords = rules.map("telephone_words");
        const std::string separatorBytes = " ()-.";
        Fst plusSign = rewrite("+", lookupValue(phoneWords, "+") + " ");
        Fst maybePlus = optional(plusSign);
        Fst openParen = optional(remove("("));
        Fst group = spelled();
        Fst joiner = insert(lookupValue(phoneWords, "group") + " ");
        Fst seps = plus(byteClass(bytesOf(separatorBytes), false));
        Fst between = concat({&joiner, &seps});
        Fst next = concat({&between, &group});
        Fst more = plus(next);
        Fst body = concat({&maybePlus, &openParen, &group, &more});
        // Input with at least seven digits.
        Fst other = star(byteClass(bytesOf(separatorBytes + "+"), true));
        Fst oneDigit = byteClass(bytesOf(kDigits), true);
        Fst digitAfter = concat({&other, &oneDigit});
        Fst seven = repeat(digitAfter, 7, 7);
        Fst rest = star(byteClass(bytesOf(separatorBytes + "+" + std::string(kDigits)), true));
        Fst enough = concat({&seven, &rest});
        return classToken("telephone", restrictInput(enough, body), kEsTelephoneCost);
    }

    // E-mail addresses and web addresses ("http://", "https://", "www."),
    // spelled character by character; a letter or digit at either end.
    Fst electronic() const {
        const Pairs table = rules.map("electronic");
        Pairs alnumRows;
        Pairs otherRows;
        for (const auto& row : table) {
            if (row.first.size() != 1 || row.first == "@") continue;
            (std::isalnum(static_cast<unsigned char>(row.first[0])) ? alnumRows : otherRows).push_back(row);
        }
        Fst alnum = stringMap(alnumRows);
        Fst signs = stringMap(otherRows);
        Fst anyChar = unite({&alnum, &signs});
        Fst space = insert(" ");
        Fst spacedAny = concat({&space, &anyChar});
        Fst spacedAlnum = concat({&space, &alnum});
        Fst middle = star(spacedAny);
        Fst longer = concat({&alnum, &middle, &spacedAlnum});
        Fst word = unite({&alnum, &longer});
        Fst at = rewrite("@", " " + lookupValue(table, "@") + " ");
        Fst email = concat({&word, &at, &word});
        Fst https = rewrite("https://", lookupValue(table, "https://"));
        Fst http = rewrite("http://", lookupValue(table, "http://"));
        Fst prefix = unite({&https, &http});
        Fst slash = rewrite("/", " " + lookupValue(table, "/"));
        Fst end = unite({&spacedAlnum, &slash});
        Fst path = concat({&middle, &end});
        Fst withPrefix = concat({&prefix, &path});
        const std::string w = lookupValue(table, "w");
        const std::string wwwWords = w + " " + w + " " + w + " " + lookupValue(table, ".");
        Fst www = uniteAll({rewrite("www.", wwwWords), rewrite("WWW.", wwwWords)});
        Fst withWww = concat({&www, &path});
        return classToken("electronic", uniteAll({email, withPrefix, withWww}), kEsElectronicCost);
    }

    Fst whitelist() const { return classToken("abbreviation", stringMap(rules.map("whitelist")), kEsWhitelistCost); }
};

}  // namespace

LanguageClasses spanishClasses(const LanguageRules& rules) {
    const Spanish es(rules);
    LanguageClasses classes;
    classes.anywhere = {es.whitelist(), es.money(),     es.measure(), es.date(),     es.time(),     es.electronic(),
                        es.telephone(), es.ordinal(), es.decimal(), es.cardinal()};
    return classes;
}

}  // namespace textnorm::grammargen
