// Hindi classes of the classifier, put together from the tables the rule-based
// normalizer writes (tables/), so both paths speak a class the same way: its
// romanized number words grouped the Indian way (hazaar, lakh, crore, arab,
// kharab), units, currencies, whitelist and the readings of clock times and
// the parts of dates.
//
// Digits are read where the rule path reads them: ASCII digits. A number
// written in Devanagari digits without group separators is read as a cardinal
// too (the same words as its ASCII form); the other classes leave it as written.

#include <cctype>
#include <stdexcept>

#include "ByteSets.h"
#include "ClassTokens.h"
#include "SpelledClasses.h"

namespace textnorm::grammargen {
namespace {

constexpr float kHiWhitelistCost = 0.50f;
constexpr float kHiMoneyCost = 0.52f;
constexpr float kHiMeasureCost = 0.54f;
constexpr float kHiDateCost = 0.55f;
// "3:1", one digit on the right: a ratio or score, below a clock time.
constexpr float kHiRatioCost = 0.565f;
constexpr float kHiTimeCost = 0.57f;
constexpr float kHiElectronicCost = 0.58f;
constexpr float kHiTelephoneCost = 0.60f;
// Two years joined by a dash ("1981-1989"), below a telephone number's groups.
constexpr float kHiYearRangeCost = 0.595f;
constexpr float kHiOrdinalCost = 0.62f;
constexpr float kHiDecimalCost = 0.63f;
constexpr float kHiCardinalCost = 0.65f;
// Above the exact reading of 1 with a unit, so the singular wins there.
constexpr float kHiPluralCost = 0.01f;
// A whole amount of this many significant digits is past the number words
// (below 10^17): before a unit it is said digit by digit.
constexpr int kHiLongWholeDigits = 18;
// No telephone number has a longer run of digits ("+91 9876543210").
constexpr int kHiLongestPhoneRun = 12;

// Digit groups of a Hindi number: comma, full stop, space, no-break space, narrow no-break space.
constexpr const char* kHiSpaceSeparators[] = {" ", "\xC2\xA0", "\xE2\x80\xAF"};

// Devanagari digits zero to nine, as UTF-8.
constexpr const char* kDevanagariDigits[] = {"\xE0\xA5\xA6", "\xE0\xA5\xA7", "\xE0\xA5\xA8", "\xE0\xA5\xA9",
                                             "\xE0\xA5\xAA", "\xE0\xA5\xAB", "\xE0\xA5\xAC", "\xE0\xA5\xAD",
                                             "\xE0\xA5\xAE", "\xE0\xA5\xAF"};

Fst hiDigit() { return byteClass(bytesOf(kDigits), true); }
Fst hiNonZeroDigit() { return byteClass(bytesOf("123456789"), true); }

// Reads a fixed word in lower case or with a capital first letter, writes nothing.
Fst hiWordRead(const std::string& word) {
    std::string title = word;
    title[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(title[0])));
    if (title == word) return remove(word);
    return uniteAll({remove(word), remove(title)});
}

struct Hindi {
    const LanguageRules& rules;
    Pairs hundreds;  // 1..999 -> words
    Pairs words;     // signs, marks, scale words
    Fst digit;       // one digit spelled

    explicit Hindi(const LanguageRules& r)
        : rules(r), hundreds(r.map("hundreds")), words(r.map("number_words")), digit(stringMap(r.map("digit"))) {}

    std::string word(const std::string& key) const { return lookupValue(words, key); }

    // Numbers 1..99 without leading zero; `padded` reads exactly two digits ("07") and writes a space first.
    Fst belowHundred(bool padded) const {
        Pairs rows;
        for (const auto& [value, spoken] : hundreds) {
            if (value.size() > 2) continue;
            rows.emplace_back(padded ? std::string(2 - value.size(), '0') + value : value, (padded ? " " : "") + spoken);
        }
        return stringMap(rows);
    }

    // 1..999 without leading zero, or exactly three digits ("007") with a space first.
    Fst belowThousand(bool padded) const {
        Pairs rows;
        for (const auto& [value, spoken] : hundreds) {
            rows.emplace_back(padded ? std::string(3 - value.size(), '0') + value : value, (padded ? " " : "") + spoken);
        }
        return stringMap(rows);
    }

