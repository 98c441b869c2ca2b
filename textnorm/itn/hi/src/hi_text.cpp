/*
 * Holds the word splitting, joining and number word tests that the rewriters share, built on the
 * cardinal word tables and the common white space splitter.
 */
#include "hi_text.h"

#include "textnorm/text_util.h"

namespace textnorm::itn::hi::detail {

std::vector<std::string_view> split_words(std::string_view text) {
    return text::split_white_space(text);
}

std::string join_pieces(const std::vector<std::string>& pieces) {
    std::string out;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        // The space goes between pieces only, so no pieces give an empty string.
        if (i > 0) out += ' ';
        out += pieces[i];
    }
    return out;
}

bool is_number_word(std::string_view word) {
    return cardinal::is_hi_number_word(word) || cardinal::is_fraction_prefix(word);
}

std::optional<int> digit_value(std::string_view word) {
    const auto value = cardinal::word_to_value(word);
    if (value && *value < 10) return static_cast<int>(*value);
    return std::nullopt;
}

}  // namespace textnorm::itn::hi::detail
