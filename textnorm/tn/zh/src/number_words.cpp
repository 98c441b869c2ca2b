/*
 * Turns integers into toneless pinyin number words, and digit strings into one word per digit. A
 * signed value goes through a shared sign helper to number_to_words_unsigned, which splits off
 * four-digit groups from the largest scale down and has four_digits_to_words read each one. Digit
 * spelling takes a separate path through digit_words and shares the kDigits table. The unsigned
 * readers return an empty string for zero, so number_to_words passes "ling" along as the zero
 * word.
 */
#include "textnorm/tn/zh/number_words.h"

#include "textnorm/tn/digit_words.h"
#include "textnorm/tn/signed_number_words.h"

#include <array>

namespace textnorm::tn::zh {

namespace {

constexpr std::array<std::string_view, 10> kDigits{"ling", "yi", "er", "san", "si",
                                                   "wu",   "liu", "qi", "ba", "jiu"};

struct Scale {
    std::uint64_t value;
    std::string_view word;
};

constexpr std::array<Scale, 4> kScales{{
    {10'000'000'000'000'000ULL, "jing"},
    {1'000'000'000'000ULL, "zhao"},
    {100'000'000ULL, "yi"},
    {10'000ULL, "wan"},
}};

void add_word(std::string& out, std::string_view word) {
    if (!out.empty()) out += ' ';
    out += word;
}

}  // namespace

// Needs n <= 9999, because n / 1000 indexes the ten-entry kDigits table.
std::string four_digits_to_words(std::uint32_t n) {
    const std::uint32_t thousands = n / 1000;
    const std::uint32_t hundreds = n / 100 % 10;
    const std::uint32_t tens = n / 10 % 10;
    const std::uint32_t units = n % 10;
    std::string out;
    const auto tens_and_units = [&] {
        if (tens != 0) {
            add_word(out, kDigits[tens]);
            add_word(out, "shi");
        }
        if (units != 0) add_word(out, kDigits[units]);
    };
    if (n >= 1000) {
        add_word(out, kDigits[thousands]);
        add_word(out, "qian");
        if (hundreds == 0) {
            if (tens == 0 && units == 0) return out;
            // One "ling" stands for the whole gap: 1001 is "yi qian ling yi" and 1010 is "yi qian
            // ling yi shi".
            add_word(out, "ling");
            if (tens == 0) {
                add_word(out, kDigits[units]);
            } else {
                tens_and_units();
            }
            return out;
        }
    }
    if (hundreds != 0) {
        add_word(out, kDigits[hundreds]);
        add_word(out, "bai");
        if (tens != 0) {
            // After a hundred the ten keeps its digit, so 110 ends in "yi shi" where a plain 10 is
            // "shi".
            tens_and_units();
        } else if (units != 0) {
            add_word(out, "ling");
            add_word(out, kDigits[units]);
        }
        return out;
    }
    // Below one hundred: the teens start with a bare "shi".
    if (tens != 0) {
        if (tens == 1) {
            add_word(out, "shi");
        } else {
            add_word(out, kDigits[tens]);
            add_word(out, "shi");
        }
    }
    if (units != 0) add_word(out, kDigits[units]);
    return out;
}

std::string number_to_words_unsigned(std::uint64_t a) {
    std::string out;
    bool scaled = false;
    for (const Scale& scale : kScales) {
        if (a >= scale.value) {
            // The descending order of kScales keeps this quotient within four digits: the largest
            // uint64 gives 1844 at the top scale, and each later remainder is below 10000 times
            // the next scale.
            add_word(out, four_digits_to_words(static_cast<std::uint32_t>(a / scale.value)));
            add_word(out, scale.word);
            a %= scale.value;
            scaled = true;
        }
    }
    if (a != 0) {
        // A gap is voiced before the last group but not between scales: 10001 is "yi wan ling yi",
        // while 100010000 is "yi yi yi wan".
        if (a < 1000 && scaled) add_word(out, "ling");
        add_word(out, four_digits_to_words(static_cast<std::uint32_t>(a)));
    }
    return out;
}

std::string number_to_words(std::int64_t value) {
    return signed_number_words(value, "ling", "fu", number_to_words_unsigned);
}

std::vector<std::string_view> digit_words(std::string_view text) {
    return collect_digit_words(text, kDigits);
}

std::string spell_digits(std::string_view text) {
    return tn::join_words(digit_words(text));
}

namespace telephone {
std::vector<std::string_view> digit_words(std::string_view text) {
    // The zh:: qualifier matters: an unqualified call would find this function itself and recurse
    // without end.
    return zh::digit_words(text);
}
}  // namespace telephone

}  // namespace textnorm::tn::zh
