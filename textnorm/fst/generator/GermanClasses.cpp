// German classes of the classifier, put together from the tables the rule-based
// normalizer writes (tables/), so both paths speak a class the same way: its
// number words ("fünf", "dreißig"), units, currencies, whitelist and the
// readings of ordinals, clock times and dates.

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "ByteSets.h"
#include "ClassTokens.h"
#include "SpelledClasses.h"

namespace textnorm::grammargen {
namespace {

constexpr float kDeWhitelistCost = 0.50f;
constexpr float kDeMoneyCost = 0.52f;
constexpr float kDeMeasureCost = 0.55f;
constexpr float kDeDateCost = 0.56f;
constexpr float kDeTimeCost = 0.57f;
constexpr float kDeElectronicCost = 0.58f;
constexpr float kDeTelephoneCost = 0.60f;
// Two years joined by a dash ("1981-1989"), below a telephone number's groups.
constexpr float kDeYearRangeCost = 0.595f;
// After "Telefon", "Handy"...: digit groups are a telephone number, below the
// thousands a cardinal reads.
constexpr float kDeTelephoneAfterWordCost = 0.58f;
constexpr float kDeOrdinalCost = 0.62f;
constexpr float kDeDecimalCost = 0.63f;
constexpr float kDeCardinalCost = 0.65f;
// A score ("2:1") below a clock time; a version number ("Version 4.2.1")
// below a date.
constexpr float kDeScoreCost = 0.565f;
constexpr float kDeVersionCost = 0.555f;
// After "am", "der"... a date or ordinal is read with the article, below the
// article read as a word and the plain reading after it.
constexpr float kDeDateAfterArticleCost = 0.555f;
constexpr float kDeOrdinalAfterArticleCost = 0.615f;
constexpr float kDeWordCost = 1.0f;

// Groups of three after the leading group: tausend to billiarde.
constexpr int kDeMaxGroups = 5;

// Thousands separators of a German number: none, full stop, space, no-break space.
constexpr const char* kDeSeparators[] = {"", ".", " ", "\xC2\xA0"};
// Above the exact reading of "1" with a unit ("ein Kilometer"), so the singular wins there.
constexpr float kDePluralCost = 0.01f;

struct German {
    const LanguageRules& rules;
    Rows groups;  // value, words at scale 0..5
    Pairs words;
    Fst digit;
    Fst number;  // a whole number above zero, grouped or not

    explicit German(const LanguageRules& r)
        : rules(r), groups(r.table("card_groups", kDeMaxGroups + 2)), words(r.map("number_words")),
          digit(stringMap(r.map("digit"))), number(positive()) {}

    // The leading group ("1".."999") at scale k.
    Fst lead(int k) const {
        Pairs rows;
        for (const auto& row : groups) rows.emplace_back(row[0], row[static_cast<std::size_t>(k) + 1]);
        return stringMap(rows);
    }

    // What may stand before an inner group: one of the thousands separators.
    Fst separator() const {
        std::vector<Fst> separators;
        for (const char* separator : kDeSeparators) separators.push_back(*separator ? remove(separator) : insert({}));
        return uniteAll(separators);
    }

    // A separator, then an inner group of three digits at scale k: " words"
    // (below one hundred with no space: it joins the thousands word before it,
    // "achttausendachtzig", where `joined`).
    Fst innerGroup(int k, bool joined) const {
        Pairs rows;
        for (const auto& row : groups) {
            const bool joins = joined && row[0].size() <= 2;
            rows.emplace_back(std::string(3 - row[0].size(), '0') + row[0],
                              (joins ? "" : " ") + row[static_cast<std::size_t>(k) + 1]);
        }
        Fst sep = separator();
        Fst group = stringMap(rows);
        return concat({&sep, &group});
    }

    // A separator and "000", read and dropped.
    Fst zeroGroup() const {
        Fst sep = separator();
        Fst zeros = remove("000");
        return concat({&sep, &zeros});
    }

