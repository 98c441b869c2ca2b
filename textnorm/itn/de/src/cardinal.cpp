/*
 * Turns spoken German whole numbers into values and digits. A text is first cut into vocabulary
 * parts, so that "dreihundertfünf" becomes "drei hundert fünf", and those parts are then looked up
 * in three constant tables of ones, tens and scales. words_to_number does the arithmetic in 128
 * bits and yields nothing for zero, for an unknown word or on overflow. parse wraps it for a whole
 * span, adding the sign, the words passed through as they are and a check that several words look
 * like one number. The date and decimal converters call the splitter and the number reader
 * directly.
 */
#include "textnorm/itn/de/cardinal.h"

#include "de_text.h"

#include <algorithm>

namespace textnorm::itn::de::cardinal {

namespace {

// Parts a compound number word may be built from.
constexpr std::array<std::string_view, 45> kVocabulary = {
    "trillionen", "billiarden", "trillion", "billiarde", "billionen", "billion",
    "milliarden", "milliarde", "millionen", "million", "tausend", "hundert",
    "und",
    "neunzehn", "achtzehn", "siebzehn", "sechzehn", "fünfzehn", "vierzehn", "dreizehn",
    "zwölf", "elf",
    "neunzig", "achtzig", "siebzig", "sechzig", "fünfzig", "vierzig", "dreißig",
    "dreissig", "zwanzig",
    "sieben", "einer", "eine", "eins", "ein", "neun", "acht", "fünf", "vier", "drei",
    "zwei", "sechs", "zehn", "null"};

// Words of ten bytes or more containing one of these look like compounds.
constexpr std::array<std::string_view, 8> kCompoundMarkers = {
    "hundert", "tausend", "million", "milliard", "billion", "billiard", "trillion", "und"};

bool is_table_word(std::string_view word) {
    return ONES().contains(word) || TENS().contains(word) || SCALES().contains(word);
}

// The longest vocabulary word the text begins with; empty when none.
std::string_view longest_prefix(std::string_view text) {
    // Taking the longest match makes "millionen" win over "million" and "einer" over "ein"; a
    // shorter match would leave a rest such as "en" that begins with no vocabulary word.
    std::string_view best;
    for (const auto word : kVocabulary) {
        if (word.size() > best.size() && text.starts_with(word)) best = word;
    }
    return best;
}

// Appends the parts of one token, or the token itself when it does not split.
void append_split(std::string_view token, std::string& out) {
    // "minus" needs its own test because it is not in the vocabulary and would otherwise count as
    // a token that does not split.
    if (is_table_word(token) || token == "minus" || token == "und") {
        out += token;
        return;
    }
    // Parts are collected apart from the output, so a token that fails halfway is appended whole,
    // with no half-split remains before it.
    std::string parts;
    std::string_view rest = token;
    while (!rest.empty()) {
        const std::string_view part = longest_prefix(rest);
        if (part.empty()) {
            out += token;
            return;
        }
        if (!parts.empty()) parts += ' ';
        parts += part;
        rest.remove_prefix(part.size());
    }
    out += parts;
}

// append_split splits the token into vocabulary parts, or keeps it as a
// table word, "minus" or "und". A token that does neither stays whole and
// reads as no number, so a text holding one is refused without building
// its decomposition.
bool token_splits(std::string_view token) {
    if (is_table_word(token) || token == "minus" || token == "und") return true;
    std::string_view rest = token;
    while (!rest.empty()) {
        const std::string_view part = longest_prefix(rest);
        if (part.empty()) return false;
        rest.remove_prefix(part.size());
    }
    return true;
}

// Treats hyphens as word breaks, as decompose_compound does, but works on views and builds no
// string. An empty text passes; words_to_number then refuses it because it has no words.
bool every_token_splits(std::string_view text) {
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t hyphen = std::min(text.find('-', start), text.size());
        for (const auto token : detail::words(text.substr(start, hyphen - start))) {
            if (!token_splits(token)) return false;
        }
        start = hyphen + 1;
    }
    return true;
}

// Non-overlapping left-to-right replacement of every `from` by `to`.
std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
    // `from` must not be empty: an empty match would never move `pos` forward and the loop would
    // not end.
    std::string out;
    std::size_t pos = 0;
    while (true) {
        const std::size_t hit = text.find(from, pos);
        if (hit == std::string_view::npos) break;
        out.append(text.substr(pos, hit - pos));
        out.append(to);
        pos = hit + from.size();
    }
    out.append(text.substr(pos));
    return out;
}

