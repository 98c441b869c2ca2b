/*
 * Loads a language's tab-separated tables into memory as strings and refuses malformed ones with
 * an exception. Every table goes through readRows, and the two-column forms are cut from its rows
 * by pairsOf. readLanguage must run first, since it sets the folders that table() and map() read
 * from; those two parse the file again on each call.
 */
#include "RuleData.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

namespace textnorm::grammargen {

Rows readRows(const std::filesystem::path& file, std::size_t columns) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + file.string());
    Rows rows;
    std::string line;
    // Counts skipped lines too, so an error names the line as an editor shows it.
    for (int number = 1; std::getline(in, line); ++number) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // A first column can therefore not begin with "#": such a row is dropped as a comment.
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> row;
        // A line with n tabs gives n + 1 cells, so "a" and a final tab make two cells, the second
        // empty.
        for (std::size_t start = 0;;) {
            const auto tab = line.find('\t', start);
            row.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
            if (tab == std::string::npos) break;
            start = tab + 1;
        }
        if (row.size() != columns || row[0].empty() || line.find('\0') != std::string::npos) {
            throw std::runtime_error(file.string() + ":" + std::to_string(number) + ": expected " +
                                     std::to_string(columns) + " tab-separated columns");
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

Pairs readPairs(const std::filesystem::path& file) { return pairsOf(readRows(file, 2), 1); }

// Keeps row order and duplicate keys; a column past the end of a row throws std::out_of_range.
Pairs pairsOf(const Rows& rows, std::size_t valueColumn) {
    Pairs pairs;
    for (const auto& row : rows) pairs.emplace_back(row.at(0), row.at(valueColumn));
    return pairs;
}

// Looks in the generated folder alone, so a table kept by hand in dataDir gives false though
// table() can read it.
bool LanguageRules::hasTable(const std::string& name) const {
    return !generatedDir.empty() && std::filesystem::exists(generatedDir / (name + ".tsv"));
}

// The choice is made per folder, not per file: once generatedDir is set, a table absent there
// throws instead of being looked up in dataDir.
Rows LanguageRules::table(const std::string& name, std::size_t columns) const {
    return readRows((generatedDir.empty() ? dataDir : generatedDir) / (name + ".tsv"), columns);
}

Pairs LanguageRules::map(const std::string& name) const { return pairsOf(table(name, 2), 1); }

std::vector<std::filesystem::path> inputFiles(const LanguageRules& rules, const std::filesystem::path& grammarsDir) {
    std::vector<std::filesystem::path> files;
    for (const auto& dir : {grammarsDir / rules.code, rules.generatedDir}) {
        if (dir.empty() || !std::filesystem::is_directory(dir)) continue;
        std::vector<std::filesystem::path> here;
        for (const auto& entry : std::filesystem::directory_iterator(dir)) {
            if (entry.is_regular_file()) here.push_back(entry.path());
        }
        // directory_iterator gives no fixed order, so each folder is sorted by itself; the
        // language's own files stay ahead of the generated ones.
        std::sort(here.begin(), here.end());
        files.insert(files.end(), here.begin(), here.end());
    }
    return files;
}

LanguageRules readLanguage(const std::filesystem::path& grammarsDir, const std::filesystem::path& generatedDir,
                           const std::string& code) {
    const auto dir = grammarsDir / code;
    LanguageRules rules;
    rules.code = code;
    rules.dataDir = dir;
    // Left empty when the language has no generated folder, which is what sends table() to
    // dataDir.
    if (!generatedDir.empty() && std::filesystem::is_directory(generatedDir / code)) rules.generatedDir = generatedDir / code;
    // options.tsv must exist but may hold no rows, which keeps the default; if the key is
    // repeated, the last row wins.
    for (const auto& [key, value] : readPairs(dir / "options.tsv")) {
        if (key != "words_hold_digits" || (value != "yes" && value != "no")) {
            throw std::runtime_error((dir / "options.tsv").string() + ": unknown option " + key + "=" + value);
        }
        rules.wordsHoldDigits = value == "yes";
    }
    rules.cardinals = readPairs(dir / "cardinal.tsv");
    for (const auto& [written, spoken] : rules.cardinals) {
        // The spoken words go inside a quoted token value, which has no escapes.
        if (written.find_first_of(" \t\n") != std::string::npos || spoken.find('"') != std::string::npos) {
            throw std::runtime_error((dir / "cardinal.tsv").string() + ": bad row: " + written);
        }
    }
    // Only this file may be absent; `post` then stays empty.
    if (std::filesystem::exists(dir / "post.tsv")) rules.post = readPairs(dir / "post.tsv");
    return rules;
}

}  // namespace textnorm::grammargen
