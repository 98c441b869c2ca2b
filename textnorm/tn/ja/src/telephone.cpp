#include "textnorm/tn/ja/telephone.h"

#include "textnorm/tn/ja/number_words.h"

#include "textnorm/tn/telephone_groups.h"

namespace textnorm::tn::ja::telephone {

std::vector<std::string_view> digit_words(std::string_view text) {
    return ja::digit_words(text);
}

std::vector<std::string> digit_groups(std::string_view text) {
    return tn::telephone::split_digit_groups(text);
}

// A leading "-" is refused with every other first character but a digit, "+"
// or "(": "-1234567" is a negative number, and reading it as digits would
// lose the sign.
std::optional<std::string> parse(std::string_view span) {
    return tn::telephone::speak_digit_groups(span, digit_words, "purasu ");
}

}  // namespace textnorm::tn::ja::telephone
