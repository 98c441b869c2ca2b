/*
 * Turns a spoken number with a German unit into digits and a unit symbol, such as "zehn kilometer
 * pro stunde" into "10 km/h". parse tries the forms from the most specific to the plainest: a bare
 * "pro" rate, speeds, areas and volumes, then single units with an optional minus. Each form cuts
 * off its unit words and gives what stands before them to parse_number, which picks the fraction,
 * decimal or cardinal reader.
 */
#include "textnorm/itn/de/measure.h"

#include "de_text.h"
#include "textnorm/itn/de/cardinal.h"
#include "textnorm/itn/de/decimal.h"
#include "textnorm/itn/de/fraction.h"

#include <array>
#include <utility>

namespace textnorm::itn::de::measure {

namespace {

using Unit = std::pair<std::string_view, std::string_view>;

// Longer words come before the words they end with, so the first suffix
// match is the longest unit word.
constexpr std::array<Unit, 27> kUnits = {{
    {"kilowattstunden", "kwh"}, {"kilowattstunde", "kwh"}, {"mikrometer", "\xCE\xBCm"},
    {"millimeter", "mm"},       {"zentimeter", "cm"},      {"kilometer", "km"},
    {"millivolt", "mv"},        {"milliliter", "ml"},      {"kilogramm", "kg"},
    {"milligramm", "mg"},       {"meter", "m"},            {"gramm", "g"},
    {"tonnen", "t"},            {"tonne", "t"},            {"liter", "l"},
    {"stunden", "h"},           {"stunde", "h"},           {"minuten", "min"},
    {"minute", "min"},          {"sekunden", "s"},         {"sekunde", "s"},
    {"hertz", "hz"},            {"volt", "v"},             {"watt", "w"},
    {"fuß", "ft"},              {"fuss", "ft"},            {"prozent", "%"}}};

constexpr std::array<Unit, 4> kAreaVolume = {{{"quadrat kilometer", "km²"},
                                              {"quadrat meter", "m²"},
                                              {"kubik zentimeter", "cm³"},
                                              {"kubik meter", "m³"}}};

constexpr std::array<Unit, 2> kSpeeds = {{{"kilometer pro stunde", "km/h"},
                                          {"meter pro sekunde", "m/s"}}};

constexpr std::array<std::string_view, 4> kScales = {"millionen", "million", "milliarden",
                                                     "milliarde"};

template <std::size_t N>
std::optional<std::string_view> symbol_of(std::string_view spoken, const std::array<Unit, N>& table) {
    // Compares the whole text, unlike the suffix matches used elsewhere here, so nothing may stand
    // beside the unit after "pro".
    for (const auto& [word, symbol] : table) {
        if (spoken == word) return symbol;
    }
    return std::nullopt;
}

// "fünf pro stunde" -> "5 /h".
std::optional<std::string> per_unit(std::string_view t) {
    // In "zehn pro stunde" the match is at 4, so the unit starts at 4 + 5 = 9, past both spaces.
    // "zehn kilometer pro stunde" has the same shape, but "zehn kilometer" is no number, so it
    // falls through to the speed table.
    const std::size_t pro = t.find(" pro ");
    if (pro == std::string_view::npos) return std::nullopt;
    const std::string_view left = detail::trim(t.substr(0, pro));
    const std::string_view right = detail::trim(t.substr(pro + 5));
    auto symbol = symbol_of(right, kUnits);
    if (!symbol) symbol = symbol_of(right, kAreaVolume);
    if (!symbol) return std::nullopt;
    const auto number = parse_number(left);
    if (!number) return std::nullopt;
    return *number + " /" + std::string(*symbol);
}

// The first phrase of the table that ends t, with the number before it.
template <std::size_t N>
std::optional<std::string> phrase_unit(std::string_view t, const std::array<Unit, N>& table) {
    for (const auto& [phrase, symbol] : table) {
        if (!t.ends_with(phrase)) continue;
        const auto number = parse_number(detail::before_suffix(t, phrase));
        // Ends the search of this table only; parse still goes on to its later forms.
        if (!number) return std::nullopt;
        return *number + " " + std::string(symbol);
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> parse_number(std::string_view text) {
    if (text.empty()) return std::nullopt;
    if (auto fraction = fraction::parse(text)) return fraction;
    // Once "komma" occurs, the decimal reader's answer is final, even when it is empty.
    if (text.find("komma") != std::string_view::npos) return decimal::parse(text);
    for (const auto scale : kScales) {
        if (!text.ends_with(scale)) continue;
        // The scale stays a word: "fünf millionen" gives "5 millionen", not a row of zeros. It
        // must therefore be checked before the plain cardinal below. If the words before the scale
        // do not read, the whole text still gets that cardinal attempt.
        if (const auto value = cardinal::words_to_number(detail::before_suffix(text, scale))) {
            return detail::to_decimal(*value) + " " + std::string(scale);
        }
    }
    if (const auto value = cardinal::words_to_number(text)) return detail::to_decimal(*value);
    if (text == "null") return "0";
    return std::nullopt;
}

std::optional<std::string> parse(const SpanText& span) {
    const std::string lowered = detail::lowered(span);
    std::string_view t = lowered;
    // The phrase tables have to run before kUnits. In "zwei quadrat meter" the suffix "meter"
    // would match there, leave "zwei quadrat" as the number and end in no result.
    if (auto result = per_unit(t)) return result;
    if (auto result = phrase_unit(t, kSpeeds)) return result;
    if (auto result = phrase_unit(t, kAreaVolume)) return result;

    std::string_view sign;
    if (t.starts_with("minus ")) {
        sign = "-";
        t.remove_prefix(6);
    }
    // The first suffix match decides, with no second try. "zwei kilometer" meets "kilometer" first
    // and gives "2 km"; were "meter" listed earlier, "zwei kilo" would be left and the reading
    // lost.
    for (const auto& [word, symbol] : kUnits) {
        if (!t.ends_with(word)) continue;
        const auto number = parse_number(detail::before_suffix(t, word));
        if (!number) return std::nullopt;
        return std::string(sign) + *number + " " + std::string(symbol);
    }
    return std::nullopt;
}

namespace {

// Every reading ends with a unit word, or has one after "pro".
bool holds_de_unit_word(std::string_view token_lower) {
    // Built once, on the first call. kUnits alone is enough because the last word of each speed,
    // area and volume phrase is also listed there; a new phrase ending in some other word needs an
    // entry that covers it. The views stay valid because they point at string literals.
    static const PhraseWords words = [] {
        std::vector<std::string_view> names;
        for (const auto& [word, symbol] : kUnits) names.push_back(word);
        return PhraseWords(names);
    }();
    return words.held_by(token_lower);
}

}  // namespace

std::size_t reach(const SentenceText& sentence, std::size_t start, std::size_t limit) {
    return detail::number_phrase_reach(sentence, start, limit, holds_de_unit_word);
}

}  // namespace textnorm::itn::de::measure
