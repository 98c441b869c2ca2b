/*
 * Reads French number words into 128-bit integers and writes them as plain digits. words_to_number
 * first refuses text with a foreign word, then evens out the joins and adds the words up from left
 * to right using the three word tables. parse decides which spans deserve digits, takes off a
 * leading "moins" and leaves the value to words_to_number. reach limits how far a span may grow,
 * using a token test built from the same tables.
 */
#include "textnorm/itn/fr/cardinal.h"

#include "fr_text.h"
#include "textnorm/text_util.h"

#include <algorithm>
#include <array>

namespace textnorm::itn::fr::cardinal {

namespace {

// The exponent must not exceed 38, since 10^39 does not fit in a signed 128-bit integer.
constexpr Int128 pow10(int exponent) {
    Int128 value = 1;
    for (int i = 0; i < exponent; ++i) value *= 10;
    return value;
}

// False means overflow. The target then already holds the wrapped result, so the caller must give
// up rather than go on with it; checked_mul works the same way.
bool checked_add(Int128& target, Int128 value) {
    return !__builtin_add_overflow(target, value, &target);
}

bool checked_mul(Int128& target, Int128 value) {
    return !__builtin_mul_overflow(target, value, &target);
}

}  // namespace

// 17 to 19 need no entry, because words_to_number adds the parts: "dix-sept" is 10 + 7.
const WordTable& ONES() {
    static const WordTable table = {
        {"zero", 0},   {"un", 1},     {"une", 1},     {"deux", 2},     {"trois", 3},  {"quatre", 4},
        {"cinq", 5},   {"six", 6},    {"sept", 7},    {"huit", 8},     {"neuf", 9},   {"dix", 10},
        {"onze", 11},  {"douze", 12}, {"treize", 13}, {"quatorze", 14}, {"quinze", 15}, {"seize", 16},
    };
    return table;
}

// "soixante-dix" and "quatre-vingt-dix" are also sums, 60 + 10 and 80 + 10, so only the one-word
// forms for 70, 80 and 90 stand here.
const WordTable& TENS() {
    static const WordTable table = {
        {"trente", 30},   {"quarante", 40}, {"cinquante", 50}, {"soixante", 60},
        {"septante", 70}, {"huitante", 80}, {"octante", 80},   {"nonante", 90},
    };
    return table;
}

// The value 100 is treated apart in words_to_number: it multiplies the open group, while the
// larger scales close it.
const WordTable& SCALES() {
    static const WordTable table = {
        {"cent", 100},
        {"cents", 100},
        {"mille", 1000},
        {"million", pow10(6)},
        {"millions", pow10(6)},
        {"milliard", pow10(9)},
        {"milliards", pow10(9)},
        {"billion", pow10(12)},
        {"billions", pow10(12)},
        {"billiard", pow10(15)},
        {"billiards", pow10(15)},
        {"trillion", pow10(18)},
        {"trillions", pow10(18)},
    };
    return table;
}

namespace {

// A word outside the tables (other than "et", which the joins may remove)
// reads as no number whatever surrounds it, so such a text is refused
// before it is rewritten.
bool fr_words_all_number_words(std::string_view input) {
    std::size_t start = 0;
    // The last piece has no hyphen after it, so hyphen becomes input.size() and start moves one
    // past it, which ends the loop. An empty text passes here and is refused later for having no
    // words.
    while (start <= input.size()) {
        const std::size_t hyphen = std::min(input.find('-', start), input.size());
        for (const std::string_view word : text::split_white_space(input.substr(start, hyphen - start))) {
            if (word != "et" && word != "vingt" && word != "vingts" && !ONES().contains(word) &&
                !TENS().contains(word) && !SCALES().contains(word)) {
                return false;
            }
        }
        start = hyphen + 1;
    }
    return true;
}

}  // namespace

std::optional<Int128> words_to_number(std::string_view input) {
    if (!fr_words_all_number_words(input)) return std::nullopt;
    // Hyphens go first, so that "vingt-et-un" turns into "vingt et un" and the next step can find
    // its " et ".
    std::string text = detail::replace_all(input, "-", " ");
    text = detail::replace_all(text, " et ", " ");
    text = detail::replace_all(text, "  ", " ");
    const auto words = text::split_white_space(text);
    if (words.empty()) return std::nullopt;

    const WordTable& ones = ONES();
    const WordTable& tens = TENS();
    const WordTable& scales = SCALES();

    // total holds the groups already closed by a scale word, group the part still open, and
    // last_small the latest small value, needed for "quatre-vingt". For "deux mille trois cent
    // quatre-vingt-dix-neuf", "mille" moves 2 into total as 2000, then group runs 3, 300, 304,
    // 380, 390, 399, and the result is 2399.
    Int128 total = 0;
    Int128 group = 0;
    Int128 last_small = 0;
    for (const std::string_view word : words) {
        if (const auto scale = scales.find(word); scale != scales.end()) {
            const Int128 value = scale->second;
            if (value == 100) {
                if (group == 0) {
                    group = 100;
                } else if (!checked_mul(group, 100)) {
                    return std::nullopt;
                }
                // Without this reset, "trois cent vingt" would still see the 3 and take "vingt" as
                // a multiplier, giving 360 and not 320.
                last_small = 0;
            } else {
                // A scale word with no open group counts once, so "mille" alone is 1000.
                Int128 added = value;
                if (group != 0 && !checked_mul(added, group)) return std::nullopt;
                if (!checked_add(total, added)) return std::nullopt;
                group = 0;
                last_small = 0;
            }
            continue;
        }
        std::optional<Int128> small;
        if (const auto one = ones.find(word); one != ones.end()) {
            small = one->second;
        } else if (const auto ten = tens.find(word); ten != tens.end()) {
            small = ten->second;
        }
        if (small) {
            if (!checked_add(group, *small)) return std::nullopt;
            last_small = *small;
            continue;
        }
        if (word == "vingt" || word == "vingts") {
            if (last_small >= 2 && last_small <= 4) {
                // "quatre-vingt": the 4 already counted becomes 80.
                if (!checked_add(group, 19 * last_small)) return std::nullopt;
                // 80 lies outside the range 2 to 4, so a further "vingt" adds a plain 20 and does
                // not multiply again.
                last_small *= 20;
            } else {
                if (!checked_add(group, 20)) return std::nullopt;
                last_small = 20;
            }
            continue;
        }
        // Reached by an "et" that the joins left in place, such as one at the start or end of the
        // text.
        return std::nullopt;
    }
    Int128 result = total;
    if (!checked_add(result, group)) return std::nullopt;
    if (result == 0) return std::nullopt;
    return result;
}

std::optional<std::string> parse(const SpanText& span) {
    const std::string text = detail::lowered(span);
    static constexpr std::array<std::string_view, 10> kSingleDigits = {
        "un", "une", "deux", "trois", "quatre", "cinq", "six", "sept", "huit", "neuf"};
    for (const auto digit : kSingleDigits) {
        if (text == digit) return std::nullopt;
    }
    // Must come before words_to_number, which gives nothing for a total of 0. "moins zero" does
    // get there and is declined.
    if (text == "zero") return std::string("zero");

    // A text with spaces needs one of these marks to count as a phrase: "vingt deux" has none and
    // is declined, while "vingt-deux" has no space and gives 22.
    static constexpr std::array<std::string_view, 15> kPhraseMarks = {
        "cent",     "cents",     "mille",    "mil",       "million",  "millions",  "milliard", "milliards",
        "billion",  "billions",  "billiard", "billiards", "trillion", "trillions", " et "};
    const std::size_t spaces = static_cast<std::size_t>(std::count(text.begin(), text.end(), ' '));
    bool is_phrase = spaces == 0;
    for (std::size_t i = 0; !is_phrase && i < kPhraseMarks.size(); ++i) {
        is_phrase = text.find(kPhraseMarks[i]) != std::string::npos;
    }
    // "moins" with a single word after it also counts, so "moins cinq" gives "-5" although "cinq"
    // alone is declined.
    if (!is_phrase) is_phrase = text.starts_with("moins ") && spaces == 1;
    if (!is_phrase) return std::nullopt;

    std::string_view rest = text;
    bool negative = false;
    if (rest.size() >= 6 && rest.starts_with("moins ")) {
        negative = true;
        rest.remove_prefix(6);
    }
    const auto value = words_to_number(rest);
    if (!value) return std::nullopt;
    return (negative ? "-" : "") + detail::to_decimal(*value);
}

namespace {

// Number words, "et", "vingt" and hyphens: all a reading holds after "moins".
bool is_fr_number_token(std::string_view token_lower) {
    static const WordPieces pieces = [] {
        // "vingt" and "vingts" are listed by hand because no table holds them. A word that
        // words_to_number learns outside the tables must be added here too, or reach would cut off
        // spans that parse can read.
        std::vector<std::string_view> words = {"et", "vingt", "vingts", "moins", "-"};
        for (const auto* table : {&ONES(), &TENS(), &SCALES()}) {
            for (const auto& [word, value] : *table) words.push_back(word);
        }
        return WordPieces(words);
    }();
    return pieces.spell(token_lower);
}

}  // namespace

std::size_t reach(const SentenceText& sentence, std::size_t start, std::size_t limit) {
    return sentence.reach(start, limit, TokenFilter{.all = is_fr_number_token});
}

}  // namespace textnorm::itn::fr::cardinal