// On overflow the wrapped sum is still stored in `acc`, so the value may be used only after a true
// result; words_to_number gives up at once on false.
bool checked_add(Int128& acc, Int128 value) { return !__builtin_add_overflow(acc, value, &acc); }

bool checked_mul(Int128 a, Int128 b, Int128& out) { return !__builtin_mul_overflow(a, b, &out); }

// Keeps parse from adding up unrelated neighbours: "zwei drei" has no scale word, "und", "minus"
// or long compound and is refused, although words_to_number would make 5 of it.
bool looks_like_number_phrase(std::string_view text) {
    for (const auto word : detail::words(text)) {
        if (SCALES().contains(word) || word == "und" || word == "minus") return true;
        // The length is in bytes, so an umlaut counts twice. "eintausend" has exactly ten and
        // passes through its marker "tausend".
        if (word.size() >= 10) {
            for (const auto marker : kCompoundMarkers) {
                if (word.find(marker) != std::string_view::npos) return true;
            }
        }
    }
    return false;
}

}  // namespace

// Values 0 to 19, which words_to_number adds to the running group. The table is built on first use
// and shared from then on.
const WordValues& ONES() {
    static const WordValues table = {
        {"null", 0},      {"eins", 1},      {"ein", 1},       {"eine", 1},
        {"einer", 1},     {"zwei", 2},      {"drei", 3},      {"vier", 4},
        {"fünf", 5},      {"sechs", 6},     {"sieben", 7},    {"acht", 8},
        {"neun", 9},      {"zehn", 10},     {"elf", 11},      {"zwölf", 12},
        {"dreizehn", 13}, {"vierzehn", 14}, {"fünfzehn", 15}, {"sechzehn", 16},
        {"siebzehn", 17}, {"achtzehn", 18}, {"neunzehn", 19}};
    return table;
}

// "dreissig" stands beside "dreißig" so that both spellings read as 30.
const WordValues& TENS() {
    static const WordValues table = {
        {"zwanzig", 20}, {"dreißig", 30}, {"dreissig", 30}, {"vierzig", 40}, {"fünfzig", 50},
        {"sechzig", 60}, {"siebzig", 70}, {"achtzig", 80},  {"neunzig", 90}};
    return table;
}

// German long scale: "milliarde" is 10^9, "billion" 10^12, "billiarde" 10^15 and "trillion" 10^18.
// The entries for 100 and 1000 are told apart by value in words_to_number, so those two values
// steer its control flow.
const ScaleValues& SCALES() {
    static const ScaleValues table = [] {
        const Int128 e6 = 1000000;
        return ScaleValues{
            {"hundert", 100},           {"tausend", 1000},
            {"million", e6},            {"millionen", e6},
            {"milliarde", e6 * 1000},   {"milliarden", e6 * 1000},
            {"billion", e6 * e6},       {"billionen", e6 * e6},
            {"billiarde", e6 * e6 * 1000}, {"billiarden", e6 * e6 * 1000},
            {"trillion", e6 * e6 * e6}, {"trillionen", e6 * e6 * e6}};
    }();
    return table;
}

// The result has exactly one space between parts, whatever white space or hyphens the input had;
// the removal of " und " in words_to_number relies on that.
std::string decompose_compound(std::string_view text) {
    std::string unhyphenated(text);
    std::replace(unhyphenated.begin(), unhyphenated.end(), '-', ' ');
    std::string out;
    for (const auto token : detail::words(unhyphenated)) {
        if (!out.empty()) out += ' ';
        append_split(token, out);
    }
    return out;
}

std::string decompose_compound_public(std::string_view text) { return decompose_compound(text); }

// date::parse_year uses this name to cut a year spoken as one word into its two halves.
std::string split_compounds(std::string_view text) { return decompose_compound(text); }

