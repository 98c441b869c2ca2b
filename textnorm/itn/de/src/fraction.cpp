/*
 * Turns spoken German fractions into digits: "drei viertel" becomes "3/4" and "zwei drei viertel"
 * becomes "2 3/4". parse takes off a leading "minus", offers the rest to parse_simple, and only
 * then tries a whole number in front of a two-word fraction. parse_simple looks for a denominator
 * of several words before it turns to the table of single denominator words. reach hands the
 * shared number-phrase search a test for tokens that can end such a reading.
 */
#include "textnorm/itn/de/fraction.h"

#include "de_text.h"

#include <array>
#include <utility>
#include <vector>

namespace textnorm::itn::de::fraction {

namespace {

constexpr std::array<std::pair<std::string_view, int>, 44> kDenominators = {{
    {"halb", 2},          {"halbe", 2},         {"halbes", 2},        {"halber", 2},
    {"halben", 2},        {"halbem", 2},        {"drittel", 3},       {"drittels", 3},
    {"viertel", 4},       {"viertels", 4},      {"fünftel", 5},       {"fünftels", 5},
    {"sechstel", 6},      {"sechstels", 6},     {"siebtel", 7},       {"siebtels", 7},
    {"achtel", 8},        {"achtels", 8},       {"neuntel", 9},       {"neuntels", 9},
    {"zehntel", 10},      {"zehntels", 10},     {"elftel", 11},       {"elftels", 11},
    {"zwölftel", 12},     {"zwölftels", 12},    {"dreizehntel", 13},  {"vierzehntel", 14},
    {"fünfzehntel", 15},  {"sechzehntel", 16},  {"siebzehntel", 17},  {"achtzehntel", 18},
    {"neunzehntel", 19},  {"zwanzigstel", 20},  {"dreißigstel", 30},  {"dreissigstel", 30},
    {"vierzigstel", 40},  {"fünfzigstel", 50},  {"sechzigstel", 60},  {"siebzigstel", 70},
    {"achtzigstel", 80},  {"neunzigstel", 90},  {"hundertstel", 100}, {"nulltel", 0}}};

constexpr std::array<std::string_view, 6> kCompoundEndings = {"stel",   "halb",   "halbe",
                                                              "halbes", "halber", "halben"};

std::optional<Int128> numerator_value(std::string_view text) {
    // "null" is answered here, before the cardinal reader is asked, so "null viertel" gives "0/4".
    if (text == "null") return 0;
    return cardinal::words_to_number(text);
}

// The fraction is written as spoken and is not reduced: "zwei viertel" stays "2/4".
std::string written(Int128 numerator, Int128 denominator) {
    return detail::to_decimal(numerator) + "/" + detail::to_decimal(denominator);
}

// Every split point re-reads both sides, so the search is limited to phrases
// no longer than any spoken fraction; longer texts would cost quadratic time.
constexpr std::size_t kMaxCompoundWords = 64;

// A denominator of several words, the last ending in "stel" ("drei hundert
// zwanzigstel"): the first split point that reads on both sides.
std::optional<std::string> compound(const std::vector<std::string_view>& words) {
    const std::string_view last = words.back();
    if (!last.ends_with("stel") || words.size() > kMaxCompoundWords) return std::nullopt;
    // Word i opens the denominator. The bound leaves the denominator at least two words, so "ein
    // zwanzigstel" finds no split here and is left to the table. For "drei hundert zwanzigstel", i
    // = 1 reads "drei" over "hundert zwanzig" and gives "3/120". Since i grows from the left, the
    // longest denominator that reads wins.
    for (std::size_t i = 1; i + 1 < words.size(); ++i) {
        std::string denominator_text = detail::join(words, i, words.size());
        // Drops the four bytes of "stel", which the check above has established, so that a plain
        // cardinal is left to read.
        denominator_text.resize(denominator_text.size() - 4);
        const auto denominator = cardinal::words_to_number(denominator_text);
        if (!denominator) continue;
        const auto numerator = numerator_value(detail::join(words, 0, i));
        if (!numerator) continue;
        return written(*numerator, *denominator);
    }
    return std::nullopt;
}

}  // namespace

std::optional<Int128> denominator_value(std::string_view word) {
    for (const auto& [spoken, value] : kDenominators) {
        if (word == spoken) return value;
    }
    return std::nullopt;
}

std::optional<std::string> parse_simple(std::string_view text) {
    const auto words = detail::words(text);
    if (words.empty()) return std::nullopt;
    const std::string_view last = words.back();

    if (words.size() >= 2) {
        bool compound_ending = false;
        for (const auto ending : kCompoundEndings) compound_ending = compound_ending || last.ends_with(ending);
        if (compound_ending) {
            if (auto result = compound(words)) return result;
        }
    }

    if (words.size() == 2) {
        if (const auto denominator = denominator_value(words[1])) {
            const auto numerator = numerator_value(words[0]);
            if (!numerator) return std::nullopt;
            return written(*numerator, *denominator);
        }
    }
    return std::nullopt;
}

std::optional<std::string> parse(const SpanText& span) {
    const std::string lowered = detail::lowered(span);
    std::string_view t = lowered;
    std::string_view sign;
    if (t.size() >= 6 && t.starts_with("minus ")) {
        sign = "-";
        t.remove_prefix(6);
    }
    // This must come before the mixed reading below: "drei hundert zwanzigstel" would otherwise
    // split into 3 and "hundert zwanzigstel" and come out as "3 100/20".
    if (const auto simple = parse_simple(t)) return std::string(sign) + *simple;

    const auto words = detail::words(t);
    // A mixed number needs two words for the fraction and at least one for the whole part, and its
    // last word must be in the denominator table. With "zwei drei viertel", n is 3: words 1 and 2
    // give "3/4" and word 0 gives the 2.
    if (words.size() < 3 || !denominator_value(words.back())) return std::nullopt;
    const std::size_t n = words.size();
    const auto fraction = parse_simple(detail::join(words, n - 2, n));
    const auto whole = cardinal::words_to_number(detail::join(words, 0, n - 2));
    if (!fraction || !whole) return std::nullopt;
    return std::string(sign) + detail::to_decimal(*whole) + " " + *fraction;
}

namespace {

// Every reading ends with a denominator word: a "halb" form or one ending in "tel" or "tels".
bool holds_de_fraction_word(std::string_view token_lower) {
    static const PhraseWords words({"halb", "tel"});
    return words.held_by(token_lower);
}

}  // namespace

std::size_t reach(const SentenceText& sentence, std::size_t start, std::size_t limit) {
    return detail::number_phrase_reach(sentence, start, limit, holds_de_fraction_word);
}

}  // namespace textnorm::itn::de::fraction
