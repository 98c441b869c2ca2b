#include "textnorm/tn/digit_words.h"

namespace textnorm::tn {

std::vector<std::string_view> collect_digit_words(std::string_view text, std::span<const std::string_view> words) {
    std::vector<std::string_view> out;
    // ASCII digits never occur inside a multi-byte UTF-8 sequence, so a byte
    // walk sees exactly the digit characters.
    for (const char c : text) {
        if (c < '0' || c > '9') continue;
        const auto digit = static_cast<std::size_t>(c - '0');
        if (digit < words.size()) out.push_back(words[digit]);
    }
    return out;
}

std::string join_words(std::span<const std::string_view> words) {
    std::string out;
    for (const std::string_view word : words) {
        if (!out.empty()) out += ' ';
        out += word;
    }
    return out;
}

}  // namespace textnorm::tn
