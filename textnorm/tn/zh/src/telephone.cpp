#include "textnorm/tn/zh/telephone.h"

#include "textnorm/tn/zh/number_words.h"

#include "textnorm/tn/telephone_groups.h"

namespace textnorm::tn::zh::telephone {

std::vector<std::string> digit_groups(std::string_view text) {
    return tn::telephone::split_digit_groups(text);
}

std::optional<std::string> parse(std::string_view span) {
    return tn::telephone::speak_digit_groups(span, digit_words, "jia ");
}

}  // namespace textnorm::tn::zh::telephone
