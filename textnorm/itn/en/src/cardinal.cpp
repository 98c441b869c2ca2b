/*
 * Reads English number words into 128-bit integers and writes them as decimal digits. parse and
 * parse_aviation first filter the words of the span, then try a pair such as a score, and only
 * then hand the text to one of two number readers passed as a function. Both readers share the
 * checks for "a" and "and" and fall back on accumulate_words, which adds up units, tens and
 * scales. The sign is taken off before a reader runs, since the readers themselves know no
 * "minus". The word tables are built on first use and also feed the filter.
 */
#include "textnorm/itn/en/cardinal.h"

#include "textnorm/text_util.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <unordered_set>

namespace textnorm::itn::en::cardinal {

namespace {

using Words = std::vector<std::string_view>;

// "hundred" counts as a scale here, which lets "a hundred" and "one hundred and five" through the
// connective checks.
bool is_scale(std::string_view w) { return SCALES().count(w) != 0; }

// Covers 0 to 19, teens included, so a caller that needs a single digit has to check the range
// itself.
std::optional<std::int64_t> unit_value(std::string_view w) {
    const auto& ones = ONES();
    const auto it = ones.find(w);
    if (it == ones.end()) return std::nullopt;
    return it->second;
}

std::optional<std::int64_t> tens_value(std::string_view w) {
    const auto& tens = TENS();
    const auto it = tens.find(w);
    if (it == tens.end()) return std::nullopt;
    return it->second;
}

// A teen (11..19) or a tens word: the heads of "nineteen hundred ...".
std::optional<std::int64_t> head_value(std::string_view w) {
    // Ten and the single digits are left out: "two hundred five" and "ten hundred" go to the
    // general rule, which reads them as 205 and 1000.
    if (const auto u = unit_value(w); u && *u >= 11 && *u <= 19) return u;
    return tens_value(w);
}

bool all_digit_words(const Words& words) {
    return std::all_of(words.begin(), words.end(),
                       [](std::string_view w) { return digit_of(w).has_value(); });
}

// Callers check first that every word is a digit word, because collect_digits skips other words
// silently. "one two three" gives 123; leading zeros vanish in the number, so "oh five" gives 5.
std::optional<Int128> read_digit_words(const Words& words) {
    std::string digits;
    collect_digits(words, digits);
    return parse_digits(digits);
}

// The general additive rule over words[first..].
std::optional<Int128> general_rule(const Words& words, std::size_t first) {
    // The kind of the last word decides what may follow. unit stands for 0 to 19, and after a
    // scale or at the start any known word may come.
    enum class Kind { start, unit, tens, scale };
    Int128 total = 0;
    Int128 group = 0;
    Kind previous = Kind::start;
    for (std::size_t i = first; i < words.size(); ++i) {
        const std::string_view w = words[i];
        if (const auto unit = unit_value(w)) {
            // A single digit may follow a tens word ("twenty five") but not another unit ("five
            // six"). A value from 10 to 19 may follow neither, so "twenty fifteen" is no number
            // here.
            if (*unit < 10 && previous == Kind::unit) return std::nullopt;
            if (*unit >= 10 && (previous == Kind::unit || previous == Kind::tens)) return std::nullopt;
            const auto g = checked_add(group, *unit);
            if (!g) return std::nullopt;
            group = *g;
            previous = Kind::unit;
        } else if (const auto tens = tens_value(w)) {
            // Tens open a new part of the group, so "five twenty" and "twenty thirty" are refused.
            if (previous == Kind::unit || previous == Kind::tens) return std::nullopt;
            const auto g = checked_add(group, *tens);
            if (!g) return std::nullopt;
            group = *g;
            previous = Kind::tens;
        } else if (w == "hundred") {
            // "hundred" is in SCALES too, but must be caught here first: it multiplies only the
            // open group, which a larger scale can then multiply again. "two hundred thousand"
            // makes the group 200 and then adds 200 x 1000 to the total. A group already at 100 or
            // more cannot take another "hundred".
            if (group > 99) return std::nullopt;
            group = std::max<Int128>(group, 1) * 100;
            previous = Kind::scale;
        } else if (const auto it = SCALES().find(w); it != SCALES().end()) {
            // A larger scale closes the group: "two thousand three hundred five" moves 2 x 1000
            // into the total, starts again from 0 and ends as 2000 + 305. The max makes a bare
            // "thousand" count as one thousand, which is also how "a thousand" works once its "a"
            // is dropped.
            const auto scaled = checked_mul(it->second, std::max<Int128>(group, 1));
            if (!scaled) return std::nullopt;
            const auto t = checked_add(total, *scaled);
            if (!t) return std::nullopt;
            total = *t;
            group = 0;
            previous = Kind::scale;
        } else {
            return std::nullopt;
        }
    }
    return checked_add(total, group);
}

// Lower-cased words of a reader's text, hyphens read as spaces.
struct PreparedWords {
    std::string lowered;  // owns the words
    Words words;
};

// Lower-casing and the hyphen replacement come before the split because the words are views into
// that buffer; changing the buffer afterwards would change or invalidate them.
PreparedWords prepare(std::string_view text) {
    PreparedWords p;
    p.lowered = text::to_lower(text);
    std::replace(p.lowered.begin(), p.lowered.end(), '-', ' ');
    p.words = text::split_white_space(p.lowered);
    return p;
}

// Steps shared by both readers: connective checks, removal of "a" and "and",
// the empty, single-word and digit-word cases. Sets `done` when they decide.
struct Connectives {
    bool done = false;
    // Empty while `done` is set means that the text is no number and no other rule may be tried.
    std::optional<Int128> value;
    Words remaining;
};

Connectives read_connectives(const Words& words) {
    Connectives c;
    // Ends with no value, so the reader returns nothing without reaching the additive rule.
    const auto reject = [&c]() {
        c.done = true;
        return c;
    };
    if (words.empty()) return reject();
    if (words.front() == "and") return reject();
    if (words.back() == "a" || words.back() == "and") return reject();
    // "a" may only open the text, directly before a scale: "a hundred" passes, "a five" and "one a
    // hundred" do not. With two words or more, words[1] exists.
    if (words.size() >= 2) {
        for (std::size_t i = 0; i < words.size(); ++i) {
            if (words[i] != "a") continue;
            if (i != 0 || !is_scale(words[1])) return reject();
        }
    }
    // "and" needs a scale just before it: "one hundred and five" passes, "twenty and five" does
    // not. The loop may start at 1 because a leading "and" was refused above.
    for (std::size_t i = 1; i < words.size(); ++i) {
        if (words[i] == "and" && !is_scale(words[i - 1])) return reject();
    }
    // Later steps see neither word, as the additive rule would refuse both as unknown.
    for (const auto w : words) {
        if (w != "a" && w != "and") c.remaining.push_back(w);
    }
    if (c.remaining.empty()) return reject();
    // A single word skips the digit reading, so a lone "oh" is no number although "oh five" is:
    // ONES holds "zero" but not "oh".
    if (c.remaining.size() == 1) {
        c.done = true;
        c.value = accumulate_words(c.remaining);
        return c;
    }
    // Digits said one by one are strung together, "four two" to 42. The additive rule would refuse
    // two units in a row.
    if (c.remaining.size() == words.size() && all_digit_words(c.remaining)) {
        c.done = true;
        c.value = read_digit_words(c.remaining);
    }
    return c;
}

}  // namespace

const std::unordered_map<std::string_view, std::int64_t>& ONES() {
    static const std::unordered_map<std::string_view, std::int64_t> table{
        {"zero", 0},     {"one", 1},       {"two", 2},        {"three", 3},     {"four", 4},
        {"five", 5},     {"six", 6},       {"seven", 7},      {"eight", 8},     {"nine", 9},
        {"ten", 10},     {"eleven", 11},   {"twelve", 12},    {"thirteen", 13}, {"fourteen", 14},
        {"fifteen", 15}, {"sixteen", 16},  {"seventeen", 17}, {"eighteen", 18}, {"nineteen", 19},
    };
    return table;
}

const std::unordered_map<std::string_view, std::int64_t>& TENS() {
    static const std::unordered_map<std::string_view, std::int64_t> table{
        {"twenty", 20}, {"thirty", 30},  {"forty", 40},  {"fifty", 50},
        {"sixty", 60},  {"seventy", 70}, {"eighty", 80}, {"ninety", 90},
    };
    return table;
}

// The larger values are products of Int128 because a sextillion, 10^21, does not fit in 64 bits.
const std::unordered_map<std::string_view, Int128>& SCALES() {
    static const std::unordered_map<std::string_view, Int128> table = [] {
        constexpr Int128 thousand = 1000;
        std::unordered_map<std::string_view, Int128> t;
        t.emplace("hundred", 100);
        t.emplace("thousand", thousand);
        t.emplace("million", thousand * thousand);
        t.emplace("billion", thousand * thousand * thousand);
        t.emplace("trillion", thousand * thousand * thousand * thousand);
        t.emplace("quadrillion", thousand * thousand * thousand * thousand * thousand);
        t.emplace("quintillion", thousand * thousand * thousand * thousand * thousand * thousand);
        t.emplace("sextillion",
                  thousand * thousand * thousand * thousand * thousand * thousand * thousand);
        t.emplace("lakh", 100000);
        t.emplace("crore", 10000000);
        return t;
    }();
    return table;
}

std::optional<char> digit_of(std::string_view word) {
    if (word == "o" || word == "oh" || word == "zero") return '0';
    static constexpr std::string_view names[] = {"one", "two",   "three", "four", "five",
                                                 "six", "seven", "eight", "nine"};
    // The order of the names carries the value: "five" at index 4 gives '1' + 4, which is '5'.
    for (std::size_t i = 0; i < std::size(names); ++i) {
        if (word == names[i]) return static_cast<char>('1' + i);
    }
    return std::nullopt;
}

// Appends to the target without clearing it, and passes over words that are no digit.
void collect_digits(const std::vector<std::string_view>& words, std::string& target) {
    for (const auto w : words) {
        if (const auto d = digit_of(w)) target.push_back(*d);
    }
}

void collect_digits_aviation(const std::vector<std::string_view>& words, std::string& target) {
    collect_digits(words, target);
}

std::optional<Int128> accumulate_words(const std::vector<std::string_view>& words) {
    if (words.empty()) return std::nullopt;  // no words are no number, not zero
    // The head rule ("nineteen hundred" + the rest read as a number of its
    // own) nests once per head pair; it is unrolled here so that the depth
    // does not grow with the input. heads[k] is the position of a pair whose
    // rest is tried.
    std::vector<std::size_t> heads;
    std::optional<Int128> rest;
    std::size_t pos = 0;
    while (true) {
        const std::size_t n = words.size() - pos;
        if (pos > 0) {
            // The rest goes through the standard reader: it holds no "a" or
            // "and", so only its empty, single-word and digit-word cases apply.
            if (n == 0) break;
            const auto from = words.begin() + static_cast<std::ptrdiff_t>(pos);
            // The rest after a head may be spoken digits: "twelve hundred three four" gives 1200 +
            // 34 = 1234, while the general rule would refuse "three four".
            if (n >= 2 && std::all_of(from, words.end(), [](std::string_view w) {
                    return digit_of(w).has_value();
                })) {
                rest = read_digit_words(Words(from, words.end()));
                break;
            }
        }
        if (n >= 2 && words[pos + 1] == "hundred") {
            if (const auto head = head_value(words[pos])) {
                if (n == 2) {
                    rest = Int128{*head} * 100;
                    break;
                }
                // Remember the head and read on behind it. In "nineteen hundred forty two"
                // position 0 is stored, the rest is 42, and unwinding gives 1900 + 42 = 1942.
                heads.push_back(pos);
                pos += 2;
                continue;
            }
        }
        rest = general_rule(words, pos);
        break;
    }
    // Unwind: each head adds its value x 100 to the rest, or falls back to
    // the general rule over its own words when the rest is no number.
    for (auto it = heads.rbegin(); it != heads.rend(); ++it) {
        // Heads are undone from the last to the first, so each one adds to the finished value of
        // everything behind it.
        if (rest) {
            const auto head = Int128{*head_value(words[*it])} * 100;
            rest = checked_add(head, *rest);
            if (!rest) return std::nullopt;  // out of range: no number at all
        } else {
            rest = general_rule(words, *it);
        }
    }
    return rest;
}

std::optional<Int128> words_to_number(std::string_view text) {
    const PreparedWords p = prepare(text);
    const Connectives c = read_connectives(p.words);
    if (c.done) return c.value;
    return accumulate_words(c.remaining);
}

// Strings spoken groups together instead of adding them: "seven forty seven" becomes "7" and "47",
// so 747, where the plain reader finds no number.
std::optional<Int128> words_to_number_aviation(std::string_view text) {
    const PreparedWords p = prepare(text);
    const Connectives c = read_connectives(p.words);
    if (c.done) return c.value;
    const Words& words = c.remaining;
    // One scale word anywhere makes it an ordinary number: "one hundred twenty" is 120 in both
    // readers.
    if (std::any_of(words.begin(), words.end(), is_scale)) return accumulate_words(words);

    std::string digits;
    std::size_t groups = 0;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (const auto tens = tens_value(words[i])) {
            std::int64_t group = *tens;
            if (i + 1 < words.size()) {
                // Only 1 to 9 joins the tens word before it: "twenty three" is one group, 23,
                // while "twenty ten" stays two groups and gives 2010. The extra step of i keeps
                // the unit from being written twice.
                if (const auto unit = unit_value(words[i + 1]); unit && *unit >= 1 && *unit <= 9) {
                    group += *unit;
                    ++i;
                }
            }
            digits += std::to_string(group);
        } else if (const auto unit = unit_value(words[i])) {
            digits += std::to_string(*unit);
        } else {
            // A word outside both tables, such as the "oh" of "twenty oh five", drops the
            // collected digits and leaves the decision to the additive rule.
            return accumulate_words(words);
        }
        ++groups;
    }
    // A single group such as "forty two" is a plain number, and the additive rule reads it as 42.
    if (groups < 2) return accumulate_words(words);
    return parse_digits(digits);
}

