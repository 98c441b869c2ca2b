// Italian classes of the classifier, from the hand-written tables of
// grammars/it (Italian has no rule-based normalizer): number words joined into
// one word below a million ("duemilatrecentoventitré"), a comma as decimal mark
// and a full stop or space between digit groups, "€ 12,50" as "dodici euro e
// cinquanta centesimi", ordinals with "º"/"ª", "5 maggio 2020", "14:30" as
// "quattordici e trenta".

#include <cctype>
#include <string>

#include "ByteSets.h"
#include "ClassTokens.h"
#include "RomanceClasses.h"

namespace textnorm::grammargen {
namespace {

// C++17 here: no std::string::ends_with.
bool itEndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

constexpr float kItWhitelistCost = 0.50f;
constexpr float kItMoneyCost = 0.52f;
constexpr float kItMeasureCost = 0.55f;
constexpr float kItDateCost = 0.56f;
constexpr float kItTimeCost = 0.57f;
constexpr float kItElectronicCost = 0.58f;
// Above the cardinal: "1.234.567" is a number grouped in thousands, not a telephone number.
constexpr float kItTelephoneCost = 0.66f;
constexpr float kItOrdinalCost = 0.62f;
constexpr float kItDecimalCost = 0.63f;
constexpr float kItCardinalCost = 0.65f;
// Above the exact reading of "1" with a unit, so the singular wins there.
constexpr float kItPluralCost = 0.01f;

// Digit group separators: none, space, no-break space, full stop (the comma is the decimal mark).
constexpr const char* kItSeparators[] = {"", " ", "\xC2\xA0", "."};
// Scales of three digits above the thousands: milione, miliardo, bilione, biliardo.
constexpr int kItTopScale = 5;

struct Italian {
    const LanguageRules& rules;
    Pairs words;
    Rows scales;  // k, one of it, the word after other counts
    Fst digit;
    Fst separator;
    Fst number;  // a whole number without sign, leading zeros dropped

    explicit Italian(const LanguageRules& r)
        : rules(r), words(r.map("number_words")), scales(r.table("scales", 3)), digit(digits()),
          separator(separators()), number(plainNumber()) {}

    std::string word(int n) const { return lookupValue(words, std::to_string(n)); }

    // 1 to 999 as one word, without the accent of a final "tre".
    std::string below1000(int n) const {
        const int h = n / 100;
        const int r = n % 100;
        std::string head = h == 0 ? std::string() : (h == 1 ? std::string() : word(h)) + word(100);
        if (r == 0) return head;
        std::string tail;
        if (r < 20) {
            tail = word(r);
        } else {
            tail = word(r / 10 * 10);
            const int u = r % 10;
            // "ventuno", "trentotto": the tens word loses its vowel.
            if (u == 1 || u == 8) tail.pop_back();
            if (u != 0) tail += word(u);
        }
        // "centotto", "centottanta".
        if (!head.empty() && tail.front() == 'o') head.pop_back();
        return head + tail;
    }

    // A word that ends a number: a final "tre" of a longer word takes its accent.
    std::string ending(std::string w, bool glued) const {
        const std::string tre = word(3);
        if ((glued || w.size() > tre.size()) && itEndsWith(w, tre)) {
            w.replace(w.size() - tre.size(), tre.size(), lookupValue(words, "final 3"));
        }
        return w;
    }

    Fst digits() const {
        Pairs rows;
        for (int d = 0; d < 10; ++d) rows.emplace_back(std::to_string(d), word(d));
        return stringMap(rows);
    }

    static Fst separators() {
        std::vector<Fst> parts;
        for (const char* sep : kItSeparators) parts.push_back(*sep ? remove(sep) : insert({}));
        return compact(uniteAll(parts));
    }

    // Groups of three (`padded` reads "007"), each said by `say`, rows from `from` on.
    template <typename Say>
    Fst groups(bool padded, int from, Say say) const {
        Pairs rows;
        for (int n = from; n < 1000; ++n) {
            const std::string digitsText = std::to_string(n);
            rows.emplace_back(padded ? std::string(3 - digitsText.size(), '0') + digitsText : digitsText, say(n));
        }
        return stringMap(rows);
    }

