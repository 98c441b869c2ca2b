// English classes of the classifier, put together from the tables the rule-based
// normalizer writes (tables/), so both paths speak a class the same way.
// Costs follow the rule path's priorities: a higher priority is a lower cost,
// and every class costs less than the plain words it could otherwise be.

#include <stdexcept>

#include "ByteSets.h"
#include "ClassTokens.h"

namespace textnorm::grammargen {
namespace {

constexpr float kEnWhitelistCost = 0.50f;
constexpr float kEnRomanCost = 0.51f;
// A keyword is also a capitalised name ("Chapter XIV"): the keyword reading wins.
constexpr float kEnRegnalCost = 0.515f;
constexpr float kEnMoneyCost = 0.52f;
constexpr float kEnMeasureCost = 0.55f;
constexpr float kEnDateCost = 0.56f;
constexpr float kEnTimeCost = 0.57f;
constexpr float kEnElectronicCost = 0.58f;
constexpr float kEnFractionCost = 0.59f;
constexpr float kEnTelephoneCost = 0.61f;
constexpr float kEnOrdinalCost = 0.62f;
constexpr float kEnDecimalCost = 0.63f;
constexpr float kEnCardinalCost = 0.65f;

// Groups of three after the leading group: thousand to quadrillion.
constexpr int kMaxGroups = 5;

bool oneDigit(const std::string& in) { return in.size() == 1; }
bool notZero(const std::string& in) { return in != "0"; }

// Number words from digit groups: a leading group, then `groups` groups of three
// separated by `separator`, each inner group followed by its scale word and
// dropped with it when "000"; `last` reads the final group.
struct NumberWords {
    Fst lead;                 // "1".."999" -> words
    std::vector<Fst> scaled;  // [k]: group k from the end (k >= 1) with its scale word, or "000" dropped
    std::vector<std::string> scales;
    Fst last;                 // final group of three -> " words", or "000" dropped

    Fst withGroups(int groups, std::string_view separator) const {
        Fst sep = separator.empty() ? insert({}) : remove(separator);
        Fst number = concat({&lead});
        Fst scale = insert(" " + scales[static_cast<std::size_t>(groups)]);
        number = concat({&number, &scale});
        for (int k = groups - 1; k >= 1; --k) number = concat({&number, &sep, &scaled[static_cast<std::size_t>(k)]});
        return concat({&number, &sep, &last});
    }

    // One to kMaxGroups groups after the lead.
    Fst grouped(std::string_view separator, int minGroups = 1) const {
        std::vector<Fst> parts;
        for (int g = minGroups; g <= kMaxGroups; ++g) parts.push_back(withGroups(g, separator));
        return uniteAll(parts);
    }
};

NumberWords numberWords(const LanguageRules& rules, const Pairs& lastRows) {
    NumberWords words;
    words.lead = stringMap(rules.map("card_lead"));
    const Pairs scaleRows = rules.map("scale");
    words.scales.push_back({});
    for (int k = 1; k <= kMaxGroups; ++k) words.scales.push_back(lookupValue(scaleRows, std::to_string(k)));
    const Fst mid = stringMap(rules.map("card_mid"));
    words.scaled.push_back({});
    for (int k = 1; k <= kMaxGroups; ++k) {
        Fst space = insert(" ");
        Fst scale = insert(" " + words.scales[static_cast<std::size_t>(k)]);
        Fst group = concat({&space, &mid, &scale});
        Fst zeros = remove("000");
        words.scaled.push_back(unite({&group, &zeros}));
    }
    words.last = mapOrDrop(lastRows, " ");
    return words;
}

struct English {
    const LanguageRules& rules;
    Pairs lastAnd;     // "0".."999" with "and"
    NumberWords withAnd;
    NumberWords plain;     // number words without "and"
    NumberWords amount;    // money amounts
    Fst digit;
    std::string minus;

    explicit English(const LanguageRules& r)
        : rules(r),
          lastAnd(r.map("card_last")),
          withAnd(numberWords(r, r.map("card_last3"))),
          plain(numberWords(r, r.map("card_mid"))),
          amount(numberWords(r, r.map("amount_last3"))),
          digit(stringMap(r.map("digit"))),
          minus(lookupValue(r.map("number_words"), "-")) {
        // card_mid has no "000" row: an inner group of zeros is dropped.
        Fst zeros = remove("000");
        plain.last = unite({&plain.last, &zeros});
    }

