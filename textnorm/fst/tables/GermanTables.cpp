// German tables for the grammars, taken from the rule-based normalizer: its
// number words, unit and whitelist tables as they are, and its readers run
// over every written form of a bounded class (ordinals, clock times, days and
// months), split into the parts the grammars put together again.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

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
#include "textnorm/tn/de/time.h"
#include "textnorm/tn/de/whitelist.h"

namespace textnorm::tables {
namespace {

namespace de = textnorm::tn::de;

// The endings an article gives the ordinal after it ("en", "e").
std::vector<std::string> endings() {
    std::vector<std::string> out;
    for (const auto& article : de::ordinal::ARTICLES) {
        if (std::find(out.begin(), out.end(), article.ending) == out.end()) out.emplace_back(article.ending);
    }
    return out;
}

// `read`'s reading of `written` after the first article with `ending`, without the article.
std::optional<std::string> afterArticle(std::optional<std::string> (*read)(std::string_view),
                                        const std::string& ending, const std::string& written) {
    const auto article = std::find_if(de::ordinal::ARTICLES.begin(), de::ordinal::ARTICLES.end(),
                                      [&](const auto& a) { return a.ending == ending; });
    const std::string word(article->word);
    const auto words = read(word + " " + written);
    if (!words) return std::nullopt;
    return strip(*words, word + " ", "");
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

    TableFile ordinal(dir / "ordinal.tsv", "digits with a full stop -> ordinal words");
    for (int n = 1; n < 10000; ++n) {
        const std::string written = std::to_string(n) + ".";
        ordinal.add({written, must(de::ordinal::parse(written), written)});
    }
    ordinal.write();

    TableFile articles(dir / "article.tsv", "article -> ending of the ordinal after it");
    for (const auto& article : de::ordinal::ARTICLES) articles.add({std::string(article.word), std::string(article.ending)});
    articles.write();
    // An ordinal with each ending an article gives it.
    for (const std::string& ending : endings()) {
        TableFile declined(dir / ("ordinal_" + ending + ".tsv"), "digits with a full stop -> ordinal words after its articles");
        for (int n = 1; n < 10000; ++n) {
            const std::string written = std::to_string(n) + ".";
            declined.add({written, must(afterArticle(de::ordinal::parse_after_article, ending, written), written)});
        }
        declined.write();
    }
}

void germanMoney(const std::filesystem::path& dir) {
    TableFile currency(dir / "currency.tsv", "sign, where it stands -> unit, units, minor unit, minor units");
    for (const char* sign : {"$", "\u20AC", "\u00A3", "\u00A5", "EUR"}) {
        const std::string s = sign;
        for (bool front : {true, false}) {
            const auto amount = [&](const std::string& number) { return front ? s + number : number + " " + s; };
            const auto one = de::money::parse(amount("1"));
            if (!one) continue;
            currency.add({s, front ? "front" : "behind", strip(*one, "ein", ""),
                          strip(must(de::money::parse(amount("2")), amount("2")), "zwei", ""),
                          strip(must(de::money::parse(amount("0,01")), amount("0,01")), "ein", ""),
                          strip(must(de::money::parse(amount("0,02")), amount("0,02")), "zwei", "")});
        }
    }
    currency.write();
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

    // Each table with the day on its own ("dritter") and after each ending's
    // articles ("am dritten", "der dritte").
    const std::string tail = " zweitausendvierundzwanzig";
    using Reader = std::function<std::optional<std::string>(const std::string&)>;
    std::vector<std::pair<std::string, Reader>> readers{{"", [](const std::string& written) { return de::date::parse(written); }}};
    for (const std::string& ending : endings()) {
        readers.emplace_back("_" + ending, [ending](const std::string& written) {
            return afterArticle(de::date::parse_after_article, ending, written);
        });
    }
    for (const auto& [suffix, read] : readers) {
        TableFile numeric(dir / ("date_dm" + suffix + ".tsv"), "day and month of a numeric date, separator after -> words");
        for (const char* sep : {".", "/", "-"}) {
            for (int d = 1; d <= 31; ++d) {
                for (int m = 1; m <= 12; ++m) {
                    for (const std::string& day : germanForms(d)) {
                        for (const std::string& month : germanForms(m)) {
                            const std::string written = day + sep + month + sep;
                            const auto words = read(written + "2024");
                            if (!words || !words->ends_with(tail)) continue;
                            numeric.add({written, strip(*words, "", tail)});
                        }
                    }
                }
            }
        }
        numeric.write();

        // Each month as written in lower case and with its capital.
        TableFile named(dir / ("date_day_month" + suffix + ".tsv"), "day with a German month name -> words");
        for (const auto& month : de::date::MONTHS) {
            std::string capital(month.written);
            capital[0] = static_cast<char>(capital[0] - 'a' + 'A');
            for (const std::string& form : {std::string(month.written), capital}) {
                for (int d = 1; d <= 31; ++d) {
                    const std::string written = std::to_string(d) + ". " + form;
                    named.add({written, must(read(written), written)});
                }
            }
        }
        named.write();
    }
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

void germanTables(const std::filesystem::path& dir) {
    germanNumbers(dir);
    germanMoney(dir);
    writeUnitTable(dir, de::measure::UNITS);
    writeWhitelistTable(dir, de::whitelist::WHITELIST);
    germanTimes(dir);
    germanDates(dir);
    germanElectronic(dir);
}

}  // namespace textnorm::tables
