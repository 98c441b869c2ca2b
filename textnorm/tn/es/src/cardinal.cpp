#include "textnorm/tn/es/cardinal.h"

#include "textnorm/tn/es/number_words.h"

#include "textnorm/tn/cardinal_family.h"

namespace textnorm::tn::es::cardinal {

std::optional<std::string> parse(std::string_view span) {
    // A code's zeros are said ("079" is zero, seven, nine).
    if (auto spelled = spell_zero_led(span, spell_digits)) return spelled;
    return parse_grouped_cardinal(span, number_to_words, "menos");
}

}  // namespace textnorm::tn::es::cardinal
