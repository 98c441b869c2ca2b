// Hindi tables for the grammars, taken from the rule-based normalizer: its
// romanized number words (grouped the Indian way), unit, currency and
// whitelist tables, and its readers run over every written form of a bounded
// class (ordinals to ten, clock times, days and months of dates, decades),
// split into the parts the grammars put together again.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "Languages.h"
#include "TableFile.h"
#include "textnorm/tn/hi/cardinal.h"
#include "textnorm/tn/hi/chain.h"
#include "textnorm/tn/hi/date.h"
#include "textnorm/tn/hi/decimal.h"
#include "textnorm/tn/hi/electronic.h"
#include "textnorm/tn/hi/measure.h"
#include "textnorm/tn/hi/money.h"
#include "textnorm/tn/hi/number_words.h"
#include "textnorm/tn/hi/ordinal.h"
#include "textnorm/tn/hi/telephone.h"
#include "textnorm/tn/hi/time.h"
#include "textnorm/tn/hi/whitelist.h"
#include "textnorm/tn/spelled_electronic.h"

namespace textnorm::tables {
namespace {

namespace hi = textnorm::tn::hi;

// Runs the Hindi readers on written samples and records what they say, either whole or with the
// words already known cut off by strip: the reading of "-1" less the word for 1 leaves the word
// for the sign. Readings the tables rely on go through must, while numeric dates test the result
// themselves and leave out a form without a usable one. hindiTables is the way in and hands one
// output directory to every group of tables; the groups pass nothing else to each other. Inside a
// group, a TableFile is filled with add and finished with write.
void hindiNumbers(const std::filesystem::path& dir) {
    TableFile hundreds(dir / "hundreds.tsv", "number below a thousand -> words");
    for (std::int64_t n = 1; n < 1000; ++n) {
        const std::string words = hi::number_to_words(n);
        // Later rows cut words from number_to_words out of what the readers say, so the two have
        // to agree on the wording. If they differ for some n, the throw comes before write() and
        // main ends with exit code 1.
        if (must(hi::cardinal::parse(std::to_string(n)), std::to_string(n)) != words) {
            throw std::runtime_error("cardinal and number words differ at " + std::to_string(n));
        }
        hundreds.add({std::to_string(n), words});
    }
    hundreds.write();

    // The scale words of the Indian grouping, by the value of one of them.
    TableFile words(dir / "number_words.tsv", "signs, marks and scale words said inside numbers");
    words.add({"-", strip(must(hi::cardinal::parse("-1"), "-1"), "", hi::number_to_words(1))});
    words.add({"0", must(hi::cardinal::parse("0"), "0")});
    // The pieces to cut are literals here, "ek" for the 1 and "paanch" for the 5, so they must
    // follow the spelling of the number words if that changes.
    words.add({".", strip(must(hi::decimal::parse("1.5"), "1.5"), "ek", "paanch")});
    words.add({"100", strip(hi::number_to_words(200), hi::number_to_words(2), "")});
    // Above a thousand each scale is a hundred times the one before, not a thousand times as in
    // Western grouping.
    for (std::int64_t scale : {1'000LL, 100'000LL, 10'000'000LL, 1'000'000'000LL, 100'000'000'000LL}) {
        const std::string value = std::to_string(scale);
        // 100000 is read as one lakh; cutting the word for 1 off the front leaves the scale word
        // alone, to follow any count.
        words.add({value, strip(must(hi::cardinal::parse(value), value), hi::number_to_words(1), "")});
    }
    // 11 is the first ordinal past the table of whole words below, so its reading is the cardinal
    // with an ending. Cutting the words for 11 leaves that ending.
    words.add({"ordinal", strip(must(hi::ordinal::parse("11th"), "11th"), hi::number_to_words(11), "")});
    words.write();

    TableFile digit(dir / "digit.tsv", "digit -> word");
    for (int d = 0; d < 10; ++d) digit.add({std::to_string(d), hi::spell_digits(std::to_string(d))});
    digit.write();

    TableFile ordinal(dir / "ordinal_small.tsv", "ordinal one to ten -> words");
    for (int n = 1; n <= 10; ++n) {
        // The ending is "th" for every number, so the ordinal reader has to accept "1th", "2th"
        // and "3th" as well.
        const std::string written = std::to_string(n) + "th";
        ordinal.add({std::to_string(n), must(hi::ordinal::parse(written), written)});
    }
    ordinal.write();

    // Scale words after a decimal number, as the decimal and money classes read them.
    TableFile scales(dir / "scale_words.tsv", "scale word after a number -> words");
    for (const char* scale : {"crore", "lakh", "hazaar"}) {
        const std::string written = std::string("1.5 ") + scale;
        // "1.5 lakh" is read as "ek dashmlav paanch" and then the scale; the number's words go and
        // the scale's words stay. The literal must match the decimal reader word for word.
        scales.add({scale, strip(must(hi::decimal::parse(written), written), "ek dashmlav paanch", "")});
    }
    scales.write();
}

void hindiMoney(const std::filesystem::path& dir) {
    TableFile currency(dir / "currency.tsv", "sign, where it stands -> unit, units, minor unit, minor units");
    const auto one = hi::number_to_words(1);
    const auto two = hi::number_to_words(2);
    // The flag is true for a sign written before the number. The rupee and euro signs are listed
    // both ways, so a row is identified by sign and place together.
    const std::vector<std::pair<const char*, bool>> signs{
        {"\u20B9", true}, {"Rs.", true}, {"Rs", true},      {"$", true},    {"\u20AC", true},
        {"\u00A3", true}, {"\u00A5", true}, {"\u20B9", false}, {"INR", false}, {"\u20AC", false}, {"EUR", false}};
    for (const auto& entry : signs) {
        const std::string s = entry.first;
        const bool front = entry.second;
        // For 2 this builds "$2" with the sign in front and "2 EUR" with it behind, the only place
        // with a space between them.
        const auto amount = [&](const std::string& number) { return front ? s + number : number + " " + s; };
        // Amounts of 1 and 2 give the singular and plural unit, 0.01 and 0.02 the same for the
        // minor unit. The cut works on the small amounts because their reading starts with the
        // minor count, with no words for zero units before it.
        currency.add({s, front ? "front" : "behind", strip(must(hi::money::parse(amount("1")), amount("1")), one, ""),
                      strip(must(hi::money::parse(amount("2")), amount("2")), two, ""),
                      strip(must(hi::money::parse(amount("0.01")), amount("0.01")), one, ""),
                      strip(must(hi::money::parse(amount("0.02")), amount("0.02")), two, "")});
    }
    currency.write();
    TableFile words(dir / "money_words.tsv", "words inside an amount");
    // Two of each unit puts known words on both sides, "dollar" after the first 2 and "cents"
    // after the second, and what is left between them is the joining word.
    words.add({"and", strip(must(hi::money::parse("$2.02"), "$2.02"), two + " dollar", two + " cents")});
    words.add({"0", strip(must(hi::money::parse("$0"), "$0"), "", "dollar")});
    words.add({"1", strip(must(hi::money::parse("$1"), "$1"), "", "dollar")});
    words.write();
}

void hindiAddresses(const std::filesystem::path& dir) {
    const auto seven = hi::spell_digits("4567");
    TableFile words(dir / "telephone_words.tsv", "words of a telephone number");
    // The cut suffix holds both digit groups and the comma between them, so only the word for the
    // plus sign remains.
    words.add({"+", strip(must(hi::telephone::parse("+123 4567"), "+123 4567"), "", hi::spell_digits("123") + ", " + seven)});
    // With the digits of 123 cut from the front and those of 4567 from the back, the row keeps
    // just what the reader puts between two groups.
    words.add({"group", strip(must(hi::telephone::parse("123 4567"), "123 4567"), hi::spell_digits("123"), seven)});
    words.write();

    // Each character of an address as the rule path spells it; the prefixes and
    // signs that join the pieces have rows of their own.
    const auto& spelled = hi::electronic::WORDS;
    TableFile chars(dir / "electronic.tsv", "character or prefix of an address -> words");
    // The range is printable ASCII without the space. The dot and the at sign are left to the rows
    // after the loop, so they don't get two rows, and a character with no spelling gets none.
    for (char c = '!'; c <= '~'; ++c) {
        if (c == '.' || c == '@') continue;
        const std::string word = tn::spell_chars(std::string(1, c), spelled);
        if (!word.empty()) chars.add({std::string(1, c), word});
    }
    // The dot is taken from between two letters, the way it stands in an address, and the letters
    // are then cut away.
    chars.add({".", strip(tn::speak_dotted("a.b", spelled), "a", "b")});
    chars.add({"@", std::string(spelled.at_word)});
    chars.add({"https://", std::string(spelled.https_prefix)});
    chars.add({"http://", std::string(spelled.http_prefix)});
    chars.write();
}

// A number below 60 as written in a clock time or a date: "7", and "07".
std::vector<std::string> hindiForms(int n) {
    // From 10 up the padded form is the same text, so one form is returned and callers add no
    // duplicate rows. 7 gives "7" and "07", 0 gives "0" and "00".
    if (n >= 10) return {std::to_string(n)};
    return {std::to_string(n), padded(n, 2)};
}

void hindiTimes(const std::filesystem::path& dir) {
    TableFile hm(dir / "time_hm.tsv", "hours and minutes -> words");
    for (int hour = 0; hour < 24; ++hour) {
        for (const std::string& written : hindiForms(hour)) {
            for (int m = 0; m < 60; ++m) {
                // Minutes come unpadded too, so "5:7" and "5:07" both get rows. That makes 34
                // written hours by 70 written minutes, 2380 rows.
                for (const std::string& minute : hindiForms(m)) {
                    const std::string clock = written + ":" + minute;
                    hm.add({clock, must(hi::time::parse(clock), clock)});
                }
            }
        }
    }
    hm.write();

    // The words around the hour and minute of "5 baje" and "5 baj kar 30 minat".
    const std::string five = hi::number_to_words(5);
    const std::string thirty = hi::number_to_words(30);
    TableFile words(dir / "time_words.tsv", "written word of a time -> words");
    words.add({"baje", strip(must(hi::time::parse("5 baje"), "5 baje"), five, "")});
    words.add({"baj", strip(must(hi::time::parse("5 baj"), "5 baj"), five, "")});
    // The reader says "minat" after the minutes even where the text leaves it out, so it belongs
    // to the suffix to cut.
    words.add({"baj kar", strip(must(hi::time::parse("5 baj kar 30"), "5 baj kar 30"), five, thirty + " minat")});
    for (const char* minute : {"minat", "minute"}) {
        const std::string written = std::string("5 baj kar 30 ") + minute;
        // The key is the word as written and the value what the reader says for it, so both
        // spellings get a row of their own.
        words.add({minute, strip(must(hi::time::parse(written), written), five + " baj kar " + thirty, "")});
    }
    words.write();
}

void hindiDates(const std::filesystem::path& dir) {
    TableFile months(dir / "month.tsv", "month name -> words");
    for (const auto& month : hi::date::MONTHS) {
        std::string title(month.english);
        // This shift is right only for a lowercase ASCII letter ('j' becomes 'J'), so the names in
        // MONTHS must be lowercase ASCII and not empty.
        title[0] = static_cast<char>(title[0] - 'a' + 'A');
        std::string upper(month.english);
        for (char& c : upper) c = static_cast<char>(c - 'a' + 'A');
        for (const std::string& form : {std::string(month.english), title, upper}) {
            const std::string written = "1 " + form;
            months.add({form, strip(must(hi::date::parse(written), written), hi::number_to_words(1), "")});
        }
    }
    months.write();

    TableFile days(dir / "day.tsv", "day of a date as written -> words");
    for (int d = 1; d <= 31; ++d) {
        for (const std::string& form : hindiForms(d)) {
            // Every suffix is tried with every day, matching or not, so the reader must take "2st"
            // as well as "2nd". 40 written days by 5 suffixes make 200 rows.
            for (const char* suffix : {"", "st", "nd", "rd", "th"}) {
                const std::string written = form + suffix;
                const std::string date = written + " january";
                days.add({written, strip(must(hi::date::parse(date), date), "", "janvari")});
            }
        }
    }
    days.write();

    // Day and month of a numeric date with the separator after them; the year follows.
    const std::string tail = " " + hi::number_to_words(2024);
    TableFile numeric(dir / "date_dm.tsv", "day and month of a numeric date, separator after -> words");
    for (const char* sep : {"/", "-"}) {
        for (int d = 1; d <= 31; ++d) {
            for (int m = 1; m <= 12; ++m) {
                for (const std::string& day : hindiForms(d)) {
                    for (const std::string& month : hindiForms(m)) {
                        const std::string written = day + sep + month + sep;
                        const auto words = hi::date::parse(written + "2024");
                        // A row is only usable if the year is said last, since the key "15-08-"
                        // has to join up with any year. The test for a missing reading must come
                        // first, because the second half looks inside it.
                        if (!words || !words->ends_with(tail)) continue;
                        numeric.add({written, strip(*words, "", tail)});
                    }
                }
            }
        }
    }
    numeric.write();

    TableFile decade(dir / "decade.tsv", "decade -> words");
    // Steps of ten from "1000s" to "9990s" give 900 rows, each with the reading whole.
    for (int y = 1000; y < 10000; y += 10) {
        const std::string written = std::to_string(y) + "s";
        decade.add({written, must(hi::date::parse(written), written)});
    }
    decade.write();
}

}  // namespace

// An exception from any of these calls passes through to main, which stops there, so the languages
// after Hindi are not written in that run.
void hindiTables(const std::filesystem::path& dir) {
    hindiNumbers(dir);
    hindiMoney(dir);
    writeUnitTable(dir, hi::measure::UNITS);
    writeRatioTable(dir, hi::ratio);
    writeWhitelistTable(dir, hi::whitelist::WHITELIST);
    hindiAddresses(dir);
    hindiTimes(dir);
    hindiDates(dir);
    writeYearRangeTables(dir, hi::date::YEAR_RANGE, hi::date::parse_year_range);
}

}  // namespace textnorm::tables