    Fst minusSign() const { return rewrite("-", minus + " "); }

    // Digits said one by one, joined by spaces; at least `min` of them.
    Fst spelled(int min) const {
        Fst space = insert(" ");
        Fst next = concat({&space, &digit});
        Fst more = star(next);
        Fst first = digit;
        Fst needed = repeat(next, min - 1, min - 1);
        return concat({&first, &needed, &more});
    }

    // The rule path's cardinal: "and" in the last group; grouped with commas to any
    // size, plain up to four digits, longer runs and leading zeros digit by digit.
    Fst cardinal() const {
        Fst small = stringMap(lastAnd);
        NumberWords four = withAnd;
        four.lead = stringMap(filterRows(rules.map("card_lead"), oneDigit));
        Fst plainFour = four.withGroups(1, "");
        Fst commas = withAnd.grouped(",");
        Fst positive = uniteAll({small, plainFour, commas});
        Fst longRun = spelled(5);
        Fst zero = rewrite("0", lookupValue(rules.map("digit"), "0"));
        Fst space = insert(" ");
        Fst zeroDigit = concat({&space, &digit});
        Fst zeroDigits = plus(zeroDigit);
        Fst leadingZero = concat({&zero, &zeroDigits});
        Fst sign = minusSign();
        Fst anyPlain = withAnd.grouped("");
        Fst negativeBody = uniteAll({small, anyPlain, commas});
        Fst negative = concat({&sign, &negativeBody});
        Fst all = compact(uniteAll({positive, longRun, leadingZero, negative}));
        return classToken("cardinal", all, kEnCardinalCost);
    }

    // Whole number without "and", any number of digits (the decimal's integer part).
    Fst plainNumber() const {
        Fst small = stringMap(filterRows(rules.map("card_lead"), notZero));
        Fst zero = rewrite("0", lookupValue(rules.map("digit"), "0"));
        Fst big = plain.grouped("");
        return compact(uniteAll({small, zero, big}));
    }

    Fst pointDigits() const {
        Fst point = rewrite(".", " " + lookupValue(rules.map("number_words"), ".") + " ");
        Fst digits = spelled(1);
        return concat({&point, &digits});
    }

    Fst decimal() const {
        Fst whole = plainNumber();
        Fst fraction = pointDigits();
        Fst positive = concat({&whole, &fraction});
        Fst sign = minusSign();
        Fst negative = concat({&sign, &positive});
        Fst all = unite({&positive, &negative});
        return classToken("decimal", all, kEnDecimalCost);
    }

    // Cardinal words with "and" of a plain or comma-grouped number.
    Fst andNumber() const {
        Fst small = stringMap(filterRows(lastAnd, notZero));
        Fst plainGroups = withAnd.grouped("");
        Fst commas = withAnd.grouped(",");
        return compact(uniteAll({small, plainGroups, commas}));
    }

    Fst measure() const {
        std::vector<Fst> parts;
        Fst number = andNumber();
        Fst fraction = pointDigits();
        Fst decimalNumber = concat({&number, &fraction});
        Fst one = rewrite("1", "one");
        Fst numbers = compact(unite({&number, &decimalNumber}));
        const Rows units = rules.table("unit", 3);
        Fst gap = optionalSpaceGap();
        Fst singularUnit = stringMap(pairsOf(units, 1));
        // A little dearer than the singular, which "1" takes.
        Fst pluralUnit = stringMap(pairsOf(units, 2), 0.01f);
        parts.push_back(concat({&one, &gap, &singularUnit}));
        parts.push_back(concat({&numbers, &gap, &pluralUnit}));
        return classToken("measure", uniteAll(parts), kEnMeasureCost);
    }

