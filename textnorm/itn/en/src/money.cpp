/*
 * Turns a spoken amount such as "five dollars and ten cents" into its written form, "$5.10". parse
 * drops spans that fail the token filter, then tries one helper per spoken pattern on the trimmed
 * lower-case text, and the first written result wins. The order matters, because a general pattern
 * can also match the ending of a more specific one: scaled amounts come before decimal dollars,
 * and plain dollars and lone cents come last. The helpers share no changing state and report
 * failure as an empty optional, or as a Step where parse must choose what to try next.
 */
#include "textnorm/itn/en/money.h"

#include "affix.h"
#include "textnorm/itn/en/cardinal.h"
#include "textnorm/text_util.h"

#include <array>
#include <cstddef>
#include <vector>

namespace textnorm::itn::en::money {

namespace {

using affix::strip_suffix_all;

constexpr std::array<std::string_view, 3> kScales = {"trillion", "billion", "million"};

std::optional<Int128> read(std::string_view words) { return cardinal::words_to_number(words); }

// Cents written with at least two digits.
std::string cents_text(Int128 cents) {
    // Pads a single digit so that the cents fill two places: 5 gives "05" and 42 stays "42".
    // Without the zero, five cents would look like fifty after the point.
    std::string s = to_decimal(cents);
    if (s.size() < 2) s.insert(0, 1, '0');
    return s;
}

// Whole part and fraction digits around one " point "; both must read.
// An empty fraction ("$5." is no amount) does not read.
struct PointNumber {
    Int128 whole;
    // Kept as text so that leading zeros survive: "zero five" must stay "05".
    std::string fraction;
};

std::optional<PointNumber> point_number(std::string_view whole_words, std::string_view fraction_words) {
    const auto whole = read(whole_words);
    if (!whole) return std::nullopt;
    auto fraction = spelled_digits(fraction_words);
    if (!fraction || fraction->empty()) return std::nullopt;
    return PointNumber{*whole, std::move(*fraction)};
}

// Pieces of the text at every " point ".
std::vector<std::string_view> split_point(std::string_view s) {
    static constexpr std::string_view kPoint = " point ";
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (std::size_t pos = s.find(kPoint); pos != std::string_view::npos; pos = s.find(kPoint, start)) {
        pieces.push_back(s.substr(start, pos - start));
        start = pos + kPoint.size();
    }
    // The tail is added even when no separator was found, so there is at least one piece and
    // callers can test for exactly two.
    pieces.push_back(s.substr(start));
    return pieces;
}

// Needs a scale word before the currency. Won and yen get a sign in front, while yuan keeps its
// word at the end: "five million won" gives "₩5 million" and "two point five billion yuan" gives
// "2.5 billion yuan".
std::optional<std::string> asian_currency(std::string_view t) {
    static constexpr std::array<std::string_view, 3> kCurrencies = {"won", "yen", "yuan"};
    for (const auto currency : kCurrencies) {
        for (const auto scale : kScales) {
            std::string suffix = " ";
            suffix += scale;
            suffix += ' ';
            suffix += currency;
            if (!t.ends_with(suffix)) continue;
            const std::string_view number = strip_suffix_all(t, suffix);
            if (currency == "yuan") {
                const auto pieces = split_point(number);
                if (pieces.size() == 2) {
                    const auto p = point_number(pieces[0], pieces[1]);
                    if (!p) return std::nullopt;
                    return to_decimal(p->whole) + '.' + p->fraction + ' ' + std::string(scale) + " yuan";
                }
                const auto amount = read(number);
                if (!amount) return std::nullopt;
                return to_decimal(*amount) + ' ' + std::string(scale) + " yuan";
            }
            const auto amount = read(number);
            if (!amount) return std::nullopt;
            return std::string(currency == "won" ? "₩" : "¥") + to_decimal(*amount) + ' ' + std::string(scale);
        }
    }
    return std::nullopt;
}

// Matches and reads on t, in lower case, and cuts the scale word from s, as spoken. Both must be
// trimmed alike, since the word is found by counting back from the end: in the 20 bytes of "Five
// Million Dollars" the 16-byte suffix starts at 4, the word at 5, and the result is "$5 Million".
std::optional<std::string> scaled_dollars(std::string_view t, std::string_view s) {
    for (const auto scale : kScales) {
        std::string suffix = " ";
        suffix += scale;
        suffix += " dollars";
        if (!t.ends_with(suffix)) continue;
        const std::string_view number = strip_suffix_all(t, suffix);
        // The suffix is ASCII, so it takes the same bytes at the end of the
        // span; the scale word keeps the speaker's letter case.
        const std::string scale_as_spoken = s.size() >= suffix.size()
                                                ? std::string(s.substr(s.size() - suffix.size() + 1, scale.size()))
                                                : std::string(scale);
        if (number.find(" point ") == std::string_view::npos) {
            const auto amount = read(number);
            if (!amount) return std::nullopt;
            return '$' + to_decimal(*amount) + ' ' + scale_as_spoken;
        }
        const auto pieces = split_point(number);
        if (pieces.size() != 2) return std::nullopt;
        const auto p = point_number(pieces[0], pieces[1]);
        if (!p) return std::nullopt;
        return '$' + to_decimal(p->whole) + '.' + p->fraction + ' ' + scale_as_spoken;
    }
    return std::nullopt;
}

// Tells parse how to go on: result ends the search, next tries the form without "and", and
// skip_to_plain leaves that form out because the text had the shape of dollars and cents but a
// number did not read.
enum class Step { result, next, skip_to_plain };

struct Outcome {
    Step step;
    std::optional<std::string> written;
};

Outcome dollars_and_cents(std::string_view t) {
    // The longest connector comes first. " dollars and " also occurs inside " united states
    // dollars and " and would leave "united states" among the words handed to the number reader.
    static constexpr std::array<std::string_view, 3> kConnectors = {
        " united states dollars and ", " dollar and ", " dollars and "};
    for (const auto connector : kConnectors) {
        const std::size_t pos = t.find(connector);
        if (pos == std::string_view::npos) continue;
        const std::string_view dollar_words = t.substr(0, pos);
        const std::string_view rest = t.substr(pos + connector.size());
        if (!rest.ends_with(" cents") && !rest.ends_with(" cent")) continue;
        const std::string_view cent_words = strip_suffix_all(strip_suffix_all(rest, " cents"), " cent");
        const auto dollars = read(dollar_words);
        const auto cents = read(cent_words);
        if (!dollars || !cents) return {Step::skip_to_plain, std::nullopt};
        return {Step::result, '$' + to_decimal(*dollars) + '.' + cents_text(*cents)};
    }
    return {Step::next, std::nullopt};
}

std::optional<std::string> dollars_then_cents(std::string_view t) {
    // "one dollar forty two cents", as "$1.42" is said, takes the singular.
    const bool one = t.starts_with("one dollar ");
    const std::string_view kDollars = one ? " dollar " : " dollars ";
    const std::size_t pos = t.find(kDollars);
    if (pos == std::string_view::npos) return std::nullopt;
    const std::string_view dollar_words = t.substr(0, pos);
    const std::string_view rest = t.substr(pos + kDollars.size());
    std::optional<Int128> cents;
    // The suffix " cents" has six characters. In "five dollars cents" the whole text ends with it,
    // but the rest is just "cents", because the space went with the dollar word; the length test
    // sends such a rest to the other branch.
    if (affix::char_count(rest) >= 6 && t.ends_with(" cents")) {
        cents = read(strip_suffix_all(rest, " cents"));
    } else {
        // With no "cents" to confirm the meaning, the trailing number must lie in 1 to 99: "five
        // dollars twenty" gives "$5.20".
        cents = affix::in_range(read(rest), 1, 99);
    }
    if (!cents) return std::nullopt;
    const auto dollars = read(dollar_words);
    if (!dollars) return std::nullopt;
    return '$' + to_decimal(*dollars) + '.' + cents_text(*cents);
}

// "seven euros fifty cents", "two pounds ten pence": the sign, the whole
// units and two places, as dollars and cents are written.
std::optional<std::string> euros_or_pounds_and_minor(std::string_view t) {
    struct Unit {
        std::string_view major;
        std::string_view minor;
        std::string_view sign;
    };
    // Each row pairs one form of the major word with one of the minor word, so "one euro fifty
    // cents" and "two euros one cent" both match. The spaces keep " euro " from matching inside
    // "euros".
    static constexpr std::array<Unit, 8> kUnits{{{" euros ", " cents", "\u20AC"},
                                                 {" euro ", " cents", "\u20AC"},
                                                 {" euros ", " cent", "\u20AC"},
                                                 {" euro ", " cent", "\u20AC"},
                                                 {" pounds ", " pence", "\u00A3"},
                                                 {" pound ", " pence", "\u00A3"},
                                                 {" pounds ", " penny", "\u00A3"},
                                                 {" pound ", " penny", "\u00A3"}}};
    for (const Unit& unit : kUnits) {
        const std::size_t pos = t.find(unit.major);
        if (pos == std::string_view::npos || !t.ends_with(unit.minor)) continue;
        const std::string_view rest = t.substr(pos + unit.major.size());
        // Guards the subtraction below. In "five euros cents" the rest is "cents", five bytes
        // against the six of " cents", and the unsigned difference would wrap around.
        if (rest.size() <= unit.minor.size()) continue;
        const auto minor = affix::in_range(read(rest.substr(0, rest.size() - unit.minor.size())), 1, 99);
        const auto whole = read(t.substr(0, pos));
        if (!minor || !whole) return std::nullopt;
        return std::string(unit.sign) + to_decimal(*whole) + '.' + cents_text(*minor);
    }
    return std::nullopt;
}

// Reads through words_to_amount, so spoken prices work too: "one fifty dollars" gives "$150".
std::optional<std::string> plain_dollars(std::string_view t) {
    if (t == "one dollar") return "$1";
    std::optional<Int128> amount;
    if (affix::char_count(t) > 6 && t.ends_with(" dollar")) {
        amount = words_to_amount(strip_suffix_all(t, " dollar"));
    } else if (t.ends_with(" dollars")) {
        amount = words_to_amount(strip_suffix_all(t, " dollars"));
    } else {
        return std::nullopt;
    }
    if (!amount) return std::nullopt;
    return '$' + to_decimal(*amount);
}

std::optional<std::string> cents_alone(std::string_view t) {
    if (t == "one cent") return "$0.01";
    if (!t.ends_with(" cents")) return std::nullopt;
    const auto cents = read(strip_suffix_all(t, " cents"));
    if (!cents) return std::nullopt;
    return "$0." + cents_text(*cents);
}

// Every amount names its currency with one of these words.
bool is_currency_token(std::string_view token) {
    static constexpr std::array<std::string_view, 13> kWords = {
        "dollar", "dollars", "cent", "cents", "won", "yen", "yuan", "euro", "euros", "pound", "pounds", "pence", "penny"};
    for (const auto w : kWords) {
        if (token == w) return true;
    }
    return false;
}

// Number words around the currency word, and "united states dollars".
bool is_money_word(std::string_view word) {
    return is_currency_token(word) || word == "point" || word == "united" || word == "states" ||
           cardinal::is_number_word(word);
}

bool is_money_token(std::string_view token) { return cardinal::pieces_pass(token, is_money_word); }

// Each token must be a money word and at least one must name a currency. parse and reach share
// this filter, so a currency word added to a pattern must also be added to is_currency_token.
constexpr TokenFilter kFilter{.all = is_money_token, .any = is_currency_token};

}  // namespace

// Appends one digit per word and gives up at the first word that is no digit, so "two five" gives
// "25". No words at all give an empty string, not an empty optional, which is why callers test for
// both.
std::optional<std::string> spelled_digits(std::string_view words) {
    std::string out;
    for (const auto w : text::split_white_space(words)) {
        const auto d = cardinal::digit_of(w);
        if (!d) return std::nullopt;
        out += *d;
    }
    return out;
}

// Puts two spoken shortcuts in front of the cardinal reader: a count of hundreds, "fifteen
// hundred" for 1500, and a leading digit that stands for hundreds, "one fifty" for 150. What fits
// neither is read as a plain number.
std::optional<Int128> words_to_amount(std::string_view text) {
    const std::vector<std::string_view> words = text::split_white_space(text);
    if (words.size() >= 2 && words.back() == "hundred") {
        if (const auto v = affix::in_range(read(affix::join(words, 0, words.size() - 1)), 0, 99)) {
            return Int128{*v} * 100;
        }
    } else if (words.size() >= 2) {
        const auto d = cardinal::digit_of(words[0]);
        // A leading zero cannot count hundreds. The remainder must be 10 to 99, so "one twenty
        // five" gives 1 * 100 + 25 = 125, while "one five" goes to the plain reader.
        if (d && *d != '0') {
            if (const auto v = affix::in_range(read(affix::join(words, 1)), 10, 99)) {
                return Int128{*d - '0'} * 100 + *v;
            }
        }
    }
    return read(text);
}

std::optional<std::string> parse(const SpanText& span) {
    if (!span.passes(kFilter)) return std::nullopt;
    const std::string_view s = text::trim(span.text());
    const std::string_view t = text::trim(span.lower());
    // Without this, plain_dollars would strip the plural and write "$1".
    if (t == "one dollars") return std::nullopt;

    if (auto written = asian_currency(t)) return written;
    // Must run before the decimal branch below, which would also match "five point two million
    // dollars" and try to spell "two million" as fraction digits.
    if (auto written = scaled_dollars(t, s)) return written;

    const bool has_point = t.find(" point ") != std::string_view::npos;
    if (affix::char_count(t) >= 8 && t.ends_with(" dollars") && has_point) {
        const std::string_view number = strip_suffix_all(t, " dollars");
        const std::size_t pos = number.find(" point ");
        if (pos != std::string_view::npos) {
            if (const auto p = point_number(number.substr(0, pos), number.substr(pos + 7))) {
                return '$' + to_decimal(p->whole) + '.' + p->fraction;
            }
        }
    } else if (affix::char_count(t) >= 14 && t.starts_with("point ") && t.ends_with(" dollars")) {
        // 6 and 8 are the lengths of "point " and " dollars". The test for 14 characters keeps out
        // "point dollars", 13 long, where the two share a space and this length would wrap. "point
        // five dollars" leaves 18 - 14 = 4 characters, "five", and gives "$.5".
        auto fraction = spelled_digits(t.substr(6, t.size() - 6 - 8));
        if (fraction && !fraction->empty()) return "$." + *fraction;
    }

    const Outcome connected = dollars_and_cents(t);
    if (connected.step == Step::result) return connected.written;
    if (connected.step == Step::next) {
        if (auto written = dollars_then_cents(t)) return written;
    }
    if (auto written = euros_or_pounds_and_minor(t)) return written;
    if (auto written = plain_dollars(t)) return written;
    return cents_alone(t);
}

std::size_t reach(const SentenceText& sentence, std::size_t start, std::size_t limit) {
    return sentence.reach(start, limit, kFilter);
}

}  // namespace textnorm::itn::en::money
