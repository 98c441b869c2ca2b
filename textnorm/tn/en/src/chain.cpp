#include "textnorm/tn/en/chain.h"

#include "textnorm/tn/en/address_class.h"
#include "textnorm/tn/en/cardinal.h"
#include "textnorm/tn/en/date.h"
#include "textnorm/tn/en/decimal.h"
#include "textnorm/tn/en/duration.h"
#include "textnorm/tn/en/electronic.h"
#include "textnorm/tn/en/fraction.h"
#include "textnorm/tn/en/math.h"
#include "textnorm/tn/en/measure.h"
#include "textnorm/tn/en/money.h"
#include "textnorm/tn/en/number_words.h"
#include "textnorm/tn/en/ordinal.h"
#include "textnorm/tn/en/range.h"
#include "textnorm/tn/en/roman_class.h"
#include "textnorm/tn/en/serial.h"
#include "textnorm/tn/en/telephone.h"
#include "textnorm/tn/en/time.h"
#include "textnorm/tn/en/whitelist.h"
#include "textnorm/tn/en/word.h"

#include "textnorm/tn/ratio.h"

#include <algorithm>
#include <array>

namespace textnorm::tn::en {

namespace {

// How far each class can read from a position, from how its converter reads a
// span; the sentence loop offers a class no span past it. A bound in words
// counts the pieces of the span between spaces (runs of glued tokens).

bool is_ascii_digit(char c) {
    return c >= '0' && c <= '9';
}

std::size_t two_words(const SpanTokens& tokens, std::size_t start, std::size_t last) {
    return tokens.after_words(start, 2, last);
}

// The span starts with a currency sign ("$5", "US$ 5"): the sign is at the
// start of the first token, or that token is the start of the sign.
bool starts_with_sign(const SpanTokens& tokens, std::size_t start) {
    const std::string_view first = tokens.text(start);
    return std::ranges::any_of(money::CURRENCIES, [first](const money::Currency& currency) {
        return first.starts_with(currency.sign) || currency.sign.starts_with(first);
    });
}

// Initials ("J. R. R.") are single capitals between full stops and spaces.
bool capitals_and_stops(std::string_view token) {
    return std::ranges::all_of(token, [](char c) { return (c >= 'A' && c <= 'Z') || c == '.'; });
}

// A table word; "No. 5" and "St. Louis" (two words); initials of any length.
std::size_t whitelist_reach(const SpanTokens& tokens, std::size_t start, std::size_t last) {
    const std::string_view first = tokens.text(start);
    const std::size_t words = first == "No" || first == "St" ? 2 : 1;
    return std::max(tokens.after_words(start, words, last), tokens.while_tokens(start, last, capitals_and_stops));
}

// Only a span with "=" in it.
std::size_t math_reach(const SpanTokens& tokens, std::size_t start, std::size_t last) {
    return tokens.holds(start, last, '=') ? last : start;
}

// A vulgar fraction character ("½", "⅔"): its two or three bytes open with
// C2 or E2.
bool holds_vulgar_fraction(std::string_view token) {
    return std::ranges::any_of(fraction::VULGAR_FRACTIONS,
                               [token](std::string_view c) { return token.find(c) != std::string_view::npos; });
}

// A span with "/" in it, or a number of one or two words ending in a vulgar
// fraction ("1½", "1 ½").
std::size_t fraction_reach(const SpanTokens& tokens, std::size_t start, std::size_t last) {
    if (tokens.holds(start, last, '/')) return last;
    const std::size_t two = tokens.after_words(start, 2, last);
    for (std::size_t i = start; i < two; ++i) {
        const std::string_view token = tokens.text(i);
        if ((token.find('\xC2') != std::string_view::npos || token.find('\xE2') != std::string_view::npos) &&
            holds_vulgar_fraction(token)) {
            return two;
        }
    }
    return start;
}

// A sign first, then an amount whose digit groups may stand apart.
std::size_t money_reach(const SpanTokens& tokens, std::size_t start, std::size_t last) {
    return starts_with_sign(tokens, start) ? last : start;
}

// Number (with a scale word) and unit of two words each, at most twice over
// "/" ("5 million sq ft / sq m"); every form opens with its number: a digit,
// a sign, a point or a comma.
std::size_t measure_reach(const SpanTokens& tokens, std::size_t start, std::size_t last) {
    const std::string_view first = tokens.text(start);
    const char c = first.front();
    const bool number = is_ascii_digit(c) || c == '-' || c == '.' || c == ',' || (c == '\xE2' && first.starts_with("\u2212"));
    if (!number) return start;
    // Past the first number and unit (four words) only over "/".
    const bool per = tokens.holds(start, tokens.after_words(start, 5, last), '/');
    return tokens.after_words(start, per ? 7 : 4, last);
}

// A number of one word, then maybe a scale word; a version may open with "v".
std::size_t decimal_reach(const SpanTokens& tokens, std::size_t start, std::size_t last) {
    const std::string_view first = tokens.text(start);
    const char c = first.front();
    const bool named = (c == 'v' || c == 'V') && first.size() > 1 && is_ascii_digit(first[1]);
    const bool number = is_ascii_digit(c) || c == '-' || c == '.' || named;
    return number ? two_words(tokens, start, last) : start;
}

// A house number first, then a direction, four names and a street suffix at
// most (seven words); only a comma right after the suffix lets anything follow.
// A span of one word is no address.
std::size_t address_reach(const SpanTokens& tokens, std::size_t start, std::size_t last) {
    // The house number is a word of digits alone ("1,200" and "5," are not).
    if (start + 1 >= last || tokens.spaced(start + 1) == false) return start;
    if (!std::ranges::all_of(tokens.text(start), is_ascii_digit)) return start;
    return tokens.holds(start, tokens.after_words(start, 8, last), ',') ? last : tokens.after_words(start, 7, last);
}

bool is_ascii_letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// "the 5th of May 2024", "Jan / 5 /2020": four words at most. A date that
// opens with a letter opens with "the" or a month.
std::size_t date_reach(const SpanTokens& tokens, std::size_t start, std::size_t last) {
    const std::string_view first = tokens.text(start);
    if (is_ascii_letter(first.front())) {
        std::size_t letters = 1;
        while (letters < first.size() && is_ascii_letter(first[letters])) ++letters;
        const std::string_view word = first.substr(0, letters);
        if (word == "the") {
            // "the " and a day: a word of its own opening with its digits, or
            // with "," or "-", which the date reads as spaces.
            if (first != "the" || start + 1 >= last || !tokens.spaced(start + 1)) return start;
            const char c = tokens.text(start + 1).front();
            if (!is_ascii_digit(c) && c != ',' && c != '-') return start;
        } else if (!date::parse_month(word)) {
            return start;
        }
    }
    return tokens.after_words(start, 4, last);
}

bool clock_characters(std::string_view token) {
    return std::ranges::all_of(token, [](char c) { return is_ascii_digit(c) || c == ':' || c == '.'; });
}

// An hour first, its minutes and seconds after ":" or "." ("7 : 30 : 15",
// "7.30"), then a day period and a zone of a word each ("p.m. est"). Without
// ":" the day period must follow the hour's digits.
std::size_t time_reach(const SpanTokens& tokens, std::size_t start, std::size_t last) {
    if (!starts_with_digit(tokens, start)) return start;
    const std::size_t clock = tokens.while_tokens(start, last, clock_characters);
    if (clock == last) return last;
    if (clock > start && !tokens.holds(start, clock, ':')) {
        const char c = tokens.text(clock).front();
        if (c != 'a' && c != 'A' && c != 'p' && c != 'P') return clock;
    }
    return tokens.after_words(clock, 2, last);
}

// Two sides around "-" (or an en dash), "+" or "x": money (any length), two times of seven
// words, a number and a measure; or "mid-" and a date.
std::size_t range_reach(const SpanTokens& tokens, std::size_t start, std::size_t last) {
    if (starts_with_sign(tokens, start)) return last;
    const std::string_view first = tokens.text(start);
    if (first.starts_with("mid-")) return tokens.after_words(start, 4, last);
    const char c = first.front();
    if (!is_ascii_digit(c) && c != '-' && c != '\'') return start;
    // Around "+" or "x" stand two numbers (three words). The first "-" splits:
    // the side before it is seven words at most (a time); the side after it
    // is a time, a measure or a number, as far as those reach from there.
    const std::size_t three = tokens.after_words(start, 3, last);
    const std::size_t eight = tokens.after_words(start, 8, last);
    std::size_t dash = start;
    const auto holds_dash = [&tokens](std::size_t i) {
        const std::string_view token = tokens.text(i);
        return token.find('-') != std::string_view::npos || token.find("\u2013") != std::string_view::npos;
    };
    while (dash < eight && !holds_dash(dash)) ++dash;
    if (dash == eight) return three;
    if (tokens.text(dash) != "-" && tokens.text(dash) != "\u2013") return std::max(three, tokens.after_words(dash, 8, last));
    const std::size_t right = dash + 1;
    if (right == last) return last;
    return std::max({three, time_reach(tokens, right, last), measure_reach(tokens, right, last),
                     one_word(tokens, right, last)});
}

// "1-800-FLOWERS" is one word; digit groups run over tokens of digits and
// separators; after a word that announces a number ("call"), its linking
// words and the number.
std::size_t telephone_reach(const SpanTokens& tokens, std::size_t start, std::size_t last) {
    return std::max({one_word(tokens, start, last), digit_groups(tokens, start, last),
                     telephone::after_word_reach(tokens, start, last)});
}

}  // namespace

std::optional<std::string> ratio(std::string_view span) {
    return read_ratio(span, number_to_words, "to");
}

std::span<const TnClass> convert_chain() {
    static constexpr std::array classes{
        TnClass{whitelist::parse, 100, whitelist_reach},
        TnClass{math::parse, 96, math_reach},
        TnClass{roman::parse, 94, two_words},
        TnClass{money::parse, 95, money_reach},
        TnClass{duration::parse_in_sentence, 92, duration::sentence_reach},
        TnClass{measure::parse_in_sentence, 90, measure_reach},
        TnClass{address::parse, 89, address_reach},
        TnClass{date::parse, 88, date_reach},
        TnClass{ratio, 86, digit_first_words<1>},
        TnClass{time::parse, 85, time_reach},
        TnClass{fraction::parse, 81, fraction_reach},
        TnClass{electronic::parse, 82, one_word},
        TnClass{range::parse, 79, range_reach},
        TnClass{telephone::parse_in_sentence, 78, telephone_reach},
        TnClass{ordinal::parse, 75, one_word},
        TnClass{decimal::parse, 73, decimal_reach},
        TnClass{cardinal::parse, 70, grouped_number},
        TnClass{serial::parse, 65, one_word},
        TnClass{word::parse, 60, one_word},
    };
    return classes;
}

std::span<const TnClass> expression_chain() {
    static constexpr std::array classes{
        TnClass{whitelist::parse, 100},
        TnClass{math::parse, 96},
        TnClass{roman::parse, 94},
        TnClass{money::parse, 95},
        TnClass{duration::parse, 91},
        TnClass{measure::parse, 90},
        TnClass{date::parse, 88},
        TnClass{ratio, 86},
        TnClass{time::parse, 85},
        TnClass{fraction::parse, 81},
        TnClass{electronic::parse, 82},
        TnClass{range::parse, 79},
        TnClass{telephone::parse, 78},
        TnClass{ordinal::parse, 75},
        TnClass{decimal::parse, 73},
        TnClass{cardinal::parse, 70},
    };
    return classes;
}

}  // namespace textnorm::tn::en
