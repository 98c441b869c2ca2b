#include "textnorm/tn/de/telephone.h"

#include "textnorm/tn/de/number_words.h"

#include "textnorm/text_util.h"
#include "textnorm/tn/amount_marks.h"
#include "textnorm/tn/telephone_groups.h"

namespace textnorm::tn::de::telephone {

std::vector<std::string_view> digit_words(std::string_view text) {
    return de::digit_words(text);
}

std::optional<std::string> parse(std::string_view span) {
    // "1.500.000" is a grouped number, not digits in groups.
    if (is_point_grouped(text::trim(span))) return std::nullopt;
    return tn::telephone::speak_digit_groups(span, digit_words, "plus ");
}

}  // namespace textnorm::tn::de::telephone
