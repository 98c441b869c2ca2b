/*
 * Rewrites a French ordinal as a figure with a superscript ending, so "dixième" becomes 10 plus a
 * raised e, and a century as a Roman numeral. parse lowers the span, sends text ending in "
 * siècle" to parse_century, and otherwise finds the ending, cuts it off and values the stem that
 * is left. Both paths rely on stem_to_cardinal to turn that stem back into cardinal words, which
 * the cardinal reader then values. Text that does not fit gives no value. reach passes a test for
 * ordinal words to the shared number-phrase search.
 */
#include "textnorm/itn/fr/ordinal.h"

#include "fr_text.h"
#include "textnorm/itn/fr/cardinal.h"
#include "textnorm/text_util.h"

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace textnorm::itn::fr::ordinal {

namespace {

// Pairs the form a number word takes before "ième" with its cardinal spelling, as "neuv" with
// "neuf" or "trent" with "trente". Words absent here, such as "deux" or "trois", pass through
// stem_to_cardinal unchanged.
constexpr std::array<std::pair<std::string_view, std::string_view>, 21> kStems = {{
    {"quatr", "quatre"},     {"cinqu", "cinq"},         {"neuv", "neuf"},       {"dix", "dix"},
    {"onz", "onze"},         {"douz", "douze"},         {"treiz", "treize"},    {"quatorz", "quatorze"},
    {"quinz", "quinze"},     {"seiz", "seize"},         {"vingt", "vingt"},     {"trent", "trente"},
    {"quarant", "quarante"}, {"cinquant", "cinquante"}, {"soixant", "soixante"}, {"sept", "sept"},
    {"huit", "huit"},        {"cent", "cent"},          {"mill", "mille"},      {"million", "million"},
    {"milliard", "milliard"},
}};

struct Ending {
    std::string_view ending;
    std::string_view suffix;
    int bare_value;  // 0: a stem is required
};

// No text can end with two of these entries, since a plural does not end with its own singular, so
// their order is free. The suffix keeps gender and number: "première" gives a raised "re",
// "premiers" a raised "ers".
constexpr std::array<Ending, 10> kEndings = {{
    {"premiers", "\u1D49\u02B3\u02E2", 1},
    {"premier", "\u1D49\u02B3", 1},
    {"premières", "\u02B3\u1D49\u02E2", 1},
    {"première", "\u02B3\u1D49", 1},
    {"seconds", "\u1D48\u02E2", 2},
    {"second", "\u1D48", 2},
    {"secondes", "\u1D48\u1D49\u02E2", 2},
    {"seconde", "\u1D48\u1D49", 2},
    {"ièmes", "\u1D49\u02E2", 0},
    {"ième", "\u1D49", 0},
}};

// Must stay in descending order with the subtractive pairs in place, because to_roman takes the
// largest amount that fits. With 4 listed after 1, four would come out as IIII.
constexpr std::array<std::pair<int, std::string_view>, 13> kRoman = {{
    {1000, "M"}, {900, "CM"}, {500, "D"}, {400, "CD"}, {100, "C"}, {90, "XC"}, {50, "L"},
    {40, "XL"},  {10, "X"},   {9, "IX"},  {5, "V"},    {4, "IV"},  {1, "I"},
}};

// Above this a century has no sensible Roman numeral (and the M run would be unbounded).
constexpr Int128 kLargestCentury = 3999;

std::optional<std::string_view> stem_word(std::string_view piece) {
    for (const auto& [stem, word] : kStems) {
        if (piece == stem) return word;
    }
    return std::nullopt;
}

// Trailing "-" removed, then Unicode white space at both ends.
std::string_view trim_stem(std::string_view stem) {
    while (!stem.empty() && stem.back() == '-') stem.remove_suffix(1);
    return text::trim(stem);
}

std::optional<Int128> exact_ordinal_word(std::string_view words) {
    if (words == "premier" || words == "première") return 1;
    if (words == "second" || words == "seconde") return 2;
    return std::nullopt;
}

// Puts the cardinal spelling back before reading: "vingt-cinqu" becomes "vingt cinq". A stem that
// is itself an ordinal word takes its rank of 1 or 2 without reaching the cardinal reader.
std::optional<Int128> ieme_value(std::string_view stem) {
    const auto cardinal_words = stem_to_cardinal(stem);
    if (!cardinal_words) return std::nullopt;
    if (const auto exact = exact_ordinal_word(*cardinal_words)) return exact;
    return cardinal::words_to_number(*cardinal_words);
}

std::string to_roman(Int128 value) {
    std::string out;
    // Greedy subtraction: 19 takes X and leaves 9, then takes IX and leaves 0, giving XIX. Zero or
    // less would give an empty string.
    for (const auto& [amount, numeral] : kRoman) {
        while (value >= amount) {
            out += numeral;
            value -= amount;
        }
    }
    return out;
}

std::optional<std::string> parse_century(std::string_view text) {
    static constexpr std::string_view kCentury = "ième siècle";
    // Sizes are in bytes, and "è" takes two in UTF-8, so "ième siècle" is 13 long. Text of just
    // that length passes here but leaves an empty stem, which is declined below.
    if (text.size() < 13 || !text.ends_with(kCentury)) return std::nullopt;
    const std::string_view stem = trim_stem(text.substr(0, text.size() - kCentury.size()));
    if (stem.empty()) return std::nullopt;
    const auto cardinal_words = stem_to_cardinal(stem);
    if (!cardinal_words) return std::nullopt;
    const auto value = cardinal::words_to_number(*cardinal_words);
    if (!value || *value > kLargestCentury) return std::nullopt;
    return to_roman(*value) + "\u1D49 siècle";
}

}  // namespace

// Returns spaced cardinal words, or nothing for an empty stem. It does not check that the words
// are numbers: an unknown word comes back as it is and is left for the cardinal reader to refuse.
std::optional<std::string> stem_to_cardinal(std::string_view stem) {
    std::vector<std::string_view> pieces;
    bool split = false;
    // Hyphens take precedence over spaces. A stem with both is cut at the hyphens alone, so "cent
    // vingt-cinqu" yields the pieces "cent vingt" and "cinqu", and the first keeps its space
    // because no table entry matches it.
    if (stem.find('-') != std::string_view::npos) {
        split = true;
        std::size_t start = 0;
        while (true) {
            const std::size_t dash = stem.find('-', start);
            pieces.push_back(stem.substr(start, dash == std::string_view::npos ? std::string_view::npos
                                                                               : dash - start));
            if (dash == std::string_view::npos) break;
            start = dash + 1;
        }
    } else if (stem.find(' ') != std::string_view::npos) {
        split = true;
        pieces = text::split_white_space(stem);
    }
    if (split) {
        std::string joined;
        for (const std::string_view piece : pieces) {
            // Doubled or outer hyphens produce empty pieces. Skipping them keeps stray spaces out
            // of the joined words.
            if (piece.empty()) continue;
            if (!joined.empty()) joined.push_back(' ');
            joined += stem_word(piece).value_or(piece);
        }
        if (!joined.empty()) return joined;
    }
    // Reached by a single word, or by a stem whose split left no piece at all.
    if (const auto word = stem_word(stem)) return std::string(*word);
    if (stem.empty()) return std::nullopt;
    return std::string(stem);
}

std::optional<std::string> parse(const SpanText& span) {
    const std::string text = detail::lowered(span);
    // Five bytes is the length of "ième", the shortest ending in the table.
    if (text.size() < 5) return std::nullopt;
    // A text ending in " siècle" is settled by parse_century, whose refusal is final: the endings
    // below are not tried.
    if (text.size() >= 8 && text.ends_with(" siècle")) return parse_century(text);

    for (const Ending& ending : kEndings) {
        if (!text.ends_with(ending.ending)) continue;
        const std::string_view stem =
            trim_stem(std::string_view(text).substr(0, text.size() - ending.ending.size()));
        std::optional<Int128> value;
        if (ending.bare_value != 0) {
            if (stem.empty()) {
                value = ending.bare_value;
            } else {
                // "vingt premier" is no ordinal: only the ordinal words themselves stand
                // before "premier" or "second".
                value = exact_ordinal_word(stem);
            }
        } else {
            value = ieme_value(stem);
        }
        // The value is computed in 128 bits, but one that does not fit in 64 is declined. The
        // first ending that matches decides the result, so a stem that fails here ends the search.
        if (!value || !detail::to_int64(*value)) return std::nullopt;
        return detail::to_decimal(*value) + std::string(ending.suffix);
    }
    return std::nullopt;
}

namespace {

// Every reading ends with an ordinal ending or with "siècle".
bool holds_fr_ordinal_ending(std::string_view token_lower) {
    // "premi" is the beginning shared by "premier", "première" and their plurals, and "second"
    // likewise covers its four forms. A new entry in kEndings needs a matching word here.
    static const PhraseWords words({"premi", "second", "ième", "siècle"});
    return words.held_by(token_lower);
}

}  // namespace

std::size_t reach(const SentenceText& sentence, std::size_t start, std::size_t limit) {
    return detail::number_phrase_reach(sentence, start, limit, holds_fr_ordinal_ending);
}

}  // namespace textnorm::itn::fr::ordinal
