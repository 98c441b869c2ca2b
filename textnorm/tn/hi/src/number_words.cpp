/*
 * Builds Hindi number words from one table of the values 0 to 99 and a list of larger groups.
 * number_to_words takes care of sign and zero and passes the magnitude to
 * number_to_words_unsigned, which peels off groups from kharab down to hazaar and asks
 * multiplier_to_words for each count. The digit functions use the same table, so a digit sounds
 * the same alone and inside a number.
 */
#include "textnorm/tn/hi/number_words.h"

#include "textnorm/tn/digit_words.h"
#include "textnorm/tn/signed_number_words.h"

namespace textnorm::tn::hi {

// Indexed by value, so the order is fixed; the first ten entries also serve as the digit words.
const std::array<std::string_view, 100> NUMBERS{
    "shunya", "ek", "do", "teen", "chaar", "paanch", "chhah", "saat", "aath", "nau",
    "das", "gyaarah", "baarah", "terah", "chaudah", "pandrah", "solah", "satrah", "atthaarah", "unees",
    "bees", "ikkees", "baees", "teis", "chaubees", "pachchees", "chhabees", "sattaees", "atthaees", "untees",
    "tees", "ikattees", "battees", "taintees", "chautees", "paintees", "chhattees", "saintees", "adtees",
    "untaalees",
    "chaalis", "iktaalees", "bayaalees", "taintaalees", "chauvaalees", "paintaalees", "chhiyaalees",
    "saintaalees", "adtaalees", "unchaas",
    "pachaas", "ikyaavan", "baavan", "tirpan", "chauvan", "pachpan", "chhappan", "sattaavan", "atthaavan",
    "unsath",
    "saath", "iksath", "baasath", "tirsath", "chausath", "painsath", "chhiyaasath", "sarsath", "adsath",
    "unhattar",
    "sattar", "ikhattar", "bahattar", "tihattar", "chauhattar", "pachahattar", "chhihattar", "satahattar",
    "athahattar", "unyaasi",
    "assi", "ikyaasi", "bayaasi", "tiraasi", "chauraasi", "pachaasi", "chhiyaasi", "sataasi", "athaasi",
    "navaasi",
    "nabbe", "ikyaanbe", "baanbe", "tiraanbe", "chauraanbe", "pachaanbe", "chhiyaanbe", "sataanbe", "athaanbe",
    "ninyaanbe",
};

namespace {

struct Group {
    std::uint64_t value;
    std::string_view word;
};

// Largest first: number_to_words_unsigned walks the list once and keeps only the remainder after
// each group.
constexpr std::array<Group, 5> kGroups{{
    {100'000'000'000ULL, "kharab"},
    {1'000'000'000ULL, "arab"},
    {10'000'000ULL, "crore"},
    {100'000ULL, "lakh"},
    {1'000ULL, "hazaar"},
}};

}  // namespace

std::string multiplier_to_words(std::uint64_t count) {
    // Counts above 9999 nest: the words of count / 100, "sau", then the last
    // two digits. Peel those pairs off first, then speak them outward.
    std::vector<std::uint64_t> pairs;
    // Stopping at 9999 keeps count / 100 within NUMBERS. 1234567 leaves 123 and the pairs 67, 45.
    while (count > 9999) {
        pairs.push_back(count % 100);
        count /= 100;
    }
    std::string out;
    if (count < 100) {
        out = NUMBERS[count];
    } else {
        out = NUMBERS[count / 100];
        out += " sau";
        if (count % 100 != 0) {
            out += ' ';
            out += NUMBERS[count % 100];
        }
    }
    // The last pair peeled is the most significant, hence the reverse walk. A pair of 0 still says
    // "sau", or the place would be lost.
    for (auto pair = pairs.rbegin(); pair != pairs.rend(); ++pair) {
        out += " sau";
        if (*pair != 0) {
            out += ' ';
            out += NUMBERS[*pair];
        }
    }
    return out;
}

// 123456 becomes "ek lakh teis hazaar chaar sau chhappan". Only the kharab count can reach 100,
// since each later group sees a remainder below 100 times its own value.
std::string number_to_words_unsigned(std::uint64_t value) {
    std::string out;
    auto append = [&out](std::string_view part) {
        if (!out.empty()) out += ' ';
        out += part;
    };
    std::uint64_t n = value;
    for (const Group& group : kGroups) {
        if (n < group.value) continue;
        append(multiplier_to_words(n / group.value) + " " + std::string(group.word));
        n %= group.value;
    }
    // Here n is below 1000, so n / 100 is a single digit.
    if (n > 99) {
        append(std::string(NUMBERS[n / 100]) + " sau");
        n %= 100;
    }
    if (n != 0) append(NUMBERS[n]);
    return out;
}

// The zero word is passed separately because number_to_words_unsigned gives an empty string for 0.
std::string number_to_words(std::int64_t value) {
    return signed_number_words(value, NUMBERS[0], "rhin", number_to_words_unsigned);
}

std::vector<std::string_view> digit_words(std::string_view text) {
    return collect_digit_words(text, NUMBERS);
}

std::string spell_digits(std::string_view text) {
    return tn::join_words(digit_words(text));
}

}  // namespace textnorm::tn::hi