    // The last group: alone or after a space it is a word of its own, after "mila" part of that word.
    Fst units(bool padded, bool glued, const std::string& before) const {
        return groups(padded, 1, [&](int n) { return before + ending(below1000(n), glued); });
    }

    // The thousands group: "mille", "duemila".
    Fst thousands(bool padded, const std::string& before) const {
        return groups(padded, 1, [&](int n) { return before + (n == 1 ? word(1000) : below1000(n) + lookupValue(words, "x000")); });
    }

    // A group at scale k >= 2 with its scale word.
    Fst scaled(int k, bool padded, const std::string& before) const {
        const auto& scale = scales.at(static_cast<std::size_t>(k - 2));
        Fst one = rewrite(padded ? "001" : "1", before + scale.at(1));
        Fst others = groups(padded, 2, [&](int n) { return before + ending(below1000(n), false) + " " + scale.at(2); });
        return unite({&one, &others});
    }

    Fst dropped() const { return remove("000"); }

    // Thousands and units after the lead group: each a separator and three digits.
    Fst lowSix(bool lead) const {
        Fst sep = separator;
        Fst none = dropped();
        Fst glued = units(true, true, {});
        Fst gluedOrNone = unite({&glued, &none});
        Fst high = thousands(!lead, lead ? std::string() : std::string(" "));
        Fst withThousands = concat({&high, &sep, &gluedOrNone});
        if (lead) {
            Fst alone = units(false, false, {});
            return unite({&alone, &withThousands});
        }
        Fst spaced = units(true, false, " ");
        Fst spacedOrNone = unite({&spaced, &none});
        Fst noThousands = concat({&none, &sep, &spacedOrNone});
        Fst block = unite({&withThousands, &noThousands});
        return concat({&sep, &block});
    }

    // A whole number above zero up to 10^18 - 1, nested from the top group.
    Fst positive() const {
        Fst result = scaled(kItTopScale, false, {});
        for (int k = kItTopScale - 1; k >= 2; --k) {
            Fst sep = separator;
            Fst said = scaled(k, true, " ");
            Fst none = dropped();
            Fst group = unite({&said, &none});
            Fst block = concat({&sep, &group});
            Fst longer = concat({&result, &block});
            Fst here = scaled(k, false, {});
            result = unite({&longer, &here});
        }
        Fst tail = lowSix(false);
        Fst longer = concat({&result, &tail});
        Fst here = lowSix(true);
        return compact(unite({&longer, &here}));
    }

    Fst zero() const { return rewrite("0", word(0)); }
    Fst minusSign() const { return rewrite("-", lookupValue(words, "-") + " "); }

    Fst plainNumber() const {
        Fst zeros = star(remove("0"));
        Fst above = positive();
        Fst padded = concat({&zeros, &above});
        Fst manyZeros = star(remove("0"));
        Fst lastZero = zero();
        Fst onlyZeros = concat({&manyZeros, &lastZero});
        return compact(unite({&padded, &onlyZeros}));
    }

    Fst digitsNumber(int min, int max) const {
        Fst digitBytes = repeat(byteClass(bytesOf(kDigits), true), min, max);
        return restrictInput(digitBytes, number);
    }

    Fst decimalNumber() const { return markedDecimal(number, word(0), lookupValue(words, ","), digit, ","); }

    Fst cardinal() const {
        Fst sign = minusSign();
        Fst negative = concat({&sign, &number});
        Fst kept = zeroLedKept(number, digit);
        return classToken("cardinal", withLetters(unite({&kept, &negative})), kItCardinalCost);
    }
    Fst decimal() const { return classToken("decimal", signedBy(minusSign(), decimalNumber()), kItDecimalCost); }