    // A count of kharab: nested hundreds, "ek sau teis sau paintaalees" for 12345.
    Fst kharabCount() const {
        Fst lead = belowHundred(false);
        Fst sau = insert(" " + word("100"));
        Fst pair = belowHundred(true);
        Fst zeros = remove("00");
        Fst pairOrNone = unite({&pair, &zeros});
        Fst step = concat({&sau, &pairOrNone});
        Fst steps = repeat(step, 0, 2);
        return concat({&lead, &steps});
    }

    // The scales from the top: kharab (10^11), arab, crore, lakh, hazaar; two digits each below kharab.
    static constexpr const char* kScales[] = {"100000000000", "1000000000", "10000000", "100000", "1000"};

    // A whole number above zero in plain digits, without leading zero, below 10^17:
    // nested from the top scale, each lower scale two digits, the last three digits hundreds.
    Fst positive() const {
        Fst kharab = kharabCount();
        Fst kharabWord = insert(" " + word(kScales[0]));
        Fst result = concat({&kharab, &kharabWord});
        for (int k = 1; k <= 5; ++k) {
            Fst block;
            Fst lead;
            if (k < 5) {
                Fst pair = belowHundred(true);
                Fst scale = insert(" " + word(kScales[k]));
                Fst said = concat({&pair, &scale});
                Fst zeros = remove("00");
                block = unite({&said, &zeros});
                Fst count = belowHundred(false);
                lead = concat({&count, &scale});
            } else {
                Fst three = belowThousand(true);
                Fst zeros = remove("000");
                block = unite({&three, &zeros});
                lead = belowThousand(false);
            }
            Fst longer = concat({&result, &block});
            result = unite({&longer, &lead});
        }
        return compact(result);
    }

    // Plain digits: leading zeros read and dropped, or zero.
    Fst plainNumber() const {
        Fst zeros = star(remove("0"));
        Fst number = positive();
        Fst padded = concat({&zeros, &number});
        Fst manyZeros = star(remove("0"));
        Fst lastZero = rewrite("0", word("0"));
        Fst onlyZeros = concat({&manyZeros, &lastZero});
        return compact(unite({&padded, &onlyZeros}));
    }

    // A grouped number: the separators are dropped, the digits read as plain digits.
    Fst groupedNumber() const {
        std::vector<Fst> steps{hiDigit(), remove(","), remove(".")};
        for (const char* sep : kHiSpaceSeparators) steps.push_back(remove(sep));
        Fst dropSeparators = star(uniteAll(steps));
        Fst read = restrictInput(dropSeparators, plainNumber());
        return compact(restrictInput(groupedDigits(), read));
    }

    // Digits grouped as the rule path reads them, copied: commas anywhere between
    // digits ("1,00,000" and "1,000,000"), full stops before groups of three, and
    // spaces (also no-break) before groups of three.
    static Fst groupedDigits() {
        Fst digits = plus(hiDigit());
        Fst comma = rewrite(",", ",");
        Fst commaGroup = concat({&comma, &digits});
        Fst commas = star(commaGroup);
        Fst commaForm = concat({&digits, &commas});
        Fst mark = uniteAll({rewrite(",", ","), rewrite(".", ".")});
        Fst three = repeat(hiDigit(), 3, 3);
        Fst markGroup = concat({&mark, &three});
        Fst markGroups = plus(markGroup);
        Fst markForm = concat({&digits, &markGroups});
        Fst first = unite({&commaForm, &markForm});
        std::vector<Fst> spaces;
        for (const char* sep : kHiSpaceSeparators) spaces.push_back(rewrite(sep, sep));
        Fst space = uniteAll(spaces);
        Fst spaceGroup = concat({&space, &three});
        Fst spaceGroups = star(spaceGroup);
        return compact(concat({&first, &spaceGroups}));
    }

    Fst minusSign() const { return rewrite("-", word("-") + " "); }

    Fst signedOf(const Fst& body) const {
        Fst sign = minusSign();
        Fst negative = concat({&sign, &body});
        return unite({&body, &negative});
    }

    // Devanagari digits read as the ASCII digits they stand for.
    static Fst devanagariToAscii() {
        std::vector<Fst> steps;
        for (int d = 0; d < 10; ++d) steps.push_back(rewrite(kDevanagariDigits[d], std::string(1, static_cast<char>('0' + d))));
        return star(uniteAll(steps));
    }

