/*
 * Writes spoken Spanish quantities with a unit symbol, such as "cien kilómetros por hora" as "100
 * kph", and spoken sums as equations. parse() drops spans without a unit word or "igual", then
 * tries the readings from the most specific to the plainest: equation, number and a half, fraction
 * of a unit, decimal, whole number. The readings work on views into one lower-cased string owned
 * by parse(). They share the table in UNITS(), whose row order decides which unit is tried first,
 * and the word filter used by parse() and reach() is built from it as well.
 */
#include "textnorm/itn/es/measure.h"

#include "span_text.h"

#include "textnorm/itn/es/cardinal.h"
#include "textnorm/itn/es/decimal.h"
#include "textnorm/itn/es/fraction.h"
#include "textnorm/text_util.h"

#include <array>
#include <cstdint>
#include <limits>

namespace textnorm::itn::es::measure {

namespace {

using cardinal::Int128;
using textnorm::text::trim;

std::optional<Int128> read(std::string_view text) { return cardinal::words_to_number(text); }

// The text in front of a unit word that ends it as a whole word. A unit that
// only ends a longer word ("mililitros" ends with "litros") is not that unit.
std::optional<std::string_view> before_unit(std::string_view text, std::string_view unit) {
    const auto front = detail::strip_suffix(text, unit);
    if (!front) return std::nullopt;
    if (!front->empty() && front->back() != ' ') return std::nullopt;
    return front;
}

// "ocho menos tres es igual a cinco" splits into "ocho menos tres" and "cinco", then at the
// operator, and gives "8 - 3 = 5". The result is copied from the speech and not compared with the
// operands. If one of the three numbers does not read, parse() goes on to the other readings.
std::optional<std::string> sum_or_difference(std::string_view t) {
    const auto sides = detail::split_first(t, " es igual a ");
    if (!sides) return std::nullopt;
    const std::string_view left = trim(sides->before);
    const auto result = read(trim(sides->after));
    struct Operator {
        std::string_view spoken;
        std::string_view written;
    };
    // The spaces are part of the operator, so a "menos" that opens the trimmed left side is not
    // taken for a subtraction.
    static constexpr std::array<Operator, 2> kOperators = {{{" más ", " + "}, {" menos ", " - "}}};
    for (const auto& op : kOperators) {
        const auto operands = detail::split_first(left, op.spoken);
        if (!operands) continue;
        const auto a = read(operands->before);
        const auto b = read(operands->after);
        if (!a || !b || !result) return std::nullopt;
        return detail::to_decimal(*a) + std::string(op.written) + detail::to_decimal(*b) + " = " +
               detail::to_decimal(*result);
    }
    return std::nullopt;
}

// Both members are views: the sign points to a literal, the body into the caller's text, which
// must outlive this value.
struct Signed {
    std::string_view sign;
    std::string_view body;
};

Signed split_sign(std::string_view t) {
    if (t.size() >= 6 && t.starts_with("menos ")) return {"-", t.substr(6)};
    return {"", t};
}

// "dos horas y media", "dos y media horas". Nothing when no unit matches;
// a matching unit whose number does not read also gives nothing.
std::optional<std::string> and_a_half(const Signed& s) {
    static constexpr std::array<std::string_view, 2> kHalves = {" y medio", " y media"};
    for (const auto& unit : UNITS()) {
        for (const auto word : unit.words) {
            if (s.body.find(word) == std::string_view::npos) continue;  // every reading below holds it
            for (const auto half : kHalves) {
                // The space in front of the unit makes it a whole word: " metros y medio" does not
                // match "dos kilómetros y medio", while " kilómetros y medio" leaves "dos" and
                // gives "2 1/2 km".
                const auto front = detail::strip_suffix(s.body, " " + std::string(word) + std::string(half));
                if (!front) continue;
                const auto number = read(trim(*front));
                if (!number) return std::nullopt;
                return std::string(s.sign) + detail::to_decimal(*number) + " 1/2 " +
                       std::string(unit.symbol);
            }
            // The other word order, with the half before the unit: "dos y media horas" leaves "dos
            // y media", then "dos", and gives "2 1/2 h".
            const auto front = before_unit(s.body, word);
            if (!front) continue;
            const std::string_view number_text = trim(*front);
            for (const auto half : kHalves) {
                const auto whole = detail::strip_suffix(number_text, half);
                if (!whole) continue;
                const auto number = read(trim(*whole));
                if (!number) return std::nullopt;
                return std::string(s.sign) + detail::to_decimal(*number) + " 1/2 " +
                       std::string(unit.symbol);
            }
        }
    }
    return std::nullopt;
}

// Takes the text with its sign, because fraction::parse() handles a leading "menos " itself:
// "menos tres cuartos de litro" gives "-3/4 l". A front that is no fraction does not end the
// search, unlike in and_a_half() and plain().
std::optional<std::string> fraction_of_unit(std::string_view t) {
    for (const auto& unit : UNITS()) {
        for (const auto word : unit.words) {
            // This cheap test spares building the longer needle for nearly every row.
            if (!t.ends_with(word)) continue;  // nor with " de " + word
            const auto front = detail::strip_suffix(t, " de " + std::string(word));
            if (!front) continue;
            if (const auto fraction = fraction::parse(trim(*front))) {
                return *fraction + " " + std::string(unit.symbol);
            }
        }
    }
    return std::nullopt;
}

std::optional<std::string> decimal_of_unit(std::string_view t) {
    // Without a spoken decimal comma the table is not searched at all, and the phrase is left to
    // plain().
    if (t.find(" coma ") == std::string_view::npos) return std::nullopt;
    for (const auto& unit : UNITS()) {
        for (const auto word : unit.words) {
            const auto front = before_unit(t, word);
            if (!front) continue;
            if (const auto number = decimal::parse(trim(*front))) {
                return *number + " " + std::string(unit.symbol);
            }
        }
    }
    return std::nullopt;
}

// The first unit that ends the text with something in front of it decides. If its number does not
// read, no later row is tried, which is why the order of UNITS() matters here.
std::optional<std::string> plain(const Signed& s) {
    for (const auto& unit : UNITS()) {
        for (const auto word : unit.words) {
            const auto front = before_unit(s.body, word);
            if (!front) continue;
            const std::string_view number_text = trim(*front);
            // A unit word alone, such as "horas", has no quantity and is not converted.
            if (number_text.empty()) continue;
            std::optional<Int128> number;
            if (number_text == "un" || number_text == "una") {
                number = 1;
            } else {
                number = read(number_text);
            }
            // Written as a signed 64-bit value: a larger number is no quantity.
            if (!number || *number > std::numeric_limits<std::int64_t>::max()) return std::nullopt;
            return std::string(s.sign) + detail::to_decimal(*number) + " " + std::string(unit.symbol);
        }
    }
    return std::nullopt;
}

// Every reading looks for a unit word of the table, or for "es igual a".
bool holds_es_measure_word(std::string_view token_lower) {
    // Built once, on first use, from the table, so a new row in UNITS() is picked up by parse()
    // and reach() without a change here.
    static const PhraseWords words = [] {
        std::vector<std::string_view> phrases = {"igual"};
        for (const auto& unit : UNITS()) phrases.insert(phrases.end(), unit.words.begin(), unit.words.end());
        return PhraseWords(phrases);
    }();
    return words.held_by(token_lower);
}
constexpr TokenFilter kEsMeasureWords{.any = holds_es_measure_word};

}  // namespace

// The "por hora" rows must stay above the "horas" row. "cien kilómetros por hora" also ends with
// the whole word "hora"; if that row came first, plain() would try to read "cien kilómetros por"
// as a number and give up. The other rows do not end with another row's unit as a whole word, so
// their order is free.
const std::vector<Unit>& UNITS() {
    static const std::vector<Unit> rows = {
        {{"kilómetros por hora", "kilómetro por hora"}, "kph"},
        {{"millas por hora", "milla por hora"}, "mph"},
        {{"metros por hora", "metro por hora"}, "m/h"},
        {{"metros cúbicos", "metro cúbico"}, "m³"},
        {{"kilómetros", "kilómetro"}, "km"},
        {{"centímetros", "centímetro"}, "cm"},
        {{"milímetros", "milímetro"}, "mm"},
        {{"metros", "metro"}, "m"},
        {{"kilogramos", "kilogramo", "kilos", "kilo"}, "kg"},
        {{"gramos", "gramo"}, "g"},
        {{"litros", "litro"}, "l"},
        {{"mililitros", "mililitro"}, "ml"},
        {{"horas", "hora"}, "h"},
        {{"segundos", "segundo"}, "s"},
        {{"minutos", "minuto"}, "min"},
        {{"grados farenheit", "grado farenheit"}, "° F"},
        {{"grados celsius", "grado celsius"}, "° C"},
        {{"grados", "grado"}, "°"},
        {{"por ciento", "porciento"}, "%"},
        {{"millas", "milla"}, "mi"},
    };
    return rows;
}

std::optional<std::string> parse(const SpanText& span) {
    if (!span.passes(kEsMeasureWords)) return std::nullopt;
    const std::string lowered = detail::lowered(span);
    const std::string_view t = lowered;
    // The equation is tried on the full text, before the sign is split off, since its operands are
    // read separately.
    if (auto out = sum_or_difference(t)) return out;
    const Signed s = split_sign(t);
    if (auto out = and_a_half(s)) return out;
    if (auto out = fraction_of_unit(t)) return out;
    if (auto out = decimal_of_unit(t)) return out;
    return plain(s);
}

std::size_t reach(const SentenceText& sentence, std::size_t start, std::size_t limit) {
    return detail::number_phrase_reach(sentence, start, limit, holds_es_measure_word);
}

}  // namespace textnorm::itn::es::measure
