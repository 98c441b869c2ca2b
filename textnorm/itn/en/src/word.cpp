/*
 * Writes two short text shapes in digits: single letters before a one-word number, joined
 * together, and a number phrase ending in one punctuation mark. The letter shape is tried first.
 */
#include "textnorm/itn/en/word.h"

#include "textnorm/itn/en/cardinal.h"
#include "textnorm/text_util.h"

#include <vector>

namespace textnorm::itn::en::word {

namespace {

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool is_ascii_punctuation(char c) {
    // Bytes of multi-byte UTF-8 characters fall outside this range whether char is signed or not.
    return c > ' ' && c < 0x7F && !is_ascii_letter(c) && !(c >= '0' && c <= '9');
}

}  // namespace

std::optional<std::string> parse(std::string_view text) {
    const std::vector<std::string_view> words = text::split_white_space(text);
    if (words.size() >= 2) {
        // The number is the last word alone, so "b twenty one" fails here: "twenty" is not a
        // single letter.
        if (const auto value = cardinal::words_to_number(words.back())) {
            std::string letters;
            bool all_letters = true;
            for (std::size_t i = 0; i + 1 < words.size(); ++i) {
                if (words[i].size() != 1 || !is_ascii_letter(words[i][0])) {
                    all_letters = false;
                    break;
                }
                letters += words[i][0];
            }
            if (all_letters) return letters + to_decimal(*value);
        }
    }
    if (text.size() > 1 && is_ascii_punctuation(text.back())) {
        // The mark is cut off before reading and put back after a space: "twelve!" gives "12 !".
        if (const auto number = cardinal::parse(text.substr(0, text.size() - 1))) {
            return *number + " " + text.back();
        }
    }
    return std::nullopt;
}

}  // namespace textnorm::itn::en::word