    // Grouped ASCII digits, or plain Devanagari digits.
    Fst cardinal(const Fst& plain, const Fst& grouped) const {
        Fst sign = minusSign();
        Fst negative = concat({&sign, &grouped});
        Fst kept = zeroLedKept(grouped, digit);
        Fst ascii = unite({&kept, &negative});
        Fst devanagari = signedOf(restrictInput(devanagariToAscii(), plain));
        return classToken("cardinal", unite({&ascii, &devanagari}), kHiCardinalCost);
    }

    Fst spelled() const { return spelledDigits(digit); }

    // "3.14", "1.5 crore": plain whole digits, a full stop, digits one by one, an optional scale word.
    Fst decimalNumber(const Fst& plain) const {
        Fst point = rewrite(".", " " + word(".") + " ");
        Fst fraction = spelled();
        return concat({&plain, &point, &fraction});
    }

    Fst scaleWord() const {
        Fst gap = optionalSpaceGap();
        Fst scale = stringMap(rules.map("scale_words"));
        return concat({&gap, &scale});
    }

    Fst decimal(const Fst& plain) const {
        Fst number = decimalNumber(plain);
        Fst scale = optional(scaleWord());
        Fst body = concat({&number, &scale});
        return classToken("decimal", signedOf(body), kHiDecimalCost);
    }

    // "21st", "5vaan": any of the suffixes after plain digits; one to ten have words of their own.
    Fst ordinal(const Fst& plain) const {
        Fst small = stringMap(rules.map("ordinal_small"));
        Fst d = hiDigit();
        Fst nz = hiNonZeroDigit();
        Fst one = rewrite("1", "1");
        Fst teenDigit = hiNonZeroDigit();
        Fst elevenUp = concat({&one, &teenDigit});
        Fst twoToNine = byteClass(bytesOf("23456789"), true);
        Fst twentyUp = concat({&twoToNine, &d});
        Fst moreDigits = plus(d);
        Fst hundredUp = concat({&nz, &d, &moreDigits});
        Fst aboveTen = uniteAll({elevenUp, twentyUp, hundredUp});
        Fst large = restrictInput(aboveTen, plain);
        Fst suffixWord = insert(word("ordinal"));
        Fst largeOrdinal = concat({&large, &suffixWord});
        Fst zeros = star(remove("0"));
        Fst value = unite({&small, &largeOrdinal});
        Fst number = concat({&zeros, &value});
        Fst suffix = uniteAll({remove("th"), remove("st"), remove("nd"), remove("rd"), remove("vaan"), remove("veen")});
        return classToken("ordinal", concat({&number, &suffix}), kHiOrdinalCost);
    }

    // Exactly 1 (leading zeros allowed): the singular unit follows.
    Fst oneAmount() const {
        Fst zeros = star(remove("0"));
        Fst one = rewrite("1", lookupValue(hundreds, "1"));
        return concat({&zeros, &one});
    }

    // A single "," or "." is a decimal mark unless it stands between one to three
    // digits (no leading zero) and exactly three digits, which group thousands.
    Fst measureDecimal(const Fst& plain) const {
        Fst d = hiDigit();
        Fst anyMark = uniteAll({rewrite(",", ","), rewrite(".", ".")});
        Fst digits = plus(d);
        Fst shortFraction = repeat(d, 1, 2);
        Fst fourUp = concat({&d, &d, &d, &d, &digits});
        Fst longFraction = fourUp;
        Fst fraction = unite({&shortFraction, &longFraction});
        Fst anyWhole = concat({&digits, &anyMark, &fraction});
        Fst zero = rewrite("0", "0");
        Fst moreDigits = star(d);
        Fst zeroLed = concat({&zero, &moreDigits});
        Fst wide = concat({&d, &d, &d, &d, &moreDigits});
        Fst whole = unite({&zeroLed, &wide});
        Fst three = repeat(d, 3, 3);
        Fst threeFraction = concat({&whole, &anyMark, &three});
        Fst accepted = unite({&anyWhole, &threeFraction});
        Fst point = uniteAll({rewrite(",", " " + word(".") + " "), rewrite(".", " " + word(".") + " ")});
        Fst spelledDigits = spelled();
        Fst reader = concat({&plain, &point, &spelledDigits});
        return restrictInput(accepted, reader);
    }

