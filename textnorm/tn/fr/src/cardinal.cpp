#include "textnorm/tn/fr/cardinal.h"

#include "textnorm/tn/cardinal_family.h"
#include "textnorm/tn/fr/number_words.h"

namespace textnorm::tn::fr::cardinal {

std::optional<std::string> parse(std::string_view span) {
    // A code's zeros are said ("079" is zero, seven, nine).
    if (auto spelled = spell_zero_led(span, spell_digits)) return spelled;
    return parse_grouped_cardinal(span, number_to_words, "moins");
}

}  // namespace textnorm::tn::fr::cardinal
