#include "textnorm/itn/hi/cardinal.h"

#include "hi_text.h"

#include <algorithm>

namespace textnorm::itn::hi::cardinal {

namespace {

constexpr std::size_t kWindow = 15;

bool is_trailing_mark(char c) {
    return c == '!' || c == ',' || c == '.' || c == ':' || c == ';' || c == '?';
}

}  // namespace

std::string process(std::string_view input) {
    const auto words = detail::split_words(input);
    if (words.empty()) return std::string(input);

    // Each word as a core and at most one trailing mark.
    std::vector<std::string_view> cores;
    std::vector<std::string_view> marks;
    cores.reserve(words.size());
    marks.reserve(words.size());
    for (const auto word : words) {
        if (!word.empty() && is_trailing_mark(word.back())) {
            cores.push_back(word.substr(0, word.size() - 1));
            marks.push_back(word.substr(word.size() - 1));
        } else {
            cores.push_back(word);
            marks.emplace_back();
        }
    }

    const std::size_t n = words.size();
    std::vector<std::string> pieces;
    std::size_t i = 0;
    while (i < n) {
        bool done = false;
        // A reading holds number and scale words only, after at most a leading
        // fraction word: the window ends at the first other word.
        std::size_t reach = i + (is_fraction_prefix(cores[i]) ? 1 : 0);
        while (reach < std::min(n, i + kWindow) && is_hi_number_word(cores[reach])) ++reach;
        for (std::size_t e = reach; e > i; --e) {
            const auto value = words_to_number(detail::slice(cores, i, e));
            if (!value) continue;
            pieces.push_back(to_devanagari(*value) + std::string(marks[e - 1]));
            i = e;
            done = true;
            break;
        }
        if (!done) {
            pieces.emplace_back(words[i]);
            ++i;
        }
    }
    return detail::join_pieces(pieces);
}

}  // namespace textnorm::itn::hi::cardinal