    // Grouped digits, copied, that a measure reads as a whole number: no mark,
    // one mark between one to three digits (no leading zero) and three digits,
    // or several marks.
    static Fst measureWholeDigits() {
        std::vector<Fst> plainParts{hiDigit()};
        for (const char* sep : kHiSpaceSeparators) plainParts.push_back(rewrite(sep, sep));
        Fst unmarked = star(uniteAll(plainParts));
        Fst mark = uniteAll({rewrite(",", ","), rewrite(".", ".")});
        Fst lead = hiNonZeroDigit();
        Fst more = repeat(hiDigit(), 0, 2);
        Fst three = repeat(hiDigit(), 3, 3);
        Fst thousands = concat({&lead, &more, &mark, &three});
        Fst markedOnce = concat({&unmarked, &mark, &unmarked});
        plainParts.push_back(mark);
        Fst anything = star(uniteAll(plainParts));
        Fst severalMarks = concat({&markedOnce, &mark, &anything});
        return uniteAll({unmarked, thousands, severalMarks});
    }

    // An amount too long for the number words: leading zeros, then eighteen digits
    // or more, each said, and a "," or "." with the fraction digits.
    Fst longAmount() const {
        Fst zeros = star(byteClass(bytesOf("0"), true));
        Fst lead = hiNonZeroDigit();
        Fst more = repeat(hiDigit(), kHiLongWholeDigits - 1, kHiLongWholeDigits - 1);
        Fst rest = star(hiDigit());
        Fst longDigits = concat({&zeros, &lead, &more, &rest});
        Fst whole = restrictInput(longDigits, spelled());
        Fst point = uniteAll({rewrite(",", " " + word(".") + " "), rewrite(".", " " + word(".") + " ")});
        Fst fraction = spelled();
        Fst afterPoint = concat({&point, &fraction});
        Fst maybeFraction = optional(afterPoint);
        return concat({&whole, &maybeFraction});
    }

    Fst measure(const Fst& plain, const Fst& grouped) const {
        const Rows units = rules.table("unit", 3);
        Rows letters;
        Rows others;
        for (const auto& row : units) {
            const bool oneLetter = row[0].size() == 1 && std::isalpha(static_cast<unsigned char>(row[0][0]));
            (oneLetter ? letters : others).push_back(row);
        }
        Fst one = oneAmount();
        Fst decimalAmount = measureDecimal(plain);
        Fst whole = restrictInput(measureWholeDigits(), grouped);
        Fst longWhole = longAmount();
        Fst many = uniteAll({whole, decimalAmount, longWhole});
        std::vector<Fst> parts;
        for (int side = 0; side < 2; ++side) {
            const Rows& rows = side == 0 ? letters : others;
            if (rows.empty()) continue;
            // A one-letter symbol stands after a space; any other may follow the digits.
            Fst gap = side == 0 ? spaceGap() : optionalSpaceGap();
            Fst singular = stringMap(pairsOf(rows, 1));
            Fst pluralUnit = stringMap(pairsOf(rows, 2), kHiPluralCost);
            parts.push_back(concat({&one, &gap, &singular}));
            parts.push_back(concat({&many, &gap, &pluralUnit}));
        }
        return classToken("measure", signedOf(uniteAll(parts)), kHiMeasureCost);
    }

    // Minor units after the mark: one digit is tens ("5" is 50), two digits, then only zeros.
    Fst centValues() const {
        Pairs rows;
        for (int c = 1; c < 100; ++c) {
            const std::string spoken = lookupValue(hundreds, std::to_string(c));
            rows.emplace_back((c < 10 ? "0" : "") + std::to_string(c), spoken);
            if (c % 10 == 0) rows.emplace_back(std::to_string(c / 10), spoken);
        }
        Fst value = stringMap(rows);
        Fst zeros = star(remove("0"));
        return concat({&value, &zeros});
    }

    // Grouped digits, copied, with at least one digit other than zero.
    static Fst nonZeroDigits() {
        std::vector<Fst> others{byteClass(bytesOf("0,."), true)};
        for (const char* sep : kHiSpaceSeparators) others.push_back(rewrite(sep, sep));
        Fst other = star(uniteAll(others));
        others.push_back(hiDigit());
        Fst rest = star(uniteAll(others));
        Fst nz = hiNonZeroDigit();
        return concat({&other, &nz, &rest});
    }

