/*
 * Reads an amount of money, such as "$5.50", "$2.5M" or "$5/h", into English words, or returns
 * nothing when it cannot. parse takes off a known period after a slash and leaves the rest to
 * amount. amount finds the currency sign, lets split_scale separate a word or letter like
 * "million" or "M", and then words the number. Unscaled numbers with a point go to with_point,
 * which chooses between whole units with cents and a spelled-out fraction. Whole values are read
 * as signed 64-bit numbers, and one that does not fit ends the reading.
 */
#include "textnorm/tn/en/money.h"

#include "textnorm/text_util.h"
#include "textnorm/tn/digit_groups.h"
#include "textnorm/tn/en/number_words.h"
#include "textnorm/tn/en/strip_commas.h"
#include "textnorm/tn/integer_text.h"
#include "trim_end.h"

#include <array>

namespace textnorm::tn::en::money {

namespace {

// "US$" before "$" so the longer sign wins.
constexpr std::array<Currency, 6> kCurrencyRows{{
    {"US$", "us dollar", "us dollars", "cent", "cents"},
    {"$", "dollar", "dollars", "cent", "cents"},
    {"\u20AC", "euro", "euros", "cent", "cents"},
    {"\u00A3", "pound", "pounds", "penny", "pence"},
    {"\u00A5", "yen", "yen", "sen", "sen"},
    {"\u20A9", "won", "won", "jeon", "jeon"},
}};

// split_scale matches these as endings in exactly this lower-case spelling. Just the one-letter
// short forms are accepted in either case.
constexpr std::array<std::string_view, 4> kScaleWords = {"trillion", "billion", "million", "thousand"};

// parse compares the written form exactly, so "$5/h" gives "five dollars per hour" but "$5/H" does
// not match a row.
constexpr std::array<Period, 23> kPeriods{{
    {"d", "day"},     {"day", "day"},     {"mo", "month"},  {"month", "month"}, {"wk", "week"},
    {"week", "week"}, {"yr", "year"},     {"year", "year"}, {"hr", "hour"},     {"h", "hour"},
    {"hour", "hour"}, {"sec", "second"},  {"min", "minute"}, {"kg", "kilogram"}, {"g", "gram"},
    {"lb", "pound"},  {"oz", "ounce"},    {"l", "liter"},   {"gal", "gallon"},  {"km", "kilometer"},
    {"mi", "mile"},   {"ft", "foot"},     {"person", "person"},
}};

// A loose test of the characters alone; "1,,2" passes. It keeps split_scale from taking a scale
// off text that is not a number.
bool qualifies(std::string_view number) {
    return !number.empty() && number.find_first_not_of("0123456789,.") == std::string_view::npos;
}

// A run of ASCII digits read as a signed 64-bit value; nothing for any other text.
std::optional<std::int64_t> read_digits(std::string_view digits) {
    if (!all_ascii_digits(digits)) return std::nullopt;
    return parse_i64(digits);
}

// Both views point into the text given to split_scale or into constant strings, so a Scaled must
// not outlive that text.
struct Scaled {
    std::string_view number;
    std::string_view scale;  // empty when there is none
};

// Looks for a full scale word first, then for a single letter: "5 million" and "5M" both give "5"
// with "million". Without a match the whole amount comes back with an empty scale.
Scaled split_scale(std::string_view amount) {
    Scaled out{amount, {}};
    bool found = false;
    for (const auto word : kScaleWords) {
        if (!amount.ends_with(word)) continue;
        const std::string_view before = detail::trim_end(amount.substr(0, amount.size() - word.size()));
        if (qualifies(before)) {
            out = {before, word};
            found = true;
            break;
        }
    }
    if (!found && !amount.empty()) {
        // Setting this bit turns an ASCII capital into its small letter, so "K" and "k" compare
        // alike. No character other than the two cases of a letter can end up as that letter.
        const char last = static_cast<char>(amount.back() | 0x20);
        const std::string_view before = detail::trim_end(amount.substr(0, amount.size() - 1));
        const std::string_view word = last == 'k'   ? "thousand"
                                      : last == 'm' ? "million"
                                      : last == 'b' ? "billion"
                                      : last == 't' ? "trillion"
                                                    : "";
        if (!word.empty() && qualifies(before)) out = {before, word};
    }
    // Drops one closing point, as in "$5." at the end of a sentence, whether or not a scale was
    // found.
    if (out.number.ends_with('.')) out.number.remove_suffix(1);
    return out;
}

std::string phrase(std::int64_t count, std::string_view singular, std::string_view plural) {
    if (count == 1) return "one " + std::string(singular);
    return amount_to_words(count) + ' ' + std::string(plural);
}

// From the split at the first "." on: whole units and cents, or a spelled fraction.
std::optional<std::string> with_point(std::string_view number, const Currency& currency) {
    const std::size_t dot = number.find('.');
    const std::string whole = strip_commas(number.substr(0, dot));
    const std::string_view written_fraction = number.substr(dot + 1);
    // Trailing zeros are ignored when the reading is chosen, so "5.5", "5.50" and "5.500" all
    // become "five dollars fifty cents". The fraction as written is kept, because a spelled-out
    // one speaks its zeros: "5.1250" is "five point one two five zero dollars".
    std::string_view fraction = written_fraction;
    while (fraction.ends_with('0')) fraction.remove_suffix(1);
    const std::string plural(currency.unit_plural);

    // More than two digits cannot be said as cents, so they are spelled one by one after "point".
    if (fraction.size() > 2) {
        const std::string spelled = spell_digits(written_fraction);
        if (whole.empty()) return "point " + spelled + ' ' + plural;
        const auto units = read_digits(whole);
        if (!units) return std::nullopt;
        return amount_to_words(*units) + " point " + spelled + ' ' + plural;
    }
    std::int64_t units = 0;
    if (!whole.empty()) {
        const auto read = read_digits(whole);
        if (!read) return std::nullopt;
        units = *read;
    }
    std::int64_t cents = 0;
    if (!fraction.empty()) {
        const auto read = read_digits(fraction);
        if (!read) return std::nullopt;
        // A single digit counts tenths: "5.5" has 50 cents, while "5.05" keeps both digits and has
        // 5.
        cents = fraction.size() == 1 ? *read * 10 : *read;
    }
    // Parts that are zero are left out: "5.00" is "five dollars" and "0.50" is "fifty cents". When
    // both are zero something must still be spoken, hence "zero dollars".
    if (units == 0 && cents == 0) return "zero " + plural;
    if (cents == 0) return phrase(units, currency.unit_singular, currency.unit_plural);
    const std::string minor = phrase(cents, currency.minor_singular, currency.minor_plural);
    if (units == 0) return minor;
    return phrase(units, currency.unit_singular, currency.unit_plural) + ' ' + minor;
}

std::optional<std::string> amount(std::string_view s) {
    const Currency* currency = nullptr;
    for (const Currency& candidate : CURRENCIES) {
        if (s.starts_with(candidate.sign)) {
            currency = &candidate;
            break;
        }
    }
    if (currency == nullptr) return std::nullopt;
    const std::string_view rest = text::trim(s.substr(currency->sign.size()));
    if (rest.empty()) return std::nullopt;
    const Scaled scaled = split_scale(rest);
    const std::string_view number = scaled.number;
    const std::string plural(currency->unit_plural);

    // With a scale the unit is always plural and cents are not used: "$1 million" is "one million
    // dollars" and "$2.5M" is "two point five million dollars".
    if (!scaled.scale.empty()) {
        const std::string scale(scaled.scale);
        const std::size_t dot = number.find('.');
        if (dot == std::string_view::npos) {
            const auto value = read_digits(strip_commas(number));
            if (!value) return std::nullopt;
            return number_to_words(*value) + ' ' + scale + ' ' + plural;
        }
        const std::string_view fraction = number.substr(dot + 1);
        if (fraction.find('.') != std::string_view::npos) return with_point(number, *currency);
        const auto value = read_digits(number.substr(0, dot));
        // Digits to speak after "point", else the words would hold a gap.
        if (!value || spell_digits(fraction).empty()) return std::nullopt;
        return number_to_words(*value) + " point " + spell_digits(fraction) + ' ' + scale + ' ' + plural;
    }

    // The grouping is checked before commas are stripped, since nothing would show afterwards
    // where they stood.
    if (!is_grouped_number(number)) return std::nullopt;
    if (number.find('.') != std::string_view::npos) return with_point(number, *currency);
    const auto value = read_digits(strip_commas(number));
    if (!value) return std::nullopt;
    const std::string_view unit = *value == 1 ? currency->unit_singular : currency->unit_plural;
    return amount_to_words(*value) + ' ' + std::string(unit);
}

}  // namespace

const std::span<const Currency> CURRENCIES{kCurrencyRows};
const std::span<const Period> PERIODS{kPeriods};

// Puts "and" in the last three digits only: 1005 is "one thousand and five" and 1234 is "one
// thousand two hundred and thirty four". number_to_words_and alone would say "one thousand five"
// for the first, which is why the thousands are split off here.
std::string amount_to_words(std::int64_t n) {
    // Zero and negative values leave first, because the casts to an unsigned type below need a
    // positive number.
    if (n <= 0) return number_to_words(n);
    if (n < 1000) return number_to_words_and(static_cast<Uint128>(n));
    const std::int64_t rest = n % 1000;
    const std::string thousands = number_to_words(n - rest);
    if (rest == 0) return thousands;
    if (rest < 100) return thousands + " and " + number_to_words(rest);
    return thousands + ' ' + number_to_words_and(static_cast<Uint128>(rest));
}

std::optional<std::string> parse(std::string_view span) {
    const std::string_view s = text::trim(span);
    if (s.empty()) return std::nullopt;
    if (const std::size_t slash = s.find('/'); slash != std::string_view::npos) {
        const std::string_view period = text::trim(s.substr(slash + 1));
        for (const Period& candidate : kPeriods) {
            // An unknown period, or a left side that amount refuses, does not end the reading; the
            // loop runs on and the whole text is tried as an amount.
            if (candidate.written != period) continue;
            // The left side has no "/", so this goes one level deep at most.
            if (auto left = amount(text::trim(s.substr(0, slash)))) {
                return *left + " per " + std::string(candidate.word);
            }
        }
    }
    return amount(s);
}

}  // namespace textnorm::tn::en::money
