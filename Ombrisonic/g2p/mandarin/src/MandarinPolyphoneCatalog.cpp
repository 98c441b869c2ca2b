/*
 * Parses a text table of hanzi and bopomofo columns into a sorted label list, a sorted character
 * list and, for each character, the indices of its candidate labels. A label's index is its place
 * in the sorted list, so it depends on the set of labels and not on line order; adding or removing
 * a label shifts those sorted after it. Candidates keep the order of the file. Loading checks the
 * bytes as UTF-8 before the constructor decodes them, and lookups afterwards read the finished
 * tables. Labels can also be returned with a tone digit at the end.
 */
#include "ombrisonic/g2p/mandarin/MandarinPolyphoneCatalog.h"

#include "G2PText.h"
#include "MandarinText.h"
#include "ombrisonic/foundation/MappedData.h"

#include <algorithm>
#include <set>
#include <sstream>

namespace ombrisonic {

namespace {

// Tabs and the Unicode space separators (Zs).
bool isCatalogBlank(char32_t scalar) {
    return scalar == U'\t' || scalar == U' ' || scalar == 0xA0 || scalar == 0x1680 ||
           (scalar >= 0x2000 && scalar <= 0x200A) || scalar == 0x202F || scalar == 0x205F || scalar == 0x3000;
}

// Works scalar by scalar because some blanks take several bytes, such as U+3000 with three.
std::string_view trimCatalogBlanks(std::string_view text) {
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t length = 0;
        if (!isCatalogBlank(g2ptext::decodeScalarAt(text, start, length))) break;
        start += length;
    }
    // The scan runs forward, and end moves to just after the latest non-blank scalar, so inner
    // blanks survive. Text made of blanks leaves end equal to start and gives an empty view.
    std::size_t end = start;
    for (std::size_t at = start; at < text.size();) {
        std::size_t length = 0;
        const bool blank = isCatalogBlank(g2ptext::decodeScalarAt(text, at, length));
        at += length;
        if (!blank) end = at;
    }
    return text.substr(start, end - start);
}

// Returns the byte position and the byte width of the blank, since the caller has to step over it
// whatever its width; npos means there is none.
std::pair<std::size_t, std::size_t> firstCatalogBlank(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        std::size_t length = 0;
        if (isCatalogBlank(g2ptext::decodeScalarAt(text, at, length))) return {at, length};
        at += length;
    }
    return {std::string_view::npos, 0};
}

std::vector<std::string_view> catalogLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    // The index runs one past the last byte so that a final line without a newline is still
    // collected. In "\r\n" the empty piece between the two bytes is dropped, as blank lines are.
    for (std::size_t at = 0; at <= text.size(); ++at) {
        if (at == text.size() || text[at] == '\n' || text[at] == '\r') {
            if (at > start) lines.push_back(text.substr(start, at - start));
            start = at + 1;
        }
    }
    return lines;
}

bool scalarLess(const std::string& a, const std::string& b) {
    // UTF-8 byte order is scalar order.
    return a < b;
}

}  // namespace

MandarinPolyphoneCatalog::LoadError MandarinPolyphoneCatalog::LoadError::malformed(const std::string& message) {
    return LoadError("POLYPHONIC_CHARS.txt parse error: " + message);
}

