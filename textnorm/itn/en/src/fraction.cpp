/*
 * Writes a spoken fraction with digits and a slash: "three quarters" becomes 3/4 and "two and
 * three quarters" becomes 2 3/4. The last word has to name the denominator; the words before it
 * are read as one number, or as a whole part and a numerator split at the last "and". The word
 * filter shared by parse and reach does not look at word order, so the grammar is checked in
 * parse.
 */
#include "textnorm/itn/en/fraction.h"

#include "textnorm/itn/en/cardinal.h"
#include "textnorm/itn/en/ordinal.h"
#include "textnorm/text_util.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace textnorm::itn::en::fraction {

namespace {

using Words = std::vector<std::string_view>;

// `plural` records the spoken form of the word, which parse needs to tell "two thirds" from an
// ordinal such as "twenty third".
struct Denominator {
    std::int64_t value;
    bool plural;
};

const std::unordered_map<std::string_view, std::int64_t>& stems() {
    static const std::unordered_map<std::string_view, std::int64_t> table{
        {"third", 3},        {"fourth", 4},       {"fifth", 5},        {"sixth", 6},
        {"seventh", 7},      {"eighth", 8},       {"ninth", 9},        {"tenth", 10},
        {"eleventh", 11},    {"twelfth", 12},     {"thirteenth", 13},  {"fourteenth", 14},
        {"fifteenth", 15},   {"sixteenth", 16},   {"seventeenth", 17}, {"eighteenth", 18},
        {"nineteenth", 19},  {"twentieth", 20},   {"thirtieth", 30},   {"fortieth", 40},
        {"fiftieth", 50},    {"sixtieth", 60},    {"seventieth", 70},  {"eightieth", 80},
        {"ninetieth", 90},
    };
    return table;
}

std::optional<Denominator> denominator_of(std::string_view word) {
    if (word == "half") return Denominator{2, false};
    if (word == "halves") return Denominator{2, true};
    if (word == "quarter") return Denominator{4, false};
    if (word == "quarters") return Denominator{4, true};
    const bool plural = !word.empty() && word.back() == 's';
    const std::string_view stem = plural ? word.substr(0, word.size() - 1) : word;
    // One entry serves both forms: "fifths" loses its "s" and finds 5 as "fifth" does. "second"
    // has no entry, so "one second" is no fraction.
    if (const auto it = stems().find(stem); it != stems().end()) return Denominator{it->second, plural};
    // The scale ordinals are denominators only in the plural ("five hundredths").
    if (plural) {
        const auto& scales = ordinal::ORDINAL_SCALES();
        if (const auto it = scales.find(stem); it != scales.end()) return Denominator{it->second, true};
    }
    return std::nullopt;
}

// Number words, "and" and a denominator last.
bool is_fraction_word(std::string_view word) {
    return cardinal::is_number_word(word) || denominator_of(word).has_value();
}

bool is_fraction_token(std::string_view token) { return cardinal::pieces_pass(token, is_fraction_word); }

std::optional<Int128> read_words(const Words& words, std::size_t begin, std::size_t end) {
    std::string joined;
    for (std::size_t i = begin; i < end; ++i) {
        if (i > begin) joined += ' ';
        joined += words[i];
    }
    return cardinal::words_to_number(joined);
}

constexpr TokenFilter kFilter{.all = is_fraction_token};

}  // namespace

std::optional<std::string> parse(const SpanText& span) {
    if (!span.passes(kFilter)) return std::nullopt;
    // The views in `words` point into this copy, so it must outlive them, and the hyphens have to
    // be replaced before the split.
    std::string lowered(span.lower());
    std::replace(lowered.begin(), lowered.end(), '-', ' ');
    const Words words = text::split_white_space(lowered);
    if (words.size() < 2) return std::nullopt;
    const auto d = denominator_of(words.back());
    if (!d) return std::nullopt;
    const std::size_t n = words.size();

    std::optional<std::size_t> and_at;
    // Searches backwards from the word before the denominator, so the last "and" wins: "one
    // hundred and two and three quarters" splits into "one hundred and two" and "three".
    for (std::size_t j = n - 1; j-- > 0;) {
        if (words[j] == "and") {
            and_at = j;
            break;
        }
    }
    // Both parts must hold at least one word, so read_words gets no empty range.
    if (and_at && *and_at > 0 && *and_at < n - 2) {
        const auto whole = read_words(words, 0, *and_at);
        const auto numerator = read_words(words, *and_at + 1, n - 1);
        if (!whole || !numerator) return std::nullopt;
        if (*whole >= 0 && *numerator >= 1 && (*numerator == 1 || d->plural)) {
            return to_decimal(*whole) + " " + to_decimal(*numerator) + "/" + std::to_string(d->value);
        }
    }
    const auto numerator = read_words(words, 0, n - 1);
    if (!numerator) return std::nullopt;
    // A numerator above one needs a plural: "twenty third" is 20 with a singular denominator and
    // is refused, while "one third" gives 1/3.
    if (*numerator >= 1 && (*numerator == 1 || d->plural)) {
        return to_decimal(*numerator) + "/" + std::to_string(d->value);
    }
    return std::nullopt;
}

std::size_t reach(const SentenceText& sentence, std::size_t start, std::size_t limit) {
    return sentence.reach(start, limit, kFilter);
}

}  // namespace textnorm::itn::en::fraction
