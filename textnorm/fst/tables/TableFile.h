#pragma once
// One generated table: rows of tab-separated columns, written as TSV.

#include "textnorm/tn/year_range.h"

#include <filesystem>
#include <stdexcept>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace textnorm::tables {

class TableFile {
public:
    TableFile(std::filesystem::path path, std::string_view heading);
    // Columns may be empty but hold no tab or line break.
    void add(const std::vector<std::string>& columns);
    // Writes the file only when its content changed, so the grammars that read it
    // are rebuilt only then. Throws on an I/O error.
    void write() const;

private:
    std::filesystem::path path_;
    std::string text_;
};

// `text` without `prefix` and `suffix` (then trimmed of spaces); throws when the
// rule path's output does not have the expected shape.
std::string strip(std::string_view text, std::string_view prefix, std::string_view suffix);

// `n` with leading zeros to `width` digits.
std::string padded(int n, int width);

// The rule path's reading of `written`; throws when it has none.
std::string must(const std::optional<std::string>& reading, const std::string& written);

// "unit.tsv" from a rule path's unit rows (symbol, singular and plural words).
template <typename UnitRows>
void writeUnitTable(const std::filesystem::path& dir, const UnitRows& rows) {
    TableFile unit(dir / "unit.tsv", "unit symbol -> with one, with other numbers");
    for (const auto& row : rows) {
        unit.add({std::string(row.symbol), std::string(row.info.singular), std::string(row.info.plural)});
    }
    unit.write();
}

// "ratio.tsv": every "N:M" the rule path reads as a ratio (one or two digits,
// a colon, one digit) -> its reading.
template <typename Parse>
void writeRatioTable(const std::filesystem::path& dir, Parse parse) {
    TableFile ratio(dir / "ratio.tsv", "ratio or score -> words");
    for (int left = 0; left < 100; ++left) {
        for (int right = 0; right < 10; ++right) {
            const std::string written = std::to_string(left) + ":" + std::to_string(right);
            ratio.add({written, must(parse(written), written)});
        }
    }
    ratio.write();
}

// "whitelist.tsv" from a rule path's whitelist rows (key, value).
template <typename WhitelistRows>
void writeWhitelistTable(const std::filesystem::path& dir, const WhitelistRows& rows) {
    TableFile table(dir / "whitelist.tsv", "written form -> spoken form");
    for (const auto& row : rows) table.add({std::string(row.key), std::string(row.value)});
    table.write();
}

// "date_month_first.tsv" (English month names with a day, "January 15th", in
// lower, title and upper case) and "decade.tsv" ("1990s"), as a rule path's
// date reader `parseDate` reads them; month-first dates it does not read are left out.
template <typename DateReader>
void writeEnglishMonthFirstAndDecadeTables(const std::filesystem::path& dir, DateReader parseDate) {
    TableFile monthFirst(dir / "date_month_first.tsv", "English month name and day -> words");
    static constexpr const char* kEnglishMonths[] = {"january", "february", "march",     "april",   "may",      "june",
                                                     "july",    "august",   "september", "october", "november", "december"};
    for (const char* month : kEnglishMonths) {
        std::string title(month);
        title[0] = static_cast<char>(title[0] - 'a' + 'A');
        std::string upper(month);
        for (char& c : upper) c = static_cast<char>(c - 'a' + 'A');
        for (const std::string& form : {std::string(month), title, upper}) {
            for (int d = 1; d <= 31; ++d) {
                for (const char* mark : {"", "st", "nd", "rd", "th"}) {
                    const std::string written = form + " " + std::to_string(d) + mark;
                    if (auto words = parseDate(written)) monthFirst.add({written, *words});
                }
            }
        }
    }
    monthFirst.write();

    TableFile decades(dir / "decade.tsv", "decade -> words");
    for (int y = 1000; y < 10000; y += 10) {
        const std::string written = std::to_string(y) + "s";
        decades.add({written, must(parseDate(written), written)});
    }
    decades.write();
}

// "year_range.tsv" (every year a span of years may join, as the rule path
// says it) and "year_range_words.tsv" (each dash -> the word between the
// years; "after" -> the word after the second), checked against `parse`, the
// rule path's reader of such a span.
template <typename Parse>
void writeYearRangeTables(const std::filesystem::path& dir, const tn::YearRangeWords& words, Parse parse) {
    TableFile years(dir / "year_range.tsv", "year in a span of years -> words");
    for (std::uint32_t y = tn::kFirstRangeYear; y <= tn::kLastRangeYear; ++y) years.add({std::to_string(y), words.year(y)});
    years.write();
    TableFile joins(dir / "year_range_words.tsv", "dash between two years, or \"after\" -> words");
    for (const std::string_view dash : tn::kYearRangeDashes) {
        const std::string written = "1981" + std::string(dash) + "2024";
        const std::string expected = words.year(1981) + " " + std::string(words.between) + " " + words.year(2024) +
                                     (words.after.empty() ? "" : " " + std::string(words.after));
        if (must(parse(written), written) != expected) throw std::runtime_error("year range differs: " + written);
        joins.add({std::string(dash), std::string(words.between)});
    }
    joins.add({"after", std::string(words.after)});
    joins.write();
    const auto said = [&words](const std::string& from, const std::string& to) {
        return from + " " + std::string(words.between) + " " + to + (words.after.empty() ? "" : " " + std::string(words.after));
    };
    TableFile counts(dir / "range_count.tsv", "count in a short range -> words");
    for (std::uint32_t n = 0; n <= tn::kLastRangeCount; ++n) counts.add({std::to_string(n), words.number(n)});
    counts.write();
    if (must(parse("5-10"), "5-10") != said(words.number(5), words.number(10))) throw std::runtime_error("short range differs");
    TableFile shortYears(dir / "range_short_year.tsv", "last two digits of a second year -> words");
    for (std::uint32_t n = 0; n <= 99; ++n) shortYears.add({(n < 10 ? "0" : "") + std::to_string(n), words.short_year(n)});
    shortYears.write();
    if (must(parse("1981-89"), "1981-89") != said(words.year(1981), words.short_year(89))) {
        throw std::runtime_error("short span of years differs");
    }
}

}  // namespace textnorm::tables
