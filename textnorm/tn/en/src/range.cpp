#include "textnorm/tn/en/range.h"

#include "textnorm/text_util.h"
#include "textnorm/tn/en/cardinal.h"
#include "textnorm/tn/en/date.h"
#include "textnorm/tn/en/decimal.h"
#include "textnorm/tn/en/measure.h"
#include "textnorm/tn/en/money.h"
#include "textnorm/tn/en/telephone.h"
#include "textnorm/tn/en/time.h"
#include "textnorm/tn/integer_text.h"

#include <array>

namespace textnorm::tn::en::range {

namespace {

constexpr std::string_view kEnDash = "\u2013";

constexpr std::array<char32_t, 5> kCurrencySigns = {U'$', U'\u00A3', U'\u00A5', U'\u20A9', U'\u20AC'};

bool starts_with_currency(std::string_view s) {
    const auto cps = text::code_points(s);
    if (cps.empty()) return false;
    for (const char32_t sign : kCurrencySigns) {
        if (cps.front().cp == sign) return true;
    }
    return false;
}

struct Sides {
    std::string_view left;
    std::string_view right;
};

Sides split_at(std::string_view s, std::size_t at) {
    return {text::trim(s.substr(0, at)), text::trim(s.substr(at + 1))};
}

std::string joined(const std::string& left, std::string_view separator, const std::string& right) {
    return left + ' ' + std::string(separator) + ' ' + right;
}

// Both sides read by one class, joined; nothing when either side fails.
template <class Parse>
std::optional<std::string> both(Parse parse_side, const Sides& sides, std::string_view separator) {
    auto left = parse_side(sides.left);
    if (!left) return std::nullopt;
    auto right = parse_side(sides.right);
    if (!right) return std::nullopt;
    return joined(*left, separator, *right);
}

// "1990s", "'90s": digits once the "s" and one leading apostrophe are gone.
bool is_decade(std::string_view s) {
    if (!s.ends_with('s')) return false;
    s.remove_suffix(1);
    if (s.starts_with('\'')) s.remove_prefix(1);
    return all_ascii_digits(s);
}

std::optional<std::string> dash_range(std::string_view whole, const Sides& sides) {
    if (starts_with_currency(sides.left) && starts_with_currency(sides.right)) {
        return both(money::parse, sides, "to");
    }
    if (auto said = both(time::parse, sides, "to")) return said;
    if (auto right = measure::parse(sides.right)) {
        auto left = cardinal::parse(sides.left);
        // "2.5-3/l": a decimal before a rate, whose number is read the same way.
        if (!left && sides.right.find('/') != std::string_view::npos) left = decimal::parse(sides.left);
        if (!left) return std::nullopt;
        return joined(*left, "to", *right);
    }
    if (is_decade(sides.left) && is_decade(sides.right)) return both(date::parse, sides, "to");
    if (sides.left.size() == 4 && all_ascii_digits(sides.left) && all_ascii_digits(sides.right)) {
        const std::string left = date::verbalize_year(*parse_u32(sides.left));
        if (sides.right.size() == 4) return joined(left, "to", date::verbalize_year(*parse_u32(sides.right)));
        auto right = cardinal::parse(sides.right);
        if (!right) return std::nullopt;
        return joined(left, "to", *right);
    }
    // Digit groups a telephone number is made of ("555-1234") are no range.
    if (telephone::parse(whole)) return std::nullopt;
    // Two numbers are a range or a score ("15-25", "won 2-0"): both are said
    // with "to", so no bare dash reaches a voice.
    return both(cardinal::parse, sides, "to");
}

}  // namespace

std::optional<std::string> parse(std::string_view span) {
    const std::string_view s = text::trim(span);
    if (s.size() >= 4 && s.starts_with("mid-")) {
        auto date = date::parse(s.substr(4));
        if (!date) return std::nullopt;
        return "mid " + *date;
    }
    if (const std::size_t plus = s.find('+'); plus != std::string_view::npos) {
        const Sides sides = split_at(s, plus);
        if (!sides.left.empty() && !sides.right.empty()) return both(cardinal::parse, sides, "plus");
    }
    if (const std::size_t x = s.find('x'); x != std::string_view::npos) {
        const Sides sides = split_at(s, x);
        if (!sides.left.empty() && !sides.right.empty()) {
            if (auto said = both(cardinal::parse, sides, "x")) return said;
        }
    }
    // A hyphen, or an en dash as a score is often typeset ("2–0").
    std::size_t dash = s.find('-');
    std::size_t dash_bytes = 1;
    if (dash == std::string_view::npos) {
        dash = s.find(kEnDash);
        dash_bytes = kEnDash.size();
    }
    if (dash == std::string_view::npos) return std::nullopt;
    const Sides sides{text::trim(s.substr(0, dash)), text::trim(s.substr(dash + dash_bytes))};
    if (sides.left.empty() || sides.right.empty()) return std::nullopt;
    return dash_range(s, sides);
}

}  // namespace textnorm::tn::en::range
