#include "textnorm/tn/ja/cardinal.h"

#include "textnorm/tn/cardinal_family.h"
#include "textnorm/tn/ja/number_words.h"

namespace textnorm::tn::ja::cardinal {

namespace {

std::string say_number(std::int64_t value) {
    return number_to_words(value);
}

}  // namespace

std::optional<std::string> parse(std::string_view span) {
    // A code's zeros are said ("079" is zero, seven, nine).
    if (auto spelled = spell_zero_led(span, spell_digits)) return spelled;
    return parse_grouped_cardinal(span, say_number, "mainasu");
}

}  // namespace textnorm::tn::ja::cardinal
