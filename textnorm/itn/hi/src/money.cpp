/*
 * Rewrites a spoken Hindi amount and its currency as a symbol followed by Devanagari digits, and
 * copies other words through. process walks the words once: at each position it tries amounts of
 * growing length, looks for a currency phrase right behind, and reads the amount only when a
 * phrase fits. A rupee amount may take a following paise phrase as its two decimals. The helpers
 * work on views into the word list held by process, so that list must stay alive and unchanged
 * meanwhile.
 */
#include "textnorm/itn/hi/money.h"

#include "hi_text.h"

#include <algorithm>
#include <array>
#include <initializer_list>

namespace textnorm::itn::hi::money {

namespace {

using cardinal::to_devanagari;

constexpr std::string_view kPoint = "दशमलव";
// Caps the words of one amount, so the search from each start position stays bounded on long
// input.
constexpr std::size_t kMaxAmountWords = 19;

struct Currency {
    std::initializer_list<std::string_view> phrases;
    std::string_view symbol;
};

// Searched in this order: a longer phrase of an earlier row wins.
const std::array<Currency, 23>& currencies() {
    static const std::array<Currency, 23> table = {{
        {{"अल्जीरियाई दिनार"}, "دج"},
        {{"बेलारूसी रूबल"}, "br"},
        {{"चीनी युआन"}, "元"},
        {{"आर्मेनियाई ड्राम"}, "֏"},
        {{"अरूबान फ्लोरिन"}, "ƒ"},
        {{"त्रिनिदाद और टोबैगो डॉलर"}, "tt$"},
        {{"तुर्की लिरा"}, "₺"},
        {{"युगांडा शिलिंग"}, "ush"},
        {{"यूक्रेनी ग्रिव्ना"}, "₴"},
        {{"वेनेजुएलन बोलिवार"}, "bs."},
        {{"साइप्रस पाउंड"}, "cyp"},
        {{"बहरीन दिरहम"}, ".د.ب"},
        {{"अजरबैजानी मनात"}, "₼"},
        {{"बुरुंडी फ्रैंक"}, "fbu"},
        {{"कैमन आइलैंड्स डॉलर"}, "ci$"},
        {{"लिलांगेनी"}, "l"},
        {{"बिटकॉइन"}, "₿"},
        {{"वॉन"}, "₩"},
        {{"लीरा"}, "₺"},
        {{"यूरो"}, "€"},
        {{"डॉलर"}, "$"},
        {{"रुपये", "रुपए", "रुपिया", "रुपेया"}, "₹"},
        {{"पैसे", "पैसा"}, "p"},
    }};
    return table;
}

// Both indexes follow the row order of the table above, counted from 0. A row added or moved in
// front of them must shift these numbers, or process gives another currency the rupee and paise
// handling.
constexpr std::size_t kRupeeRow = 21;
constexpr std::size_t kPaiseRow = 22;

// Number of words the phrase takes at `start`, or 0 when it does not match.
std::size_t match_phrase(cardinal::Words words, std::size_t start, std::string_view phrase) {
    // Cuts the phrase at each space and compares part by part with the words from `start`. The
    // phrase त्रिनिदाद और टोबैगो डॉलर returns 4 when all four words follow, and 0 as soon as one
    // differs or the words run out.
    std::size_t k = start;
    std::size_t pos = 0;
    while (pos < phrase.size()) {
        const std::size_t space = phrase.find(' ', pos);
        const std::string_view part =
            phrase.substr(pos, space == std::string_view::npos ? std::string_view::npos : space - pos);
        if (k >= words.size() || words[k] != part) return 0;
        ++k;
        if (space == std::string_view::npos) break;
        pos = space + 1;
    }
    return k - start;
}

bool all_number_words(cardinal::Words words) {
    for (const auto word : words) {
        if (!detail::is_number_word(word)) return false;
    }
    return true;
}

// The amount string of the words before a currency phrase.
std::optional<std::string> read_amount(cardinal::Words words) {
    std::size_t point = words.size();
    for (std::size_t k = 0; k < words.size(); ++k) {
        if (words[k] == kPoint) {
            point = k;
            break;
        }
    }
    // An amount needs at least one word before the point. This also turns away an empty span,
    // where point and size are both 0 and which all_number_words would accept.
    if (point == 0) return std::nullopt;
    const cardinal::Words integer_words = words.first(point);
    if (!all_number_words(integer_words)) return std::nullopt;
    const auto value = cardinal::words_to_number(integer_words);
    if (!value) return std::nullopt;
    if (point == words.size()) return to_devanagari(*value);
    // Words after the point are read as one digit each, not as a number, so zeros right after the
    // point are kept: दो दशमलव शून्य पाँच gives २.०५. One word that is not a digit rejects the
    // whole amount.
    std::vector<int> digits;
    for (const auto word : words.subspan(point + 1)) {
        const auto d = detail::digit_value(word);
        if (!d) return std::nullopt;
        digits.push_back(*d);
    }
    return to_devanagari(*value) + "." + cardinal::digits_to_devanagari(digits);
}

void copy_words(cardinal::Words words, std::size_t from, std::size_t to,
                std::vector<std::string>& pieces) {
    for (std::size_t k = from; k < to; ++k) pieces.emplace_back(words[k]);
}

// Pads to two places so that paise can stand as decimals: 5 becomes ०५, 50 stays ५०. Callers rule
// out negative values first, since the zero would land in front of the minus sign.
std::string two_digit_paise(std::int64_t paise) {
    return (paise < 10 ? "०" : "") + to_devanagari(paise);
}

// Paise value and the position after the paise word.
std::optional<std::pair<std::int64_t, std::size_t>> read_paise(cardinal::Words words,
                                                               std::size_t k) {
    std::size_t end = k;
    while (end < words.size() && end - k <= cardinal::kMaxNumberWords &&
           (detail::is_number_word(words[end]) || words[end] == kPoint)) {
        ++end;
    }
    // The loop above may run one word past kMaxNumberWords, which tells an overlong run from one
    // that just fits. Such a run is refused whole instead of being cut.
    if (end == k || end - k > cardinal::kMaxNumberWords || end >= words.size()) return std::nullopt;
    if (words[end] != "पैसे" && words[end] != "पैसा") return std::nullopt;
    const cardinal::Words taken = words.subspan(k, end - k);
    for (const auto word : taken) {
        if (word == kPoint) return std::nullopt;
    }
    const auto value = cardinal::words_to_number(taken);
    if (!value) return std::nullopt;
    return std::pair{*value, end + 1};
}

}  // namespace

// Refuses a negative value, which words_to_number can return: पौने शून्य सौ is 0 minus 25. A value
// of 100 or more is not refused here and comes back with all its digits.
std::optional<std::pair<std::string, std::size_t>> parse_paise(cardinal::Words words,
                                                               std::size_t k) {
    const auto paise = read_paise(words, k);
    if (!paise) return std::nullopt;
    if (paise->first < 0) return std::nullopt;
    return std::pair{two_digit_paise(paise->first), paise->second};
}

std::string process(std::string_view input) {
    const auto all = detail::split_words(input);
    if (all.empty()) return std::string(input);
    const cardinal::Words words(all);
    const std::size_t n = words.size();

    std::vector<std::string> pieces;
    std::size_t i = 0;
    while (i < n) {
        bool matched = false;
        // An amount holds number and point words only: the currency phrase
        // starts at the first other word at the latest.
        const std::size_t reach = detail::number_part_end(words, i, std::min(i + kMaxAmountWords, n));
        // The phrase start p may equal reach but not pass it, and the amount from i to p holds at
        // most kMaxAmountWords words.
        const std::size_t last = std::min({i + kMaxAmountWords + 1, n, reach + 1});
        for (std::size_t p = i + 1; p < last && !matched; ++p) {
            for (std::size_t row = 0; row < currencies().size() && !matched; ++row) {
                const Currency& currency = currencies()[row];
                for (const auto phrase : currency.phrases) {
                    const std::size_t taken = match_phrase(words, p, phrase);
                    if (taken == 0) continue;
                    const auto amount = read_amount(words.subspan(i, p - i));
                    // A phrase without a readable amount before it is no match, so the search goes
                    // on with other phrases and longer amounts.
                    if (!amount) continue;
                    const std::size_t e = p + taken;
                    matched = true;
                    if (row == kPaiseRow) {
                        pieces.push_back("p" + *amount);
                        i = e;
                    } else if (row == kRupeeRow) {
                        // Paise may follow directly or after और. For पाँच रुपये पचास पैसे, e is 2,
                        // read_paise returns 50 with position 4, and the piece is ₹५.५०. Without
                        // paise only the rupee phrase is consumed, and a following और is left for
                        // the next round.
                        auto paise = read_paise(words, e);
                        if (!paise && e < n && words[e] == "और") paise = read_paise(words, e + 1);
                        if (!paise) {
                            pieces.push_back("₹" + *amount);
                            i = e;
                        } else if (paise->first < 0 || paise->first >= 100) {
                            // A hundred paise or more has no two-digit form:
                            // the phrase stays as spoken.
                            copy_words(words, i, paise->second, pieces);
                            i = paise->second;
                        } else {
                            pieces.push_back("₹" + *amount + "." + two_digit_paise(paise->first));
                            i = paise->second;
                        }
                    } else {
                        pieces.push_back(std::string(currency.symbol) + *amount);
                        i = e;
                    }
                    // Leaves the phrase loop only; matched then ends the row and p loops, which
                    // must not run on because i has already moved.
                    break;
                }
            }
        }
        if (!matched) {
            pieces.emplace_back(words[i]);
            ++i;
        }
    }
    return detail::join_pieces(pieces);
}

}  // namespace textnorm::itn::hi::money