    Fst inner(int k) const {
        Fst group = innerGroup(k, false);
        Fst zeros = zeroGroup();
        return unite({&group, &zeros});
    }

    // A whole number above zero up to 10^18 - 1, nested from the top:
    // ((lead5 g4 | lead4) g3 | lead3) ... g0 | lead0, so each inner group is built once.
    // The last group joins thousands that were said ("achttausendachtzig",
    // "zwei Millionen fünfzig"), as the rule path's number words do.
    Fst positive() const {
        Fst result = lead(kDeMaxGroups);
        for (int k = kDeMaxGroups - 1; k >= 2; --k) {
            Fst group = inner(k);
            Fst longer = concat({&result, &group});
            Fst here = lead(k);
            result = unite({&longer, &here});
        }
        Fst thousandsGroup = innerGroup(1, false);
        Fst saidThousands = concat({&result, &thousandsGroup});
        Fst leadThousands = lead(1);
        Fst thousandsSaid = unite({&saidThousands, &leadThousands});
        Fst noThousands = zeroGroup();
        Fst thousandsDropped = concat({&result, &noThousands});
        Fst joinedUnits = innerGroup(0, true);
        Fst afterSaid = concat({&thousandsSaid, &joinedUnits});
        Fst droppedUnits = zeroGroup();
        Fst saidOnly = concat({&thousandsSaid, &droppedUnits});
        Fst units = inner(0);
        Fst afterDropped = concat({&thousandsDropped, &units});
        Fst here = lead(0);
        return compact(uniteAll({afterSaid, saidOnly, afterDropped, here}));
    }

    Fst zero() const { return rewrite("0", lookupValue(words, "0")); }
    Fst minusSign() const { return rewrite("-", lookupValue(words, "-") + " "); }

    Fst spelled() const {
        Fst space = insert(" ");
        Fst next = concat({&space, &digit});
        Fst more = star(next);
        return concat({&digit, &more});
    }

    // A number, leading zeros read and dropped ("007" is seven), or zero.
    Fst plainNumber() const {
        Fst zeros = star(remove("0"));
        Fst padded = concat({&zeros, &number});
        Fst manyZeros = star(remove("0"));
        Fst lastZero = zero();
        Fst onlyZeros = concat({&manyZeros, &lastZero});
        return compact(unite({&padded, &onlyZeros}));
    }

    Fst cardinal() const {
        Fst plain = plainNumber();
        Fst sign = minusSign();
        Fst negative = concat({&sign, &plain});
        Fst either = unite({&plain, &negative});
        return classToken("cardinal", withLetters(either), kDeCardinalCost);
    }

    // Whole part (none reads as zero), decimal comma, digits one by one.
    Fst commaNumber(std::string_view mark) const {
        Fst whole = plainNumber();
        Fst none = insert(lookupValue(words, "0"));
        Fst wholeOrNone = unite({&whole, &none});
        Fst point = rewrite(mark, " " + lookupValue(words, ",") + " ");
        Fst digits = spelled();
        return concat({&wholeOrNone, &point, &digits});
    }

    Fst decimal() const {
        Fst withComma = commaNumber(",");
        Fst sign = minusSign();
        Fst negative = concat({&sign, &withComma});
        return classToken("decimal", compact(unite({&withComma, &negative})), kDeDecimalCost);
    }

