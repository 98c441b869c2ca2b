/*
 * Builds Spanish number words from the largest scale down. number_to_words leaves sign and zero to
 * a shared helper, which is given number_to_words_unsigned for the magnitude; that splits off the
 * scales and passes each count, and what remains, to thousands_to_words, which in turn uses
 * hundreds_to_words. The positive parts return an empty string for zero, and append_part skips
 * empty parts, so no stray "cero" or double space appears inside a number.
 */
#include "textnorm/tn/es/number_words.h"

#include "textnorm/tn/digit_words.h"
#include "textnorm/tn/signed_number_words.h"

#include <array>

namespace textnorm::tn::es {

namespace {

constexpr std::array<std::string_view, 30> kUnits{
    "cero",       "uno",        "dos",         "tres",       "cuatro",     "cinco",
    "seis",       "siete",      "ocho",        "nueve",      "diez",       "once",
    "doce",       "trece",      "catorce",     "quince",     "dieciséis",  "diecisiete",
    "dieciocho",  "diecinueve", "veinte",      "veintiuno",  "veintidós",  "veintitrés",
    "veinticuatro", "veinticinco", "veintiséis", "veintisiete", "veintiocho", "veintinueve",
};

// 30 to 90, indexed by tens digit minus 3.
constexpr std::array<std::string_view, 7> kTens{
    "treinta", "cuarenta", "cincuenta", "sesenta", "setenta", "ochenta", "noventa",
};

// 100 to 900, indexed by hundreds digit minus 1; exactly 100 is "cien".
constexpr std::array<std::string_view, 9> kHundreds{
    "ciento", "doscientos", "trescientos", "cuatrocientos", "quinientos",
    "seiscientos", "setecientos", "ochocientos", "novecientos",
};

struct Scale {
    std::uint64_t value;
    std::string_view singular;
    std::string_view plural;
};

// Largest first, because the loop in number_to_words_unsigned divides by each scale and carries on
// with the remainder.
constexpr std::array<Scale, 3> kScales{{
    {1'000'000'000'000'000'000ULL, "trillón", "trillones"},
    {1'000'000'000'000ULL, "billón", "billones"},
    {1'000'000ULL, "millón", "millones"},
}};

void append_part(std::string& out, std::string_view part) {
    if (part.empty()) return;
    if (!out.empty()) out += ' ';
    out += part;
}

// Takes 0 to 99, but 0 gives "cero", so callers must rule it out first. 45 uses tens entry 4 - 3 =
// 1 and gives "cuarenta y cinco".
std::string under_hundred(std::uint32_t r) {
    if (r < 30) return std::string(kUnits[r]);
    std::string out(kTens[r / 10 - 3]);
    if (r % 10 != 0) {
        out += " y ";
        out += kUnits[r % 10];
    }
    return out;
}

}  // namespace

// Needs n below 1000, or the hundreds index runs past its table. 100 is "cien", while 101 is
// "ciento uno".
std::string hundreds_to_words(std::uint32_t n) {
    if (n == 0) return {};
    if (n == 100) return "cien";
    const std::uint32_t r = n % 100;
    if (n < 100) return under_hundred(r);
    std::string out(kHundreds[n / 100 - 1]);
    if (r != 0) append_part(out, under_hundred(r));
    return out;
}

// Accepts up to 999999, so that n / 1000 stays within hundreds_to_words. One thousand is plain
// "mil", without a count: 1234 gives "mil doscientos treinta y cuatro".
std::string thousands_to_words(std::uint32_t n) {
    std::string out;
    if (n >= 2000) {
        out = hundreds_to_words(n / 1000) + " mil";
    } else if (n >= 1000) {
        out = "mil";
    }
    append_part(out, hundreds_to_words(n % 1000));
    return out;
}

std::string number_to_words_unsigned(std::uint64_t n) {
    std::string out;
    for (const Scale& scale : kScales) {
        if (n < scale.value) continue;
        const std::uint64_t count = n / scale.value;
        n %= scale.value;
        if (count == 1) {
            append_part(out, "un " + std::string(scale.singular));
        } else {
            // The cast loses nothing: a 64-bit value holds at most 18 trillones, and the later
            // counts are below a million. 1000000000 has no scale of its own; its count of 1000
            // gives "mil millones".
            append_part(out, thousands_to_words(static_cast<std::uint32_t>(count)) + " " + std::string(scale.plural));
        }
    }
    if (n != 0) append_part(out, thousands_to_words(static_cast<std::uint32_t>(n)));
    return out;
}

std::string number_to_words(std::int64_t n) {
    return signed_number_words(n, "cero", "menos", number_to_words_unsigned);
}

std::vector<std::string_view> digit_words(std::string_view text) {
    return collect_digit_words(text, kUnits);
}

std::string spell_digits(std::string_view text) {
    return tn::join_words(digit_words(text));
}

}  // namespace textnorm::tn::es
