// English tables for the grammars, taken from the rule-based normalizer: its
// word tables as they are, and its readers run over every written form of a
// bounded class, split into the parts the grammars put together again.

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "AddressTables.h"
#include "Languages.h"
#include "TableFile.h"
#include "textnorm/tn/en/chain.h"
#include "textnorm/tn/en/cardinal.h"
#include "textnorm/tn/en/date.h"
#include "textnorm/tn/en/decimal.h"
#include "textnorm/tn/en/duration.h"
#include "textnorm/tn/en/electronic.h"
#include "textnorm/tn/en/fraction.h"
#include "textnorm/tn/en/measure.h"
#include "textnorm/tn/en/money.h"
#include "textnorm/tn/en/number_words.h"
#include "textnorm/tn/en/ordinal.h"
#include "textnorm/tn/en/range.h"
#include "textnorm/tn/en/roman_class.h"
#include "textnorm/tn/en/telephone.h"
#include "textnorm/tn/en/time.h"
#include "textnorm/tn/en/whitelist.h"

namespace textnorm::tables {
namespace {

namespace en = textnorm::tn::en;

// 11, 12 and 13 take "th" in every hundred, so 111 gives "th" (111 % 100 is 11) while 121 gives
// "st". Expects n of zero or more.
const char* ordinalSuffix(int n) {
    const int tens = n % 100;
    const int ones = n % 10;
    if (tens >= 11 && tens <= 13) return "th";
    return ones == 1 ? "st" : ones == 2 ? "nd" : ones == 3 ? "rd" : "th";
}

// Cuts numbers into groups of three digits, each in the written form it has at its place: without
// padding at the front ("7"), padded further on ("007"). Every row is a reading by the rule path
// with the known words around it removed.
void numbers(const std::filesystem::path& dir) {
    TableFile lead(dir / "card_lead.tsv", "leading digit group -> words");
    TableFile mid(dir / "card_mid.tsv", "inner group of three digits -> words");
    TableFile last(dir / "card_last.tsv", "whole number below 1000 -> words");
    TableFile last3(dir / "card_last3.tsv", "last group of three digits -> words");
    TableFile amount(dir / "amount_last.tsv", "money amount below 1000 -> words");
    TableFile amount3(dir / "amount_last3.tsv", "last group of a money amount -> words");
    for (int n = 0; n < 1000; ++n) {
        const std::string plain = std::to_string(n);
        const std::string three = padded(n, 3);
        // Zero gets no row as a leading group, an inner group or an amount; the tables filled
        // below do include it.
        if (n > 0) {
            lead.add({plain, en::hundreds_to_words(static_cast<std::uint32_t>(n))});
            mid.add({three, en::hundreds_to_words(static_cast<std::uint32_t>(n))});
            amount.add({plain, en::money::amount_to_words(n)});
        }
        last.add({plain, must(en::cardinal::parse(plain), plain)});
        // Read behind "1," because a last group need not sound like the same number alone. "1,007"
        // loses "one thousand"; for "000" nothing is left.
        last3.add({three, strip(must(en::cardinal::parse("1," + three), "1," + three), "one thousand", "")});
        // Amounts go through the money class's own number words, so they have tables apart from
        // the cardinals.
        amount3.add({three, strip(en::money::amount_to_words(1000 + n), "one thousand", "")});
    }
    lead.write(), mid.write(), last.write(), last3.write(), amount.write(), amount3.write();

    TableFile scale(dir / "scale.tsv", "groups of three digits after a number -> scale word");
    std::string written = "1";
    for (int k = 1; k <= 6; ++k) {
        // k = 1 reads "1,000" and leaves "thousand" once "one" is cut off. The sixth step reads
        // 10^18, which still fits a signed 64-bit integer.
        written += ",000";
        scale.add({std::to_string(k), strip(must(en::cardinal::parse(written), written), "one", "")});
    }
    scale.write();

    TableFile digit(dir / "digit.tsv", "digit -> word");
    for (int d = 0; d < 10; ++d) digit.add({std::to_string(d), std::string(en::ONES[static_cast<std::size_t>(d)])});
    digit.write();

    TableFile words(dir / "number_words.tsv", "signs and marks said inside numbers");
    // The words are found by difference: "-1" without "one" leaves what is said for the sign.
    words.add({"-", strip(must(en::cardinal::parse("-1"), "-1"), "", "one")});
    words.add({".", strip(must(en::decimal::parse("1.5"), "1.5"), "one", "five")});
    // The telephone reader separates its groups with commas, and these must be part of the text
    // cut off, or more than the plus word would remain.
    words.add({"+", strip(must(en::telephone::parse("+1 555-1234"), "+1 555-1234"), "", "one, five five five, one two three four")});
    // Removes the first number and everything from the second on, so just the first "dot" is left
    // of the three.
    words.add({"dot", strip(must(en::electronic::parse("1.2.3.4"), "1.2.3.4"), "one", "two dot three dot four")});
    words.write();

    TableFile ordinal(dir / "ordinal.tsv", "ordinal numbers with their suffix -> words");
    // 10,000 plain forms plus 9,000 with a comma. The suffix has to match the number, as in 1011th
    // or 1,022nd, so ordinalSuffix picks it.
    for (int n = 0; n < 10000; ++n) {
        const char* suffix = ordinalSuffix(n);
        const std::string plain = std::to_string(n) + suffix;
        ordinal.add({plain, must(en::ordinal::parse(plain), plain)});
        // Only from 1000 on is there a comma to write: 1005 becomes "1,005th", with the last group
        // padded to three digits.
        if (n >= 1000) {
            const std::string grouped = std::to_string(n / 1000) + "," + padded(n % 1000, 3) + suffix;
            ordinal.add({grouped, must(en::ordinal::parse(grouped), grouped)});
        }
    }
    ordinal.write();

    TableFile fraction(dir / "fraction.tsv", "fraction -> words, alone and after a whole number");
    for (int d = 2; d <= 32; ++d) {
        for (int n = 1; n < 100; ++n) {
            const std::string frac = std::to_string(n) + "/" + std::to_string(d);
            const auto alone = en::fraction::parse(frac);
            // Read behind a 2 as well, because a fraction after a whole number may bring a joining
            // word; cutting "two" keeps that word in the row.
            const auto mixed = en::fraction::parse("2 " + frac);
            // Combinations the reader refuses, alone or behind a whole number, get no row.
            if (!alone || !mixed) continue;
            fraction.add({frac, *alone, strip(*mixed, "two", "")});
        }
    }
    fraction.write();
    TableFile vulgar(dir / "fraction_vulgar.tsv", "vulgar fraction -> words, alone and after a whole number");
    for (const auto character : en::fraction::VULGAR_FRACTIONS) {
        const std::string c(character);
        // The sign follows the 2 without a space, unlike the fractions above, where "2 3/4" needs
        // one.
        vulgar.add({c, must(en::fraction::parse(c), c), strip(must(en::fraction::parse("2" + c), "2" + c), "two", "")});
    }
    vulgar.write();
}

void money(const std::filesystem::path& dir) {
    TableFile currency(dir / "currency.tsv", "sign -> unit, units, minor unit, minor units");
    // Copied as they stand, without running the money reader.
    for (const auto& c : en::money::CURRENCIES) {
        currency.add({std::string(c.sign), std::string(c.unit_singular), std::string(c.unit_plural),
                      std::string(c.minor_singular), std::string(c.minor_plural)});
    }
    currency.write();
    TableFile periods(dir / "money_period.tsv", "what an amount is per, after its slash -> words");
    for (const auto& period : en::money::PERIODS) {
        const std::string written = "$1/" + std::string(period.written);
        // The words of "$1" alone are the part to cut from "$1/..."; the space after them keeps
        // the cut at the end of a word.
        const std::string one = must(en::money::parse("$1"), "$1");
        // The key includes the slash, so the grammar can attach it directly to an amount.
        periods.add({"/" + std::string(period.written), strip(must(en::money::parse(written), written), one + " ", "")});
    }
    periods.write();
}

// Clock times are read whole, since hour and minute are not always said as two plain numbers. The
// AM or PM mark, the zone and the parts of h:mm:ss are independent of that and get small tables of
// their own.
void times(const std::filesystem::path& dir) {
    TableFile hm(dir / "time_hm.tsv", "hours and minutes -> words");
    TableFile hmDay(dir / "time_hm_day.tsv", "hours and minutes before AM or PM -> words");
    TableFile hDay(dir / "time_h_day.tsv", "hour before AM or PM -> words");
    for (int h = 0; h < 24; ++h) {
        // "7:05" and "07:05" are separate keys, each with its own reading.
        const std::vector<std::string> forms = h < 10 ? std::vector<std::string>{std::to_string(h), padded(h, 2)}
                                                      : std::vector<std::string>{std::to_string(h)};
        for (const std::string& hour : forms) {
            for (int m = 0; m < 60; ++m) {
                const std::string written = hour + ":" + padded(m, 2);
                // Without AM or PM only the colon form is tried; the full stop is tried just with
                // a mark behind it.
                if (auto words = en::time::parse(written)) hm.add({written, *words});
                for (const char* sep : {":", "."}) {
                    const std::string dayWritten = hour + sep + padded(m, 2);
                    // The reader is asked with "pm" and answers "PM", which is cut off here; the
                    // mark's words come from time_day.tsv.
                    if (auto words = en::time::parse(dayWritten + " pm")) hmDay.add({dayWritten, strip(*words, "", "PM")});
                }
            }
            // All 24 hours are tried; those the reader does not accept before "pm" are left out.
            if (auto words = en::time::parse(hour + " pm")) hDay.add({hour, strip(*words, "", "PM")});
        }
    }
    hm.write(), hmDay.write(), hDay.write();

    TableFile day(dir / "time_day.tsv", "AM or PM as written -> words");
    for (const char* mark : {"am", "pm", "AM", "PM", "Am", "Pm", "a.m.", "p.m.", "A.M.", "P.M.", "a.m", "p.m", "A.M", "P.M"}) {
        // Each of the 14 spellings is read after a 7 and the "seven" removed.
        if (auto words = en::time::parse(std::string("7 ") + mark)) day.add({mark, strip(*words, "seven", "")});
    }
    day.write();

    // "10:30:15" is read as a duration: hours, minutes and seconds each with their unit.
    TableFile hmsHours(dir / "time_hms_h.tsv", "hours of h:mm:ss -> words with their unit");
    TableFile hmsMinutes(dir / "time_hms_m.tsv", "minutes of h:mm:ss -> words with their unit");
    TableFile hmsSeconds(dir / "time_hms_s.tsv", "seconds of h:mm:ss, after \"and\" -> words with their unit");
    for (int n = 0; n < 60; ++n) {
        // "05" and "5" both become keys below ten, so the parts may be written with or without
        // padding.
        std::vector<std::string> forms{padded(n, 2)};
        if (n < 10) forms.push_back(std::to_string(n));
        for (const std::string& part : forms) {
            // Hours stop at 23, while minutes and seconds run to 59.
            if (n < 24) {
                const std::string written = part + ":01:01";
                // The other two parts are fixed at 01, which makes the text to cut known:
                // "10:01:01" loses "one minute and one second" and keeps the hours with their
                // unit. Singular and plural come out right because each number is read itself.
                hmsHours.add({part, strip(must(en::time::parse(written), written), "", "one minute and one second")});
            }
            const std::string minutes = "1:" + part + ":01";
            // The "and" belongs to the seconds, so it is cut off here together with them.
            hmsMinutes.add({part, strip(must(en::time::parse(minutes), minutes), "one hour", "and one second")});
            const std::string seconds = "1:01:" + part;
            // Nothing is cut at the end, and "and" is not part of the prefix, so it stays in the
            // row with the seconds.
            hmsSeconds.add({part, strip(must(en::time::parse(seconds), seconds), "one hour one minute", "")});
        }
    }
    hmsHours.write(), hmsMinutes.write(), hmsSeconds.write();

    TableFile zone(dir / "time_zone.tsv", "time zone as written -> words");
    for (const char* name : {"est", "pst", "cst", "mst", "gmt", "utc"}) {
        const std::string lower = name;
        std::string upper = lower;
        // Works on the ASCII letters of the list above only, by the fixed distance between the
        // cases.
        for (char& c : upper) c = static_cast<char>(c - 'a' + 'A');
        // Gives "e.s.t" with two stops and no third.
        const std::string dottedLower{lower[0], '.', lower[1], '.', lower[2]};
        const std::string dottedUpper{upper[0], '.', upper[1], '.', upper[2]};
        // A closing full stop ("e.s.t.") is left to the sentence.
        for (const std::string& form : {lower, upper, dottedLower, dottedUpper}) {
            const std::string written = "10:30 " + form;
            // The zone is read behind 10:30 and that time's words are removed; each name yields
            // four rows.
            zone.add({form, strip(must(en::time::parse(written), written), "ten thirty", "")});
        }
    }
    zone.write();

    // "wait 30s": the words after which "N0s" are seconds; "for" and "in" also
    // stand before decades, so a word after the number decides there.
    namespace du = en::duration;
    TableFile timeWords(dir / "time_word.tsv", "word about time -> \"shared\" when it also stands before decades");
    for (const auto word : du::TIME_WORDS) {
        // A word is looked up in the second list, so one that stands only there and not in
        // TIME_WORDS gets no row.
        const bool shared = std::find(du::SHARED_TIME_WORDS.begin(), du::SHARED_TIME_WORDS.end(), word) !=
                            du::SHARED_TIME_WORDS.end();
        timeWords.add({std::string(word), shared ? "shared" : "own"});
    }
    timeWords.write();
    TableFile followers(dir / "seconds_follower.tsv", "word after which \"for 30s\" are still seconds -> itself");
    // This table and the two after it are plain word sets; the second column just repeats the
    // first because a row needs a value.
    for (const auto word : du::SECONDS_FOLLOWERS) followers.add({std::string(word), std::string(word)});
    followers.write();
    TableFile after(dir / "seconds_after.tsv", "word after which \"30s\" are seconds whatever stands before -> itself");
    for (const auto word : du::SECONDS_AFTER) after.add({std::string(word), std::string(word)});
    after.write();
    TableFile markers(dir / "decade_marker.tsv", "word before which \"30s\" are a decade -> itself");
    for (const auto word : du::DECADE_MARKERS) markers.add({std::string(word), std::string(word)});
    markers.write();
    TableFile durationUnits(dir / "duration_unit.tsv", "unit of a span of time as written -> part, singular, plural");
    // The braced list of pairs compiles only while the three unit lists have one type. The letter
    // tells the grammar which part a unit belongs to.
    for (const auto& [part, units] : {std::pair{"h", du::HOURS}, std::pair{"m", du::MINUTES}, std::pair{"s", du::SECONDS}}) {
        for (const auto& unit : units) {
            durationUnits.add({std::string(unit.symbol), part, std::string(unit.singular), std::string(unit.plural)});
        }
    }
    durationUnits.write();
}

// Separates a date into month with day, and year, so that any year can follow any day. Each half
// is found by holding the other fixed: January first for the years, 2024 for the days.
void dates(const std::filesystem::path& dir) {
    TableFile year4(dir / "year4.tsv", "four-digit year in a date -> words");
    TableFile year2(dir / "year2.tsv", "two-digit year in a date -> words");
    TableFile bare(dir / "year_bare.tsv", "year standing alone -> words");
    for (int y = 1000; y < 2100; ++y) {
        const std::string written = std::to_string(y);
        // "1/1/1990" without "january first" leaves the year as a date says it; the bare reading
        // is kept apart, since a year alone may be refused or said differently.
        if (auto words = en::date::parse("1/1/" + written)) year4.add({written, strip(*words, "january first", "")});
        if (auto words = en::date::parse(written)) bare.add({written, *words});
    }
    for (int y = 0; y < 100; ++y) {
        // Always two digits, so 5 is asked as "05".
        const std::string written = padded(y, 2);
        if (auto words = en::date::parse("1/1/" + written)) year2.add({written, strip(*words, "january first", "")});
    }
    year4.write(), year2.write(), bare.write();

    // "2Q2024", "3q 24": the quarter with its letter, then its year of two or
    // four digits, each read as the date class reads it.
    TableFile quarter(dir / "date_quarter.tsv", "quarter number and its letter -> words");
    for (int n = 1; n <= 4; ++n) {
        for (const char letter : {'Q', 'q'}) {
            const std::string written = std::to_string(n) + letter;
            // Completed with the year 11 to make it readable; "eleven" is then cut off, and the
            // words before it remain.
            quarter.add({written, strip(must(en::date::parse(written + "11"), written + "11"), "", "eleven")});
        }
    }
    quarter.write();
    TableFile quarterYear(dir / "quarter_year.tsv", "year after a quarter -> words");
    for (const int width : {2, 4}) {
        // 100 years of two digits and 10,000 of four, all padded, so "0005" is a key as well. Each
        // must be readable after "1Q".
        for (int y = 0; y < (width == 2 ? 100 : 10000); ++y) {
            const std::string written = padded(y, width);
            quarterYear.add({written, strip(must(en::date::parse("1Q" + written), "1Q" + written), "the first quarter of", "")});
        }
    }
    quarterYear.write();

    TableFile decade(dir / "decade.tsv", "decade -> words");
    // From "1000s" to "9990s" in steps of ten, each read whole, with no split into year and
    // ending.
    for (int y = 1000; y < 10000; y += 10) {
        const std::string written = std::to_string(y) + "s";
        decade.add({written, must(en::date::parse(written), written)});
    }
    for (int y = 10; y < 100; y += 10) {
        const std::string written = std::to_string(y) + "s";
        decade.add({written, must(en::date::parse(written), written)});
        // The apostrophe is part of the key. The short decades start at "10s", so there is no row
        // for "00s".
        decade.add({"'" + written, must(en::date::parse("'" + written), "'" + written)});
    }
    decade.write();

    // Month and day with their separator; the year follows.
    TableFile numeric(dir / "date_md.tsv", "month and day of a numeric date, separator after -> words");
    TableFile iso(dir / "date_iso_md.tsv", "month and day after an ISO year -> words");
    for (const char* sep : {"/", "-", "."}) {
        // Both numbers run to 31 because this loop does not decide which is the month; the reader
        // does, possibly differently for each separator.
        for (int a = 1; a <= 31; ++a) {
            for (int b = 1; b <= 31; ++b) {
                for (bool padA : {false, true}) {
                    for (bool padB : {false, true}) {
                        const std::string written = (padA ? padded(a, 2) : std::to_string(a)) + sep +
                                                    (padB ? padded(b, 2) : std::to_string(b)) + sep;
                        // From 10 on the padded form is the same text as the plain one and would
                        // only repeat its row.
                        if ((padA && a >= 10) || (padB && b >= 10)) continue;
                        auto words = en::date::parse(written + "2024");
                        // Keeps a form only if the year comes last and is said as in the probe;
                        // the leading space demands that something stands before it. Anything else
                        // could not be joined with another year.
                        if (!words || !words->ends_with(" twenty twenty four")) continue;
                        // The key keeps its closing separator, as in "3/4/", so the year's digits
                        // follow directly.
                        numeric.add({written, strip(*words, "", "twenty twenty four")});
                    }
                }
            }
        }
    }
    for (int m = 1; m <= 12; ++m) {
        for (int d = 1; d <= 31; ++d) {
            const std::string written = "-" + padded(m, 2) + "-" + padded(d, 2);
            // The year is written first but must be said last, which is why the row holds only the
            // month and day for the grammar to place before it.
            auto words = en::date::parse("2024" + written);
            if (words && words->ends_with(" twenty twenty four")) iso.add({written, strip(*words, "", "twenty twenty four")});
        }
    }
    numeric.write(), iso.write();

    TableFile named(dir / "date_month_day.tsv", "month name and day -> words");
    static constexpr std::array<const char*, 12> kMonths{"January", "February", "March", "April", "May", "June",
                                                        "July", "August", "September", "October", "November", "December"};
    for (const char* month : kMonths) {
        const std::string full = month;
        std::string lower = full;
        lower[0] = static_cast<char>(lower[0] - 'A' + 'a');
        const std::string shortName = full.substr(0, 3);
        std::vector<std::string> forms{full, lower};
        // "May" is its own short form; without this test its rows would be written twice.
        if (shortName != full) forms.insert(forms.end(), {shortName, shortName + "."});
        if (full == "September") forms.insert(forms.end(), {"Sept", "Sept."});
        for (const std::string& form : forms) {
            // Drops spellings the date class does not know as a month, before any day is tried.
            if (!en::date::parse_month(form)) continue;
            for (int d = 1; d <= 31; ++d) {
                // Both "March 5" and "March 5th" get a row.
                for (const std::string& day : {std::to_string(d), std::to_string(d) + ordinalSuffix(d)}) {
                    const std::string written = form + " " + day;
                    auto alone = en::date::parse(written);
                    auto withYear = en::date::parse(written + ", 2024");
                    // The month and day must sound the same with and without a year, and the year
                    // must follow after a comma. Only then can the grammar append one to the
                    // stored words.
                    if (!alone || !withYear || *withYear != *alone + ", twenty twenty four") continue;
                    named.add({written, *alone});
                }
            }
        }
    }
    named.write();
}

// Greedy from the largest value down. The pairs such as CM and IV have entries of their own and
// must stay in falling order: 1994 gives M, CM, XC, IV, so MCMXCIV. Zero gives an empty string.
std::string toRoman(int n) {
    static constexpr std::array<std::pair<int, const char*>, 13> kDigits{{{1000, "M"}, {900, "CM"}, {500, "D"}, {400, "CD"},
        {100, "C"}, {90, "XC"}, {50, "L"}, {40, "XL"}, {10, "X"}, {9, "IX"}, {5, "V"}, {4, "IV"}, {1, "I"}}};
    std::string out;
    for (const auto& [value, letters] : kDigits) {
        for (; n >= value; n -= value) out += letters;
    }
    return out;
}

// Numerals after a keyword (cardinal) and after a name (ordinal), as the rule path reads them.
void romans(const std::filesystem::path& dir) {
    TableFile keywords(dir / "roman_keyword.tsv", "words before a cardinal numeral");
    for (const auto keyword : en::roman::CARDINAL_KEYWORDS) keywords.add({std::string(keyword), std::string(keyword)});
    keywords.write();
    TableFile cardinal(dir / "roman_cardinal.tsv", "numeral after a keyword -> words");
    TableFile ordinal(dir / "roman_ordinal.tsv", "numeral after a name -> words");
    // 3999, MMMCMXCIX, is the largest number these letters write without a fourth M.
    for (int n = 1; n < 4000; ++n) {
        const std::string upper = toRoman(n);
        std::string lower = upper;
        for (char& c : lower) c = static_cast<char>(c - 'A' + 'a');
        for (const std::string& numeral : {upper, lower}) {
            // Tried in both cases after "part"; a numeral the reader leaves alone gets no row.
            if (auto words = en::roman::parse("part " + numeral)) cardinal.add({numeral, strip(*words, "part", "")});
        }
        // After a name only capitals are tried, and the words are those of an ordinal.
        if (auto words = en::roman::parse("Henry " + upper)) ordinal.add({upper, strip(*words, "Henry", "")});
    }
    cardinal.write(), ordinal.write();
}

// Addresses: the words the rule path says for the signs, schemes and listed words
// of an address; every other run of letters is said in lower case (in capitals
// as the last label of an address with a scheme, "www." or "@").
void electronic(const std::filesystem::path& dir) {
    namespace el = en::electronic;
    TableFile signs(dir / "electronic_sign.tsv", "sign inside an address -> words");
    for (const char c : std::string_view(".:/")) {
        const std::string written{'a', c, 'b'};
        // The sign is read between two letters, whose own words are then cut from both ends.
        signs.add({std::string(1, c), strip(el::speak_path(written, true), "a", "b")});
    }
    for (const char c : std::string_view("&+-_~?=")) {
        const std::string written{'a', c, 'b'};
        // These signs go through spell_part, which handles one piece of an address, while the
        // three above go through speak_path.
        signs.add({std::string(1, c), strip(el::spell_part(written, true, false), "a", "b")});
    }
    // The reader needs something on both sides of the sign; "com" is said as one word, so it can
    // be cut off as written.
    signs.add({"@", strip(must(el::speak_email("a@com"), "a@com"), "a", "com")});
    signs.write();

    TableFile schemes(dir / "electronic_scheme.tsv", "scheme with its colon -> words");
    for (const char* scheme : {"https", "http", "ftp", "file"}) {
        const std::string written = std::string(scheme) + "://a";
        // The key holds the colon but the words do not: "colon slash slash" is cut off together
        // with the letter.
        schemes.add({std::string(scheme) + ":", strip(must(el::parse(written), written), "", "colon slash slash a")});
    }
    schemes.write();

    // Columns: explicit address inside a host or path, explicit last label, bare
    // domain inside, bare last label.
    TableFile listed(dir / "electronic_word.tsv", "listed word -> words in the four places it can stand");
    std::vector<std::string_view> words{"jpg"};
    for (const WordSet* set : {&el::SCHEME_WORDS, &el::COMMON_TLDS, &el::COUNTRY_CODES, &el::BRAND_TERMS,
                                   &el::FILE_EXTENSIONS}) {
        for (const auto word : *set) {
            // The lists may share words, and a word must have a single row, so only its first
            // appearance is kept.
            if (std::find(words.begin(), words.end(), word) == words.end()) words.push_back(word);
        }
    }
    for (const auto word : words) {
        // The two flags run through their four combinations in the order of the columns: explicit
        // address or bare domain, each first inside and then as the last label.
        listed.add({std::string(word), el::speak_word(word, true, false), el::speak_word(word, true, true),
                    el::speak_word(word, false, false), el::speak_word(word, false, true)});
    }
    listed.write();

    TableFile extensions(dir / "electronic_extension.tsv", "file extension at the end of a path -> words");
    for (const auto word : el::FILE_EXTENSIONS) {
        const std::string written = "a." + std::string(word);
        // "a.pdf" is read as a path and loses "a dot", which leaves the extension as it is said at
        // the end.
        extensions.add({std::string(word), strip(el::speak_path(written, true), "a dot", "")});
    }
    extensions.write();
}

}  // namespace

// Ranges: every year a range may open with ("1990-95"), and the word the rule
// path says for the dash between two years, times, amounts or measures.
void ranges(const std::filesystem::path& dir) {
    TableFile years(dir / "range_year.tsv", "a year opening a range -> its words");
    for (int y = 1000; y < 3000; ++y) {
        // Asks for the year's words directly and not through a reader, so all 2000 years from 1000
        // to 2999 get a row.
        years.add({std::to_string(y), en::date::verbalize_year(static_cast<std::uint32_t>(y))});
    }
    years.write();
    TableFile words(dir / "range_words.tsv", "sign between the sides of a range -> words");
    // Removing both years from "1990-1995" leaves the word between them, so it is not written out
    // here.
    const std::string to = strip(must(en::range::parse("1990-1995"), "1990-1995"), en::date::verbalize_year(1990),
                                 en::date::verbalize_year(1995));
    words.add({"to", to});
    // Plain numbers have a row of their own, as the range reader may treat "5-10" differently from
    // two years.
    words.add({"-", strip(must(en::range::parse("5-10"), "5-10"), "five", "ten")});
    words.write();
}

// Service numbers after a word that announces a number ("call 911"), as the
// rule path says them there.
void serviceNumbers(const std::filesystem::path& dir) {
    TableFile table(dir / "service_number.tsv", "service number after \"call\", \"dial\"... -> its digits");
    for (const std::string_view number : en::telephone::SERVICE_NUMBERS) {
        const std::string written = "call " + std::string(number);
        // Goes through the reader for text that opens with an announcing word, then removes "call"
        // so the digits' words fit after any such word.
        table.add({std::string(number), strip(must(en::telephone::parse_after_word(written), written), "call", "")});
    }
    table.write();
}

// Runs all English parts, which do not depend on each other. writeAddressTables is not called: the
// "+" word is in number_words.tsv and the address words come from electronic, because English says
// addresses by rules of its own.
void englishTables(const std::filesystem::path& dir) {
    numbers(dir);
    money(dir);
    writeUnitTable(dir, en::measure::UNITS);
    writeRatioTable(dir, en::ratio);
    writeWhitelistTable(dir, en::whitelist::WHITELIST);
    times(dir);
    dates(dir);
    romans(dir);
    electronic(dir);
    writePhoneWordTable(dir, en::telephone::PHONE_WORDS);
    serviceNumbers(dir);
    ranges(dir);
}

}  // namespace textnorm::tables
