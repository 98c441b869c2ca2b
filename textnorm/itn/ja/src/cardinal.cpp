/*
 * Reads kanji numerals and replaces them in running text with comma-grouped decimal numbers.
 * Characters are looked up in one table and decoded into a fixed-size array of pointers to its
 * rows. The number is then split at the group multipliers, and the same reader handles the part
 * below ten thousand in each group. The text rewriter takes whole runs of numerals and leaves a
 * run as written when it opens an everyday word or does not parse.
 */
#include "textnorm/itn/ja/cardinal.h"

#include "numeral_run.h"

#include <array>
#include <span>

namespace textnorm::itn::ja::cardinal {

namespace {

// Small multipliers scale one digit within a group; group multipliers scale everything read since
// the previous group.
enum class Role { digit, small_multiplier, group_multiplier };

struct Numeral {
    std::string_view text;
    Role role;
    std::uint64_t value;
};

constexpr std::array<Numeral, 17> kNumerals = {{
    {"〇", Role::digit, 0},
    {"零", Role::digit, 0},
    {"一", Role::digit, 1},
    {"二", Role::digit, 2},
    {"三", Role::digit, 3},
    {"四", Role::digit, 4},
    {"五", Role::digit, 5},
    {"六", Role::digit, 6},
    {"七", Role::digit, 7},
    {"八", Role::digit, 8},
    {"九", Role::digit, 9},
    {"十", Role::small_multiplier, 10},
    {"百", Role::small_multiplier, 100},
    {"千", Role::small_multiplier, 1000},
    {"万", Role::group_multiplier, 10'000},
    {"億", Role::group_multiplier, 100'000'000},
    {"兆", Role::group_multiplier, 1'000'000'000'000},
}};

constexpr bool all_three_bytes() {
    for (const auto& numeral : kNumerals) {
        if (numeral.text.size() != 3) return false;
    }
    return true;
}
// A numeral of another length would break `decode` and `zero_led_digits`, which advance by 3, and
// `numeral_at`, which compares exactly 3 bytes.
static_assert(all_three_bytes(), "the run helpers step over numerals 3 bytes at a time");

// Returns a row of the static table, so the pointer stays valid, or null. Null also covers a
// position past the end and a character cut short.
const Numeral* numeral_at(std::string_view text, std::size_t pos) {
    if (pos >= text.size() || text.size() - pos < 3) return nullptr;
    // Lead bytes of the 17 characters lie in E3..E9.
    const auto lead = static_cast<unsigned char>(text[pos]);
    // A cheap way out for most other text. UTF-8 continuation bytes (80 to BF) fail here too, so a
    // position inside a character never matches.
    if (lead < 0xE3 || lead > 0xE9) return nullptr;
    const std::string_view candidate = text.substr(pos, 3);
    for (const auto& numeral : kNumerals) {
        if (candidate == numeral.text) return &numeral;
    }
    return nullptr;
}

using Numerals = std::span<const Numeral* const>;

// Index of the first multiplier of `value` at or after `from`, or npos.
std::size_t find_multiplier(Numerals chars, std::size_t from, std::uint64_t value) {
    for (std::size_t i = from; i < chars.size(); ++i) {
        if (chars[i]->role != Role::digit && chars[i]->value == value) return i;
    }
    return std::string_view::npos;
}

// Takes the units from 1000 down to 10, each at most once and in that order. For "二千三百五" it adds 2
// × 1000, then 3 × 100, and the digit left over gives 2305. An empty span reads as 0, so callers
// that need a numeral must check for that themselves.
std::optional<std::uint64_t> below_ten_thousand(Numerals chars) {
    std::uint64_t total = 0;
    std::size_t pos = 0;
    for (const std::uint64_t unit : {std::uint64_t{1000}, std::uint64_t{100}, std::uint64_t{10}}) {
        const std::size_t at = find_multiplier(chars, pos, unit);
        if (at == std::string_view::npos) continue;
        // A multiplier without a digit counts once: "百" is 100.
        std::uint64_t part = unit;
        if (at == pos + 1 && chars[pos]->role == Role::digit) {
            part = chars[pos]->value * unit;
        } else if (at != pos) {
            // Something other than one digit stands before the unit, as in "二三百" or the misordered
            // "十百".
            return std::nullopt;
        }
        total += part;
        pos = at + 1;
    }
    const std::size_t left = chars.size() - pos;
    if (left == 0) return total;
    // Only a single digit may remain. This rejects digits in a row ("二三") and a repeated unit
    // ("十十").
    if (left == 1 && chars[pos]->role == Role::digit) return total + chars[pos]->value;
    return std::nullopt;
}

// The numerals of a text made only of numeral characters, at most `N`.
template <std::size_t N>
struct Decoded {
    // Only the first `count` pointers are set; the rest are null.
    std::array<const Numeral*, N> chars{};
    std::size_t count = 0;
};

template <std::size_t N>
std::optional<Decoded<N>> decode(std::string_view text) {
    Decoded<N> decoded;
    for (std::size_t pos = 0; pos < text.size(); pos += 3) {
        const Numeral* numeral = numeral_at(text, pos);
        // Giving up at N keeps the write below inside the array, however long the input is.
        if (numeral == nullptr || decoded.count == N) return std::nullopt;
        decoded.chars[decoded.count++] = numeral;
    }
    return decoded;
}

}  // namespace

std::size_t numeral_length_at(std::string_view text, std::size_t pos) {
    return numeral_at(text, pos) != nullptr ? 3 : 0;
}

std::optional<int> digit_at(std::string_view text, std::size_t pos) {
    const Numeral* numeral = numeral_at(text, pos);
    if (numeral == nullptr || numeral->role != Role::digit) return std::nullopt;
    return static_cast<int>(numeral->value);
}

std::optional<std::uint64_t> parse_below_ten_thousand(std::string_view numerals) {
    // Seven characters ("九千九百九十九") is the longest valid sequence.
    const auto decoded = decode<7>(numerals);
    if (!decoded) return std::nullopt;
    return below_ten_thousand(Numerals(decoded->chars.data(), decoded->count));
}

std::optional<std::uint64_t> kanji_to_number(std::string_view text) {
    // Without this, the empty text would pass through both stages and read as 0.
    if (text.empty()) return std::nullopt;
    const auto decoded = decode<MAX_NUMERAL_CHARS>(text);
    if (!decoded) return std::nullopt;
    const Numerals chars(decoded->chars.data(), decoded->count);

    std::uint64_t total = 0;
    std::size_t pos = 0;
    // Groups go from largest to smallest, with `pos` just after the last one used. "三億二万五" gives 3
    // × 100,000,000, then 2 × 10,000, then 5: 300,020,005.
    for (const std::uint64_t group :
         {std::uint64_t{1'000'000'000'000}, std::uint64_t{100'000'000}, std::uint64_t{10'000}}) {
        const std::size_t at = find_multiplier(chars, pos, group);
        if (at == std::string_view::npos) continue;
        // A group multiplier with nothing before it counts once, so "万" is 10,000.
        std::uint64_t coefficient = 1;
        if (at > pos) {
            // A group multiplier inside this part, as in "万億", is not accepted by the smaller
            // reader, so groups out of order fail here.
            const auto read = below_ten_thousand(chars.subspan(pos, at - pos));
            if (!read) return std::nullopt;
            coefficient = *read;
        }
        std::uint64_t part = 0;
        if (__builtin_mul_overflow(coefficient, group, &part) ||
            __builtin_add_overflow(total, part, &total)) {
            return std::nullopt;
        }
        pos = at + 1;
    }
    if (pos < chars.size()) {
        const auto rest = below_ten_thousand(chars.subspan(pos));
        if (!rest || __builtin_add_overflow(total, *rest, &total)) return std::nullopt;
    }
    return total;
}

std::string format_with_commas(std::int64_t n) {
    // The magnitude in unsigned arithmetic, so the most negative value works too.
    const std::uint64_t magnitude = n < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(n)
                                    : static_cast<std::uint64_t>(n);
    const std::string digits = std::to_string(magnitude);
    std::string out;
    out.reserve(digits.size() + digits.size() / 3 + 1);
    if (n < 0) out.push_back('-');
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in wherever a multiple of three digits is left: 1234567 gets one with 6
        // left and one with 3 left, "1,234,567".
        if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
        out.push_back(digits[i]);
    }
    return out;
}

namespace {

// Words that open with one numeral character and are no number: "一緒に" is
// "together", "一番" "the most".
constexpr std::string_view kNumeralWords[] = {
    "一緒", "一応", "一般", "一体", "一気", "一層", "一斉", "一旦", "一瞬", "一切", "一番", "一生懸命", "一部始終",
};

bool opens_numeral_word(std::string_view text, std::size_t pos, std::size_t end) {
    // Only a run of one numeral can open such a word. In "十一番" the run is two characters long, so
    // it is still read as a number.
    if (end != pos + numeral_length_at(text, pos)) return false;
    const std::string_view rest = text.substr(pos);
    for (const std::string_view word : kNumeralWords) {
        if (rest.starts_with(word)) return true;
    }
    return false;
}

// A code said digit by digit from a zero ("〇七九"): its digits, every zero
// kept; nothing for a run that is no such code. Zeros alone ("〇〇さん")
// stand for a name left out.
std::optional<std::string> zero_led_digits(std::string_view run) {
    // Six bytes are two characters, so a lone "〇" is left to the ordinary reader and becomes 0.
    if (run.size() < 6 || digit_at(run, 0) != 0) return std::nullopt;
    std::string digits;
    for (std::size_t pos = 0; pos < run.size(); pos += 3) {
        const auto digit = digit_at(run, pos);
        if (!digit) return std::nullopt;
        digits.push_back(static_cast<char>('0' + *digit));
    }
    if (digits.find_first_not_of('0') == std::string::npos) return std::nullopt;
    return digits;
}

}  // namespace

std::string replace_kanji_numbers(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        if (numeral_length_at(text, pos) == 0) {
            // Copying single bytes keeps other characters whole, since none of their continuation
            // bytes can start a numeral.
            out.push_back(text[pos++]);
            continue;
        }
        const std::size_t end = detail::run_end(text, pos);
        const std::string_view run = text.substr(pos, end - pos);
        // The word check must come first, or "一番" would turn into "1番". Codes led by a zero need
        // their own branch because `kanji_to_number` rejects digits in a row; "〇七九" becomes "079",
        // without commas.
        if (opens_numeral_word(text, pos, end)) {
            out += run;
        } else if (const auto digits = zero_led_digits(run)) {
            out += *digits;
        } else if (const auto value = kanji_to_number(run)) {
            // The cast cannot change the value: a parsed numeral stays below 10^16, far inside
            // int64.
            out += format_with_commas(static_cast<std::int64_t>(*value));
        } else {
            out += run;
        }
        pos = end;
    }
    return out;
}

}  // namespace textnorm::itn::ja::cardinal
