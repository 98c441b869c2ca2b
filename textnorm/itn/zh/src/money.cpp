/*
 * Turns an amount followed by a currency name into the currency's symbol followed by the amount in
 * digits. The public entry point runs one pass over the whole text per table entry, each pass
 * working on the output of the one before. A pass looks for the currency name, walks back over the
 * numeral and point characters in front of it, and hands that run to the amount formatters, which
 * treat runs with a point and whole numbers separately. Names with no amount in front stay as they
 * are.
 */
#include "textnorm/itn/zh/money.h"

#include "numerals.h"
#include "zh_text.h"

#include "textnorm/text_util.h"

#include <algorithm>
#include <array>

namespace textnorm::itn::zh::money {

namespace {

struct Currency {
    std::u32string_view name;
    std::string_view symbol;
};

// Longer names before the bare "元".
constexpr std::array<Currency, 7> kCurrencies = {{
    {U"印度卢布", "\xE2\x82\xB9"},
    {U"美元", "US$"},
    {U"欧元", "\xE2\x82\xAC"},
    {U"英镑", "\xC2\xA3"},
    {U"韩元", "\xE2\x82\xA9"},
    {U"日元", "JPY\xC2\xA5"},
    {U"元", "\xC2\xA5"},
}};

bool is_amount_char(char32_t cp) { return detail::is_numeral(cp) || detail::is_point(cp); }

// "公元" and "纪元" are era names, never money.
bool is_era_yuan(const detail::Chars& chars, std::size_t at, std::u32string_view name) {
    return name == U"元" && at > 0 && (chars[at - 1] == U'公' || chars[at - 1] == U'纪');
}

std::optional<std::string> format_decimal(std::u32string_view run, std::size_t point) {
    const std::u32string_view whole = run.substr(0, point);
    std::u32string_view fraction = run.substr(point + 1);
    if (whole.empty() || fraction.empty()) return std::nullopt;
    const auto value = detail::read_numeral(whole);
    if (!value) return std::nullopt;
    std::optional<char32_t> unit;
    // Just one multiplier comes off the end. In 三点五万亿 the 亿 is removed, the 万 left behind has no
    // digit value, and the whole run is declined.
    if (detail::is_group_multiplier(fraction.back())) {
        unit = fraction.back();
        fraction.remove_suffix(1);
        if (fraction.empty()) return std::nullopt;
    }
    std::string out = detail::to_digits(*value);
    out.push_back('.');
    for (const char32_t cp : fraction) {
        // Only digits may follow the point: dropping a second point or a
        // multiplier would give a different amount.
        const auto digit = detail::digit_value(cp);
        if (!digit) return std::nullopt;
        out.push_back(static_cast<char>('0' + *digit));
    }
    if (unit) text::append_utf8(out, *unit);
    return out;
}

std::optional<std::string> format_integer(std::u32string_view run) {
    const auto plain = [](std::u32string_view s) -> std::optional<std::string> {
        const auto value = detail::read_numeral(s);
        if (!value) return std::nullopt;
        return detail::to_digits(*value);
    };
    if (std::any_of(run.begin(), run.end(), detail::is_yi)) return plain(run);
    const auto wan = std::find_if(run.begin(), run.end(), detail::is_wan);
    if (wan == run.end()) return plain(run);
    const auto at = static_cast<std::size_t>(wan - run.begin());
    // A run that starts with 万 counts as one 万, so 万元 becomes ¥1万.
    const std::optional<std::uint64_t> coef =
        at == 0 ? std::optional<std::uint64_t>{1} : detail::read_numeral(run.substr(0, at));
    if (!coef) return std::nullopt;
    const std::u32string_view after = run.substr(at + 1);
    // The multiplier is kept when nothing, or a lone 零, follows it: 三万零 gives 3万. With more behind
    // it, as in 三万五千, the run goes to plain for full digits.
    if (after.empty() || (after.size() == 1 && after[0] == detail::kLing)) {
        std::string out = detail::to_digits(*coef);
        text::append_utf8(out, *wan);
        return out;
    }
    return plain(run);
}

std::optional<std::string> format_amount(std::u32string_view run) {
    std::size_t point = run.find(U'点');
    if (point == std::u32string_view::npos) point = run.find(U'點');
    if (point != std::u32string_view::npos) return format_decimal(run, point);
    return format_integer(run);
}

std::string rewrite_currency(std::string_view text, const Currency& currency) {
    const detail::Chars chars = detail::decode(text);
    std::string out;
    out.reserve(text.size());
    // Code points before this index are already in out; the stretch after it is copied from the
    // original bytes once a later amount or the end of the text is reached.
    std::size_t copied = 0;
    std::size_t floor = 0;  // end of the previous occurrence
    std::size_t i = 0;
    while (i < chars.size()) {
        if (!detail::matches_at(chars, i, currency.name)) {
            ++i;
            continue;
        }
        const std::size_t after = i + currency.name.size();
        if (!is_era_yuan(chars, i, currency.name)) {
            std::size_t amount = i;
            while (amount > floor && is_amount_char(chars[amount - 1])) --amount;
            if (amount < i) {
                out.append(chars.bytes(text, copied, amount));
                out.append(currency.symbol);
                if (auto written = format_amount(chars.view(amount, i))) {
                    out.append(*written);
                } else {
                    // The symbol is already written at this point, so a declined run keeps its own
                    // characters behind it: 三点五万亿元 becomes ¥三点五万亿.
                    out.append(chars.bytes(text, amount, i));
                }
                copied = after;
            }
        }
        i = after;
        floor = after;
    }
    out.append(chars.bytes(text, copied, chars.size()));
    return out;
}

}  // namespace

std::string process(std::string_view text) {
    std::string current(text);
    for (const auto& currency : kCurrencies) current = rewrite_currency(current, currency);
    return current;
}

std::optional<std::string> digit_char_to_string(std::string_view character) {
    const detail::Chars chars = detail::decode(character);
    // Empty text and text of several characters are declined here; a multiplier such as 十 passes
    // this check but has no digit value.
    if (chars.size() != 1) return std::nullopt;
    const auto digit = detail::digit_value(chars[0]);
    if (!digit) return std::nullopt;
    return std::string(1, static_cast<char>('0' + *digit));
}

}  // namespace textnorm::itn::zh::money