    // Fields in reading order: the sign first, then the amount. The verbalizer
    // speaks the amount first and picks the unit's number from it, so the amount
    // machine is shared by every currency.
    Fst money() const {
        std::vector<Fst> signs;
        for (const auto& row : rules.table("currency", 5)) {
            Fst sign = rewrite(row[0], row[0]);
            signs.push_back(field("currency", sign));
        }
        Fst anySign = uniteAll(signs);
        const Pairs amountRows = rules.map("amount_last");
        Fst small = stringMap(amountRows);
        Fst bigPlain = amount.grouped("");
        Fst bigCommas = amount.grouped(",");
        Fst whole = field("integer_part", compact(uniteAll({small, bigPlain, bigCommas})));
        // Cents: two digits, or one digit meaning tens; zero cents are not said.
        Pairs centRows;
        for (int c = 1; c < 100; ++c) {
            const std::string words = lookupValue(amountRows, std::to_string(c));
            centRows.emplace_back((c < 10 ? "0" : "") + std::to_string(c), words);
            if (c % 10 == 0) centRows.emplace_back(std::to_string(c / 10), words);
        }
        Fst point = remove(".");
        Fst space = insert(" ");
        Fst cents = field("fractional_part", stringMap(centRows));
        Fst centsTail = concat({&point, &space, &cents});
        Fst noCents = uniteAll({remove("."), remove(".0"), remove(".00")});
        Fst tail = optional(unite({&centsTail, &noCents}));
        Fst wholeAndCents = concat({&space, &whole, &tail});
        Fst zeroWhole = remove("0");
        Fst noWhole = optional(zeroWhole);
        Fst centsOnly = concat({&noWhole, &centsTail});
        Fst amounts = unite({&wholeAndCents, &centsOnly});
        Fst all = concat({&anySign, &amounts});
        Fst open = insert("tokens { money { ", kEnMoneyCost);
        Fst close = insert(" } } ");
        return concat({&open, &all, &close});
    }

    Fst ordinal() const { return classToken("ordinal", stringMap(rules.map("ordinal")), kEnOrdinalCost); }

    Fst fraction() const {
        const Rows fractions = rules.table("fraction", 3);
        Fst whole = andNumber();
        Fst gap = spaceGap();
        Fst after = stringMap(pairsOf(fractions, 2));
        Fst mixedNumber = concat({&whole, &gap, &after});
        Fst aloneMap = stringMap(pairsOf(fractions, 1));
        Fst all = unite({&aloneMap, &mixedNumber});
        return classToken("fraction", all, kEnFractionCost);
    }

    Fst time() const {
        Fst hm = stringMap(rules.map("time_hm"));
        Fst hmDay = stringMap(rules.map("time_hm_day"));
        Fst hDay = stringMap(rules.map("time_h_day"));
        Fst day = stringMap(rules.map("time_day"));
        Fst gap = optionalSpaceGap();
        Fst clock = unite({&hmDay, &hDay});
        Fst withDay = concat({&clock, &gap, &day});
        return classToken("time", unite({&hm, &withDay}), kEnTimeCost);
    }

    Fst date() const {
        Fst year4 = stringMap(rules.map("year4"));
        Fst year2 = stringMap(rules.map("year2"));
        Fst years = unite({&year4, &year2});
        Fst space = insert(" ");
        Fst monthDay = stringMap(rules.map("date_md"));
        Fst numeric = concat({&monthDay, &space, &years});
        Fst bare = stringMap(rules.map("year_bare"));
        // "January 5", "January 5, 2024", "January 5 2024".
        Fst named = stringMap(rules.map("date_month_day"));
        Fst comma = rewrite(",", ",");
        Fst gap = spaceGap();
        Fst commaYear = concat({&comma, &gap, &year4});
        Fst spaceYear = concat({&gap, &year4});
        Fst yearAfter = optional(unite({&commaYear, &spaceYear}));
        Fst namedYear = concat({&named, &yearAfter});
        Fst ordered = classToken("date", uniteAll({numeric, bare, namedYear}), kEnDateCost);
        // "2024-01-05": read year first, said last; the verbalizer puts the year after the words.
        Fst isoYear = field("year", year4);
        Fst isoMonthDay = stringMap(rules.map("date_iso_md"));
        Fst isoRest = field("words", isoMonthDay);
        Fst isoSpace = insert(" ");
        Fst isoFields = concat({&isoYear, &isoSpace, &isoRest});
        Fst iso = unorderedToken("date", isoFields, kEnDateCost);
        return unite({&ordered, &iso});
    }

