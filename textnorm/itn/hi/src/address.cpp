/*
 * Joins neighbouring words of Devanagari digits into one group and turns a slash or hyphen word
 * between two of them into its sign, so १४ बटा ३ becomes १४/३. process sorts words with classify:
 * a word that is not a digit word is copied, while a digit word opens a group that grows until a
 * trailing comma or a word that cannot join ends it. Plain digit words in a row join without a
 * space, so ७०० ४ gives ७००४.
 */
#include "textnorm/itn/hi/address.h"

#include "hi_text.h"

namespace textnorm::itn::hi::address {

namespace {

// Bytes of a run of Devanagari digits (U+0966..U+096F, E0 A5 A6..AF) at the
// start of `word`.
std::size_t digit_prefix(std::string_view word) {
    std::size_t k = 0;
    // The length test comes first to keep the three byte reads inside word. The casts are needed
    // because char may be signed and would then not compare equal to 0xE0.
    while (k + 3 <= word.size() && static_cast<unsigned char>(word[k]) == 0xE0 &&
           static_cast<unsigned char>(word[k + 1]) == 0xA5 &&
           static_cast<unsigned char>(word[k + 2]) >= 0xA6 &&
           static_cast<unsigned char>(word[k + 2]) <= 0xAF) {
        k += 3;
    }
    return k;
}

enum class DigitWord { none, plain, comma };

DigitWord classify(std::string_view word) {
    const std::size_t digits = digit_prefix(word);
    if (digits == 0) return DigitWord::none;
    if (digits == word.size()) return DigitWord::plain;
    if (digits + 1 == word.size() && word.back() == ',') return DigitWord::comma;
    return DigitWord::none;
}

bool is_slash_word(std::string_view word) { return word == "/" || word == "बटा"; }

bool is_hyphen_word(std::string_view word) {
    return word == "-" || word == "हाइफन" || word == "हाइफ़न";
}

}  // namespace

std::string process(std::string_view input) {
    const auto words = detail::split_words(input);
    if (words.empty()) return std::string(input);
    const std::size_t n = words.size();

    std::vector<std::string> pieces;
    std::size_t i = 0;
    while (i < n) {
        if (classify(words[i]) == DigitWord::none) {
            pieces.emplace_back(words[i]);
            ++i;
            continue;
        }
        std::string group;
        bool closed = false;
        while (i < n) {
            const DigitWord kind = classify(words[i]);
            if (kind == DigitWord::plain) {
                group += words[i];
                ++i;
            } else if (kind == DigitWord::comma) {
                group += words[i];  // digits and the comma
                pieces.push_back(std::move(group));
                ++i;
                closed = true;
                break;
            } else if (i + 1 < n && classify(words[i + 1]) != DigitWord::none &&
                       (is_slash_word(words[i]) || is_hyphen_word(words[i]))) {
                // The next word is known to be a digit word, so a group cannot end in a sign. In
                // १४ / / ३ the first slash ends the group and both slashes are copied.
                group += is_slash_word(words[i]) ? "/" : "-";
                ++i;
            } else {
                break;
            }
        }
        if (!closed) pieces.push_back(std::move(group));
    }
    return detail::join_pieces(pieces);
}

}  // namespace textnorm::itn::hi::address
