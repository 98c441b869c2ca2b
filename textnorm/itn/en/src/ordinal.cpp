/*
 * Turns spoken ordinals such as "twenty first" into digits with a suffix, "21st". parse looks up
 * the last word in three tables of ordinal words, has the cardinal reader read the words before
 * it, and multiplies or adds the two values before suffix_of picks the ending. The tables also
 * feed is_number_word, which the token filter uses, so a new entry widens both the filter and the
 * lookup. Values that do not fit 64 bits give no result.
 */
#include "textnorm/itn/en/ordinal.h"

#include "textnorm/itn/en/cardinal.h"
#include "textnorm/text_util.h"

#include <algorithm>
#include <unordered_set>
#include <limits>
#include <vector>

namespace textnorm::itn::en::ordinal {

namespace {

std::optional<std::int64_t> find_in(const std::unordered_map<std::string_view, std::int64_t>& table,
                                    std::string_view word) {
    const auto it = table.find(word);
    if (it == table.end()) return std::nullopt;
    return it->second;
}

std::string with_suffix(std::int64_t n) { return std::to_string(n) + std::string(suffix_of(n)); }

// Every word is a number word but the last, an ordinal word; "the" may open
// the span ("the second").
bool is_ordinal_token(std::string_view token) {
    return cardinal::pieces_pass(token, is_number_word) || token == "the";
}

// The filter checks words, not their order; parse is what requires an ordinal word at the end.
constexpr TokenFilter kFilter{.all = is_ordinal_token};

}  // namespace

const std::unordered_map<std::string_view, std::int64_t>& ORDINAL_ONES() {
    static const std::unordered_map<std::string_view, std::int64_t> table{
        {"zeroth", 0},      {"first", 1},       {"second", 2},        {"third", 3},
        {"fourth", 4},      {"fifth", 5},       {"sixth", 6},         {"seventh", 7},
        {"eighth", 8},      {"ninth", 9},       {"tenth", 10},        {"eleventh", 11},
        {"twelfth", 12},    {"thirteenth", 13}, {"fourteenth", 14},   {"fifteenth", 15},
        {"sixteenth", 16},  {"seventeenth", 17}, {"eighteenth", 18},  {"nineteenth", 19},
    };
    return table;
}

const std::unordered_map<std::string_view, std::int64_t>& ORDINAL_TENS() {
    static const std::unordered_map<std::string_view, std::int64_t> table{
        {"twentieth", 20}, {"thirtieth", 30},  {"fortieth", 40},  {"fiftieth", 50},
        {"sixtieth", 60},  {"seventieth", 70}, {"eightieth", 80}, {"ninetieth", 90},
    };
    return table;
}

const std::unordered_map<std::string_view, std::int64_t>& ORDINAL_SCALES() {
    static const std::unordered_map<std::string_view, std::int64_t> table{
        {"hundredth", 100},
        {"thousandth", 1000},
        {"millionth", 1000000},
        {"billionth", 1000000000},
    };
    return table;
}

bool is_number_word(std::string_view word) {
    // Built once from the three tables. The views point at string literals, so they stay valid for
    // the life of the program.
    static const std::unordered_set<std::string_view> ordinals = [] {
        std::unordered_set<std::string_view> out;
        for (const auto* table : {&ORDINAL_ONES(), &ORDINAL_TENS(), &ORDINAL_SCALES()}) {
            for (const auto& entry : *table) out.insert(entry.first);
        }
        return out;
    }();
    return cardinal::is_number_word(word) || ordinals.count(word) != 0;
}

std::string_view suffix_of(std::int64_t n) {
    // Negative values never come from the converter; their magnitude decides.
    const std::int64_t last_two = n % 100 < 0 ? -(n % 100) : n % 100;
    // The last two digits are tested before the last one: 111 leaves 11 and takes "th", while 121
    // leaves 21, whose last digit gives "st".
    if (last_two == 11 || last_two == 12 || last_two == 13) return "th";
    switch (last_two % 10) {
        case 1: return "st";
        case 2: return "nd";
        case 3: return "rd";
        default: return "th";
    }
}

std::optional<std::string> parse(const SpanText& span) {
    if (!span.passes(kFilter)) return std::nullopt;
    // The word list holds views into this copy, so it must outlive them and stay unchanged after
    // the split. Hyphens become spaces so that "twenty-first" splits like "twenty first".
    std::string lowered(span.lower());
    std::replace(lowered.begin(), lowered.end(), '-', ' ');
    const std::vector<std::string_view> words = text::split_white_space(lowered);
    if (words.empty()) return std::nullopt;

    // "second" alone is most often the unit of time ("one second", "a
    // second"); after "the" it is the ordinal, the article kept as written.
    if (words.front() == "the") {
        if (words.size() != 2 || words[1] != "second") return std::nullopt;
        return std::string(text::trim(span.text()).substr(0, 3)) + " 2nd";
    }
    if (words.size() == 1 && words.front() == "second") return std::nullopt;

    const std::string_view last = words.back();
    bool is_scale = false;
    auto g = find_in(ORDINAL_ONES(), last);
    if (!g) g = find_in(ORDINAL_TENS(), last);
    if (!g) {
        g = find_in(ORDINAL_SCALES(), last);
        // Set for the scale table alone, since a scale multiplies what stands before it, while the
        // other ordinals are added to it.
        is_scale = g.has_value();
    }
    if (!g) return std::nullopt;
    if (words.size() == 1) return with_suffix(*g);

    std::string front;
    for (std::size_t i = 0; i + 1 < words.size(); ++i) {
        if (i > 0) front += ' ';
        front += words[i];
    }
    const auto read = cardinal::words_to_number(front);
    if (!read) return std::nullopt;
    // The check comes before the cast because narrowing the 128-bit value would silently drop its
    // high bits.
    if (*read > std::numeric_limits<std::int64_t>::max() ||
        *read < std::numeric_limits<std::int64_t>::min()) {
        return std::nullopt;
    }
    const auto v = static_cast<std::int64_t>(*read);

    std::int64_t value = 0;
    if (is_scale) {
        // The product can exceed 64 bits even when both factors fit; the builtin then returns true
        // and the span is refused. "twenty thousandth" gives 20 * 1000, "20000th".
        if (__builtin_mul_overflow(v, *g, &value)) return std::nullopt;
        return with_suffix(value);
    }
    // The front must leave room for the ordinal: one zero digit for values below ten, two from ten
    // up. "twenty first" passes, as 20 % 10 is 0, and gives 21; "twenty twelfth" fails, as 20 %
    // 100 is 20.
    const std::int64_t place = *g < 10 ? 10 : 100;
    if (v % place != 0) return std::nullopt;
    if (__builtin_add_overflow(v, *g, &value)) return std::nullopt;
    return with_suffix(value);
}

std::size_t reach(const SentenceText& sentence, std::size_t start, std::size_t limit) {
    return sentence.reach(start, limit, kFilter);
}

}  // namespace textnorm::itn::en::ordinal
