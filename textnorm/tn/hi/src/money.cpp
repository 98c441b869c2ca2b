/*
 * Reads an amount with a currency sign and says it in romanized Hindi. The shared read_money is
 * given the sign tables, the scale words and two callbacks: with_scale for amounts with "crore",
 * "lakh" or "hazaar", and parse_amount for the rest. parse_amount splits units from sub-units and
 * leaves the wording to amount_to_words, while with_scale builds its own phrase, because a scaled
 * decimal has no paise or cents.
 */
#include "textnorm/tn/hi/money.h"

#include "textnorm/text_util.h"
#include "textnorm/tn/amount_marks.h"
#include "textnorm/tn/digit_groups.h"
#include "textnorm/tn/hi/number_words.h"
#include "textnorm/tn/integer_text.h"
#include "textnorm/tn/money_reader.h"

#include <algorithm>
#include <array>

namespace textnorm::tn::hi::money {

// The sign tables below point at these objects instead of holding copies, so several signs can
// share one currency.
const CurrencyInfo RUPEE{"rupaya", "rupaye", "paisa", "paise"};
const CurrencyInfo DOLLAR{"dollar", "dollar", "cent", "cents"};
const CurrencyInfo EURO{"euro", "euro", "cent", "cents"};
const CurrencyInfo POUND{"pound", "pound", "penny", "pence"};
const CurrencyInfo YEN{"yen", "yen", "sen", "sen"};

namespace {

constexpr std::string_view kRupeeSign = "₹";
constexpr std::string_view kEuroSign = "€";

using Sign = CurrencySign<CurrencyInfo>;

// Tried in this order; "Rs." before "Rs" so the full stop belongs to the sign.
const std::array<Sign, 7> kPrefixes{{
    {kRupeeSign, &RUPEE},
    {"Rs.", &RUPEE},
    {"Rs", &RUPEE},
    {"$", &DOLLAR},
    {kEuroSign, &EURO},
    {"£", &POUND},
    {"¥", &YEN},
}};

const std::array<Sign, 4> kSuffixes{{
    {kRupeeSign, &RUPEE},
    {"INR", &RUPEE},
    {kEuroSign, &EURO},
    {"EUR", &EURO},
}};

constexpr std::array<std::string_view, 3> kScaleWords{"crore", "lakh", "hazaar"};

// "1.5" with "crore" and RUPEE gives "ek dashmlav paanch crore rupaye": the fraction is spelled
// digit by digit and the currency is always plural. Empty or overflowing whole parts return
// nullopt.
std::optional<std::string> with_scale(std::string_view number, std::string_view scale, const CurrencyInfo& currency) {
    std::string out;
    const auto points = std::count(number.begin(), number.end(), '.');
    if (points == 1) {
        const std::size_t point = number.find('.');
        const std::string_view integer = number.substr(0, point);
        if (integer.empty()) return std::nullopt;
        const auto value = parse_i64(integer);
        if (!value) return std::nullopt;
        out = number_to_words(*value) + " dashmlav " + spell_digits(number.substr(point + 1));
    } else {
        // Several points only group digits; the scale word is kept.
        const std::string digits = keep_ascii_digits(number);
        if (digits.empty()) return std::nullopt;
        const auto value = parse_i64(digits);
        if (!value) return std::nullopt;
        out = number_to_words(*value);
    }
    out += ' ';
    out += scale;
    out += ' ';
    out += currency.unit_plural;
    return out;
}

}  // namespace

// A part that is zero is left out: 10 and 50 give "das rupaye aur pachaas paise", 1 and 0 give "ek
// rupaya", 0 and 1 give "ek paisa". Only when both are zero is the zero spoken, with the plural
// unit.
std::string amount_to_words(std::int64_t units, std::int64_t subunits, const CurrencyInfo& currency) {
    const std::string_view unit_name = units == 1 ? currency.unit_singular : currency.unit_plural;
    const std::string_view subunit_name = subunits == 1 ? currency.subunit_singular : currency.subunit_plural;
    if (units != 0 && subunits != 0) {
        return number_to_words(units) + " " + std::string(unit_name) + " aur " + number_to_words(subunits) + " " +
               std::string(subunit_name);
    }
    if (units != 0) return number_to_words(units) + " " + std::string(unit_name);
    if (subunits != 0) return number_to_words(subunits) + " " + std::string(subunit_name);
    return "shunya " + std::string(currency.unit_plural);
}

std::optional<std::string> parse_amount(std::string_view amount, const CurrencyInfo& currency) {
    if (amount.empty()) return std::nullopt;
    const std::size_t point = amount.find('.');
    // Exactly one point is a decimal mark. With two or more, control falls through and they count
    // as grouping, so "1.000.000" is read as 1000000, "das lakh".
    if (point != std::string_view::npos && amount.find('.', point + 1) == std::string_view::npos) {
        std::int64_t units = 0;
        // No digit before the point leaves units at 0, so ".50" in rupees is "pachaas paise".
        // Digits too large for 64 bits fail the whole amount.
        if (const std::string digits = keep_ascii_digits(amount.substr(0, point)); !digits.empty()) {
            const auto value = parse_i64(digits);
            if (!value) return std::nullopt;
            units = *value;
        }
        const auto subunits = read_cents(amount.substr(point + 1));
        if (!subunits) return std::nullopt;
        return amount_to_words(units, *subunits, currency);
    }
    // Commas and repeated points drop out here, so "1,00,000" becomes 100000.
    const std::string digits = keep_ascii_digits(amount);
    if (digits.empty()) return std::nullopt;
    const auto units = parse_i64(digits);
    if (!units) return std::nullopt;
    return amount_to_words(*units, 0, currency);
}

std::optional<std::string> parse(std::string_view span) {
    static const MoneyWords<CurrencyInfo> kWords{
        .before = kPrefixes,
        .after = kSuffixes,
        .scales = kScaleWords,
        .with_scale = with_scale,
        .amount = parse_amount,
    };
    return read_money(span, kWords);
}

// Uses the same prefix table as parse, so a sign added there is known both when the span is
// measured and when it is read.
std::size_t reach(const SpanTokens& tokens, std::size_t start, std::size_t last) {
    return sign_first_or_number_then_unit(tokens, start, last, kPrefixes);
}

}  // namespace textnorm::tn::hi::money
