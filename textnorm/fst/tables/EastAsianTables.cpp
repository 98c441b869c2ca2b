// Japanese and Chinese tables for the grammars, taken from the rule-based
// normalizer: its number words in groups of four digits, units, currencies and
// whitelist, and its readers run over every written form of a bounded class
// (clock times, months and days, money fractions). Both languages write the
// same table names, so one set of classes reads either.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Languages.h"
#include "TableFile.h"
#include "textnorm/tn/ja/chain.h"
#include "textnorm/tn/ja/cardinal.h"
#include "textnorm/tn/ja/date.h"
#include "textnorm/tn/ja/decimal.h"
#include "textnorm/tn/ja/electronic.h"
#include "textnorm/tn/ja/measure.h"
#include "textnorm/tn/ja/money.h"
#include "textnorm/tn/ja/number_words.h"
#include "textnorm/tn/ja/ordinal.h"
#include "textnorm/tn/ja/telephone.h"
#include "textnorm/tn/ja/time.h"
#include "textnorm/tn/ja/whitelist.h"
#include "textnorm/tn/spelled_electronic.h"
#include "textnorm/tn/zh/chain.h"
#include "textnorm/tn/zh/cardinal.h"
#include "textnorm/tn/zh/date.h"
#include "textnorm/tn/zh/decimal.h"
#include "textnorm/tn/zh/electronic.h"
#include "textnorm/tn/zh/measure.h"
#include "textnorm/tn/zh/money.h"
#include "textnorm/tn/zh/number_words.h"
#include "textnorm/tn/zh/ordinal.h"
#include "textnorm/tn/zh/telephone.h"
#include "textnorm/tn/zh/time.h"
#include "textnorm/tn/zh/whitelist.h"