// A coarse test for single words. It also admits "a", "and" and the sign words, so a text made of
// such words may still be no number.
bool is_number_word(std::string_view word) {
    static const std::unordered_set<std::string_view> words = [] {
        std::unordered_set<std::string_view> out{"o", "oh", "a", "and", "minus", "negative"};
        for (const auto& entry : ONES()) out.insert(entry.first);
        for (const auto& entry : TENS()) out.insert(entry.first);
        for (const auto& entry : SCALES()) out.insert(entry.first);
        return out;
    }();
    return words.count(word) != 0;
}

// Tests every part of a hyphenated token, so "twenty-one" passes as "twenty" and "one". Empty
// parts pass, and with them a lone "-", which the pair reading relies on.
bool pieces_pass(std::string_view token, bool (*word_ok)(std::string_view)) {
    std::size_t start = 0;
    while (start <= token.size()) {
        // Without the min, a missing dash would give npos, and npos + 1 wraps to 0 and would loop
        // for ever. With it, start ends one past the size.
        const std::size_t dash = std::min(token.find('-', start), token.size());
        const std::string_view piece = token.substr(start, dash - start);
        if (!piece.empty() && !word_ok(piece)) return false;
        start = dash + 1;
    }
    return true;
}

namespace {

// Words before "five to three" that make it a score, written "5-3".
constexpr std::array<std::string_view, 16> kScoreWords = {
    "won", "win",     "wins",  "lost",  "lose", "loses", "drew",  "beat",
    "led", "trailed", "ended", "finished", "tied", "scored", "trail", "lead"};

bool is_score_word(std::string_view word) {
    return std::find(kScoreWords.begin(), kScoreWords.end(), word) != kScoreWords.end();
}

// "to" and the score words are no number words, but pair_of_numbers needs them, so the filter has
// to let them through.
bool is_number_token(std::string_view token) {
    return pieces_pass(token, is_number_word) || token == "to" || is_score_word(token);
}

// parse, parse_aviation and reach all use this one filter. A word that a reader newly accepts must
// pass here as well, or its spans are declined before any reading.
constexpr TokenFilter kFilter{.all = is_number_token};

// 0 to 999 said in words, one side of a score.
std::optional<std::string> score_side(const Words& words, std::size_t from, std::size_t to) {
    // An empty side, as in "five to", makes the whole pair fail.
    if (from >= to) return std::nullopt;
    std::string joined;
    for (std::size_t i = from; i < to; ++i) {
        if (i > from) joined += ' ';
        joined += words[i];
    }
    const auto value = words_to_number(joined);
    if (!value || *value < 0 || *value > 999) return std::nullopt;
    return to_decimal(*value);
}

// "eleven - one" is 11-1, and "won five to three" won 5-3; "zero to six" is
// 0 to 6, where "zero" alone would stay a word; other spans with a lone dash
// or "to" are no one number (the sides are read apart). Nothing when the span
// holds neither.
std::optional<std::optional<std::string>> pair_of_numbers(std::string_view trimmed, std::string_view lowered) {
    const Words words = text::split_white_space(lowered);
    const auto dash = std::find(words.begin(), words.end(), "-");
    const auto to = std::find(words.begin(), words.end(), "to");
    const bool scored = !words.empty() && is_score_word(words.front());
    if (dash == words.end() && to == words.end() && !scored) return std::nullopt;
    // This fills the outer optional with an empty inner one: the span has been judged and is no
    // number, so parse stops. The bare nullopt above means that it is no pair and the normal
    // reading goes on.
    const std::optional<std::string> none;
    if (dash != words.end() && to == words.end() && !scored) {
        const auto at = static_cast<std::size_t>(dash - words.begin());
        // A second dash leaves no clear split into two sides. Only a dash standing alone counts;
        // the hyphen in "twenty-one" belongs to its word.
        if (std::find(dash + 1, words.end(), "-") != words.end()) return none;
        auto left = score_side(words, 0, at);
        auto right = score_side(words, at + 1, words.size());
        if (!left || !right) return none;
        return *left + "-" + *right;
    }
    // Refuses a score word without "to" ("won five") and any mix of a dash with "to" or a score
    // word.
    if (to == words.end() || dash != words.end()) return none;
    const auto at = static_cast<std::size_t>(to - words.begin());
    if (std::find(to + 1, words.end(), "to") != words.end()) return none;
    if (!scored) {
        // "zero to six" and "six to zero" go on; "five to six" stops here so that each side is
        // read on its own.
        if (words.front() != "zero" && words.back() != "zero") return none;
        auto left = score_side(words, 0, at);
        auto right = score_side(words, at + 1, words.size());
        if (!left || !right) return none;
        return *left + " to " + *right;
    }
    // The left side starts at 1 to step over the score word, and "won to five" fails because that
    // side is then empty.
    auto left = score_side(words, 1, at);
    auto right = score_side(words, at + 1, words.size());
    if (!left || !right) return none;
    // The score word is copied from the original text to keep its case: "Won five to three"
    // becomes "Won 5-3".
    const Words spoken = text::split_white_space(trimmed);
    return std::string(spoken.front()) + ' ' + *left + "-" + *right;
}

// Digit words said one by one from a zero ("oh one six one", "zero zero
// seven"): a code or a number dialled, whose leading zeros are part of it.
std::optional<std::string> zero_led_digits(std::string_view words) {
    const Words split = text::split_white_space(words);
    // The comparison also fails for a first word that is no digit word, since an empty optional is
    // unequal to '0'. A single "oh" is too short to be a code.
    if (split.size() < 2 || digit_of(split.front()) != '0' || !all_digit_words(split)) return std::nullopt;
    std::string digits;
    collect_digits(split, digits);
    return digits;
}

// parse_with over a trimmed text and its lower-case form.
std::optional<std::string> parse_lowered(std::string_view trimmed, std::string_view lowered, Reader reader) {
    // A lone "zero" comes back as it was spoken, not as 0.
    if (lowered == "zero") return std::string(trimmed);
    // A capitalised "Twelve" on its own stays a word, while "twelve" becomes 12. The case must be
    // read from the trimmed text, as the lowered one has lost it.
    if (lowered == "twelve" && text::count_words(trimmed) == 1) {
        const auto cps = text::to_utf32(trimmed);
        if (!cps.empty() && u_isupper(static_cast<UChar32>(cps.front()))) return std::string(trimmed);
    }
    std::string_view number = lowered;
    bool negative = false;
    // At most one sign is removed. The space belongs to the pattern, so "minus" alone is left to
    // the reader, which finds no number in it.
    for (const std::string_view sign : {std::string_view("minus "), std::string_view("negative ")}) {
        if (number.substr(0, sign.size()) == sign) {
            number.remove_prefix(sign.size());
            negative = true;
            break;
        }
    }
    // Has to run before the reader, which would turn "oh one six one" into 161; here it stays
    // "0161", and "minus oh five" gives "-05".
    if (auto digits = zero_led_digits(number)) return (negative ? "-" : "") + *digits;
    const auto value = reader(number);
    if (!value) return std::nullopt;
    return (negative ? "-" : "") + to_decimal(*value);
}

}  // namespace