    // "1." to "9999.": the ordinal's stem and `ending` ("dritt" and "e" alone,
    // "en" after "am"). A stem is the number's words and a suffix, "t" below
    // twenty and "st" from twenty, unless ordinal_irregular.tsv lists it.
    Fst ordinalStem() const {
        const Pairs irregular = rules.map("ordinal_irregular");
        const Pairs suffixes = rules.map("ordinal_suffix");
        Pairs teens;
        for (int n = 1; n < 20; ++n) {
            const std::string written = std::to_string(n);
            bool listed = false;
            for (const auto& row : irregular) listed = listed || row.first == written;
            if (!listed) teens.emplace_back(written, written);
        }
        for (const auto& row : irregular) {
            if (std::stoi(row.first) >= 20) throw std::runtime_error("irregular ordinal from twenty: " + row.first);
        }
        // Two to four digits from twenty: [2-9]d, [1-9]dd, [1-9]ddd.
        Fst first = byteClass(bytesOf("123456789"), true);
        Fst firstOfTwo = byteClass(bytesOf("23456789"), true);
        Fst digitByte = byteClass(bytesOf(kDigits), true);
        Fst two = concat({&firstOfTwo, &digitByte});
        Fst three = concat({&first, &digitByte, &digitByte});
        Fst four = concat({&first, &digitByte, &digitByte, &digitByte});
        Fst below20 = restrictInput(stringMap(teens), number);
        Fst from20 = restrictInput(uniteAll({two, three, four}), number);
        Fst teenSuffix = insert(lookupValue(suffixes, "below20"));
        Fst suffix = insert(lookupValue(suffixes, "from20"));
        Fst teenStems = concat({&below20, &teenSuffix});
        Fst stems = concat({&from20, &suffix});
        return compact(uniteAll({stringMap(irregular), teenStems, stems}));
    }

    // Leading zeros are dropped, as the rule path reads "05." as "5.".
    Fst ordinal(const std::string& ending, float cost) const {
        Fst zeros = star(remove("0"));
        Fst stem = ordinalStem();
        Fst point = remove(".");
        Fst end = insert(ending);
        return classToken("ordinal", concat({&zeros, &stem, &point, &end}), cost);
    }

    // "am 3. Oktober", "zum 1. Mal", "der 3. Oktober": an article whose
    // ordinal takes `ending`, as written, its first letter in either case,
    // then `reading`.
    Fst afterArticle(const std::string& ending, const Fst& reading) const {
        std::vector<Fst> forms;
        for (const auto& [word, itsEnding] : rules.map("article")) {
            if (itsEnding != ending) continue;
            std::string capital = word;
            capital[0] = static_cast<char>(capital[0] - 'a' + 'A');
            for (const std::string& form : {word, capital}) forms.push_back(rewrite(form, form, kDeWordCost));
        }
        Fst article = nameToken(compact(uniteAll(forms)));
        Fst gap = spaceGap();
        return concat({&article, &gap, &reading});
    }

    // "3. Platz": an ordinal alone only before a word that holds no digit or
    // sign and is no abbreviation, as the rule path reads it, so "3. 5 Leute"
    // and "3. Dr. Meier" are a count ending a sentence.
    Fst ordinalBeforeWord(const std::string& ending) const {
        Fst alone = ordinal(ending, kDeOrdinalCost);
        Fst gap = spaceGap();
        Fst wordByte = byteClass(bytesExcept(std::string(kWhitespace) + std::string(kDigits) + "%:@#&+=/$"), true);
        Fst plain = plus(wordByte);
        // An abbreviation with or without its full stop, and marks after it ("Nr.", "Nr,").
        std::vector<Fst> abbreviations;
        for (const auto& row : rules.map("whitelist")) {
            std::string base = row.first;
            if (base.size() > 1 && base.back() == '.') base.pop_back();
            abbreviations.push_back(rewrite(base, base));
        }
        Fst abbreviation = uniteAll(abbreviations);
        Fst marks = star(byteClass(bytesOf("()[].,!?;:'\""), true));
        Fst marked = concat({&abbreviation, &marks});
        Fst cost = insert({}, kDeWordCost);
        Fst bare = restrictInputExcept(marked, plain);
        Fst costed = concat({&cost, &bare});
        Fst word = nameToken(costed);
        return concat({&alone, &gap, &word});
    }

    // The endings articles give the ordinals after them.
    std::vector<std::string> endings() const {
        std::vector<std::string> out;
        for (const auto& row : rules.map("article")) {
            if (std::find(out.begin(), out.end(), row.second) == out.end()) out.push_back(row.second);
        }
        return out;
    }

