#pragma once
// One generated table: rows of tab-separated columns, written as TSV.

#include <filesystem>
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

// "whitelist.tsv" from a rule path's whitelist rows (key, value).
template <typename WhitelistRows>
void writeWhitelistTable(const std::filesystem::path& dir, const WhitelistRows& rows) {
    TableFile table(dir / "whitelist.tsv", "written form -> spoken form");
    for (const auto& row : rows) table.add({std::string(row.key), std::string(row.value)});
    table.write();
}

}  // namespace textnorm::tables