// Takes any text without the filter or the pair step, so scores and dashes are not handled here.
// The lowered temporary lives until the call ends, and the result owns its characters.
std::optional<std::string> parse_with(std::string_view text, Reader reader) {
    const std::string_view trimmed = text::trim(text);
    return parse_lowered(trimmed, text::to_lower(trimmed), reader);
}

std::optional<std::string> parse(const SpanText& span) {
    if (!span.passes(kFilter)) return std::nullopt;
    const std::string_view trimmed = text::trim(span.text());
    const std::string_view lowered = text::trim(span.lower());
    // A filled outer result is final even when the inner one is empty; falling through would offer
    // a refused pair to the number reader.
    if (auto pair = pair_of_numbers(trimmed, lowered)) return *pair;
    return parse_lowered(trimmed, lowered, words_to_number);
}

std::optional<std::string> parse_aviation(const SpanText& span) {
    if (!span.passes(kFilter)) return std::nullopt;
    if (auto pair = pair_of_numbers(text::trim(span.text()), text::trim(span.lower()))) return *pair;
    return parse_lowered(text::trim(span.text()), text::trim(span.lower()), words_to_number_aviation);
}

std::size_t reach(const SentenceText& sentence, std::size_t start, std::size_t limit) {
    return sentence.reach(start, limit, kFilter);
}

}  // namespace textnorm::itn::en::cardinal
