#include "textnorm/tn/de/telephone.h"

#include "textnorm/tn/de/number_words.h"

#include "textnorm/tn/telephone_groups.h"

namespace textnorm::tn::de::telephone {

std::vector<std::string_view> digit_words(std::string_view text) {
    return de::digit_words(text);
}

std::optional<std::string> parse(std::string_view span) {
    return tn::telephone::speak_digit_groups(span, digit_words, "plus ");
}

}  // namespace textnorm::tn::de::telephone