    // A number and a unit: the singular with its article ("eine Stunde") for
    // exactly 1, the plural otherwise.
    Fst measure() const {
        const Rows units = rules.table("unit", 3);
        // A symbol spelled as a word ("in", Zoll) only glued: "1992 in Berlin".
        Rows letters;
        Rows others;
        Rows gluedOnly;
        for (const auto& row : units) {
            const bool oneLetter = row[0].size() == 1 && std::isalpha(static_cast<unsigned char>(row[0][0]));
            (oneLetter ? letters : isWordSymbol(row[0]) ? gluedOnly : others).push_back(row);
        }
        Fst one = remove("1");
        Fst plain = plainNumber();
        Fst comma = commaNumber(",");
        // A full stop not before a group of three is a decimal point here ("1.5 km").
        Fst point = commaNumber(".");
        Fst many = uniteAll({plain, comma, point});
        // The units after the number, one copy of the number before them all.
        std::vector<Fst> singulars;
        std::vector<Fst> plurals;
        for (int side = 0; side < 2; ++side) {
            const Rows& rows = side == 0 ? letters : others;
            if (rows.empty()) continue;
            // A one-letter symbol stands after a space; any other may follow the digits.
            Fst gap = side == 0 ? spaceGap() : optionalSpaceGap();
            Fst silentGap = inputOnly(gap);
            Fst singular = stringMap(pairsOf(rows, 1));
            Fst plural = stringMap(pairsOf(rows, 2), kDePluralCost);
            singulars.push_back(concat({&silentGap, &singular}));
            plurals.push_back(concat({&gap, &plural}));
        }
        if (!gluedOnly.empty()) {
            Fst glue = insert(" ");
            Fst pluralGlued = stringMap(pairsOf(gluedOnly, 2), kDePluralCost);
            singulars.push_back(stringMap(pairsOf(gluedOnly, 1)));
            plurals.push_back(concat({&glue, &pluralGlued}));
        }
        Fst singularAfter = uniteAll(singulars);
        Fst pluralAfter = uniteAll(plurals);
        Fst oneUnit = concat({&one, &singularAfter});
        Fst manyUnits = concat({&many, &pluralAfter});
        Fst amounts = unite({&oneUnit, &manyUnits});
        Fst sign = minusSign();
        Fst negative = concat({&sign, &amounts});
        return classToken("measure", unite({&amounts, &negative}), kDeMeasureCost);
    }

