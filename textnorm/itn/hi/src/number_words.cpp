/*
 * Turns Hindi number words into integers and integers into Devanagari digits. words_to_number is
 * the main entry: it takes off a leading fraction word, lets read_plain evaluate the rest by
 * splitting at scale words, then adds or subtracts a part of the lowest scale. Unknown words,
 * unreadable sequences and 64-bit overflow give an empty result instead of a partial value. The
 * word tables are constant, and the lookup map is built once on first use.
 */
#include "textnorm/itn/hi/cardinal.h"

#include "textnorm/text_util.h"

#include <array>
#include <limits>
#include <unordered_map>

namespace textnorm::itn::hi::cardinal {

namespace {

// Every value 0..99 with each of its written forms.
struct UnitForm {
    std::string_view word;
    std::int64_t value;
};

// Spellings are matched exactly, so each variant needs its own row; several rows may share a
// value. A word found here counts as a number word for is_hi_number_word.
constexpr UnitForm kUnits[] = {
    {"शून्य", 0},
    {"शुन्य", 0},
    {"एक", 1},
    {"दो", 2},
    {"तीन", 3},
    {"चार", 4},
    {"पाँच", 5},
    {"पांच", 5},
    {"पांचो", 5},
    {"छह", 6},
    {"छः", 6},
    {"छे", 6},
    {"सात", 7},
    {"आठ", 8},
    {"नौ", 9},
    {"दस", 10},
    {"ग्यारह", 11},
    {"बारह", 12},
    {"तेरह", 13},
    {"चौदह", 14},
    {"पंदरह", 15},
    {"पंडरह", 15},
    {"पंद्रह", 15},
    {"पन्द्रह", 15},
    {"सोलह", 16},
    {"सत्रह", 17},
    {"अठारह", 18},
    {"अठाहर", 18},
    {"अठाहरवीं", 18},
    {"उन्नीस", 19},
    {"बीस", 20},
    {"इक्कीस", 21},
    {"बाईस", 22},
    {"तेईस", 23},
    {"चौबीस", 24},
    {"पच्चीस", 25},
    {"छब्बीस", 26},
    {"सत्ताईस", 27},
    {"अट्ठाईस", 28},
    {"उनतीस", 29},
    {"तीस", 30},
    {"इकतीस", 31},
    {"इकत्तीस", 31},
    {"बत्तीस", 32},
    {"तैंतीस", 33},
    {"चौंतीस", 34},
    {"पैंतीस", 35},
    {"पैंतिस", 35},
    {"छतीस", 36},
    {"छत्तीस", 36},
    {"सैंतीस", 37},
    {"अड़तीस", 38},
    {"उनतालीस", 39},
    {"चालीस", 40},
    {"इकतालीस", 41},
    {"बयालीस", 42},
    {"तैंतालीस", 43},
    {"चौवालीस", 44},
    {"पैंतालीस", 45},
    {"पैंतालिस", 45},
    {"छियालीस", 46},
    {"सैंतालीस", 47},
    {"अड़तालीस", 48},
    {"उनचास", 49},
    {"पचास", 50},
    {"इक्यावन", 51},
    {"बावन", 52},
    {"तिरपन", 53},
    {"तिरेपन", 53},
    {"चौवन", 54},
    {"चौंवन", 54},
    {"पचपन", 55},
    {"छप्पन", 56},
    {"सत्तावन", 57},
    {"अट्ठावन", 58},
    {"उनसठ", 59},
    {"साठ", 60},
    {"इकसठ", 61},
    {"बासठ", 62},
    {"तिरसठ", 63},
    {"चौंसठ", 64},
    {"पैंसठ", 65},
    {"छियासठ", 66},
    {"सरसठ", 67},
    {"सड़सठ", 67},
    {"अड़सठ", 68},
    {"उनहत्तर", 69},
    {"सत्तर", 70},
    {"इकहत्तर", 71},
    {"बहत्तर", 72},
    {"तिहत्तर", 73},
    {"चौहत्तर", 74},
    {"पिछत्तर", 75},
    {"पचहत्तर", 75},
    {"छिहत्तर", 76},
    {"सतत्तर", 77},
    {"अठत्तर", 78},
    {"अठहत्तर", 78},
    {"उनासी", 79},
    {"उन्नासी", 79},
    {"अस्सी", 80},
    {"इक्यासी", 81},
    {"बयासी", 82},
    {"तिरासी", 83},
    {"चौरासी", 84},
    {"पचासी", 85},
    {"पच्चासी", 85},
    {"छियासी", 86},
    {"सत्तासी", 87},
    {"अठासी", 88},
    {"नवासी", 89},
    {"नब्बे", 90},
    {"इक्यानबे", 91},
    {"इक्यानवे", 91},
    {"बानवे", 92},
    {"तिरानवे", 93},
    {"चौरानवे", 94},
    {"पिचानवे", 95},
    {"पंचानवे", 95},
    {"छियानवे", 96},
    {"सत्तानवे", 97},
    {"अट्ठानवे", 98},
    {"निन्यानवे", 99},
    {"निन्यानवें", 99},
};

// Scales in the order the plain reading searches them (largest first).
struct Scale {
    std::array<std::string_view, 2> forms;
    std::int64_t value;
};

// The order matters beyond search speed: read_plain compares indexes, and a lower index must mean
// a larger scale.
constexpr std::array<Scale, 5> kScales = {{
    {{"अरब", ""}, 1'000'000'000},
    {{"करोड़", ""}, 10'000'000},
    {{"लाख", ""}, 100'000},
    {{"हज़ार", "हजार"}, 1'000},
    {{"सौ", ""}, 100},
}};

constexpr std::array<std::string_view, 7> kFractionPrefixes = {
    "साढ़े", "डेढ़", "पौने", "पौना", "सवा", "ढाई", "पौन"};

// The keys are views of string literals, so they stay valid for the whole run of the program.
// Should a word appear twice in kUnits, emplace keeps the first value.
const std::unordered_map<std::string_view, std::int64_t>& unit_table() {
    static const auto table = [] {
        std::unordered_map<std::string_view, std::int64_t> map;
        for (const auto& unit : kUnits) map.emplace(unit.word, unit.value);
        return map;
    }();
    return table;
}

// Index into kScales of a scale word.
std::optional<std::size_t> scale_rank(std::string_view word) {
    if (word.empty()) return std::nullopt;
    for (std::size_t r = 0; r < kScales.size(); ++r) {
        for (const auto form : kScales[r].forms) {
            if (!form.empty() && form == word) return r;
        }
    }
    return std::nullopt;
}

std::optional<std::int64_t> single_word_value(std::string_view word) {
    if (auto unit = word_to_value(word)) return unit;
    return scale_value(word);
}

// Plain reading. The right part of every split is read in the loop; the left
// part holds only scales smaller than the split scale, so the recursion on it
// is at most kScales.size() deep whatever the input length.
std::optional<std::int64_t> read_plain(Words words) {
    if (words.empty()) return std::nullopt;
    std::int64_t total = 0;
    Words rest = words;
    while (true) {
        // A single word ends the reading, either as a unit or as a bare scale: सौ alone is 100.
        if (rest.size() == 1) {
            const auto value = single_word_value(rest[0]);
            if (!value || __builtin_add_overflow(total, *value, &total)) return std::nullopt;
            return total;
        }
        // Splits at the largest scale and adds up from left to right. For दो लाख तीन हज़ार पाँच सौ
        // सात, लाख with दो on its left gives 200000, then हज़ार adds 3000, सौ adds 500, and the
        // single word सात adds 7: 203507.
        std::optional<std::size_t> best_rank;
        std::size_t split = 0;
        for (std::size_t i = 0; i < rest.size(); ++i) {
            const auto rank = scale_rank(rest[i]);
            // The strict comparison keeps the first of several equal scales, so the left part
            // holds smaller scales only. With `<=` the last one would win, and the depth limit of
            // the recursion would no longer hold.
            if (rank && (!best_rank || *rank < *best_rank)) {
                best_rank = rank;
                split = i;
            }
        }
        // Two or more words without a scale form no number: दो पाँच is neither 25 nor 7 here, but
        // a failure.
        if (!best_rank) return std::nullopt;
        // A scale with nothing on its left counts once, so सौ पाँच is 105.
        std::int64_t term = kScales[*best_rank].value;
        if (split > 0) {
            const auto left = read_plain(rest.first(split));
            if (!left || __builtin_mul_overflow(term, *left, &term)) return std::nullopt;
        }
        if (__builtin_add_overflow(total, term, &total)) return std::nullopt;
        // The scale was the last word, as in पाँच सौ, so there is no right part to read.
        if (split + 1 == rest.size()) return total;
        rest = rest.subspan(split + 1);
    }
}

}  // namespace

std::optional<std::int64_t> word_to_value(std::string_view word) {
    const auto& table = unit_table();
    const auto it = table.find(word);
    if (it == table.end()) return std::nullopt;
    return it->second;
}

std::optional<std::int64_t> scale_value(std::string_view word) {
    if (const auto rank = scale_rank(word)) return kScales[*rank].value;
    return std::nullopt;
}

// Fraction words such as सवा are not covered here; callers ask is_fraction_prefix for those.
bool is_hi_number_word(std::string_view word) {
    return word_to_value(word).has_value() || scale_rank(word).has_value();
}

bool is_fraction_prefix(std::string_view word) {
    for (const auto prefix : kFractionPrefixes) {
        if (prefix == word) return true;
    }
    return false;
}

// The length limit applies to the words given. words_to_number has already removed a fraction
// word, so that word does not count towards it.
std::optional<std::int64_t> parse_scaled_words(Words words) {
    if (words.size() > kMaxNumberWords) return std::nullopt;
    return read_plain(words);
}

// Returns 1 when there is no scale word. For दो लाख तीन हज़ार the result is 1000, whatever the
// order of the scales.
std::int64_t find_lowest_scale(Words words) {
    std::optional<std::int64_t> lowest;
    for (const auto word : words) {
        const auto value = scale_value(word);
        if (value && (!lowest || *value < *lowest)) lowest = value;
    }
    return lowest.value_or(1);
}

// A fraction word is understood in first place only. Further on it is in neither word table, so
// the plain reading fails.
std::optional<std::int64_t> words_to_number(Words words) {
    if (words.empty()) return std::nullopt;
    const std::string_view first = words[0];
    if (!is_fraction_prefix(first)) return parse_scaled_words(words);
    if (words.size() < 2) return std::nullopt;
    const Words rest = words.subspan(1);
    const auto r = parse_scaled_words(rest);
    if (!r) return std::nullopt;
    const std::int64_t l = find_lowest_scale(rest);
    std::int64_t delta = 0;
    // The plain value already counts the scale once, so डेढ़ सौ is 100 + 50 = 150. With साढ़े the
    // half comes on top of the spoken count: साढ़े तीन सौ is 300 + 50 = 350.
    if (first == "डेढ़" || first == "साढ़े") {
        delta = l / 2;
    } else if (first == "ढाई") {
        // For ढाई सौ the plain reading gives 100, and the 150 added here makes 250.
        delta = l + l / 2;  // l is at most 10^9: no overflow
    } else if (first == "सवा") {
        // In सवा दो लाख the lowest scale is 100000, so 200000 grows by 25000 to 225000.
        delta = l / 4;
    } else {
        // In पौने दो सौ a quarter of 100 comes off 200, which leaves 175.
        delta = -(l / 4);  // the पौने family: a quarter less
    }
    std::int64_t value = 0;
    if (__builtin_add_overflow(*r, delta, &value)) return std::nullopt;
    return value;
}

std::string to_devanagari(std::int64_t n) {
    // The magnitude in unsigned arithmetic, so the smallest value has one too.
    const bool negative = n < 0;
    std::uint64_t magnitude =
        negative ? std::uint64_t{0} - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
    // Twenty places hold any 64-bit magnitude. Digits are stored lowest first and written out
    // backwards: 305 is stored as 5, 0, 3. The do loop runs at least once, so 0 still yields one
    // digit.
    std::array<int, 20> digits{};
    std::size_t count = 0;
    do {
        digits[count++] = static_cast<int>(magnitude % 10);
        magnitude /= 10;
    } while (magnitude > 0);
    std::string out = negative ? "-" : "";
    while (count > 0) out += to_devanagari_digit(digits[--count]);
    return out;
}

std::string to_devanagari_str(std::string_view input) {
    std::string out;
    // A Devanagari digit takes three bytes in UTF-8 where the ASCII digit took one, so this covers
    // the worst case without regrowth.
    out.reserve(input.size() * 3);
    for (const char c : input) {
        if (c >= '0' && c <= '9') {
            out += to_devanagari_digit(c - '0');
        } else {
            // Other bytes pass through one by one. Bytes of multi-byte UTF-8 characters are never
            // in the ASCII digit range, so such characters stay whole.
            out += c;
        }
    }
    return out;
}

// Expects 0 to 9 and does not check it. The Devanagari digits are consecutive from U+0966, so 5
// maps to U+096B.
std::string to_devanagari_digit(int d) {
    std::string out;
    text::append_utf8(out, static_cast<char32_t>(0x0966 + d));
    return out;
}

std::string digits_to_devanagari(std::span<const int> digits) {
    std::string out;
    for (const int d : digits) out += to_devanagari_digit(d);
    return out;
}

}  // namespace textnorm::itn::hi::cardinal
