#include "textnorm/tn/hi/telephone.h"

#include "textnorm/tn/digit_words.h"
#include "textnorm/tn/telephone_groups.h"

#include <array>

namespace textnorm::tn::hi::telephone {

namespace {

constexpr std::array<std::string_view, 10> kDigits{
    "shunya", "ek", "do", "teen", "chaar", "paanch", "chhah", "saat", "aath", "nau",
};

}  // namespace

std::vector<std::string_view> digit_words(std::string_view text) {
    return collect_digit_words(text, kDigits);
}

std::optional<std::string> parse(std::string_view span) {
    return tn::telephone::speak_digit_groups(span, digit_words, "plus ");
}

}  // namespace textnorm::tn::hi::telephone