    // Fields in reading order; the verbalizer speaks the amount, its unit, then
    // "und" and the minor units, whichever side the sign stood on.
    Fst money() const {
        const Rows currencies = rules.table("currency", 6);
        const Pairs centsAlone = rules.map("cents_alone");
        const Pairs moneyWords = rules.map("money_words");
        std::vector<Fst> front;
        std::vector<Fst> behind;
        std::vector<Fst> frontAlone;
        std::vector<Fst> behindAlone;
        for (const auto& row : currencies) {
            Fst sign = rewrite(row[0], row[0]);
            Fst signField = field("currency", sign);
            (row[1] == "front" ? front : behind).push_back(signField);
            const bool alone = std::find(centsAlone.begin(), centsAlone.end(), std::make_pair(row[0], row[1])) != centsAlone.end();
            if (alone) (row[1] == "front" ? frontAlone : behindAlone).push_back(signField);
        }
        Fst one = rewrite("1", lookupValue(moneyWords, "1"));
        // "0,40 €" is "vierzig Cent", as with the sign in front: a zero whole is
        // said only where no cents follow, or where the cents alone would name
        // another currency ("0,40 $" is "null Dollar und vierzig Cent").
        Fst zeroDearer = insert({}, kDePluralCost);
        Fst zeroWord = zero();
        Fst zeroWhole = concat({&zeroDearer, &zeroWord});
        // "1" is also a number; the singular reading is the cheaper one.
        Fst dearer = insert({}, kDePluralCost);
        Fst other = concat({&dearer, &number});
        Fst whole = field("integer_part", uniteAll({one, zeroWhole, other}));
        // Cents: two digits, or one digit meaning tens; zero cents are not said; one is "ein".
        Pairs centRows;
        for (int c = 1; c < 100; ++c) {
            const std::string spoken = c == 1 ? lookupValue(moneyWords, "1") : groups[static_cast<std::size_t>(c - 1)][1];
            centRows.emplace_back((c < 10 ? "0" : "") + std::to_string(c), spoken);
            if (c % 10 == 0) centRows.emplace_back(std::to_string(c / 10), spoken);
        }
        Fst mark = uniteAll({remove(","), remove(".")});
        Fst space = insert(" ");
        Fst cents = field("fractional_part", stringMap(centRows));
        Fst centsTail = concat({&mark, &space, &cents});
        Fst noCents = uniteAll({remove(",00"), remove(".00"), remove(",0"), remove(".0")});
        Fst tail = optional(unite({&centsTail, &noCents}));
        Fst wholeAndCents = concat({&whole, &tail});
        Fst dropZero = optional(remove("0"));
        Fst centsOnly = concat({&dropZero, &centsTail});
        // ",40 $": the zero the text leaves out is said.
        Fst impliedZero = field("integer_part", insert(lookupValue(words, "0"), kDePluralCost));
        Fst impliedWhole = concat({&impliedZero, &centsTail});
        Fst amount = unite({&wholeAndCents, &impliedWhole});
        Fst gapBefore = optionalSpaceGap();
        Fst signFirst = uniteAll(front);
        Fst signFirstAlone = uniteAll(frontAlone);
        Fst frontForm = concat({&signFirst, &gapBefore, &amount});
        Fst frontCents = concat({&signFirstAlone, &gapBefore, &centsOnly});
        Fst signLast = uniteAll(behind);
        Fst signLastAlone = uniteAll(behindAlone);
        Fst behindForm = concat({&amount, &gapBefore, &signLast});
        Fst behindCents = concat({&centsOnly, &gapBefore, &signLastAlone});
        Fst all = uniteAll({frontForm, frontCents, behindForm, behindCents});
        Fst open = insert("tokens { money { ", kDeMoneyCost);
        Fst close = insert(" } } ");
        // Written after the first byte of the amount or the sign, as a class token's opening is.
        Fst opened = openAfterFirstByte(open, all);
        return concat({&opened, &close});
    }

    // "9:30", "9:30 Uhr", "9 Uhr".
    Fst time() const {
        Fst hm = stringMap(rules.map("time_hm"));
        Fst h = stringMap(rules.map("time_h"));
        Fst gap = spaceGap();
        Fst uhrWord = uniteAll({remove("Uhr"), remove("uhr")});
        Fst uhr = concat({&gap, &uhrWord});
        Fst dropGap = inputOnly(uhr);
        Fst hmUhr = optional(dropGap);
        Fst clock = concat({&hm, &hmUhr});
        Fst hour = concat({&h, &dropGap});
        return classToken("time", unite({&clock, &hour}), kDeTimeCost);
    }

    // "05.01.2024", "5/1/24", "5. Januar", "5. Januar 2024": the day's ordinal
    // with `ending` ("dritter" alone, "dritten" after "am"), the month, the year.
    Fst date(const std::string& ending, float cost) const {
        Fst day = stringMap(rules.map("date_day"));
        Fst end = insert(ending);
        Fst space = insert(" ");
        Fst month = stringMap(rules.map("date_month"));
        std::vector<Fst> numerics;
        for (const char* separator : {".", "/", "-"}) {
            Fst sep = remove(separator);
            numerics.push_back(concat({&day, &end, &sep, &space, &month, &sep}));
        }
        Fst dayMonth = uniteAll(numerics);
        Fst year = stringMap(rules.map("year"));
        Fst numeric = concat({&dayMonth, &space, &year});
        Fst namedYear = namedDate(ending);
        return classToken("date", unite({&numeric, &namedYear}), cost);
    }

