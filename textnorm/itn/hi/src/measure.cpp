/*
 * Turns a number in words followed by a unit into Devanagari digits and the unit symbol, and two
 * numbers around "बाई" into a dimension such as "३x४ m". At each word process tries dimension_at,
 * then measure_at, and copies the word when both give nothing. measure_at looks for the unit first
 * and only then has read_number_part read the words before it as a decimal, a fraction prefix with
 * a number, or a plain number. Values with quarters are counted in whole quarters, which avoids
 * floating point.
 */
#include "textnorm/itn/hi/measure.h"

#include "hi_text.h"
#include "textnorm/itn/hi/cardinal.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>

namespace textnorm::itn::hi::measure {

namespace {

using cardinal::to_devanagari;
using Words = cardinal::Words;

constexpr std::string_view kPoint = "दशमलव";
constexpr std::string_view kBy = "बाई";

struct Unit {
    std::initializer_list<std::string_view> forms;
    std::string_view symbol;
};

// Searched in this order; a form of several words matches as many words.
const std::array<Unit, 29>& units() {
    // The order matters where one form begins another: "किलोमीटर प्रति घंटा" must stand before
    // "किलोमीटर", or the shorter form would match and leave "प्रति घंटा" behind as words.
    static const std::array<Unit, 29> table = {{
        {{"वर्गसेंटीमीटर", "वर्ग सेंटीमीटर"}, "cm²"},
        {{"क्यूबिकमिलीमीटर", "क्यूबिक मिलीमीटर", "घन मिलीमीटर"}, "mm³"},
        {{"वर्ग माइक्रोमीटर"}, "µm²"},
        {{"घन फीट", "घनफीट"}, "ft³"},
        {{"किलोमीटर प्रति घंटा"}, "km/h"},
        {{"मील प्रति घंटा"}, "mi/h"},
        {{"मीट्रिक टन"}, "t"},
        {{"मिलीमीटर"}, "mm"},
        {{"मिलिग्राम"}, "mg"},
        {{"माइक्रॉन"}, "µm"},
        {{"सेल्सियस"}, "°C"},
        {{"डेसिग्राम"}, "dg"},
        {{"कैल्विन"}, "K"},
        {{"किलोमीटर"}, "km"},
        {{"हेक्टेयर"}, "ha"},
        {{"ऐंपीयर"}, "A"},
        {{"गैलन"}, "gal"},
        {{"महीने", "महीना"}, "mo"},
        {{"दर्जन"}, "doz"},
        {{"लीटर"}, "L"},
        {{"पिंट"}, "pt"},
        {{"ग्राम"}, "g"},
        {{"इंच"}, "in"},
        {{"फुट"}, "ft"},
        {{"एकड़"}, "ac"},
        {{"किग्रा"}, "kg"},
        {{"मीटर"}, "m"},
        {{"वर्ष"}, "yr"},
        {{"घंटे", "घंटा"}, "h"},
    }};
    return table;
}

// Number of words the form takes at `start`, or 0 when it does not match.
std::size_t match_form(Words words, std::size_t start, std::string_view form) {
    // The form is cut at its spaces and compared part by part with the words. A form has at least
    // one part, so a match takes one word or more and 0 is free to mean no match.
    std::size_t k = start;
    std::size_t pos = 0;
    while (true) {
        const std::size_t space = form.find(' ', pos);
        const std::string_view part =
            form.substr(pos, space == std::string_view::npos ? std::string_view::npos : space - pos);
        if (k >= words.size() || words[k] != part) return 0;
        ++k;
        if (space == std::string_view::npos) return k - start;
        pos = space + 1;
    }
}

// First unit form at `start`: (symbol, words taken).
std::optional<std::pair<std::string_view, std::size_t>> match_unit(Words words, std::size_t start) {
    for (const auto& unit : units()) {
        for (const auto form : unit.forms) {
            if (const std::size_t taken = match_form(words, start, form)) {
                return std::pair{unit.symbol, taken};
            }
        }
    }
    return std::nullopt;
}

struct Piece {
    std::string text;
    std::size_t end;
};

std::optional<Piece> dimension_at(Words words, std::size_t i) {
    const std::size_t n = words.size();
    // This limit covers the left number only: "बाई" must come within seven words after i. The
    // right number has its own limit below.
    const std::size_t bound = std::min(i + 8, n);
    for (std::size_t j = i + 1; j < bound; ++j) {
        if (words[j] != kBy) continue;
        bool numbers = true;
        // Fraction prefixes are not accepted on either side of a dimension, unlike in the number
        // part of a measure.
        for (std::size_t k = i; k < j && numbers; ++k) numbers = cardinal::is_hi_number_word(words[k]);
        if (!numbers) continue;
        const auto left = cardinal::words_to_number(words.subspan(i, j - i));
        if (!left) return std::nullopt;
        std::size_t r = j + 1;
        // The run can reach one word over the limit, so that run_fits refuses it as a whole
        // instead of cutting it short.
        while (r < n && r - (j + 1) <= cardinal::kMaxNumberWords &&
               cardinal::is_hi_number_word(words[r])) {
            ++r;
        }
        if (r == j + 1) continue;
        if (!detail::run_fits(j + 1, r)) return std::nullopt;
        const auto right = cardinal::words_to_number(words.subspan(j + 1, r - j - 1));
        if (!right) return std::nullopt;
        std::string text = to_devanagari(*left) + "x" + to_devanagari(*right);
        std::size_t end = r;
        // The unit is optional. For 3, "बाई", 4, "मीटर" at i = 0, r is 3, the unit takes one word
        // and the end is 4; without the unit the text is just "३x४".
        if (const auto unit = match_unit(words, r)) {
            text += " " + std::string(unit->first);
            end += unit->second;
        }
        return Piece{std::move(text), end};
    }
    return std::nullopt;
}

// Four times an int64 value may not fit in int64, so quarters are held in 128 bits and checked
// when they are written.
__extension__ typedef __int128 Wide;

// A value in quarters written with up to two decimals ("३.७५", "३.५", "३");
// nothing when it leaves the int64 range.
std::optional<std::string> write_quarters(Wide quarters) {
    const Wide whole = quarters / 4;
    if (whole > INT64_MAX || whole < INT64_MIN) return std::nullopt;
    const bool negative = quarters < 0;
    // The sign is split off and written by hand, because division drops it for small values: -3
    // quarters has the whole part 0 but must give "-०.७५".
    const Wide magnitude = negative ? -quarters : quarters;
    const int fraction = static_cast<int>(magnitude % 4);
    if (fraction == 0) return to_devanagari(static_cast<std::int64_t>(quarters / 4));
    static constexpr std::array<std::string_view, 4> kFractions = {"", ".25", ".5", ".75"};
    std::string out = negative ? "-" : "";
    // For 15 quarters the whole part is 3 and the rest is 3, which picks ".75" and gives "३.७५".
    out += to_devanagari(static_cast<std::int64_t>(magnitude / 4));
    out += cardinal::to_devanagari_str(kFractions[static_cast<std::size_t>(fraction)]);
    return out;
}

// The number part i..e-1 before a matched unit. Declined: the form does not
// match and the search goes on. Failed: the measure rule fails at i.
enum class Reading { declined, failed, done };

struct NumberText {
    Reading reading;
    std::string text;
};

NumberText read_number_part(Words number) {
    const NumberText declined{Reading::declined, {}};
    const NumberText failed{Reading::failed, {}};

    // A value equal to number.size() means that no point word was found.
    std::size_t point = number.size();
    for (std::size_t k = 0; k < number.size(); ++k) {
        if (number[k] == kPoint) {
            point = k;
            break;
        }
    }
    if (point < number.size()) {
        // A number part that starts with the point has no integer and is declined.
        if (point == 0) return declined;
        for (std::size_t k = 0; k < point; ++k) {
            if (!detail::is_number_word(number[k])) return declined;
        }
        std::vector<int> digits;
        for (std::size_t k = point + 1; k < number.size(); ++k) {
            const auto d = detail::digit_value(number[k]);
            if (!d) return declined;
            // The digits after the point are read singly, not as one number, so 3, point, 2, 5
            // gives "३.२५".
            digits.push_back(*d);
        }
        const auto integer = cardinal::words_to_number(number.first(point));
        if (!integer) return failed;
        return {Reading::done, to_devanagari(*integer) + "." + cardinal::digits_to_devanagari(digits)};
    }

    for (const auto word : number) {
        if (!detail::is_number_word(word)) return declined;
    }
    // The part must not be empty here; measure_at ensures this by starting the unit no earlier
    // than i + 1.
    const std::string_view first = number[0];
    if (cardinal::is_fraction_prefix(first)) {
        const Words rest = number.subspan(1);
        // These two words have a value of their own without a number after them. Other prefixes
        // standing alone fall through to the plain reading below.
        if (rest.empty() && first == "डेढ़") return {Reading::done, "१.५"};
        if (rest.empty() && first == "ढाई") return {Reading::done, "२.५"};
        const auto r = rest.empty() ? std::nullopt : cardinal::words_to_number(rest);
        if (r) {
            // The prefix acts on the lowest scale l of the number, not on the whole value. In
            // quarters, "साढ़े" before 300 with l = 100 is 1200 + 200 = 1400, which is 350.
            const Wide l = cardinal::find_lowest_scale(rest);
            Wide quarters = 4 * static_cast<Wide>(*r);
            if (first == "डेढ़") {
                // Half of the scale is added: 100 with l = 100 gives 400 + 200 = 600 quarters,
                // which is 150.
                quarters += 4 * (l / 2);
            } else if (first == "ढाई") {
                // One and a half scales are added: 100 with l = 100 gives 400 + 600 = 1000
                // quarters, which is 250.
                quarters += 4 * (l + l / 2);
            } else if (first == "साढ़े") {
                quarters += 2 * l;
            } else if (first == "सवा") {
                quarters += l;
            } else {
                // The remaining prefixes take a quarter of the scale away: 3 with l = 1 gives 12 -
                // 1 = 11 quarters, which is 2.75.
                quarters -= l;
            }
            if (auto text = write_quarters(quarters)) return {Reading::done, std::move(*text)};
            return failed;
        }
    }
    // A prefix whose following words give no number also arrives here, and the part is then read
    // as a whole with the prefix included.
    const auto value = cardinal::words_to_number(number);
    if (!value) return failed;
    return {Reading::done, to_devanagari(*value)};
}

std::optional<Piece> measure_at(Words words, std::size_t i) {
    const std::size_t n = words.size();
    // A number part holds number and point words only: the unit starts at
    // the first other word at the latest.
    const std::size_t bound = std::min(detail::number_part_end(words, i, std::min(i + 14, n)) + 1, std::min(i + 15, n));
    // The nearest unit position is tried first, so the number part starts at one word and grows.
    // The bound keeps it to at most 14 words.
    for (std::size_t e = i + 1; e < bound; ++e) {
        for (const auto& unit : units()) {
            for (const auto form : unit.forms) {
                const std::size_t taken = match_form(words, e, form);
                if (taken == 0) continue;
                NumberText number = read_number_part(words.subspan(i, e - i));
                if (number.reading == Reading::declined) continue;
                // Giving up here makes process copy the word at i and start again one word later,
                // so a shorter number before the same unit can still be found.
                if (number.reading == Reading::failed) return std::nullopt;
                return Piece{number.text + " " + std::string(unit.symbol), e + taken};
            }
        }
    }
    return std::nullopt;
}

}  // namespace

std::string process(std::string_view input) {
    const auto all = detail::split_words(input);
    if (all.empty()) return std::string(input);
    const Words words(all);

    std::vector<std::string> pieces;
    std::size_t i = 0;
    while (i < words.size()) {
        // The dimension rule comes first and uses both numbers and the unit together; when it
        // gives nothing, the measure rule starts from the same word.
        auto piece = dimension_at(words, i);
        if (!piece) piece = measure_at(words, i);
        if (piece) {
            pieces.push_back(std::move(piece->text));
            i = piece->end;
        } else {
            pieces.emplace_back(words[i]);
            ++i;
        }
    }
    return detail::join_pieces(pieces);
}

}  // namespace textnorm::itn::hi::measure
