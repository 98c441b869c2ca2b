// French tables for the grammars, taken from the rule-based normalizer: its
// number words, unit, currency and whitelist tables, and its readers run over
// every written form of a bounded class (ordinals, clock times, dates), split
// into the parts the grammars put together again.

#include <cstdint>
#include <string>
#include <vector>

#include "AddressTables.h"
#include "Languages.h"
#include "TableFile.h"
#include "textnorm/tn/fr/chain.h"
#include "textnorm/tn/fr/cardinal.h"
#include "textnorm/tn/fr/date.h"
#include "textnorm/tn/fr/decimal.h"
#include "textnorm/tn/fr/electronic.h"
#include "textnorm/tn/fr/measure.h"
#include "textnorm/tn/fr/money.h"
#include "textnorm/tn/fr/number_words.h"
#include "textnorm/tn/fr/ordinal.h"
#include "textnorm/tn/fr/telephone.h"
#include "textnorm/tn/fr/time.h"
#include "textnorm/tn/fr/whitelist.h"

namespace textnorm::tables {
namespace {

namespace fr = textnorm::tn::fr;

// Fills the number tables by asking the normalizer for readings and cutting known words out of the
// answers, so the wording stays in one place. Zero has no row among the hundreds; its word goes
// into number_words.tsv instead.
void frenchNumbers(const std::filesystem::path& dir) {
    // A group of three inside a longer number, and as a whole number ("deux cents").
    TableFile hundreds(dir / "card_hundreds.tsv", "group value -> words inside a number, words alone");
    for (std::uint32_t n = 1; n < 1000; ++n) {
        const std::string alone = fr::hundreds_to_words(n, true);
        // Two routes to the same words must agree, the cardinal reader and hundreds_to_words. A
        // mismatch throws before hundreds.write() is reached.
        if (must(fr::cardinal::parse(std::to_string(n)), std::to_string(n)) != alone) {
            throw std::runtime_error("cardinal and number words differ at " + std::to_string(n));
        }
        hundreds.add({std::to_string(n), fr::hundreds_to_words(n, false), alone});
    }
    hundreds.write();

    // Scales of three digits: one of it ("mille", "un million") and the word after any other count.
    TableFile scales(dir / "scales.tsv", "scale -> one of it, the word after other counts");
    std::uint64_t value = 1000;
    // value is 1000 to the power k, from 1000 at k=1 to 10^15 at k=5. The last step leaves 10^18,
    // which still fits in 64 bits.
    for (int k = 1; k <= 5; ++k, value *= 1000) {
        // The second column is the reading of exactly one scale. The third comes from reading two
        // of it and taking off "deux": 2000000 is "deux millions", which leaves the plural
        // "millions".
        scales.add({std::to_string(k), fr::number_to_words_unsigned(value),
                    strip(fr::number_to_words_unsigned(2 * value), "deux", "")});
    }
    scales.write();

    TableFile words(dir / "number_words.tsv", "signs and marks said inside numbers");
    // Each mark is read next to a known number, whose word is then removed. For "1,5", what stands
    // between "un" and "cinq" is the word for the comma.
    words.add({"-", strip(must(fr::cardinal::parse("-1"), "-1"), "", "un")});
    words.add({"0", must(fr::cardinal::parse("0"), "0")});
    words.add({",", strip(must(fr::decimal::parse("1,5"), "1,5"), "un", "cinq")});
    words.write();

    TableFile digit(dir / "digit.tsv", "digit -> word");
    for (int d = 0; d < 10; ++d) digit.add({std::to_string(d), fr::spell_digits(std::to_string(d))});
    digit.write();

    TableFile ordinal(dir / "ordinal.tsv", "digits with an ordinal mark -> ordinal words");
    for (int n = 1; n < 1000; ++n) {
        for (const char* mark : {"er", "re", "ere", "e", "eme", "ieme", "nd", "nde"}) {
            const std::string written = std::to_string(n) + mark;
            // The reader decides which marks suit which number. A refused pair gets no row, so
            // must() would be wrong here: it is for input that has to read.
            if (auto spoken = fr::ordinal::parse(written)) ordinal.add({written, *spoken});
        }
    }
    ordinal.write();
}

void frenchMoney(const std::filesystem::path& dir) {
    TableFile currency(dir / "money_units.tsv",
                       "sign, where it stands -> unit, units, minor unit, minor units, one unit, units after millions");
    for (const char* sign : {"$", "\u20AC", "\u00A3", "\u00A5", "EUR", "USD", "GBP", "JPY"}) {
        const std::string s = sign;
        for (bool front : {true, false}) {
            // Builds "$2" for a sign in front and "2 $", with a space, for one behind.
            const auto amount = [&](const std::string& number) { return front ? s + number : number + " " + s; };
            const auto one = fr::money::parse(amount("1"));
            // A sign that does not read in this position is skipped, but once "1" reads, the other
            // four amounts have to read as well.
            if (!one) continue;
            const std::string oneWord = one->substr(0, one->find(' '));
            // Each column is a reading with its number words removed. The amounts 0,01 and 0,02
            // give the minor unit alone, so their readings are expected to start with "un" and
            // "deux". Millions need their own column because French puts "de" before the noun
            // after them. The word for one is kept too, since it follows the gender of the unit.
            currency.add({s, front ? "front" : "behind", strip(*one, oneWord, ""),
                          strip(must(fr::money::parse(amount("2")), amount("2")), "deux", ""),
                          strip(must(fr::money::parse(amount("0,01")), amount("0,01")), "un", ""),
                          strip(must(fr::money::parse(amount("0,02")), amount("0,02")), "deux", ""), oneWord,
                          strip(must(fr::money::parse(amount("2000000")), amount("2000000")), "deux millions", "")});
        }
    }
    currency.write();
    TableFile words(dir / "money_words.tsv", "words inside an amount");
    words.add({"and", strip(must(fr::money::parse("$2,02"), "$2,02"), "deux dollars", "deux cents")});
    words.add({"0", strip(must(fr::money::parse("$0"), "$0"), "", "dollars")});
    words.write();
}

// Gives 5 as "5" and "05", but 12 only as "12". Hours, days and months all use it, and hour 0
// becomes "0" and "00".
std::vector<std::string> frenchForms(int n) {
    if (n >= 10) return {std::to_string(n)};
    return {std::to_string(n), padded(n, 2)};
}

void frenchTimes(const std::filesystem::path& dir) {
    TableFile hm(dir / "time_hm.tsv", "hours and minutes -> words");
    for (int hour = 0; hour < 24; ++hour) {
        for (const std::string& written : frenchForms(hour)) {
            // A full hour may stand without minutes, as in "8h", but only with the letter; the
            // colon always needs minutes.
            for (const char* h : {"h", "H"}) {
                const std::string clock = written + h;
                hm.add({clock, must(fr::time::parse(clock), clock)});
            }
            // Minutes are always two digits. The 34 written hours with 2 bare and 180 minute forms
            // each make 6188 rows, and a single refusal throws.
            for (int m = 0; m < 60; ++m) {
                for (const char* mark : {":", "h", "H"}) {
                    const std::string clock = written + mark + padded(m, 2);
                    hm.add({clock, must(fr::time::parse(clock), clock)});
                }
            }
        }
    }
    hm.write();
}

void frenchDates(const std::filesystem::path& dir) {
    // The year serves only to make a complete date for the reader; its words are cut off again
    // below.
    const std::string tail = " " + fr::date::year_words(2024);
    TableFile numeric(dir / "date_dm.tsv", "day and month of a numeric date, separator after -> words");
    for (const char* sep : {"/", "-"}) {
        for (int d = 1; d <= 31; ++d) {
            for (int m = 1; m <= 12; ++m) {
                for (const std::string& day : frenchForms(d)) {
                    for (const std::string& month : frenchForms(m)) {
                        // The key keeps its closing separator, and both separators are the same:
                        // "5/3/" gets a row, "5/3-" does not.
                        const std::string written = day + sep + month + sep;
                        const auto words = fr::date::parse(written + "2024");
                        // Dates that are refused, or whose reading does not end in the year's
                        // words, are left out, so strip() only sees readings that carry the tail.
                        if (!words || !words->ends_with(tail)) continue;
                        numeric.add({written, strip(*words, "", tail)});
                    }
                }
            }
        }
    }
    numeric.write();

    // The rule path lowercases the text, so any case of the month name reads.
    TableFile named(dir / "date_day_month.tsv", "day and month name -> words");
    for (const std::string_view month : fr::date::MONTHS) {
        std::string title(month);
        title[0] = static_cast<char>(title[0] - 'a' + 'A');
        std::string upper(month);
        for (char& c : upper) c = static_cast<char>(c - 'a' + 'A');
        for (const std::string& form : {std::string(month), title, upper}) {
            for (int d = 1; d <= 31; ++d) {
                for (const std::string& day : frenchForms(d)) {
                    for (const char* mark : {"", "er", "e", "eme"}) {
                        const std::string written = day + mark + " " + form;
                        // These dates are read without a year, so the whole reading is the entry
                        // and nothing is cut. Pairs of day and mark that the reader refuses are
                        // skipped.
                        if (auto words = fr::date::parse(written)) named.add({written, *words});
                    }
                }
            }
        }
    }
    named.write();

    // English month-first dates ("January 15th") and decades, which the rule path reads too.
    writeEnglishMonthFirstAndDecadeTables(dir, [](const std::string& written) { return fr::date::parse(written); });
}

}  // namespace

// Runs every French table writer on the same directory. Nothing is caught here, so an exception
// from one step leaves the tables of the later steps unwritten.
void frenchTables(const std::filesystem::path& dir) {
    frenchNumbers(dir);
    frenchMoney(dir);
    writeUnitTable(dir, fr::measure::UNITS);
    writeRatioTable(dir, fr::ratio);
    writeWhitelistTable(dir, fr::whitelist::WHITELIST);
    // The shared writers receive the French readers and word lists as arguments, which keeps the
    // language's rules out of them.
    writeAddressTables(dir, fr::telephone::parse, fr::spell_digits, fr::electronic::WORDS);
    writePhoneWordTable(dir, fr::telephone::PHONE_WORDS);
    frenchTimes(dir);
    frenchDates(dir);
    writeYearRangeTables(dir, fr::date::YEAR_RANGE, fr::date::parse_year_range);
}

}  // namespace textnorm::tables