    // Digit groups said digit by digit, groups joined by ", ": at least seven
    // digits, a separator between groups, "+" first said "plus".
    Fst telephone() const {
        Fst group = spelled(1);
        Fst separator = plus(byteClass(bytesOf(" ()-."), false));
        Fst comma = insert(", ");
        Fst next = concat({&separator, &comma, &group});
        Fst moreGroups = plus(next);
        Fst open = optional(remove("("));
        Fst groups = concat({&open, &group, &moreGroups});
        Fst plusSign = rewrite("+", lookupValue(rules.map("number_words"), "+") + " ");
        Fst withPlus = concat({&plusSign, &groups});
        Fst numbers = unite({&groups, &withPlus});
        // At least seven digits, ending in one.
        Fst other = star(byteClass(bytesExcept(kDigits), true));
        Fst oneDigit = byteClass(bytesOf(kDigits), true);
        Fst digitAfterOthers = concat({&other, &oneDigit});
        Fst sevenDigits = repeat(digitAfterOthers, 7, 7);
        Fst anyBytes = star(byteClass(bytesExcept(""), true));
        Fst lastDigit = concat({&anyBytes, &oneDigit});
        Fst enough = concat({&sevenDigits, &anyBytes});
        Fst shaped = restrictInput(enough, restrictInput(lastDigit, numbers));
        return classToken("telephone", compact(shaped), kEnTelephoneCost);
    }

    // Four groups of one to three digits: "one dot two dot three dot four".
    Fst ipAddress() const {
        Fst octet = spelled(1);
        Fst limited = restrictInput(repeat(byteClass(bytesOf(kDigits), true), 1, 3), octet);
        Fst dot = rewrite(".", " " + lookupValue(rules.map("number_words"), "dot") + " ");
        Fst next = concat({&dot, &limited});
        Fst rest = repeat(next, 3, 3);
        Fst address = concat({&limited, &rest});
        return classToken("electronic", compact(address), kEnElectronicCost);
    }

    // "Chapter XIV" (a keyword, any case, then a numeral: a cardinal) and
    // "Henry VIII" (a capitalised name, then two or more capitals: an ordinal).
    Fst roman() const {
        std::vector<Fst> keywords;
        for (const auto& row : rules.table("roman_keyword", 2)) {
            Fst word = insert({});
            for (char c : row[0]) {
                const char upper = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
                Fst letter = byteClass(bytesOf(std::string{c, upper}), true);
                word = concat({&word, &letter});
            }
            keywords.push_back(word);
        }
        Fst keyword = uniteAll(keywords);
        Fst gap = spaceGap();
        Fst cardinalNumeral = stringMap(rules.map("roman_cardinal"));
        Fst counted = concat({&keyword, &gap, &cardinalNumeral});
        Fst capital = byteClass(bytesOf("ABCDEFGHIJKLMNOPQRSTUVWXYZ"), true);
        Fst small = plus(byteClass(bytesOf("abcdefghijklmnopqrstuvwxyz"), true));
        Fst name = concat({&capital, &small});
        Fst ordinalNumeral = stringMap(rules.map("roman_ordinal"));
        Fst regnal = concat({&name, &gap, &ordinalNumeral});
        Fst cardinalToken = classToken("cardinal", counted, kEnRomanCost);
        Fst ordinalToken = classToken("ordinal", regnal, kEnRegnalCost);
        return unite({&cardinalToken, &ordinalToken});
    }

    Fst whitelist() const { return classToken("abbreviation", stringMap(rules.map("whitelist")), kEnWhitelistCost); }
};

}  // namespace

std::vector<Fst> englishClasses(const LanguageRules& rules) {
    const English en(rules);
    std::vector<Fst> classes{en.whitelist(), en.roman(), en.money(),     en.measure(),   en.date(),
                             en.time(),      en.ipAddress(), en.fraction(),  en.telephone(),
                             en.ordinal(),   en.decimal(),   en.cardinal()};
    return classes;
}

}  // namespace textnorm::grammargen
