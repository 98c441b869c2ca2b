#include "textnorm/tn/fr/telephone.h"

#include "textnorm/tn/fr/number_words.h"

#include "textnorm/tn/telephone_groups.h"

namespace textnorm::tn::fr::telephone {

std::vector<std::string_view> digit_words(std::string_view text) {
    return fr::digit_words(text);
}

std::vector<std::string> digit_groups(std::string_view text) {
    return tn::telephone::split_digit_groups(text);
}

std::optional<std::string> parse(std::string_view span) {
    return tn::telephone::speak_digit_groups(span, digit_words, "plus ");
}

}  // namespace textnorm::tn::fr::telephone
