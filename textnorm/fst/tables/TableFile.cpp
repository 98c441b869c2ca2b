/*
 * Collects a whole table in memory, one tab-separated row for each add call below a "#" heading
 * line; the disk is touched only when write is called. The free functions check and shape the
 * readings that go into rows, and throw so that a malformed or absent reading stops the run.
 */
#include "TableFile.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace textnorm::tables {

TableFile::TableFile(std::filesystem::path path, std::string_view heading) : path_(std::move(path)) {
    text_ = "# Generated from the rule-based normalizer's own tables and readers: " + std::string(heading) + "\n";
}

void TableFile::add(const std::vector<std::string>& columns) {
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (columns[i].find_first_of("\t\r\n") != std::string::npos) {
            throw std::runtime_error(path_.string() + ": a column holds a tab or line break: " + columns[i]);
        }
        if (i > 0) text_ += '\t';
        text_ += columns[i];
    }
    text_ += '\n';
}

void TableFile::write() const {
    std::filesystem::create_directories(path_.parent_path());
    {
        // Both streams are binary, so the comparison is byte for byte. A missing file leaves `in`
        // failed, and the code goes on to write. The inner scope closes the old file before it is
        // truncated.
        std::ifstream in(path_, std::ios::binary);
        std::stringstream old;
        old << in.rdbuf();
        if (in && old.str() == text_) return;
    }
    std::ofstream out(path_, std::ios::binary | std::ios::trunc);
    out << text_;
    if (!out) throw std::runtime_error("cannot write " + path_.string());
}

std::string strip(std::string_view text, std::string_view prefix, std::string_view suffix) {
    // The size test catches an overlap: "aba" starts with "ab" and ends with "ba", but 3 < 4, and
    // the length passed to substr would wrap around.
    if (!text.starts_with(prefix) || !text.ends_with(suffix) || text.size() < prefix.size() + suffix.size()) {
        throw std::runtime_error("unexpected reading \"" + std::string(text) + "\" (wanted \"" + std::string(prefix) +
                                 "...\" + \"" + std::string(suffix) + "\")");
    }
    std::string_view rest = text.substr(prefix.size(), text.size() - prefix.size() - suffix.size());
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    while (!rest.empty() && rest.back() == ' ') rest.remove_suffix(1);
    return std::string(rest);
}

std::string padded(int n, int width) {
    // A number already wider than `width` is kept whole; padded(5, 2) gives "05".
    std::string s = std::to_string(n);
    while (static_cast<int>(s.size()) < width) s.insert(s.begin(), '0');
    return s;
}

std::string must(const std::optional<std::string>& reading, const std::string& written) {
    if (!reading) throw std::runtime_error("the rule path does not read \"" + written + "\"");
    return *reading;
}

}  // namespace textnorm::tables