    // "1º", "1°" -> "primo", "1ª" -> "prima", "21º" -> "ventunesimo", "23º" -> "ventitreesimo".
    Fst ordinal() const {
        const Pairs named = rules.map("ordinal_words");
        const std::string suffix = lookupValue(named, "esimo");
        Pairs rows;
        for (int n = 1; n < 1000; ++n) {
            std::string masculine;
            if (n <= 10) {
                masculine = lookupValue(named, std::to_string(n));
            } else {
                std::string w = below1000(n);
                // "ventitreesimo", "trentaseiesimo" keep the vowel; the others lose it.
                if (!itEndsWith(w, word(3)) && !itEndsWith(w, word(6))) w.pop_back();
                masculine = w + suffix;
            }
            std::string feminine = masculine;
            feminine.back() = 'a';
            for (const char* mark : {"\xC2\xBA", "\xC2\xB0"}) rows.emplace_back(std::to_string(n) + mark, masculine);
            rows.emplace_back(std::to_string(n) + "\xC2\xAA", feminine);
        }
        return classToken("ordinal", stringMap(rows), kItOrdinalCost);
    }

    // A number and a unit: the singular with its article after exactly 1, the plural otherwise.
    Fst measure() const {
        const Rows units = rules.table("unit", 3);
        Rows letters;
        Rows others;
        for (const auto& row : units) {
            const bool oneLetter = row[0].size() == 1 && std::isalpha(static_cast<unsigned char>(row[0][0]));
            (oneLetter ? letters : others).push_back(row);
        }
        Fst one = remove("1");
        Fst later = insert({}, kItPluralCost);
        Fst withMark = decimalNumber();
        Fst numbers = unite({&number, &withMark});
        Fst many = concat({&later, &numbers});
        std::vector<Fst> parts;
        for (int side = 0; side < 2; ++side) {
            const Rows& rows = side == 0 ? letters : others;
            // A one-letter symbol stands after a space; any other may follow the digits.
            Fst blank = byteClass(bytesOf(kWhitespace), false);
            Fst quiet = side == 0 ? plus(blank) : star(blank);
            Fst gap = side == 0 ? spaceGap() : optionalSpaceGap();
            Fst singular = stringMap(pairsOf(rows, 1));
            Fst plural = stringMap(pairsOf(rows, 2));
            parts.push_back(concat({&one, &quiet, &singular}));
            parts.push_back(concat({&many, &gap, &plural}));
        }
        return classToken("measure", signedBy(minusSign(), uniteAll(parts)), kItMeasureCost);
    }

    Fst money() const {
        RomanceMoneyWords moneyWords;
        moneyWords.amount = [this](const std::vector<std::string>&) { return number; };
        moneyWords.cents = [this](const std::vector<std::string>&, int c) {
            return c == 1 ? lookupValue(words, "un") : ending(below1000(c), false);
        };
        moneyWords.millionWords = millionWords(scales, 2);
        return romanceMoney(rules, moneyWords, kItMoneyCost);
    }

    // "14:30" -> "quattordici e trenta", "9:00" -> "nove", "0:00" -> "mezzanotte",
    // "14:30:15" -> "quattordici e trenta e quindici secondi".
    Fst time() const {
        const Pairs timeWords = rules.map("time_words");
        const std::string joiner = " " + lookupValue(timeWords, "and") + " ";
        Pairs hours;
        for (int h = 0; h < 24; ++h) {
            const std::string said = h == 0    ? lookupValue(timeWords, "0:00")
                                     : h == 12 ? lookupValue(timeWords, "12:00")
                                               : ending(below1000(h), false);
            hours.emplace_back(std::to_string(h), said);
            if (h < 10) hours.emplace_back("0" + std::to_string(h), said);
        }
        Pairs minutes;
        Pairs seconds;
        for (int m = 0; m < 60; ++m) {
            const std::string written = (m < 10 ? "0" : "") + std::to_string(m);
            minutes.emplace_back(written, m == 0 ? std::string() : joiner + ending(below1000(m), false));
            const std::string sec = m == 1 ? lookupValue(words, "un") + " " + lookupValue(timeWords, "second")
                                           : (m == 0 ? word(0) : ending(below1000(m), false)) + " " +
                                                 lookupValue(timeWords, "seconds");
            seconds.emplace_back(written, joiner + sec);
        }
        Fst hour = stringMap(hours);
        Fst colon = remove(":");
        Fst minute = mapOrDrop(minutes, {});
        Fst colon2 = remove(":");
        Fst second = stringMap(seconds);
        Fst withSeconds = concat({&colon2, &second});
        Fst maybeSeconds = optional(withSeconds);
        return classToken("time", concat({&hour, &colon, &minute, &maybeSeconds}), kItTimeCost);
    }

