// Spanish tables for the grammars, taken from the rule-based normalizer: its
// number words, unit, currency and whitelist tables, and its readers run over
// every written form of a bounded class (ordinals, clock times, dates), split
// into the parts the grammars put together again.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "AddressTables.h"
#include "Languages.h"
#include "TableFile.h"
#include "textnorm/tn/es/chain.h"
#include "textnorm/tn/es/cardinal.h"
#include "textnorm/tn/es/date.h"
#include "textnorm/tn/es/decimal.h"
#include "textnorm/tn/es/measure.h"
#include "textnorm/tn/es/money.h"
#include "textnorm/tn/es/number_words.h"
#include "textnorm/tn/es/electronic.h"
#include "textnorm/tn/es/ordinal.h"
#include "textnorm/tn/es/telephone.h"
#include "textnorm/tn/es/time.h"
#include "textnorm/tn/es/whitelist.h"

namespace textnorm::tables {
namespace {

namespace es = textnorm::tn::es;

// Runs the Spanish readers and number words on written samples and stores the result whole or less
// its known parts, which strip cuts from the front and back. Many of those parts are literals,
// such as "dos" or "dólares", so a change of wording in the readers has to be followed here. Where
// a reader may refuse a form, the code tests the result and adds no row; elsewhere the reading
// goes through must. spanishTables starts all the groups with the same directory, and each table
// is filled with add before its write.
void spanishNumbers(const std::filesystem::path& dir) {
    // A group of three as said alone, and as said before a noun ("veintiun").
    TableFile hundreds(dir / "card_hundreds.tsv", "group value -> words, words before a noun");
    for (std::uint32_t n = 1; n < 1000; ++n) {
        const std::string words = es::hundreds_to_words(n);
        // The row is built from hundreds_to_words, so the cardinal reader is checked against it
        // for all 999 values. A difference throws before this table is written.
        if (must(es::cardinal::parse(std::to_string(n)), std::to_string(n)) != words) {
            throw std::runtime_error("cardinal and number words differ at " + std::to_string(n));
        }
        hundreds.add({std::to_string(n), words, es::money::shorten_uno(words)});
    }
    hundreds.write();

    // Scales of six digits: the count 1 ("un millón") and the plural word after any other count.
    TableFile scales(dir / "scales.tsv", "scale -> one of it, the plural word");
    std::uint64_t value = 1'000'000;
    // k counts the groups of six digits: 1 stands for 10^6 and 2 for 10^12. The last step leaves
    // value at 10^18, which still fits in 64 bits.
    for (int k = 1; k <= 2; ++k, value *= 1'000'000) {
        const std::string one = es::number_to_words_unsigned(value);
        // The singular keeps its count, "un millón", while the plural is the reading of 2000000
        // with "dos" cut off, so any other count can be put before it.
        scales.add({std::to_string(k), one, strip(es::number_to_words_unsigned(2 * value), "dos", "")});
    }
    scales.write();

    TableFile words(dir / "number_words.tsv", "signs and marks said inside numbers");
    words.add({"-", strip(must(es::cardinal::parse("-1"), "-1"), "", "uno")});
    words.add({"0", must(es::cardinal::parse("0"), "0")});
    words.add({",", strip(must(es::decimal::parse("1,5"), "1,5"), "uno", "cinco")});
    // 1000 is plain "mil" with no count before it, so its words are kept whole. The next row takes
    // 2000 and cuts "dos", for thousands that do have a count.
    words.add({"1000", es::thousands_to_words(1000)});
    words.add({"x000", strip(es::thousands_to_words(2000), "dos", "")});
    words.write();

    TableFile digit(dir / "digit.tsv", "digit -> word");
    for (int d = 0; d < 10; ++d) digit.add({std::to_string(d), es::spell_digits(std::to_string(d))});
    digit.write();

    TableFile ordinal(dir / "ordinal.tsv", "digits with an ordinal mark -> ordinal words");
    for (int n = 1; n < 1000; ++n) {
        // The 14 marks cover dotted and bare endings, in letters and in the ordinal signs, which
        // makes 13986 forms to try. A number and mark the reader refuses simply get no row.
        for (const char* mark : {".o", ".a", ".er", ".os", ".as", "o", "a", "er", "os", "as", ".\u00BA", ".\u00AA",
                                 "\u00BA", "\u00AA"}) {
            const std::string written = std::to_string(n) + mark;
            if (auto spoken = es::ordinal::parse(written)) ordinal.add({written, *spoken});
        }
    }
    ordinal.write();
}

void spanishMoney(const std::filesystem::path& dir) {
    TableFile currency(dir / "money_units.tsv",
                       "sign, where it stands -> unit, units, minor unit, minor units, one unit, units after millions");
    for (const char* sign : {"$", "\u20AC", "\u00A3", "\u00A5", "EUR", "USD", "GBP", "JPY"}) {
        const std::string s = sign;
        // Each sign is tried on both sides of the number, and the reading of 1 decides whether
        // that place is allowed. Once it is, the other amounts are expected to read as well.
        for (bool front : {true, false}) {
            const auto amount = [&](const std::string& number) { return front ? s + number : number + " " + s; };
            const auto one = es::money::parse(amount("1"));
            if (!one) continue;
            // The first word carries the gender of the unit, "un" for "un dólar" and "una" for
            // "una libra". It is cut from the singular and kept in a column of its own, as the
            // unit alone doesn't show it.
            const std::string oneWord = one->substr(0, one->find(' '));
            // The decimal mark is a comma here, so the minor units come from "0,01" and "0,02".
            // The last column is read from 2000000 because Spanish puts "de" between millions and
            // the unit: "dos millones de dólares" leaves "de dólares".
            currency.add({s, front ? "front" : "behind", strip(*one, oneWord, ""),
                          strip(must(es::money::parse(amount("2")), amount("2")), "dos", ""),
                          strip(must(es::money::parse(amount("0,01")), amount("0,01")), "un", ""),
                          strip(must(es::money::parse(amount("0,02")), amount("0,02")), "dos", ""), oneWord,
                          strip(must(es::money::parse(amount("2000000")), amount("2000000")), "dos millones", "")});
        }
    }
    currency.write();
    TableFile words(dir / "money_words.tsv", "words inside an amount");
    // Both counts are 2, so the units on either side are plural and known, and only the joining
    // word is left between them.
    words.add({"and", strip(must(es::money::parse("$2,02"), "$2,02"), "dos dólares", "dos centavos")});
    words.add({"0", strip(must(es::money::parse("$0"), "$0"), "", "dólares")});
    words.write();

    // A scale word after an amount with the sign in front ("$2,5 millones"): the
    // words the rule path says after the number, for each scale word it reads
    // there (the number words' own scales, singular and plural, and "mil" before them).
    TableFile scaled(dir / "money_scale.tsv", "sign, scale word as written -> after the amount's words");
    const std::string thousand = es::thousands_to_words(1000);
    std::vector<std::string> scales{thousand};
    // Each value adds three entries, so with "mil" the list has seven: "millón", "millones" and
    // "mil millones", then the same three for 10^12.
    for (std::uint64_t value : {1'000'000ULL, 1'000'000'000'000ULL}) {
        const std::string one = strip(es::number_to_words_unsigned(value), "un", "");
        const std::string many = strip(es::number_to_words_unsigned(2 * value), "dos", "");
        scales.insert(scales.end(), {one, many, thousand + " " + many});
    }
    for (const char* sign : {"$", "\u20AC", "\u00A3", "\u00A5"}) {
        for (const std::string& scale : scales) {
            const std::string written = std::string(sign) + "7 " + scale;
            const auto spoken = es::money::parse(written);
            // The reading must have the scale right after the number and more words after it; any
            // other reading gives no row. The test for a missing reading has to stay first, since
            // the rest looks inside it.
            if (!spoken || !spoken->starts_with("siete " + scale + " ")) continue;
            // Only "siete" is cut, so the value keeps scale and unit together: "$7 millones" gives
            // "millones de dólares".
            scaled.add({sign, scale, strip(*spoken, "siete", "")});
        }
    }
    scaled.write();
}

void spanishTimes(const std::filesystem::path& dir) {
    TableFile hm(dir / "time_hm.tsv", "hours and minutes -> words");
    for (int hour = 0; hour < 24; ++hour) {
        std::vector<std::string> forms{std::to_string(hour)};
        // Only the hour has an unpadded form: "7:05" and "07:05" get rows, "7:5" does not. 34
        // written hours by 60 minutes make 2040 rows.
        if (hour < 10) forms.push_back(padded(hour, 2));
        for (const std::string& written : forms) {
            for (int m = 0; m < 60; ++m) {
                const std::string clock = written + ":" + padded(m, 2);
                hm.add({clock, must(es::time::parse(clock), clock)});
            }
        }
    }
    hm.write();
}

std::vector<std::string> spanishForms(int n) {
    // Two-digit numbers have one form, which keeps duplicate rows out of both date tables that use
    // this.
    if (n >= 10) return {std::to_string(n)};
    return {std::to_string(n), padded(n, 2)};
}

void spanishDates(const std::filesystem::path& dir) {
    // The words of the sample year serve two tables, the numeric dates and the joining word at the
    // end, so the year in those samples must stay the same as this one.
    const std::string tail = " " + es::date::year_words(2024);
    TableFile numeric(dir / "date_dm.tsv", "day and month of a numeric date, separator after -> words");
    for (const char* sep : {"/", "-"}) {
        for (int d = 1; d <= 31; ++d) {
            for (int m = 1; m <= 12; ++m) {
                for (const std::string& day : spanishForms(d)) {
                    for (const std::string& month : spanishForms(m)) {
                        // The separator after the month is part of the key, so "5/3/" and "5-3-"
                        // are separate rows and no row mixes the two signs.
                        const std::string written = day + sep + month + sep;
                        const auto words = es::date::parse(written + "2024");
                        // The words before the year can stand alone only if the reading ends with
                        // exactly this year; otherwise the form is left out.
                        if (!words || !words->ends_with(tail)) continue;
                        numeric.add({written, strip(*words, "", tail)});
                    }
                }
            }
        }
    }
    numeric.write();

    TableFile named(dir / "date_day_month.tsv", "day \"de\" month -> words");
    static constexpr std::array<const char*, 12> kMeses{"enero", "febrero", "marzo",      "abril",   "mayo",      "junio",
                                                        "julio", "agosto",  "septiembre", "octubre", "noviembre", "diciembre"};
    // The rule path lowercases the text: the month in any of its three cases, the day padded or not.
    for (const char* month : kMeses) {
        std::string title = month;
        // The shift from small to capital letter holds for ASCII only. It works because no name in
        // kMeses has an accent, and the names must stay lowercase in the array.
        title[0] = static_cast<char>(title[0] - 'a' + 'A');
        std::string upper = month;
        for (char& c : upper) c = static_cast<char>(c - 'a' + 'A');
        for (const std::string& form : {std::string(month), title, upper}) {
            for (int d = 1; d <= 31; ++d) {
                for (const std::string& day : spanishForms(d)) {
                    const std::string written = day + " de " + form;
                    // The whole reading is stored, as no year is written that would have to be
                    // cut. 12 months in 3 cases by 40 written days give up to 1440 rows.
                    if (auto words = es::date::parse(written)) named.add({written, *words});
                }
            }
        }
    }
    named.write();

    // English month-first dates ("January 15th") and decades, which the rule path reads too.
    writeEnglishMonthFirstAndDecadeTables(dir, [](const std::string& written) { return es::date::parse(written); });

    TableFile joiner(dir / "date_words.tsv", "words between the parts of a date");
    // Cutting the day and month from the front and the year from the back leaves the "de" said
    // before the year; the one between day and month is already inside the rows of the table
    // above.
    joiner.add({"de", strip(must(es::date::parse("1 de enero de 2024"), "1 de enero de 2024"), "uno de enero", tail)});
    joiner.write();
}

}  // namespace

// The groups share only the directory, and none uses what another has produced. The readers are
// passed to the common writers as functions, so those writers need no Spanish code of their own.
void spanishTables(const std::filesystem::path& dir) {
    spanishNumbers(dir);
    spanishMoney(dir);
    writeUnitTable(dir, es::measure::UNITS);
    writeRatioTable(dir, es::ratio);
    writeWhitelistTable(dir, es::whitelist::WHITELIST);
    writeAddressTables(dir, es::telephone::parse, es::spell_digits, es::electronic::WORDS);
    spanishTimes(dir);
    spanishDates(dir);
    writeYearRangeTables(dir, es::date::YEAR_RANGE, es::date::parse_year_range);
    writePhoneWordTable(dir, es::telephone::PHONE_WORDS);
    TableFile currencyWords(dir / "currency_word.tsv", "currency name after an amount -> itself");
    // Key and value are the same text, because a currency name written out is said as it stands.
    for (const std::string_view name : es::money::CURRENCY_WORDS) currencyWords.add({std::string(name), std::string(name)});
    currencyWords.write();
}

}  // namespace textnorm::tables
