#include "textnorm/tn/es/telephone.h"

#include "textnorm/tn/es/number_words.h"
#include "group_points.h"

#include "textnorm/tn/integer_text.h"

#include "textnorm/tn/announced_number.h"
#include "textnorm/tn/telephone_groups.h"
#include "textnorm/text_util.h"

#include <algorithm>
#include <array>

namespace textnorm::tn::es::telephone {

std::vector<std::string_view> digit_words(std::string_view text) {
    return es::digit_words(text);
}

namespace {

// Lower case; a capital first letter and a full stop, colon or comma after it are read too.
constexpr std::array<std::string_view, 23> kAnnouncing{
    "teléfono", "teléfonos", "tel", "tlf", "tfno", "telf", "móvil", "celular", "fax", "whatsapp",
    "llame", "llámame", "llámeme", "llámenos", "llámanos", "llamar", "llama", "llamen", "llamó", "llamé",
    "marque", "marcar", "contactar",
};
constexpr std::array<std::string_view, 21> kLinking{
    "es", "era", "será", "sigue", "siendo", "el", "la", "al", "del", "de", "mi", "su", "tu",
    "nuestro", "nuestra", "número", "contacto", "fijo", "móvil", "directo", "gratuito",
};

}  // namespace

const tn::AnnouncingWords PHONE_WORDS = tn::announcing_words(kAnnouncing, kLinking);

namespace {

// "1.000.000" is a grouped number, not digits in groups, even after
// "teléfono" ("El teléfono es 1.200.000 pesos más caro"); "912.345.678" is
// a telephone number with or without a word before it.
bool grouped_number(std::string_view number) {
    const auto ungrouped = without_group_points(number);
    return ungrouped && all_ascii_digits(*ungrouped) && !telephone_shaped(number);
}

}  // namespace

std::optional<std::string> parse(std::string_view span) {
    if (grouped_number(span)) return std::nullopt;
    if (telephone_shaped(span)) return tn::telephone::speak_announced_digit_groups(span, digit_words, "más ");
    return tn::telephone::speak_digit_groups(span, digit_words, "más ");
}

std::optional<std::string> parse_after_word(std::string_view span) {
    const auto announced = tn::split_announced(span, PHONE_WORDS);
    if (announced && grouped_number(announced->number)) return std::nullopt;
    return tn::telephone::parse_announced(span, PHONE_WORDS, digit_words, "más ");
}

std::size_t after_word_reach(const SpanTokens& tokens, std::size_t start, std::size_t last) {
    return tn::announced_reach(tokens, start, last, PHONE_WORDS, tn::digit_groups);
}

}  // namespace textnorm::tn::es::telephone