    // "05/03/2020", "5-3-2020", "15.03.2024", "5 maggio 2020", "1º maggio": the
    // first of the month is "primo". A second number past twelve is the day
    // ("03/15/2024"), as a writer who puts the month first means it.
    Fst date() const {
        const Pairs months = rules.map("months");
        const std::string first = lookupValue(rules.map("ordinal_words"), "1");
        const auto day = [&](int d) { return d == 1 ? first : ending(below1000(d), false); };
        Pairs numericRows;
        Pairs namedRows;
        for (int d = 1; d <= 31; ++d) {
            std::vector<std::string> dayForms{std::to_string(d)};
            if (d < 10) dayForms.push_back("0" + std::to_string(d));
            for (int m = 1; m <= 12; ++m) {
                const std::string name = lookupValue(months, std::to_string(m));
                std::vector<std::string> monthForms{std::to_string(m)};
                if (m < 10) monthForms.push_back("0" + std::to_string(m));
                for (const std::string& dayText : dayForms) {
                    for (const char* sep : {"/", "-", "."}) {
                        for (const std::string& monthText : monthForms) {
                            numericRows.emplace_back(dayText + sep + monthText + sep, day(d) + " " + name);
                            if (d > 12) numericRows.emplace_back(monthText + sep + dayText + sep, day(d) + " " + name);
                        }
                    }
                    std::string title = name;
                    title[0] = static_cast<char>(title[0] - 'a' + 'A');
                    for (const std::string& monthName : {name, title}) {
                        namedRows.emplace_back(dayText + " " + monthName, day(d) + " " + name);
                    }
                }
                if (d == 1) {
                    for (const char* mark : {"\xC2\xBA", "\xC2\xB0"}) {
                        std::string title = name;
                        title[0] = static_cast<char>(title[0] - 'a' + 'A');
                        for (const std::string& monthName : {name, title}) {
                            namedRows.emplace_back(std::string("1") + mark + " " + monthName, first + " " + name);
                        }
                    }
                }
            }
        }
        Fst space = insert(" ");
        Fst dayMonth = stringMap(numericRows);
        Fst anyYear = digitsNumber(1, 9);
        Fst numeric = concat({&dayMonth, &space, &anyYear});
        Fst named = stringMap(namedRows);
        Fst gap = spaceGap();
        Fst year = digitsNumber(4, 4);
        Fst yearAfter = concat({&gap, &year});
        Fst maybeYear = optional(yearAfter);
        Fst namedYear = concat({&named, &maybeYear});
        return classToken("date", unite({&numeric, &namedYear}), kItDateCost);
    }

    Fst whitelist() const { return classToken("abbreviation", stringMap(rules.map("whitelist")), kItWhitelistCost); }
};

}  // namespace

LanguageClasses italianClasses(const LanguageRules& rules) {
    const Italian it(rules);
    LanguageClasses classes;
    classes.anywhere = {it.whitelist(),
                        it.money(),
                        it.measure(),
                        it.date(),
                        it.time(),
                        romanceElectronic(rules, kItElectronicCost),
                        romanceTelephone(rules, it.digit, kItTelephoneCost),
                        it.ordinal(),
                        it.decimal(),
                        it.cardinal()};
    return classes;
}

}  // namespace textnorm::grammargen
