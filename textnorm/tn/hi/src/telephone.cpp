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

// No telephone number has a longer run of digits ("+91 9876543210"): a longer
// run is an amount ("2 15002505025050.5"), read by the number classes.
constexpr std::size_t kLongestDigitRun = 12;

std::optional<std::string> parse(std::string_view span) {
    std::size_t run = 0;
    for (const char c : span) {
        run = c >= '0' && c <= '9' ? run + 1 : 0;
        if (run > kLongestDigitRun) return std::nullopt;
    }
    return tn::telephone::speak_digit_groups(span, digit_words, "plus ");
}

}  // namespace textnorm::tn::hi::telephone