    // "5. Januar", "5. Januar 2024": the day with the month's name, the year
    // after it where `withYear`.
    Fst namedDate(const std::string& ending, bool withYear = true) const {
        Fst day = stringMap(rules.map("date_day"));
        Fst end = insert(ending);
        Fst point = remove(".");
        Fst gap = spaceGap();
        Fst name = stringMap(rules.map("month_name"));
        Fst named = concat({&day, &point, &end, &gap, &name});
        if (!withYear) return named;
        Pairs fourDigits;
        for (const auto& row : rules.map("year")) {
            if (row.first.size() == 4) fourDigits.push_back(row);
        }
        Fst year4 = stringMap(fourDigits);
        Fst yearAfter = concat({&gap, &year4});
        Fst maybeYear = optional(yearAfter);
        return concat({&named, &maybeYear});
    }

    Fst whitelist() const { return classToken("abbreviation", stringMap(rules.map("whitelist")), kDeWhitelistCost); }

    // "089 1234567", "+49 89 1234567": digit groups said digit by digit; after
    // "Telefon", "Handynummer lautet"... also digits grouped as thousands.
    Fst telephone() const { return classToken("telephone", telephoneReading(rules, digit), kDeTelephoneCost); }
    Fst yearRange() const { return classToken("date", yearRangeReading(rules), kDeYearRangeCost); }
    Fst telephoneAfterWord() const {
        Fst announced = classToken("telephone", telephoneReading(rules, digit, true), kDeTelephoneAfterWordCost);
        return announcedTelephone(rules, announced, kDeWordCost);
    }

    // One to `most` digits without a leading zero as a number ("0" is "null").
    Fst shortNumber(int most) const {
        Fst first = byteClass(bytesOf("123456789"), true);
        Fst digitByte = byteClass(bytesOf(kDigits), true);
        Fst more = repeat(digitByte, 0, most - 1);
        Fst shape = concat({&first, &more});
        Fst positiveShort = restrictInput(shape, number);
        Fst zeroWord = zero();
        return unite({&positiveShort, &zeroWord});
    }

    // "2:1" (a right side of one digit is no clock time's minutes): "zwei zu
    // eins"; after "Endstand", "gewann mit"... any pair of up to three digits.
    Fst score() const {
        const std::string between = lookupValue(rules.map("number_between"), "score");
        Fst left = shortNumber(3);
        Fst colon = rewrite(":", " " + between + " ");
        Fst oneDigit = shortNumber(1);
        Fst alone = concat({&left, &colon, &oneDigit});
        Fst right = shortNumber(3);
        Fst pair = concat({&left, &colon, &right});
        Fst aloneToken = classToken("score", alone, kDeScoreCost);
        Fst pairToken = classToken("score", pair, kDeScoreCost);
        Fst announced = announcedNumber(rules, "score_word", pairToken, kDeWordCost);
        return unite({&aloneToken, &announced});
    }

    // "Version 4.2.1", "v4.2.1": two to four parts of one to four digits said
    // with "Punkt" between them, a part with a leading zero digit by digit.
    Fst version() const {
        const Pairs table = rules.map("version_word");
        std::vector<Fst> forms;
        for (const auto& [word, kind] : table) {
            if (kind != "word") continue;
            std::string capital = word;
            capital[0] = static_cast<char>(capital[0] - 'a' + 'A');
            for (const std::string& form : {word, capital}) forms.push_back(rewrite(form, form + " "));
        }
        Fst word = uniteAll(forms);
        Fst gap = inputOnly(spaceGap());
        // "Version v1.2.3": the word says what the "v" would.
        Fst letterAfterWord = optional(uniteAll({remove("v"), remove("V")}));
        Fst named = concat({&word, &gap, &letterAfterWord});
        const std::string versionWord = lookupValue(table, "v");
        Fst letter = uniteAll({rewrite("v", versionWord + " "), rewrite("V", versionWord + " ")});
        Fst opening = unite({&named, &letter});
        Fst whole = shortNumber(4);
        Fst zeroFirst = byteClass(bytesOf("0"), true);
        Fst digitByte = byteClass(bytesOf(kDigits), true);
        Fst more = repeat(digitByte, 1, 3);
        Fst zeroLed = concat({&zeroFirst, &more});
        Fst spelledPart = restrictInput(zeroLed, spelled());
        Fst part = unite({&whole, &spelledPart});
        Fst point = rewrite(".", " " + lookupValue(table, ".") + " ");
        Fst next = concat({&point, &part});
        Fst rest = repeat(next, 1, 3);
        return classToken("version", concat({&opening, &part, &rest}), kDeVersionCost);
    }