// Keeps three sums: `current` for the group being read, `thousands` for finished thousands and
// `total` for finished millions and above. For "zwei millionen dreihunderttausend fünf",
// "millionen" moves 2 into total as 2000000, "tausend" turns 300 into 300000, and 5 stays in
// current, giving 2300005.
std::optional<Int128> words_to_number(std::string_view text) {
    // Only an early exit: an unsplittable token would also fail the table lookups below, but after
    // the strings had been built.
    if (!every_token_splits(text)) return std::nullopt;
    // "fünf und zwanzig" becomes "fünf zwanzig", that is 5 + 20. An "und" at either end, or the
    // second of two in a row, stays in the text and makes the loop refuse it.
    const std::string spaced = replace_all(replace_all(decompose_compound(text), " und ", " "), "  ", " ");
    const auto words = detail::words(spaced);
    if (words.empty()) return std::nullopt;

    if (words.size() == 1) {
        if (const auto one = ONES().find(words[0]); one != ONES().end()) {
            // A lone "null" gives nothing, so callers that accept zero have to test for it
            // themselves, as the decimal converter does for its whole part.
            if (one->second == 0) return std::nullopt;
            return one->second;
        }
        if (const auto ten = TENS().find(words[0]); ten != TENS().end()) return ten->second;
        // A scale word alone, such as "hundert", is no number here, while "hundert eins" reaches
        // the loop and gives 101.
        return std::nullopt;
    }

    Int128 current = 0;
    Int128 thousands = 0;
    Int128 total = 0;
    for (const auto word : words) {
        if (const auto scale = SCALES().find(word); scale != SCALES().end()) {
            const Int128 v = scale->second;
            if (v == 100) {
                // Without a number in front, "hundert" counts as one hundred; otherwise it
                // multiplies the group, so "neunzehn hundert" gives 1900.
                if (current == 0) {
                    current = 100;
                } else if (!checked_mul(current, 100, current)) {
                    return std::nullopt;
                }
            } else if (v == 1000) {
                Int128 grown = 0;
                if (!checked_mul(current == 0 ? 1 : current, 1000, grown)) return std::nullopt;
                if (!checked_add(thousands, grown)) return std::nullopt;
                current = 0;
            } else {
                // A large scale multiplies all that was read since the last one, thousands
                // included: "zwei tausend drei millionen" is 2003 million. Both sums are then
                // cleared so they are not counted again.
                Int128 m = current;
                if (!checked_add(m, thousands)) return std::nullopt;
                Int128 grown = 0;
                if (!checked_mul(v, m == 0 ? 1 : m, grown)) return std::nullopt;
                if (!checked_add(total, grown)) return std::nullopt;
                current = 0;
                thousands = 0;
            }
        } else if (const auto one = ONES().find(word); one != ONES().end()) {
            if (!checked_add(current, one->second)) return std::nullopt;
        } else if (const auto ten = TENS().find(word); ten != TENS().end()) {
            if (!checked_add(current, ten->second)) return std::nullopt;
        } else {
            return std::nullopt;
        }
    }
    Int128 result = total;
    if (!checked_add(result, thousands) || !checked_add(result, current)) return std::nullopt;
    // A sum of zero, as from "null null", is refused just like a lone "null".
    if (result == 0) return std::nullopt;
    return result;
}

std::optional<std::string> parse(const SpanText& span) {
    const std::string t = detail::lowered(span);
    if (t.empty()) return std::nullopt;
    if (std::find(PASSTHROUGH.begin(), PASSTHROUGH.end(), t) != PASSTHROUGH.end()) return t;
    // A single word skips this test, so "zwanzig" needs no scale word or marker.
    if (t.find(' ') != std::string::npos && !looks_like_number_phrase(t)) return std::nullopt;

    std::string_view rest = t;
    // The sign is taken off here because words_to_number knows no "minus" and would refuse the
    // text.
    const bool negative = rest.size() >= 6 && rest.starts_with("minus ");
    if (negative) rest.remove_prefix(6);
    const auto value = words_to_number(rest);
    if (!value) return std::nullopt;
    return (negative ? "-" : "") + detail::to_decimal(*value);
}

// Passes no required-word test, since a plain number has no single word that must occur in it.
std::size_t reach(const SentenceText& sentence, std::size_t start, std::size_t limit) {
    return detail::number_phrase_reach(sentence, start, limit, nullptr);
}

}  // namespace textnorm::itn::de::cardinal