    // Fields in reading order, the amount read once for every currency; the
    // verbalizer speaks the amount, its unit (singular after exactly "ek"), then
    // "aur" and the minor units, whichever side the sign stood on.
    Fst money(const Fst& plain, const Fst& grouped) const {
        const Pairs moneyWords = rules.map("money_words");
        std::vector<Fst> front;
        std::vector<Fst> behind;
        for (const auto& row : rules.table("currency", 6)) {
            Fst sign = rewrite(row[0], row[0]);
            (row[1] == "front" ? front : behind).push_back(field("currency", sign));
        }
        Fst one = oneAmount();
        // "1" is also a number; the singular reading is the cheaper one.
        Fst dearer = insert({}, kHiPluralCost);
        Fst nonZero = restrictInput(nonZeroDigits(), grouped);
        Fst other = concat({&dearer, &nonZero});
        Fst whole = field("integer_part", unite({&one, &other}));
        Fst mark = remove(".");
        Fst space = insert(" ");
        Fst cents = field("fractional_part", centValues());
        Fst centsTail = concat({&mark, &space, &cents});
        Fst zeroCents = star(remove("0"));
        Fst noCents = concat({&mark, &zeroCents});
        Fst tail = optional(unite({&centsTail, &noCents}));
        Fst wholeAndCents = concat({&whole, &tail});
        Fst zeroWhole = star(remove("0"));
        Fst centsOnly = concat({&zeroWhole, &mark, &cents});
        // Zero units and zero cents: "shunya rupaye".
        Fst someZeros = plus(remove("0"));
        Fst maybeNoCents = optional(noCents);
        Fst zeroUnits = concat({&someZeros, &maybeNoCents});
        Fst markZeros = plus(remove("0"));
        Fst bareCents = concat({&mark, &markZeros});
        Fst zeroRead = unite({&zeroUnits, &bareCents});
        Fst zeroSaid = field("integer_part", insert(lookupValue(moneyWords, "0")));
        Fst zeroAmount = concat({&zeroRead, &zeroSaid});
        Fst amount = uniteAll({wholeAndCents, centsOnly, zeroAmount});
        // After a sign in front: "₹5 crore", "₹2.5 lakh", always the plural unit.
        Fst point = decimalNumber(plain);
        Fst number = unite({&grouped, &point});
        Fst scale = scaleWord();
        Fst scaled = field("integer_part", concat({&number, &scale}));
        Fst frontAmount = unite({&amount, &scaled});
        Fst gapBefore = optionalSpaceGap();
        Fst signFirst = uniteAll(front);
        Fst frontForm = concat({&signFirst, &gapBefore, &frontAmount});
        Fst signLast = uniteAll(behind);
        Fst behindForm = concat({&amount, &gapBefore, &signLast});
        Fst all = compact(unite({&frontForm, &behindForm}));
        Fst open = insert("tokens { money { ", kHiMoneyCost);
        Fst close = insert(" } } ");
        return concat({&open, &all, &close});
    }

    // "5:30", "5 baje", "5 baj kar", "5 baj kar 30 minat".
    Fst time() const {
        const Pairs timeWords = rules.map("time_words");
        Fst colon = stringMap(rules.map("time_hm"));
        Pairs hourRows;
        Pairs minuteRows;
        for (int n = 0; n < 60; ++n) {
            const std::string spoken = n == 0 ? word("0") : lookupValue(hundreds, std::to_string(n));
            for (const std::string& written : {std::to_string(n), std::string(n < 10 ? "0" + std::to_string(n) : "")}) {
                if (written.empty()) continue;
                if (n < 24) hourRows.emplace_back(written, spoken);
                if (n > 0) minuteRows.emplace_back(written, " " + spoken);
            }
        }
        Fst hour = stringMap(hourRows);
        Fst gap = spaceGap();
        Fst readGap = plus(byteClass(bytesOf(kWhitespace), false));
        Fst baje = hiWordRead("baje");
        Fst baj = hiWordRead("baj");
        Fst bajeWord = insert(lookupValue(timeWords, "baje"));
        Fst onTheHour = unite({&baje, &baj});
        Fst hourOnly = concat({&hour, &gap, &onTheHour, &bajeWord});
        Fst kar = hiWordRead("kar");
        Fst bajKar = concat({&baj, &readGap, &kar});
        Fst hourKar = concat({&hour, &gap, &bajKar, &bajeWord});
        Fst karWords = insert(lookupValue(timeWords, "baj kar"));
        Fst minute = stringMap(minuteRows);
        Fst minatWord = insert(" " + lookupValue(timeWords, "minat"));
        Fst minuteNames = uniteAll({hiWordRead("minat"), hiWordRead("minute")});
        Fst nameGap = star(byteClass(bytesOf(kWhitespace), false));
        Fst named = concat({&nameGap, &minuteNames});
        Fst maybeNamed = optional(named);
        Fst readGap2 = plus(byteClass(bytesOf(kWhitespace), false));
        Fst withMinute = concat({&hour, &gap, &bajKar, &karWords, &readGap2, &minute, &maybeNamed, &minatWord});
        return classToken("time", uniteAll({colon, hourOnly, hourKar, withMinute}), kHiTimeCost);
    }