    // "vom 12. bis 14. Mai", "am 3. und 4.", "vom 28. Februar bis 3. März":
    // after the article a day, alone or with its month's name, a joiner
    // as written, then a date or a day, both in the article's case.
    Fst joinedDays(const std::string& ending, bool dayLast) const {
        std::vector<Fst> joiners;
        for (const auto& row : rules.map("day_joiner")) joiners.push_back(rewrite(row.first, row.first, kDeWordCost));
        Fst joiner = nameToken(compact(uniteAll(joiners)));
        // The first a day alone or with its month's name: "vom 28. Februar bis 3. März".
        Fst firstDay = ordinal(ending, kDeOrdinalAfterArticleCost);
        Fst firstDate = classToken("date", namedDate(ending, false), kDeDateAfterArticleCost);
        Fst first = unite({&firstDay, &firstDate});
        // A day last is a day of a month, "1." to "31." ("05." too), as the rule path joins it.
        std::vector<Fst> monthDays;
        for (int d = 1; d <= 31; ++d) {
            for (const std::string& day : {std::to_string(d), "0" + std::to_string(d)}) monthDays.push_back(rewrite(day + ".", day + "."));
        }
        Fst lastDay = restrictInput(uniteAll(monthDays), ordinal(ending, kDeOrdinalAfterArticleCost));
        Fst second = dayLast ? lastDay : date(ending, kDeDateAfterArticleCost);
        Fst gap = spaceGap();
        Fst days = concat({&first, &gap, &joiner, &gap, &second});
        return afterArticle(ending, days);
    }

    // E-mail and web addresses, spelled as the rule path spells them ("punkt", "at").
    Fst electronic() const { return classToken("electronic", electronicReading(rules), kDeElectronicCost); }
};

}  // namespace

LanguageClasses germanClasses(const LanguageRules& rules) {
    const German de(rules);
    LanguageClasses classes;
    const Pairs alone = rules.map("ending");
    const std::string dateEnding = lookupValue(alone, "date");
    const std::string ordinalEnding = lookupValue(alone, "ordinal");
    classes.anywhere = {de.whitelist(),  de.money(),     de.measure(),           de.date(dateEnding, kDeDateCost),
                        de.time(),       de.electronic(), de.yearRange(),         de.telephone(),         de.telephoneAfterWord(),
                        de.decimal(),    de.cardinal()};
    // "7." ends a sentence after a cardinal more often than it is an ordinal there.
    classes.anywhere.push_back(de.ordinalBeforeWord(ordinalEnding));
    classes.anywhere.push_back(de.score());
    classes.anywhere.push_back(de.version());
    for (const std::string& ending : de.endings()) {
        classes.anywhere.push_back(de.afterArticle(ending, de.date(ending, kDeDateAfterArticleCost)));
        classes.anywhere.push_back(de.joinedDays(ending, false));
        // After its article a day is an ordinal also where the text ends ("am 8.").
        classes.anywhere.push_back(de.joinedDays(ending, true));
        classes.anywhere.push_back(de.afterArticle(ending, de.ordinal(ending, kDeOrdinalAfterArticleCost)));
    }
    return classes;
}

}  // namespace textnorm::grammargen
