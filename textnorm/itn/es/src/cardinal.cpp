/*
 * Turns Spanish number words into integers and those into digits. parse lower-cases the span,
 * peels off a leading comma and hands the rest to parse_words, which settles ranges, lone small
 * digits, the article and the sign before asking words_to_number for a value. words_to_number
 * checks each word against constant tables and sums in 128 bits, giving nothing on a foreign word
 * or on overflow. The date and decimal converters call words_to_number too, so a changed table
 * entry also changes what they read. reach tests tokens against the same tables to bound how long
 * a span may grow.
 */
#include "textnorm/itn/es/cardinal.h"

#include "span_text.h"

#include "textnorm/text_util.h"

#include <algorithm>
#include <array>

namespace textnorm::itn::es::cardinal {

namespace {

// The tables go up to 10^24, beyond the range of 64 bits, hence the 128-bit type. The loop has no
// overflow check of its own; 10^38 is the largest power that fits.
constexpr Int128 pow10(int exponent) {
    Int128 value = 1;
    for (int i = 0; i < exponent; ++i) value *= 10;
    return value;
}

// Two-word phrases read as one word: replaced by marker words first.
struct Compound {
    std::string_view phrase;
    // The underscore keeps the marker a single word when the text is split again, and the capitals
    // keep it apart from the lower-case table words.
    std::string_view marker;
    Int128 value;
};
constexpr std::array<Compound, 3> kCompounds = {{
    {"mil trillones", "MIL_TRILLONES", pow10(21)},
    {"mil billones", "MIL_BILLONES", pow10(15)},
    {"mil millones", "MIL_MILLONES", pow10(9)},
}};

// Scans from left to right and resumes behind each match, so inserted text is not searched again.
// `from` must not be empty, or the search position would never advance.
std::string replace_all(std::string text, std::string_view from, std::string_view to) {
    std::string out;
    out.reserve(text.size());
    std::size_t start = 0;
    while (true) {
        const auto pos = text.find(from, start);
        if (pos == std::string::npos) break;
        out.append(text, start, pos - start);
        out += to;
        start = pos + from.size();
    }
    out.append(text, start, std::string::npos);
    return out;
}

// Compares with the marker, not the spoken phrase: "mil millones" has a value here only once
// words_to_number has rewritten it as one word.
std::optional<Int128> compound_value(std::string_view word) {
    for (const auto& compound : kCompounds) {
        if (word == compound.marker) return compound.value;
    }
    return std::nullopt;
}

// The builtin reports true on overflow, so the result is negated. It stores the wrapped value in
// `acc` even then, which is why callers must drop the accumulator and return nothing after a
// false.
bool checked_add(Int128& acc, Int128 value) { return !__builtin_add_overflow(acc, value, &acc); }

bool checked_mul(Int128& acc, Int128 value) { return !__builtin_mul_overflow(acc, value, &acc); }

// The words of the plausibility test; nothing below "diez".
bool in_vocabulary(std::string_view word) {
    static constexpr std::array<std::string_view, 3> kExtra = {"y", "menos", "entre"};
    if (HUNDREDS().contains(word) || SCALES().contains(word) || TENS().contains(word)) return true;
    if (std::find(kExtra.begin(), kExtra.end(), word) != kExtra.end()) return true;
    const auto ones = ONES().find(word);
    // Values below ten do not count: "tres cuatro" holds no vocabulary word, so parse_words
    // declines it instead of summing it to 7.
    return ones != ONES().end() && ones->second >= 10;
}

bool is_passthrough(std::string_view text) {
    const auto& list = PASSTHROUGH();
    return std::find(list.begin(), list.end(), text) != list.end();
}

}  // namespace

const WordValues& ONES() {
    // Lookup is exact, accents included, so text must be lower-cased first. Entries below ten also
    // serve as the units added after tens and hundreds.
    static const WordValues table = {
        {"cero", 0},          {"uno", 1},          {"un", 1},           {"una", 1},
        {"dos", 2},           {"tres", 3},         {"cuatro", 4},       {"cinco", 5},
        {"seis", 6},          {"siete", 7},        {"ocho", 8},         {"nueve", 9},
        {"diez", 10},         {"once", 11},        {"doce", 12},        {"trece", 13},
        {"catorce", 14},      {"quince", 15},      {"dieciséis", 16},   {"diecisiete", 17},
        {"dieciocho", 18},    {"diecinueve", 19},  {"veinte", 20},      {"veintiún", 21},
        {"veintiuno", 21},    {"veintiuna", 21},   {"veintidós", 22},   {"veintitrés", 23},
        {"veinticuatro", 24}, {"veinticinco", 25}, {"veintiséis", 26},  {"veintisiete", 27},
        {"veintiocho", 28},   {"veintinueve", 29},
    };
    return table;
}

const WordValues& TENS() {
    static const WordValues table = {
        {"treinta", 30}, {"cuarenta", 40}, {"cincuenta", 50}, {"sesenta", 60},
        {"setenta", 70}, {"ochenta", 80},  {"noventa", 90},
    };
    return table;
}

const WordValues& HUNDREDS() {
    static const WordValues table = {
        {"cien", 100},          {"ciento", 100},        {"doscientos", 200},
        {"doscientas", 200},    {"trescientos", 300},   {"trescientas", 300},
        {"cuatrocientos", 400}, {"cuatrocientas", 400}, {"quinientos", 500},
        {"quinientas", 500},    {"seiscientos", 600},   {"seiscientas", 600},
        {"setecientos", 700},   {"setecientas", 700},   {"ochocientos", 800},
        {"ochocientas", 800},   {"novecientos", 900},   {"novecientas", 900},
    };
    return table;
}

const ScaleValues& SCALES() {
    // Long scale: "billón" is 10^12 and "trillón" 10^18, each a million times the one before, with
    // "millardo" for 10^9.
    static const ScaleValues table = {
        {"mil", pow10(3)},         {"millón", pow10(6)},      {"millones", pow10(6)},
        {"millardo", pow10(9)},    {"millardos", pow10(9)},   {"billón", pow10(12)},
        {"billones", pow10(12)},   {"trillón", pow10(18)},    {"trillones", pow10(18)},
        {"cuatrillón", pow10(24)}, {"cuatrillones", pow10(24)},
    };
    return table;
}

const std::vector<std::string_view>& PASSTHROUGH() {
    // "un" is absent because parse_words treats it apart: it returns the span as written, not the
    // lower-cased word.
    static const std::vector<std::string_view> list = {
        "cero", "uno", "una", "dos", "tres", "cuatro", "cinco", "seis", "siete", "ocho", "nueve"};
    return list;
}

namespace {

// Table words, "y" and the compound markers are all a number may hold. A
// compound phrase only ever joins table words, and one that runs into
// another word leaves no marker, so a text with any other word is refused
// before its compounds are rewritten.
bool es_words_all_number_words(std::string_view text) {
    for (const auto word : detail::words(text)) {
        if (word != "y" && !ONES().contains(word) && !TENS().contains(word) && !HUNDREDS().contains(word) &&
            !SCALES().contains(word) && !compound_value(word)) {
            return false;
        }
    }
    return true;
}

}  // namespace

// Keeps two sums: `group` collects the number in front of the next scale word, `total` the
// finished parts. "dos millones trescientos mil cinco" puts 2 × 10^6 into total and restarts
// group, which then goes 300, 300000, 300005; the final addition gives 2300005.
std::optional<Int128> words_to_number(std::string_view text) {
    const std::string_view trimmed = textnorm::text::trim(text);
    if (trimmed.empty()) return std::nullopt;
    if (!es_words_all_number_words(trimmed)) return std::nullopt;
    std::string marked(trimmed);
    for (const auto& compound : kCompounds) {
        // "tres mil millones" becomes "tres MIL_MILLONES", so the loop multiplies 3 by 10^9 in one
        // step.
        marked = replace_all(std::move(marked), compound.phrase, compound.marker);
    }

    const auto words = detail::words(marked);
    // A leading "un" or "una" before another number word that is no scale word
    // is the article ("un quince por ciento" is "un 15 %"), not a one to add.
    if (words.size() > 1 && (words[0] == "un" || words[0] == "una") && !compound_value(words[1]) &&
        !SCALES().contains(words[1])) {
        return std::nullopt;
    }

    Int128 total = 0;
    Int128 group = 0;
    bool any_word = false;
    for (const auto word : words) {
        if (word == "y") continue;
        any_word = true;
        if (const auto value = compound_value(word)) {
            Int128 add = group == 0 ? 1 : group;
            if (!checked_mul(add, *value) || !checked_add(total, add)) return std::nullopt;
            group = 0;
        } else if (const auto scale = SCALES().find(word); scale != SCALES().end()) {
            if (group == 0) group = 1;
            // "mil" stays in the group because a larger scale word may still follow. "dos mil tres
            // millones" goes 2, 2000, 2003 and then 2003 × 10^6; moved to total at "mil", the 2000
            // would miss the multiplication.
            if (scale->second == 1000) {
                if (!checked_mul(group, 1000)) return std::nullopt;
            } else {
                if (!checked_mul(group, scale->second) || !checked_add(total, group)) {
                    return std::nullopt;
                }
                group = 0;
            }
        } else if (const auto hundred = HUNDREDS().find(word); hundred != HUNDREDS().end()) {
            if (!checked_add(group, static_cast<Int128>(hundred->second))) return std::nullopt;
        } else if (const auto one = ONES().find(word); one != ONES().end()) {
            if (!checked_add(group, static_cast<Int128>(one->second))) return std::nullopt;
        } else if (const auto ten = TENS().find(word); ten != TENS().end()) {
            if (!checked_add(group, static_cast<Int128>(ten->second))) return std::nullopt;
        } else {
            return std::nullopt;
        }
    }
    if (!any_word) return std::nullopt;
    if (!checked_add(total, group)) return std::nullopt;
    // A zero sum counts as a number just for the exact text "cero"; "cero cero" gives nothing.
    if (total != 0) return total;
    if (trimmed == "cero") return Int128{0};
    return std::nullopt;
}

// Stops at nine, unlike ONES, so "diez" gives nothing. Zero is a valid result and must be told
// apart from no result.
std::optional<std::uint8_t> word_to_digit(std::string_view word) {
    struct Row {
        std::string_view word;
        std::uint8_t digit;
    };
    static constexpr std::array<Row, 12> kDigits = {{
        {"cero", 0}, {"un", 1},   {"uno", 1},   {"una", 1},  {"dos", 2},  {"tres", 3},
        {"cuatro", 4}, {"cinco", 5}, {"seis", 6}, {"siete", 7}, {"ocho", 8}, {"nueve", 9},
    }};
    for (const auto& row : kDigits) {
        if (row.word == word) return row.digit;
    }
    return std::nullopt;
}

bool has_hundreds_or_scale_word(std::string_view text) {
    for (const auto word : detail::words(text)) {
        if (HUNDREDS().contains(word) || SCALES().contains(word)) return true;
    }
    return false;
}

namespace {

// The lowered text without a leading comma; `span` as written.
std::optional<std::string> parse_words(std::string_view text, const SpanText& span) {
    if (text.starts_with("entre ")) {
        // "entre diez y veinte" splits into 10 and 20, and both sides must be numbers. Without an
        // " y " the text falls through and is declined further down, since words_to_number refuses
        // "entre".
        if (const auto parts = detail::split_first(text.substr(6), " y ")) {
            const auto left = words_to_number(parts->before);
            const auto right = words_to_number(parts->after);
            if (!left || !right) return std::nullopt;
            return "entre " + detail::to_decimal(*left) + " y " + detail::to_decimal(*right);
        }
    }

    // Must come before the conversion below, which would turn a lone "cinco" into 5.
    if (is_passthrough(text)) return std::string(text);
    // "un" alone is the article ("es un buen día"), left as written.
    if (text == "un") return std::string(textnorm::text::trim(span.text()));

    if (text.find(' ') != std::string_view::npos) {
        const auto list = detail::words(text);
        if (std::none_of(list.begin(), list.end(), in_vocabulary)) return std::nullopt;
        // A bare number below one hundred takes at most three words ("treinta y cinco"). Four or
        // more without a hundreds or scale word are separate numbers: "veinte treinta cuarenta
        // diez" would otherwise add up to 100.
        if (list.size() >= 4 && !has_hundreds_or_scale_word(text)) return std::nullopt;
    }

    // The sign is taken off here because words_to_number refuses "menos". A small digit is
    // converted after it: "menos cinco" gives "-5", although "cinco" alone stays a word.
    if (text.starts_with("menos ")) {
        if (const auto value = words_to_number(text.substr(6))) return "-" + detail::to_decimal(*value);
        return std::nullopt;
    }
    if (const auto value = words_to_number(text)) return detail::to_decimal(*value);
    return std::nullopt;
}

}  // namespace

std::optional<std::string> parse(const SpanText& span) {
    const std::string t = detail::lowered(span);
    if (t.empty()) return std::nullopt;
    const std::string_view text = t;
    // After a comma the words are read as without it: digits said one by one
    // ("tres cuatro cinco") are no sum to add up there either.
    if (text.starts_with(", ")) {
        const std::string_view rest = text.substr(2);
        if (is_passthrough(rest)) return ", " + std::string(rest);
        // Has to be caught before parse_words, which answers "un" with the whole span as written;
        // that already holds the comma, and a second one would be put in front.
        if (rest == "un") return std::nullopt;
        if (auto written = parse_words(rest, span)) return ", " + *written;
        return std::nullopt;
    }
    return parse_words(text, span);
}

namespace {

// Every word of a reading is a table word, "y", "menos", "entre" or a leading comma.
bool is_es_cardinal_token(std::string_view token_lower) {
    // Has to admit each word that parse can read, or reach would cut a readable span short. The
    // compound markers are not needed, as sentence tokens hold the spoken "mil" and "millones".
    return token_lower == "y" || token_lower == "menos" || token_lower == "entre" || token_lower == "," ||
           ONES().contains(token_lower) || TENS().contains(token_lower) || HUNDREDS().contains(token_lower) ||
           SCALES().contains(token_lower);
}

}  // namespace

std::size_t reach(const SentenceText& sentence, std::size_t start, std::size_t limit) {
    // The test is on all tokens because a single foreign word makes parse decline the whole span.
    return sentence.reach(start, limit, TokenFilter{.all = is_es_cardinal_token});
}

}  // namespace textnorm::itn::es::cardinal