    // "15 january 2024", "January 15, 2024", "15/01/2024", "1980s".
    Fst date(const Fst& plain) const {
        Fst day = stringMap(rules.map("day"));
        Fst month = stringMap(rules.map("month"));
        Fst four = repeat(hiDigit(), 4, 4);
        Fst year4 = restrictInput(four, plain);
        Fst space = insert(" ");
        Fst gap = spaceGap();
        // Day first: a comma after the month only before a year.
        Fst comma = remove(",");
        Fst maybeComma = optional(comma);
        Fst gapYear = spaceGap();
        Fst yearAfter = concat({&maybeComma, &gapYear, &year4});
        Fst maybeYear = optional(yearAfter);
        Fst dayFirst = concat({&day, &gap, &month, &maybeYear});
        // Month first: "January 15", "January 15 2024", "January 15, 2024"; the day is said first.
        std::vector<Fst> monthDays;
        for (const auto& [written, spoken] : rules.map("month")) {
            Fst name = remove(written);
            Fst readGap = plus(byteClass(bytesOf(kWhitespace), false));
            Fst said = insert(" " + spoken);
            monthDays.push_back(concat({&name, &readGap, &day, &said}));
        }
        Fst monthFirstDay = uniteAll(monthDays);
        Fst anyYear = restrictInput(repeat(hiDigit(), 1, 4), plain);
        Fst comma2 = remove(",");
        Fst commaGap = star(byteClass(bytesOf(kWhitespace), false));
        Fst space2 = insert(" ");
        Fst commaYear = concat({&comma2, &space2, &commaGap, &anyYear});
        Fst gapYear2 = spaceGap();
        Fst spaceYear = concat({&gapYear2, &year4});
        Fst monthYear = optional(unite({&commaYear, &spaceYear}));
        Fst monthFirst = concat({&monthFirstDay, &monthYear});
        // Numeric: day and month from the table, then any year.
        Fst dm = stringMap(rules.map("date_dm"));
        Fst numericYear = restrictInput(plus(hiDigit()), plain);
        Fst numeric = concat({&dm, &space, &numericYear});
        Fst decade = stringMap(rules.map("decade"));
        return classToken("date", uniteAll({dayFirst, monthFirst, numeric, decade}), kHiDateCost);
    }

    // Digit groups between separators, at least seven digits and one separator;
    // each group said digit by digit, the groups joined by a comma; a longer
    // run of digits than a telephone number has is an amount.
    Fst telephone() const {
        Fst separator = byteClass(bytesOf(" ()-.+"), true);
        Fst separators = star(separator);
        Fst someSeparators = plus(separator);
        Fst run = repeat(hiDigit(), 1, kHiLongestPhoneRun);
        Fst step = concat({&run, &someSeparators});
        Fst steps = star(step);
        Fst shortRuns = concat({&separators, &steps, &run, &separators});
        return classToken("telephone", restrictInput(shortRuns, telephoneReading(rules, digit)), kHiTelephoneCost);
    }

    // E-mail addresses and web addresses ("http://", "https://", "www."),
    // spelled character by character; a letter or digit at either end.
    Fst electronic() const { return classToken("electronic", electronicReading(rules), kHiElectronicCost); }

    Fst ratio() const { return classToken("score", stringMap(rules.map("ratio")), kHiRatioCost); }

    Fst whitelist() const { return classToken("abbreviation", stringMap(rules.map("whitelist")), kHiWhitelistCost); }
};

}  // namespace

LanguageClasses hindiClasses(const LanguageRules& rules) {
    const Hindi hi(rules);
    const Fst plain = hi.plainNumber();
    const Fst grouped = hi.groupedNumber();
    LanguageClasses classes;
    classes.anywhere = {hi.whitelist(),   hi.money(plain, grouped), hi.measure(plain, grouped), hi.date(plain),
                        hi.ratio(),  hi.time(),   hi.electronic(),          classToken("date", yearRangeReading(rules), kHiYearRangeCost), hi.telephone(),             hi.ordinal(plain),
                        hi.decimal(plain), hi.cardinal(plain, grouped)};
    return classes;
}

}  // namespace textnorm::grammargen