MandarinPolyphoneCatalog::MandarinPolyphoneCatalog(std::string_view text) {
    std::vector<std::string> order;
    std::unordered_map<std::string, std::vector<std::string>> readLabels;
    std::set<std::string> labelSet;
    for (const auto rawLine : catalogLines(text)) {
        const auto line = trimCatalogBlanks(rawLine);
        // The check follows trimming, so an indented '#' also starts a comment line.
        if (line.empty() || line.front() == '#') continue;
        const auto [cut, cutLength] = firstCatalogBlank(line);
        if (cut == std::string_view::npos) {
            throw LoadError::malformed("expected '<hanzi><sep><bopomofo>', got '" + std::string(line) + "'");
        }
        const std::string column1(line.substr(0, cut));
        // The cut covers one blank; trimming removes the rest of a wider gap between the columns.
        const std::string label(trimCatalogBlanks(line.substr(cut + cutLength)));
        // Counts grapheme clusters, so a hanzi followed by a variation selector still passes as
        // one character.
        if (mandarintext::characters(column1).size() != 1) {
            throw LoadError::malformed("expected single hanzi in column 1, got '" + column1 + "'");
        }
        if (label.empty()) throw LoadError::malformed("empty bopomofo for '" + column1 + "'");
        const auto character = g2ptext::nfc(column1);
        auto [entry, inserted] = readLabels.try_emplace(character);
        // order holds a character once, at its first line, however many lines give it readings.
        if (inserted) order.push_back(character);
        entry->second.push_back(label);
        labelSet.insert(label);
    }
    labels_.assign(labelSet.begin(), labelSet.end());
    std::sort(labels_.begin(), labels_.end(), scalarLess);
    std::unordered_map<std::string, std::int64_t> labelIndex;
    for (std::size_t i = 0; i < labels_.size(); ++i) labelIndex.emplace(labels_[i], static_cast<std::int64_t>(i));
    for (const auto& character : order) {
        std::vector<std::int64_t> indices;
        for (const auto& label : readLabels[character]) {
            const auto index = labelIndex.at(label);
            // A repeated line adds no second candidate. If 好 is listed with ㄏㄠˋ, then ㄏㄠˇ, then
            // ㄏㄠˋ, and these are the only labels, ㄏㄠˇ sorts to 0 and ㄏㄠˋ to 1, so the candidates
            // are 1, 0.
            if (std::find(indices.begin(), indices.end(), index) == indices.end()) indices.push_back(index);
        }
        candidatesByChar_.emplace(character, std::move(indices));
    }
    chars_ = order;
    std::sort(chars_.begin(), chars_.end(), scalarLess);
    for (std::size_t i = 0; i < chars_.size(); ++i) charIndex_.emplace(chars_[i], static_cast<std::int64_t>(i));
}

MandarinPolyphoneCatalog MandarinPolyphoneCatalog::load(const std::filesystem::path& fileURL) {
    const auto data = MappedData::mapFile(fileURL);
    const auto bytes = data->bytes();
    if (!g2ptext::isValidUtf8(bytes)) throw std::runtime_error(fileURL.string() + " is not valid UTF-8");
    // The view into the mapped bytes is enough, because the constructor copies what it keeps into
    // strings.
    return MandarinPolyphoneCatalog(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::optional<std::vector<std::int64_t>> MandarinPolyphoneCatalog::candidates(std::string_view character) const {
    // The keys were composed when the table was built, so the query is composed too. An unknown
    // character gives nullopt, never an empty list, since a character enters the table together
    // with a label.
    const auto found = candidatesByChar_.find(mandarintext::composedKey(character));
    if (found == candidatesByChar_.end()) return std::nullopt;
    return found->second;
}

std::optional<std::string> MandarinPolyphoneCatalog::bopomofo(std::int64_t forLabel) const {
    // Rejecting negative values first keeps the cast to size_t below from turning them into huge
    // indices.
    if (forLabel < 0 || forLabel >= static_cast<std::int64_t>(labels_.size())) return std::nullopt;
    return labels_[static_cast<std::size_t>(forLabel)];
}

std::optional<std::string> MandarinPolyphoneCatalog::bopomofoDigitForm(std::int64_t forLabel) const {
    auto label = bopomofo(forLabel);
    if (!label) return std::nullopt;
    return toneDigitForm(*label);
}

// Replaces a final tone mark by its digit: "ㄏㄠˇ" is 8 bytes, loses the 2 bytes of the mark and
// becomes "ㄏㄠ3".
std::string MandarinPolyphoneCatalog::toneDigitForm(std::string_view label) {
    if (label.empty()) return std::string(label);
    const auto characters = mandarintext::characters(label);
    const auto& last = characters.back();
    // A label that already ends in a tone digit is returned as it is, so converting twice gives
    // the same as converting once.
    if (last.size() == 1 && last[0] >= '1' && last[0] <= '5') return std::string(label);
    const std::string body(label.substr(0, label.size() - last.size()));
    if (last == "ˊ") return body + "2";
    if (last == "ˇ") return body + "3";
    if (last == "ˋ") return body + "4";
    if (last == "˙") return body + "5";
    // First tone is written without a mark, so a label with no known mark at its end gets 1: "ㄇㄚ"
    // becomes "ㄇㄚ1".
    return std::string(label) + "1";
}

}  // namespace ombrisonic
