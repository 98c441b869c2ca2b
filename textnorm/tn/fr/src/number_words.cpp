/*
 * Spells integers and single digits in French. A number is cut into groups of up to three digits
 * by the SCALES table, each group is worded by hundreds_to_words, and that relies on below_hundred
 * for its last two digits. number_to_words adds sign and zero around the unsigned version, which
 * itself returns an empty string for 0.
 */
#include "textnorm/tn/fr/number_words.h"

#include "textnorm/tn/digit_words.h"
#include "textnorm/tn/signed_number_words.h"

namespace textnorm::tn::fr {

const std::array<std::string_view, 20> ONES{
    "zero", "un",   "deux", "trois",    "quatre", "cinq",   "six",  "sept",     "huit",     "neuf",
    "dix",  "onze", "douze", "treize", "quatorze", "quinze", "seize", "dix-sept", "dix-huit", "dix-neuf",
};

// Starts at twenty, so the index is the tens digit less 2. There is no entry for 70 to 90, which
// are built on "soixante" and "quatre-vingt".
const std::array<std::string_view, 5> TENS{"vingt", "trente", "quarante", "cinquante", "soixante"};

// Must stay in descending order: the loop in number_to_words_unsigned takes the largest scale
// first and carries on with the remainder.
const std::array<ScaleWord, 6> SCALES{{
    {1'000'000'000'000'000'000ULL, "trillion"},
    {1'000'000'000'000'000ULL, "billiard"},
    {1'000'000'000'000ULL, "billion"},
    {1'000'000'000ULL, "milliard"},
    {1'000'000ULL, "million"},
    {1'000ULL, "mille"},
}};

namespace {

// 1 to 99.
std::string below_hundred(std::uint32_t r) {
    if (r < 20) return std::string(ONES[r]);
    if (r < 70) {
        std::string out(TENS[r / 10 - 2]);
        const std::uint32_t unit = r % 10;
        if (unit == 1) {
            out += " et un";
        } else if (unit != 0) {
            out += '-';
            out += ONES[unit];
        }
        return out;
    }
    // The seventies count on from sixty with the words for 10 to 19: 75 gives "soixante-" and
    // ONES[15], "quinze". Only 71 takes "et".
    if (r < 80) {
        if (r == 71) return "soixante et onze";
        return "soixante-" + std::string(ONES[r - 60]);
    }
    if (r == 80) return "quatre-vingts";
    return "quatre-vingt-" + std::string(ONES[r - 80]);
}

}  // namespace

// Only the last three digits of value are used, and 0 gives an empty string. plural_cents allows
// the "s" of "cents", which still needs a round hundred: 300 gives "trois cents", 301 "trois cent
// un".
std::string hundreds_to_words(std::uint32_t value, bool plural_cents) {
    const std::uint32_t n = value % 1000;
    const std::uint32_t h = n / 100;
    const std::uint32_t r = n % 100;
    std::string out;
    if (h >= 2) {
        out = ONES[h];
        out += (plural_cents && r == 0) ? " cents" : " cent";
    } else if (h == 1) {
        out = "cent";
    }
    if (r == 0) return out;
    if (!out.empty()) out += ' ';
    out += below_hundred(r);
    return out;
}

std::string number_to_words_unsigned(std::uint64_t value) {
    std::string out;
    auto append = [&out](std::string_view part) {
        if (!out.empty()) out += ' ';
        out += part;
    };
    std::uint64_t n = value;
    bool spoke_scale = false;
    for (const ScaleWord& scale : SCALES) {
        if (n < scale.value) continue;
        // Fits in 32 bits: the top quotient is at most 18, and later ones stay below 1000 because
        // n is already a remainder of the scale above.
        const auto q = static_cast<std::uint32_t>(n / scale.value);
        n %= scale.value;
        spoke_scale = true;
        // "mille" takes neither "un" before it nor a plural "s", unlike the other scales.
        if (scale.word == "mille") {
            append(q == 1 ? std::string("mille") : hundreds_to_words(q, false) + " mille");
        } else if (q == 1) {
            append("un " + std::string(scale.word));
        } else {
            append(hundreds_to_words(q, false) + " " + std::string(scale.word) + "s");
        }
    }
    // Once a scale has been spoken the final "cent" stays singular: 200 is "deux cents", 1200 is
    // "mille deux cent".
    if (n != 0) append(hundreds_to_words(static_cast<std::uint32_t>(n), !spoke_scale));
    return out;
}

std::string number_to_words(std::int64_t value) {
    return signed_number_words(value, "zero", "moins", number_to_words_unsigned);
}

std::vector<std::string_view> digit_words(std::string_view text) {
    return collect_digit_words(text, ONES);
}

std::string spell_digits(std::string_view text) {
    return tn::join_words(digit_words(text));
}

}  // namespace textnorm::tn::fr
