#include "textnorm/tn/es/telephone.h"

#include "textnorm/tn/es/number_words.h"

#include "textnorm/tn/telephone_groups.h"

namespace textnorm::tn::es::telephone {

std::vector<std::string_view> digit_words(std::string_view text) {
    return es::digit_words(text);
}

std::optional<std::string> parse(std::string_view span) {
    return tn::telephone::speak_digit_groups(span, digit_words, "mas ");
}

}  // namespace textnorm::tn::es::telephone
