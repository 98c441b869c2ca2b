// German tables for the grammars, taken from the rule-based normalizer: its
// number words, unit and whitelist tables as they are, and its readers run
// over every written form of a bounded class (ordinals, clock times, days and
// months), split into the parts the grammars put together again.

#include <cstdint>
#include <optional>
#include <tuple>
#include <string>
#include <vector>

#include "AddressTables.h"
#include "Languages.h"
#include "TableFile.h"
#include "textnorm/tn/de/cardinal.h"
#include "textnorm/tn/de/date.h"
#include "textnorm/tn/de/decimal.h"
#include "textnorm/tn/de/electronic.h"
#include "textnorm/tn/de/measure.h"
#include "textnorm/tn/de/money.h"
#include "textnorm/tn/de/number_words.h"
#include "textnorm/tn/de/ordinal.h"
#include "textnorm/tn/de/score.h"
#include "textnorm/tn/de/telephone.h"
#include "textnorm/tn/de/time.h"
#include "textnorm/tn/de/version.h"
#include "textnorm/tn/de/whitelist.h"

namespace textnorm::tables {
namespace {

namespace de = textnorm::tn::de;

// Throws unless the rule path read `written` as `expected`: the grammar puts
// these readings together from parts, which must give the same words.
void check(const std::optional<std::string>& reading, const std::string& written, const std::string& expected) {
    if (must(reading, written) != expected) {
        throw std::runtime_error("\"" + written + "\" reads \"" + *reading + "\", its parts \"" + expected + "\"");
    }
}

// Groups of three digits after the leading group: tausend to billiarde.
constexpr int kGermanMaxGroups = 5;

void germanNumbers(const std::filesystem::path& dir) {
    // Each group said alone with its scale: "234" at k=1 is "zweihundertvierunddreißigtausend".
    TableFile groups(dir / "card_groups.tsv", "group value -> its words at scale 0 to 5");
    for (std::uint64_t n = 1; n < 1000; ++n) {
        std::vector<std::string> row{std::to_string(n)};
        std::uint64_t value = n;
        for (int k = 0; k <= kGermanMaxGroups; ++k, value *= 1000) row.push_back(de::positive_number_words(value));
        // The rule path's cardinal must read the same words.
        if (must(de::cardinal::parse(std::to_string(n)), std::to_string(n)) != row[1]) {
            throw std::runtime_error("cardinal and number words differ at " + std::to_string(n));
        }
        groups.add(row);
    }
    groups.write();

    TableFile words(dir / "number_words.tsv", "signs and marks said inside numbers");
    words.add({"-", strip(must(de::cardinal::parse("-1"), "-1"), "", "eins")});
    words.add({"0", must(de::cardinal::parse("0"), "0")});
    words.add({",", strip(must(de::decimal::parse("1,5"), "1,5"), "eins", "fünf")});
    words.write();

    TableFile digit(dir / "digit.tsv", "digit -> word");
    for (int d = 0; d < 10; ++d) digit.add({std::to_string(d), de::spell_digits(std::to_string(d))});
    digit.write();

    // An ordinal is its stem and an ending: "e" alone ("dritte"), or the ending
    // its article gives ("am dritten").
    TableFile articles(dir / "article.tsv", "article -> ending of the ordinal after it");
    for (const auto& article : de::ordinal::ARTICLES) articles.add({std::string(article.word), std::string(article.ending)});
    articles.write();
    // Most stems are the number's words and a suffix, "t" below twenty
    // ("neunzehnt") and "st" from twenty ("zwanzigst"); the others are listed.
    const std::string below20 = strip(de::ordinal_stem(19), de::number_to_words(19), "");
    const std::string from20 = strip(de::ordinal_stem(20), de::number_to_words(20), "");
    TableFile suffixes(dir / "ordinal_suffix.tsv", "numbers below twenty or from twenty -> the suffix of their stem");
    suffixes.add({"below20", below20});
    suffixes.add({"from20", from20});
    suffixes.write();
    TableFile irregular(dir / "ordinal_irregular.tsv", "number -> the stem of its ordinal, where it is not words and suffix");
    for (std::uint32_t n = 1; n < 10000; ++n) {
        const std::string written = std::to_string(n) + ".";
        const std::string stem = de::ordinal_stem(n);
        check(de::ordinal::parse(written), written, stem + "e");
        for (const auto& article : de::ordinal::ARTICLES) {
            const std::string withArticle = std::string(article.word) + " " + written;
            check(de::ordinal::parse_after_article(withArticle), withArticle,
                  std::string(article.word) + " " + stem + std::string(article.ending));
        }
        if (stem != de::number_to_words(n) + (n < 20 ? below20 : from20)) irregular.add({std::to_string(n), stem});
    }
    irregular.write();
}

void germanMoney(const std::filesystem::path& dir) {
    TableFile currency(dir / "currency.tsv", "sign, where it stands -> unit, units, minor unit, minor units");
    TableFile centsAlone(dir / "cents_alone.tsv", "sign -> where it stands, for amounts below one said in minor units alone");
    for (const char* sign : {"$", "\u20AC", "\u00A3", "\u00A5", "EUR", "USD", "GBP", "JPY"}) {
        const std::string s = sign;
        for (bool front : {true, false}) {
            const auto amount = [&](const std::string& number) { return front ? s + number : number + " " + s; };
            const auto one = de::money::parse(amount("1"));
            if (!one) continue;
            const std::string units = strip(must(de::money::parse(amount("2")), amount("2")), "zwei", "");
            const std::string cents = "zwei " + units + " und";
            currency.add({s, front ? "front" : "behind", strip(*one, "ein", ""), units,
                          strip(must(de::money::parse(amount("2,01")), amount("2,01")), cents + " ein", ""),
                          strip(must(de::money::parse(amount("2,02")), amount("2,02")), cents + " zwei", "")});
            const std::string below = must(de::money::parse(amount("0,02")), amount("0,02"));
            if (!below.starts_with("null")) centsAlone.add({s, front ? "front" : "behind"});
        }
    }
    currency.write();
    centsAlone.write();
    TableFile words(dir / "money_words.tsv", "words inside an amount");
    words.add({"1", strip(must(de::money::parse("$1"), "$1"), "", "Dollar")});
    words.add({"and", strip(must(de::money::parse("$2,02"), "$2,02"), "zwei Dollar", "zwei Cent")});
    words.write();
}

void germanTimes(const std::filesystem::path& dir) {
    TableFile hm(dir / "time_hm.tsv", "hours and minutes -> words");
    TableFile h(dir / "time_h.tsv", "hour before \"Uhr\" -> words");
    for (int hour = 0; hour < 24; ++hour) {
        std::vector<std::string> forms{std::to_string(hour)};
        if (hour < 10) forms.push_back(padded(hour, 2));
        for (const std::string& written : forms) {
            for (int m = 0; m < 60; ++m) {
                const std::string clock = written + ":" + padded(m, 2);
                hm.add({clock, must(de::time::parse(clock), clock)});
            }
            h.add({written, must(de::time::parse(written + " Uhr"), written + " Uhr")});
        }
    }
    hm.write(), h.write();
}

// A day or month as written: "5" and "05", but "12" only so.
std::vector<std::string> germanForms(int n) {
    if (n >= 10) return {std::to_string(n)};
    return {std::to_string(n), padded(n, 2)};
}

void germanDates(const std::filesystem::path& dir) {
    TableFile year(dir / "year.tsv", "year of a date -> words");
    for (int y = 0; y < 3000; ++y) {
        const std::string written = std::to_string(y);
        year.add({written, strip(must(de::date::parse("1.1." + written), "1.1." + written), "erster Januar", "")});
    }
    for (int y = 0; y < 10; ++y) {
        const std::string written = padded(y, 2);
        year.add({written, strip(must(de::date::parse("1.1." + written), "1.1." + written), "erster Januar", "")});
    }
    year.write();

    // A date is the day's ordinal stem, its ending ("er" alone, "en" after
    // "am", "e" after "der"), the month and the year, each from its table.
    std::vector<std::pair<std::string, std::string>> days;
    std::vector<std::pair<std::string, std::string>> months;
    std::vector<std::pair<std::string, std::string>> names;
    for (int d = 1; d <= 31; ++d) {
        for (const std::string& day : germanForms(d)) days.emplace_back(day, de::ordinal_stem(static_cast<std::uint32_t>(d)));
    }
    for (int m = 1; m <= 12; ++m) {
        const std::string written = "1." + std::to_string(m) + ".2024";
        const std::string said = strip(must(de::date::parse(written), written), "erster", "zweitausendvierundzwanzig");
        for (const std::string& month : germanForms(m)) months.emplace_back(month, said);
    }
    for (const auto& month : de::date::MONTHS) {
        std::string capital(month.written);
        capital[0] = static_cast<char>(capital[0] - 'a' + 'A');
        for (const std::string& form : {std::string(month.written), capital}) names.emplace_back(form, month.spoken);
    }
    for (const auto& [file, heading, rows] : {std::tuple{"date_day.tsv", "day of a date -> the stem of its ordinal", &days},
                                              {"date_month.tsv", "month of a numeric date -> its name", &months},
                                              {"month_name.tsv", "month name as written -> as said", &names}}) {
        TableFile table(dir / file, heading);
        for (const auto& [in, out] : *rows) table.add({in, out});
        table.write();
    }

    // The rule path reads every date these parts make, alone and after each article.
    const std::string stemOf1 = de::ordinal_stem(1);
    const std::string alone = strip(must(de::date::parse("1. Januar"), "1. Januar"), stemOf1, "Januar");
    for (const auto& [day, stem] : days) {
        for (const auto& [month, said] : months) {
            for (const char* sep : {".", "/", "-"}) {
                const std::string written = day + sep + month + sep + "2024";
                check(de::date::parse(written), written, stem + alone + " " + said + " zweitausendvierundzwanzig");
                for (const auto& article : de::ordinal::ARTICLES) {
                    const std::string withArticle = std::string(article.word) + " " + written;
                    check(de::date::parse_after_article(withArticle), withArticle,
                          std::string(article.word) + " " + stem + std::string(article.ending) + " " + said +
                              " zweitausendvierundzwanzig");
                }
            }
        }
        for (const auto& [name, said] : names) {
            const std::string written = day + ". " + name;
            check(de::date::parse(written), written, stem + alone + " " + said);
        }
    }
    TableFile endings(dir / "ending.tsv", "class -> ending of its ordinal alone");
    endings.add({"date", alone});
    endings.add({"ordinal", strip(must(de::ordinal::parse("1."), "1."), stemOf1, "")});
    endings.write();
}

// Each character of an address as the rule path spells it, and the words that
// join the pieces.
void germanElectronic(const std::filesystem::path& dir) {
    TableFile chars(dir / "electronic.tsv", "character or prefix of an address -> words");
    for (char c = '!'; c <= '~'; ++c) {
        if (c == '.' || c == '@') continue;
        const std::string word = de::electronic::spell_label(std::string(1, c));
        if (!word.empty()) chars.add({std::string(1, c), word});
    }
    chars.add({".", strip(de::electronic::speak_host("a.b"), "a", "b")});
    chars.add({"@", strip(must(de::electronic::parse("a@b"), "a@b"), "a", "b")});
    chars.add({"https://", de::electronic::speak_url("https://")});
    chars.add({"http://", de::electronic::speak_url("http://")});
    chars.write();
}

}  // namespace

// Scores, version numbers and days joined after one article: the words around
// the numbers, and the words the rule path puts between them.
void germanScoresAndVersions(const std::filesystem::path& dir) {
    writeAnnouncingWordTable(dir, "score_word.tsv", de::score::SCORE_WORDS);
    TableFile version(dir / "version_word.tsv", "word before a version number, or the point between its parts -> words");
    for (const auto word : de::version::VERSION_WORDS) version.add({std::string(word), "word"});
    const std::string parts = must(de::version::read_number("1.2"), "1.2");
    version.add({"v", strip(must(de::version::parse("v1.2"), "v1.2"), "", parts)});
    version.add({".", strip(parts, "eins", "zwei")});
    version.write();
    TableFile between(dir / "number_between.tsv", "what stands between two numbers -> words");
    between.add({"score", strip(must(de::score::parse("1:2"), "1:2"), "eins ", " zwei")});
    between.write();
    TableFile joiners(dir / "day_joiner.tsv", "word joining two days after one article -> itself");
    for (const auto joiner : de::date::DAY_JOINERS) joiners.add({std::string(joiner), std::string(joiner)});
    joiners.write();
}

void germanTables(const std::filesystem::path& dir) {
    germanNumbers(dir);
    germanMoney(dir);
    writeUnitTable(dir, de::measure::UNITS);
    writeWhitelistTable(dir, de::whitelist::WHITELIST);
    germanTimes(dir);
    germanDates(dir);
    germanElectronic(dir);
    writeTelephoneWords(dir, de::telephone::parse, de::spell_digits);
    writePhoneWordTable(dir, de::telephone::PHONE_WORDS);
    germanScoresAndVersions(dir);
    writeYearRangeTables(dir, de::date::YEAR_RANGE, de::date::parse_year_range);
}

}  // namespace textnorm::tables
