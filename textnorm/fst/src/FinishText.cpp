// Final text: join, squeeze, post-process, and give punctuation the spacing it has in the input.

#include <algorithm>

#include "Driver.h"
#include "Engine.h"
#include "textnorm/text_util.h"

namespace textnorm::fst::driver {
namespace {

std::string replaceAll(std::string_view text, std::string_view from, std::string_view to) {
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    for (std::size_t hit; (hit = text.find(from, pos)) != std::string_view::npos; pos = hit + from.size()) {
        out.append(text.substr(pos, hit - pos));
        out.append(to);
    }
    out.append(text.substr(pos));
    return out;
}

std::string collapseSpaces(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == ' ' && !out.empty() && out.back() == ' ') continue;
        out.push_back(c);
    }
    return out;
}

bool isAsciiPunctuation(char32_t c) {
    return (c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) ||
           (c >= 0x7B && c <= 0x7E);
}

// Restores the spaces around each ASCII punctuation mark to their shape in the input.
std::string restorePunctuationSpacing(std::string_view text, std::string_view working) {
    const std::u32string in = text::to_utf32(working);
    const std::u32string outChars = text::to_utf32(text);
    std::vector<std::u32string> cells;
    cells.reserve(outChars.size());
    for (char32_t c : outChars) cells.emplace_back(1, c);
    const std::size_t nIn = in.size(), nOut = cells.size();
    const std::u32string space = U" ";

    for (char32_t p = 0x21; p <= 0x7E; ++p) {
        if (!isAsciiPunctuation(p) || in.find(p) == std::u32string::npos) continue;
        const std::u32string single(1, p);
        const auto inCount = static_cast<std::size_t>(std::count(in.begin(), in.end(), p));
        const auto cellCount = static_cast<std::size_t>(std::count(cells.begin(), cells.end(), single));
        const bool equal = inCount == cellCount;
        std::size_t i = 0, o = 0;
        for (;;) {
            if (in.find(p, i) == std::u32string::npos) break;
            if (o >= nOut) break;
            auto cellHit = std::find(cells.begin() + static_cast<std::ptrdiff_t>(o), cells.end(), single);
            if (cellHit == cells.end()) break;
            o = static_cast<std::size_t>(cellHit - cells.begin());
            i = in.find(p, i);
            const bool valid = equal || (o > 0 && i > 0 && cells[o - 1] == std::u32string(1, in[i - 1])) ||
                               (o + 1 < nOut && i + 1 < nIn && cells[o + 1] == std::u32string(1, in[i + 1]));
            if (!valid) {
                ++i;
                continue;
            }
            if (i > 0 && o > 0) {
                if (cells[o - 1] == space && in[i - 1] != U' ') {
                    cells[o - 1].clear();
                } else if (cells[o - 1] != space && in[i - 1] == U' ') {
                    cells[o - 1].push_back(U' ');
                }
            }
            if (i + 1 < nIn && o + 1 < nOut) {
                if (cells[o + 1] == space && in[i + 1] != U' ') {
                    cells[o + 1].clear();
                } else if (cells[o + 1] != space && in[i + 1] == U' ') {
                    cells[o].push_back(U' ');
                }
            }
            ++o;
            ++i;
        }
    }

    std::string joined;
    joined.reserve(text.size() + 8);
    for (const auto& cell : cells) {
        for (char32_t c : cell) text::append_utf8(joined, c);
    }
    return collapseSpaces(joined);
}

}  // namespace

std::string squeeze_spaces(std::string_view text) { return std::string(text::trim(collapseSpaces(text))); }

std::string finish_text(const std::vector<std::string>& spoken, const Grammar* post, std::string_view input,
                        std::string_view separator) {
    std::string joined;
    for (std::size_t k = 0; k < spoken.size(); ++k) {
        if (k > 0) joined.append(separator);
        joined.append(spoken[k]);
    }
    std::string text = squeeze_spaces(joined);
    if (post) {
        if (auto processed = engine::apply(*post, text)) text = std::move(*processed);
    }
    for (std::string_view mark : {" .", " ,", " !", " ?", " ;", " :"}) text = replaceAll(text, mark, mark.substr(1));

    std::string working(input);
    if (working.find("``") != std::string::npos && text.find("``") == std::string::npos) {
        working = replaceAll(working, "``", "\"");
    }
    return restorePunctuationSpacing(text, working);
}

}  // namespace textnorm::fst::driver