namespace textnorm::tables {
namespace {

using Reader = std::optional<std::string> (*)(std::string_view);

// What the table writer needs of one language's rule path.
struct EastAsianPath {
    std::function<std::string(std::uint64_t)> words;  // a positive number
    // Says each digit by itself. Unlike words, it is also asked for "0".
    std::function<std::string(std::string_view)> spell;
    // The readers are plain function pointers to the language's parse functions; an empty result
    // means the text has no reading in that class.
    Reader cardinal;
    Reader decimal;
    Reader ordinal;
    Reader money;
    Reader measure;
    Reader date;
    Reader time;
    Reader telephone;
    // Not owned. Must not be null, as addressTables dereferences it.
    const tn::SpelledElectronicWords* spelled;
    std::vector<std::string> currencySigns;  // written before the amount
    std::vector<std::string> currencySuffixes;  // written after it
    // Needs at least one mark, because the minute mark is tried behind the first.
    std::vector<std::string> hourMarks;
    std::string minuteMark;
    // The first mark builds the probe dates in dateTables, so the list must not be empty; further
    // marks only get rows of their own.
    std::vector<std::string> dayMarks;
    // Must equal the start of what the time reader says for that hour; timeTables compares the two
    // for all 1440 clock times.
    std::function<std::string(int)> hourWords;
    // Includes the word said after the number or digits; dateTables cuts it off again to store it
    // once.
    std::function<std::string(int)> yearWords;
    // Month and day words are whole pieces too, with whatever follows the number, so a full date
    // is the three pieces joined by spaces.
    std::function<std::string(int)> monthWords;
    std::function<std::string(int)> dayWords;
};

// The ways a number below 100 is written: 7 gives "7" and "07", while 12 gives only "12", since
// padding would repeat the same key.
std::vector<std::string> forms(int n) {
    if (n >= 10) return {std::to_string(n)};
    return {std::to_string(n), padded(n, 2)};
}

// Words of a group of four digits (0 says nothing).
std::string groupWords(const EastAsianPath& path, std::uint64_t n) { return n == 0 ? std::string() : path.words(n); }

// An empty side adds no space, so the comparisons with whole readings below do not fail on a stray
// blank.
std::string joined(const std::string& a, const std::string& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    return a + " " + b;
}

// Splits number reading into small tables and proves each split by putting the pieces together
// again and comparing them with the rule path. A difference throws, so a changed reader stops the
// build of the tables instead of yielding rows that no longer add up.
void numberTables(const std::filesystem::path& dir, const EastAsianPath& path) {
    for (std::uint64_t n = 1; n < 10'000; ++n) {
        // The tables are built from words but stand for what the cardinal reader says, so the two
        // must agree on every group from 1 to 9999.
        if (must(path.cardinal(std::to_string(n)), std::to_string(n)) != path.words(n)) {
            throw std::runtime_error("cardinal and number words differ at " + std::to_string(n));
        }
    }
    // A group of four digits is its two high digits' words, then the two low
    // digits' words; how the low digits are said depends on the high ones only
    // through a few kinds (Chinese "ling", "shi" or "yi shi"), found here.
    TableFile high(dir / "number_high.tsv", "two high digits of a group -> words, kind of the low digits");
    TableFile low(dir / "number_low.tsv", "kind, two low digits of a group -> words");
    // Each entry is the full list of 100 low-digit readings; its index is the kind number written
    // to both tables.
    std::vector<std::vector<std::string>> kinds;
    for (int h = 0; h < 100; ++h) {
        const std::string highWords = groupWords(path, static_cast<std::uint64_t>(h) * 100);
        std::vector<std::string> lows;
        for (int l = 0; l < 100; ++l) {
            const std::string all = groupWords(path, static_cast<std::uint64_t>(h) * 100 + static_cast<std::uint64_t>(l));
            // With high digits 00 there is nothing to cut off, so the whole reading belongs to the
            // low digits.
            lows.push_back(highWords.empty() ? all : strip(all, highWords, ""));
            // Catches a language whose high words change before certain low digits. It also forces
            // the row for low digits 00 to be empty, as the group then equals its high words.
            if (joined(highWords, lows.back()) != all) throw std::runtime_error("group words do not split at " + all);
        }
        // Looks for an earlier pair of high digits with exactly the same 100 readings. Kinds are
        // numbered in order of first use, so 00 always has kind 0.
        std::size_t kind = 0;
        while (kind < kinds.size() && kinds[kind] != lows) ++kind;
        if (kind == kinds.size()) kinds.push_back(lows);
        high.add({padded(h, 2), highWords, std::to_string(kind)});
    }
    for (std::size_t kind = 0; kind < kinds.size(); ++kind) {
        // Every kind gets all 100 rows, also where its words are empty.
        for (int l = 0; l < 100; ++l) low.add({std::to_string(kind), padded(l, 2), kinds[kind][static_cast<std::size_t>(l)]});
    }
    high.write();
    low.write();

    // The last group after a scale word: Chinese says "ling" before one below a thousand.
    const std::string tenThousand = path.words(10'000);
    // What 10,001 says between the scale word and "one"; empty in a language that says nothing
    // there.
    const std::string afterScale = strip(path.words(10'001), tenThousand, path.words(1));
    for (std::uint64_t n = 1; n < 10'000; ++n) {
        // Tries the rule on every last group: 10,999 must contain the extra word and 11,000 must
        // not. The check covers the scale of ten thousand only.
        const std::string expected = joined(joined(tenThousand, n < 1000 ? afterScale : std::string()), path.words(n));
        if (path.words(10'000 + n) != expected) throw std::runtime_error("last group differs at " + std::to_string(n));
    }

    TableFile scales(dir / "number_scale.tsv", "scale (ten thousand to the k) -> word");
    std::uint64_t value = 10'000;
    // Each scale is read with a one before it, which is then cut off. k counts groups of four
    // digits, so the values are 10^4, 10^8 and 10^12; the last multiplication gives 10^16, still
    // well within 64 bits.
    for (int k = 1; k <= 3; ++k, value *= 10'000) scales.add({std::to_string(k), strip(path.words(value), path.words(1), "")});
    scales.write();

    TableFile words(dir / "number_words.tsv", "signs and marks said inside numbers");
    // Each sign is found by reading a small number with it and removing the number's own words:
    // "-1" without "one" leaves the minus word, "1.5" without "one" and "five" the point.
    words.add({"-", strip(must(path.cardinal("-1"), "-1"), "", path.words(1))});
    words.add({"0", must(path.cardinal("0"), "0")});
    words.add({".", strip(must(path.decimal("1.5"), "1.5"), path.words(1), path.words(5))});
    // Kept as a row even when empty, so the key is there for both languages.
    words.add({"after_scale", afterScale});
    words.write();

    TableFile digit(dir / "digit.tsv", "digit -> word");
    // Taken from spell and not from words, which is meant for positive numbers and so has no
    // answer for 0.
    for (int d = 0; d < 10; ++d) digit.add({std::to_string(d), path.spell(std::to_string(d))});
    digit.write();

    TableFile ordinal(dir / "ordinal.tsv", "ordinal mark, before or after the digits -> word before the number");
    // The mark stands before the digits here, while the English suffixes below stand behind them;
    // the second column tells the two apart.
    ordinal.add({"\u7B2C", "before", strip(must(path.ordinal("\u7B2C1"), "\u7B2C1"), "", path.words(1))});
    for (const char* suffix : {"st", "nd", "rd", "th"}) {
        // The same number serves all four suffixes, so "11st" and "11nd" are read as well. Only
        // the words before the number are kept, and the suffix itself is the key.
        const std::string written = std::string("11") + suffix;
        ordinal.add({suffix, "after", strip(must(path.ordinal(written), written), "", path.words(11))});
    }
    ordinal.write();
}

// Per sign and written fraction: what follows the words of a whole amount
// above zero, and the whole reading when the amount before the mark is "0".
void moneyTables(const std::filesystem::path& dir, const EastAsianPath& path) {
    TableFile money(dir / "money.tsv", "sign, where it stands, fraction -> after a whole amount, with a zero amount");
    // 111 written fractions: none, ".0" to ".9" and ".00" to ".99". One and two digits are
    // separate keys because ".5" and ".50" are different text.
    std::vector<std::string> fractions{""};
    for (int d = 0; d < 10; ++d) fractions.push_back("." + std::to_string(d));
    for (int c = 0; c < 100; ++c) fractions.push_back("." + padded(c, 2));
    // 7 stands in for any whole amount above zero: its words are cut from the front and the rest
    // is taken to follow other amounts as well.
    const std::string seven = path.words(7);
    for (int side = 0; side < 2; ++side) {
        for (const std::string& sign : side == 0 ? path.currencySigns : path.currencySuffixes) {
            for (const std::string& fraction : fractions) {
                // Puts the sign on its side of the number: "$7.50" for side 0, the amount and then
                // the sign for side 1.
                const auto written = [&](const std::string& whole) {
                    return side == 0 ? sign + whole + fraction : whole + fraction + sign;
                };
                const auto many = path.money(written("7"));
                const auto none = path.money(written("0"));
                // A form gets a row only if both amounts can be read and the reading opens with
                // the amount's words. The space makes sure that "seven" ends there and is not the
                // start of a longer word.
                if (!many || !none || !many->starts_with(seven + " ")) continue;
                // The zero reading is stored whole, with nothing cut off, since it need not begin
                // with the word for zero.
                money.add({sign, side == 0 ? "front" : "behind", fraction, strip(*many, seven, ""), *none});
            }
        }
    }
    money.write();

    // A scale word after the amount ("$5man", "$1.5 wan"): what follows the amount's words.
    TableFile scaled(dir / "money_scale.tsv", "sign, scale word as written -> after the amount's words");
    std::uint64_t value = 10'000;
    for (int k = 1; k <= 3; ++k, value *= 10'000) {
        // The spoken scale word is also used as the written one, so the probe is the sign, 7 and
        // that word.
        const std::string scale = strip(path.words(value), path.words(1), "");
        for (const std::string& sign : path.currencySigns) {
            const auto spoken = path.money(sign + "7" + scale);
            // The scale word must come right after the amount and have something behind it;
            // otherwise the pair is left out.
            if (!spoken || !spoken->starts_with(seven + " " + scale + " ")) continue;
            // Only the amount is cut off, so the stored words begin with the scale word.
            scaled.add({sign, scale, strip(*spoken, seven, "")});
        }
    }
    scaled.write();
}

// Works for either language's unit list, as long as its rows have a symbol that converts to a
// string.
void unitTable(const std::filesystem::path& dir, const EastAsianPath& path, const auto& units) {
    TableFile unit(dir / "unit.tsv", "unit symbol -> words after the number");
    const std::string two = path.words(2);
    for (const auto& row : units) {
        const std::string written = "2 " + std::string(row.symbol);
        // Reads "2 km" and the like and cuts the number from the front, so the unit's words are
        // those that follow an amount of two.
        unit.add({std::string(row.symbol), strip(must(path.measure(written), written), two, "")});
    }
    unit.write();

    // A percentage said before its number.
    const auto percent = path.measure("5%");
    // The file is written only when "5%" does not open with the word for five, as in a language
    // that names the percentage first.
    if (percent && !percent->starts_with(path.words(5) + " ")) {
        TableFile said(dir / "percent.tsv", "sign -> words before the number, before a negative number");
        // The negative form is read on its own, because the minus word's place among the words
        // before the number cannot be derived from the positive form.
        said.add({"%", strip(*percent, "", path.words(5)), strip(must(path.measure("-5%"), "-5%"), "", path.words(5))});
        said.write();
    }
}

void timeTables(const std::filesystem::path& dir, const EastAsianPath& path) {
    // The reading of "H:MM" is the hour's words and then the minute's.
    TableFile hour(dir / "time_hour.tsv", "hour -> words");
    TableFile minute(dir / "time_minute.tsv", "minute -> words after the hour (none: nothing said)");
    for (int h = 0; h < 24; ++h) {
        // "7" and "07" get the same words; from 10 on there is one row per hour.
        for (const std::string& written : forms(h)) hour.add({written, path.hourWords(h)});
    }
    for (int m = 0; m < 60; ++m) {
        // The minute's words are taken from hour 0 by cutting off that hour's words. For minute 00
        // this may leave nothing.
        const std::string tail = strip(must(path.time("0:" + padded(m, 2)), "0:" + padded(m, 2)), path.hourWords(0), "");
        // Tries the same tail behind all 24 hours, which is what allows one minute table to serve
        // every hour.
        for (int h = 0; h < 24; ++h) {
            const std::string clock = std::to_string(h) + ":" + padded(m, 2);
            const std::string pieces = tail.empty() ? path.hourWords(h) : path.hourWords(h) + " " + tail;
            if (must(path.time(clock), clock) != pieces) throw std::runtime_error("time pieces differ at " + clock);
        }
        // One-digit minutes get rows too: the probe for the minute mark below is written with a
        // bare 5.
        for (const std::string& written : forms(m)) minute.add({written, tail});
    }
    hour.write();
    minute.write();

    TableFile marks(dir / "time_marks.tsv", "mark -> hour or minute");
    for (const std::string& mark : path.hourMarks) {
        // The reading itself is dropped; the call only demands that the time reader accepts 9 with
        // this mark before the mark is listed.
        must(path.time("9" + mark), "9" + mark);
        marks.add({mark, "hour"});
    }
    // Tried behind the first hour mark alone; other hour marks are only read without minutes.
    must(path.time("9" + path.hourMarks.front() + "5" + path.minuteMark), "minute mark");
    marks.add({path.minuteMark, "minute"});
    marks.write();
}

// Dates: the year, month and day words of "Y年M月D日" as the rule path says
// them; the other written forms put the same pieces together.
void dateTables(const std::filesystem::path& dir, const EastAsianPath& path) {
    // Writes the date without padding and with the first day mark, then reads it through the rule
    // path.
    const auto reading = [&](int y, int m, int d) {
        const std::string written = std::to_string(y) + "\u5E74" + std::to_string(m) + "\u6708" + std::to_string(d) +
                                    path.dayMarks.front();
        return must(path.date(written), written);
    };
    // Guards the split of a date: the three pieces joined by single spaces must be exactly what
    // the date reader says.
    const auto check = [&](int y, int m, int d) {
        const std::string pieces = path.yearWords(y) + " " + path.monthWords(m) + " " + path.dayWords(d);
        if (reading(y, m, d) != pieces) throw std::runtime_error("date pieces differ from " + reading(y, m, d));
    };
    TableFile month(dir / "date_month.tsv", "month -> words");
    TableFile day(dir / "date_day.tsv", "day -> words");
    for (int m = 1; m <= 12; ++m) {
        // Months are tried on day 1 and days in January, whose 31 days make every probe a real
        // date. The pieces are taken to be independent, so the other combinations are not read.
        check(2024, m, 1);
        for (const std::string& written : forms(m)) month.add({written, path.monthWords(m)});
    }
    for (int d = 1; d <= 31; ++d) {
        check(2024, 1, d);
        for (const std::string& written : forms(d)) day.add({written, path.dayWords(d)});
    }
    month.write();
    day.write();

    // A year of four digits: said as a number or digit by digit, then its word;
    // a decade adds one more word.
    const bool asNumber = path.yearWords(2024).starts_with(path.words(2024) + " ");
    // Cuts the number or the digits off the reading of 2024, so only the word for "year" remains.
    // Which of the two to cut was decided just above by how that reading begins.
    const std::string yearWord = strip(path.yearWords(2024), asNumber ? path.words(2024) : path.spell("2024"), "");
    // "1990s" without the words of the year 1990 leaves what a decade adds.
    const std::string decadeWord = strip(must(path.date("1990s"), "1990s"), path.yearWords(1990), "");
    // Proves for all 2000 years from 1000 to 2999 that the three short rows below are enough.
    // Every tenth year is also read as a decade, such as "1990s".
    for (int y = 1000; y < 3000; ++y) {
        check(y, 1, 1);
        const std::string said = asNumber ? path.words(static_cast<std::uint64_t>(y)) : path.spell(std::to_string(y));
        if (path.yearWords(y) != said + " " + yearWord) throw std::runtime_error("year words differ at " + std::to_string(y));
        if (y % 10 == 0 && must(path.date(std::to_string(y) + "s"), "decade") != path.yearWords(y) + " " + decadeWord) {
            throw std::runtime_error("decade words differ at " + std::to_string(y));
        }
    }
    TableFile year(dir / "date_year.tsv", "how a year is said: number or digits; its word; a decade's word");
    // One row replaces a table of years: the grammar is told whether to say a number or single
    // digits.
    year.add({"said", asNumber ? "number" : "digits"});
    year.add({"year", yearWord});
    year.add({"decade", decadeWord});
    year.write();

    TableFile marks(dir / "date_marks.tsv", "mark -> year, month or day");
    marks.add({"\u5E74", "year"});
    marks.add({"\u6708", "month"});
    // All day marks of the language lead to the same kind, though the probes above use only the
    // first.
    for (const std::string& mark : path.dayMarks) marks.add({mark, "day"});
    marks.write();

    TableFile names(dir / "date_month_name.tsv", "month name -> month (before a day)");
    static constexpr std::array<const char*, 12> kMonths{"January", "February", "March",     "April",   "May",      "June",
                                                         "July",    "August",   "September", "October", "November", "December"};
    for (int m = 1; m <= 12; ++m) {
        std::string lower = kMonths[static_cast<std::size_t>(m - 1)];
        // Lowers only the first letter, by the distance between the ASCII cases: "May" becomes
        // "may".
        lower[0] = static_cast<char>(lower[0] - 'A' + 'a');
        for (const std::string& form : {std::string(kMonths[static_cast<std::size_t>(m - 1)]), lower}) {
            // Reads each name with all 31 days, so "February 30" must be readable too; the pieces
            // have to be those of a date written in digits.
            for (int d = 1; d <= 31; ++d) {
                const std::string written = form + " " + std::to_string(d);
                if (must(path.date(written), written) != path.monthWords(m) + " " + path.dayWords(d)) {
                    throw std::runtime_error("month name date differs at " + written);
                }
            }
            // The row holds the month's number, which is a key of date_month.tsv, so the words are
            // stored once.
            names.add({form, std::to_string(m)});
        }
    }
    names.write();
}

void addressTables(const std::filesystem::path& dir, const EastAsianPath& path) {
    TableFile words(dir / "telephone_words.tsv", "words of a telephone number");
    // Expects the groups to be joined by a comma and a space. Cutting them off the "+" reading
    // also confirms the "," written as the joiner below.
    const std::string groups = path.spell("123") + ", " + path.spell("4567");
    words.add({"+", strip(must(path.telephone("+123 4567"), "+123 4567"), "", groups)});
    words.add({"group", ","});
    words.write();

    const auto& spelled = *path.spelled;
    TableFile chars(dir / "electronic.tsv", "character or prefix of an address -> words");
    for (char c = '!'; c <= '~'; ++c) {
        // Their rows follow after the loop, from the dotted reading and from the word set.
        if (c == '.' || c == '@') continue;
        const std::string word = tn::spell_chars(std::string(1, c), spelled);
        if (!word.empty()) chars.add({std::string(1, c), word});
    }
    // "a.b" read as a dotted name, without its two letters, leaves the word for the dot.
    chars.add({".", strip(tn::speak_dotted("a.b", spelled), "a", "b")});
    chars.add({"@", std::string(spelled.at_word)});
    chars.add({"https://", std::string(spelled.https_prefix)});
    chars.add({"http://", std::string(spelled.http_prefix)});
    chars.write();
}

// Runs the parts both languages share. The calls pass nothing to each other and take all they need
// from path, so a new language only has to fill that struct.
void eastAsianTables(const std::filesystem::path& dir, const EastAsianPath& path, const auto& units,
                     const auto& whitelist) {
    numberTables(dir, path);
    moneyTables(dir, path);
    unitTable(dir, path, units);
    writeWhitelistTable(dir, whitelist);
    timeTables(dir, path);
    dateTables(dir, path);
    addressTables(dir, path);
}

// The word after a Japanese year ("nen"), as the rule path says it.
std::string japaneseYearWord() {
    namespace ja = textnorm::tn::ja;
    // The probe is 1 January 2024 in marks. Cutting the number from the front and the month and
    // day readings from the back leaves the year word between them.
    const std::string written = "2024\u5E741\u67081\u65E5";
    return strip(must(ja::date::parse(written), written), ja::number_to_words(2024),
                 ja::date::month_reading(1) + " " + ja::date::day_reading(1));
}

// The word the rule path says after a Chinese year, month or day number.
std::string chineseDateWord(const std::string& mark) {
    namespace zh = textnorm::tn::zh;
    // Used by the month branch only. A lone year or day is not read; those two branches build a
    // longer date around the mark.
    const std::string written = "1" + mark;
    // This is the end of the recursion: the other branches ask for the month word, and this one
    // asks for nothing.
    if (mark == "\u6708") return strip(must(zh::date::parse(written), written), zh::number_to_words(1), "");
    if (mark == "\u5E74") {
        const std::string date = "2024\u5E741\u6708";
        // The year is said digit by digit, so spell_digits gives the part to cut in front; "one"
        // and the month word are cut behind.
        return strip(must(zh::date::parse(date), date), zh::spell_digits("2024"),
                     zh::number_to_words(1) + " " + chineseDateWord("\u6708"));
    }
    const std::string date = "1\u67082" + mark;
    // Everything before the day word is known: one, the month word, two. The mark is passed in, so
    // any day mark can be asked about.
    return strip(must(zh::date::parse(date), date), zh::number_to_words(1) + " " + chineseDateWord("\u6708") + " " +
                 zh::number_to_words(2), "");
}

}  // namespace

// Fills the path with the Japanese readers and runs the shared writers, then adds ratios and year
// ranges.
void japaneseTables(const std::filesystem::path& dir) {
    namespace ja = textnorm::tn::ja;
    // Designated initializers have to follow the order of the struct's members. A year is said as
    // a number here, so dateTables finds "number".
    const EastAsianPath path{
        .words = [](std::uint64_t n) { return ja::number_to_words_unsigned(n); },
        .spell = [](std::string_view digits) { return ja::spell_digits(digits); },
        .cardinal = ja::cardinal::parse,
        .decimal = ja::decimal::parse,
        .ordinal = ja::ordinal::parse,
        .money = ja::money::parse,
        .measure = ja::measure::parse,
        .date = ja::date::parse,
        .time = ja::time::parse,
        .telephone = ja::telephone::parse,
        .spelled = &ja::electronic::WORDS,
        .currencySigns = {"\u00A5", "$", "\u20AC", "\u00A3"},
        .currencySuffixes = {"\u5186"},
        .hourMarks = {"\u6642"},
        .minuteMark = "\u5206",
        .dayMarks = {"\u65E5"},
        .hourWords = [](int h) { return ja::time::verbalize(static_cast<std::uint32_t>(h), 0); },
        .yearWords = [](int y) { return ja::number_to_words(y) + " " + japaneseYearWord(); },
        .monthWords = [](int m) { return ja::date::month_reading(static_cast<std::uint32_t>(m)); },
        .dayWords = [](int d) { return ja::date::day_reading(static_cast<std::uint32_t>(d)); },
    };
    eastAsianTables(dir, path, ja::measure::UNITS, ja::whitelist::WHITELIST);
    writeRatioTable(dir, ja::ratio);
    writeYearRangeTables(dir, ja::date::YEAR_RANGE, ja::date::parse_year_range);
}

// Does the same for Chinese and also lists the words that announce a telephone number.
void chineseTables(const std::filesystem::path& dir) {
    namespace zh = textnorm::tn::zh;
    // Years are spelled digit by digit, so dateTables finds "digits". hourWords gives the bare
    // number, so any word the time reader says after the hour ends up in the minute rows.
    const EastAsianPath path{
        .words = [](std::uint64_t n) { return zh::number_to_words_unsigned(n); },
        .spell = [](std::string_view digits) { return zh::spell_digits(digits); },
        .cardinal = zh::cardinal::parse,
        .decimal = zh::decimal::parse,
        .ordinal = zh::ordinal::parse,
        .money = zh::money::parse,
        .measure = zh::measure::parse,
        .date = zh::date::parse,
        .time = zh::time::parse,
        .telephone = zh::telephone::parse,
        .spelled = &zh::electronic::WORDS,
        .currencySigns = {"\u00A5", "$", "\u20AC", "\u00A3"},
        .currencySuffixes = {"\u5143"},
        .hourMarks = {"\u65F6", "\u70B9"},
        .minuteMark = "\u5206",
        .dayMarks = {"\u65E5", "\u53F7"},
        .hourWords = [](int h) { return zh::number_to_words(h); },
        .yearWords = [](int y) { return zh::spell_digits(std::to_string(y)) + " " + chineseDateWord("\u5E74"); },
        .monthWords = [](int m) { return zh::number_to_words(m) + " " + chineseDateWord("\u6708"); },
        .dayWords = [](int d) { return zh::number_to_words(d) + " " + chineseDateWord("\u65E5"); },
    };
    eastAsianTables(dir, path, zh::measure::UNITS, zh::whitelist::WHITELIST);
    writeRatioTable(dir, zh::ratio);
    writeYearRangeTables(dir, zh::date::YEAR_RANGE, zh::date::parse_year_range);
    TableFile phoneWords(dir / "phone_word.tsv", "word before a telephone number -> announcing");
    // All words have the one kind "announcing"; no linking words are written for Chinese.
    for (const auto word : zh::telephone::PHONE_WORDS) phoneWords.add({std::string(word), "announcing"});
    phoneWords.write();
}

}  // namespace textnorm::tables
