#include "textnorm/tn/es/telephone.h"

#include "textnorm/tn/es/number_words.h"
#include "group_points.h"

#include "textnorm/tn/integer_text.h"

#include "textnorm/tn/telephone_groups.h"

namespace textnorm::tn::es::telephone {

std::vector<std::string_view> digit_words(std::string_view text) {
    return es::digit_words(text);
}

std::optional<std::string> parse(std::string_view span) {
    // "1.000.000" is a grouped number, not digits in groups.
    if (const auto ungrouped = without_group_points(span); ungrouped && all_ascii_digits(*ungrouped)) {
        return std::nullopt;
    }
    return tn::telephone::speak_digit_groups(span, digit_words, "más ");
}

}  // namespace textnorm::tn::es::telephone
