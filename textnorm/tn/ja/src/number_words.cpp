/*
 * Turns integers into Japanese number words and digit strings into single digit words. A value is
 * cut into groups of four decimal digits, each group is spoken with its thousands, hundreds and
 * tens, and the scale word of its position follows: 12345 is "ichi man ni sen sanbyaku yon juu
 * go". Signed values reach the same code through signed_number_words.
 */
#include "textnorm/tn/ja/number_words.h"

#include "textnorm/tn/digit_words.h"
#include "textnorm/tn/signed_number_words.h"

#include <array>

namespace textnorm::tn::ja {

namespace {

constexpr std::array<std::string_view, 10> kDigits{"zero", "ichi", "ni",  "san",   "yon",
                                                   "go",   "roku", "nana", "hachi", "kyuu"};

// Index = position of the ten-thousand group; five cover every 64-bit value.
constexpr std::array<std::string_view, 5> kScales{"", "man", "oku", "chou", "kei"};

void append_word(std::string& out, std::string_view word) {
    if (!out.empty()) out += ' ';
    out += word;
}

// Digit d (1..9) in front of a place word, with the sound changes of the place.
void append_place(std::string& out, unsigned digit, std::string_view place) {
    // One is silent before a place word: 1000 is "sen". Before a scale it is spoken, as "ichi
    // man", since it is then the unit of its group.
    if (digit == 1) {
        append_word(out, place);
        return;
    }
    if (place == "sen") {
        // The fused form replaces digit and place together, hence the early return.
        if (digit == 3) return append_word(out, "sanzen");
        if (digit == 8) return append_word(out, "hassen");
    } else if (place == "hyaku") {
        if (digit == 3) return append_word(out, "sanbyaku");
        if (digit == 6) return append_word(out, "roppyaku");
        if (digit == 8) return append_word(out, "happyaku");
    }
    append_word(out, kDigits[digit]);
    append_word(out, place);
}

// One group of 1..9999.
std::string group_words(unsigned group) {
    std::string out;
    if (group >= 1000) append_place(out, group / 1000, "sen");
    if (const unsigned h = group % 1000 / 100; h != 0) append_place(out, h, "hyaku");
    // Below 10 there is no tens digit, and the call would say "zero juu".
    if (const unsigned r = group % 100; r >= 10) append_place(out, r / 10, "juu");
    if (const unsigned u = group % 10; u != 0) append_word(out, kDigits[u]);
    return out;
}

}  // namespace

std::string number_to_words_unsigned(std::uint64_t value) {
    std::array<unsigned, kScales.size()> groups{};
    std::size_t count = 0;
    // Runs at least once, so 0 gives one empty group and the result is an empty string; callers
    // supply their own "zero".
    do {
        groups[count++] = static_cast<unsigned>(value % 10000);
        value /= 10000;
    } while (value != 0);

    std::string out;
    for (std::size_t pos = count; pos-- > 0;) {
        // An empty group drops its scale too: 100000000 is "ichi oku" with no "man".
        if (groups[pos] == 0) continue;
        append_word(out, group_words(groups[pos]));
        if (pos > 0) append_word(out, kScales[pos]);
    }
    return out;
}

std::string number_to_words(std::int64_t value) {
    return signed_number_words(value, "zero", "mainasu", number_to_words_unsigned);
}

std::vector<std::string_view> digit_words(std::string_view text) {
    return collect_digit_words(text, kDigits);
}

std::string spell_digits(std::string_view text) {
    return tn::join_words(digit_words(text));
}

}  // namespace textnorm::tn::ja
