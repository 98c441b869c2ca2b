#include "textnorm/tn/ja/measure.h"

#include "textnorm/text_util.h"
#include "textnorm/tn/digit_groups.h"
#include "textnorm/tn/integer_text.h"
#include "textnorm/tn/ja/number_words.h"
#include "textnorm/tn/number_chars.h"
#include "textnorm/tn/scaled_decimal.h"
#include "textnorm/tn/unit_candidates.h"

#include <iterator>
#include <limits>

namespace textnorm::tn::ja::measure {

namespace {

constexpr UnitRow kUnits[] = {
    {"mm", {"mirimeetoru"}},
    {"cm", {"senchimeetoru"}},
    {"m", {"meetoru"}},
    {"km", {"kiromeetoru"}},
    {"in", {"inchi"}},
    {"ft", {"fiito"}},
    {"mi", {"mairu"}},
    {"mg", {"miriguramu"}},
    {"g", {"guramu"}},
    {"kg", {"kiroguramu"}},
    {"lb", {"pondo"}},
    {"oz", {"onsu"}},
    {"t", {"ton"}},
    {"ml", {"miririttoru"}},
    {"l", {"rittoru"}},
    {"%", {"paasento"}},
    {"kHz", {"kiroherutsu"}},
    {"GHz", {"gigaherutsu"}},
    {"L", {"rittoru"}},
    {"km/h", {"kiromeetoru mai ji"}},
    {"mph", {"mairu mai ji"}},
    {"m/s", {"meetoru mai byou"}},
    {"s", {"byou"}},
    {"sec", {"byou"}},
    {"min", {"fun"}},
    {"h", {"jikan"}},
    {"hr", {"jikan"}},
    {"\u00B0C", {"do"}},
    {"\u00B0F", {"do"}},
    {"\u2103", {"do"}},
    {"\u2109", {"do"}},
    {"KB", {"kirobaito"}},
    {"MB", {"megabaito"}},
    {"GB", {"gigabaito"}},
    {"TB", {"terabaito"}},
    {"Hz", {"herutsu"}},
    {"MHz", {"megaherutsu"}},
};
static_assert(std::size(kUnits) == 37);

// Words of a signed integer given as its sign and magnitude digits. The
// magnitude of the smallest 64-bit value fits only when negative.
std::optional<std::string> signed_words(std::string_view digits, bool negative) {
    const auto magnitude = parse_u64(digits);
    constexpr std::uint64_t max = std::numeric_limits<std::int64_t>::max();
    if (!magnitude || *magnitude > max + (negative ? 1 : 0)) return std::nullopt;
    const std::string words = *magnitude == 0 ? "zero" : number_to_words_unsigned(*magnitude);
    return negative ? "mainasu " + words : words;
}

// The spoken number of a measure, or nothing when it is no number.
std::optional<std::string> number_text(std::string_view n, bool negative) {
    if (!is_grouped_number(n)) return std::nullopt;
    std::string c = keep_number_chars(n);
    char mark = c.find(',') != std::string::npos ? ',' : '.';
    if (mark == ',' && has_thousands_commas(c)) {
        // "1,000 km" groups thousands; its commas are not a decimal mark.
        std::erase(c, ',');
        mark = '.';
    }
    const std::size_t at = c.find(mark);
    if (at == std::string::npos) return signed_words(c, negative);
    if (c.find(mark, at + 1) != std::string::npos) return std::nullopt;
    // An empty integer piece (".5") is zero.
    const std::string_view integer_piece = std::string_view(c).substr(0, at);
    auto integer = signed_words(integer_piece.empty() ? "0" : integer_piece, negative);
    if (!integer) return std::nullopt;
    return *integer + " ten " + spell_digits(std::string_view(c).substr(at + 1));
}

// The number before the unit in words, then the unit's reading.
std::optional<std::string> speak_with_unit(std::string_view n, const UnitInfo& unit) {
    const bool negative = n.starts_with('-');
    if (negative) n = text::trim(n.substr(1));
    auto number = number_text(n, negative);
    if (!number) return std::nullopt;
    return *number + " " + std::string(unit.reading);
}

}  // namespace

const std::span<const UnitRow> UNITS{kUnits};

std::optional<std::string> parse(std::string_view span) {
    return detail::speak_measure(UNITS, span, speak_with_unit);
}

}  // namespace textnorm::tn::ja::measure
