/*
 * Rewrites spoken Hindi clock times and some durations as digits with colons. At each word process
 * tries its rules in a fixed order: fraction words first, then minutes with seconds, then an hour
 * with a clock word, and last a bare pair of hour and minute. The first rule that fits writes one
 * piece and jumps past its words; otherwise the word is copied. The looser rules check the
 * neighbouring words so that quantities and longer numbers are not taken for times.
 */
#include "textnorm/itn/hi/time.h"

#include "hi_text.h"

#include <array>

namespace textnorm::itn::hi::time {

namespace {

using cardinal::to_devanagari;

// A number before one of these is a quantity, so process does not read it as a time without a
// clock word. The point word दशमलव is among them, which keeps a number that goes on with decimals
// from being taken too.
constexpr std::array<std::string_view, 29> kMeasureWords = {
    "घन",       "इंच",       "फुट",        "मीटर",     "लीटर",         "पिंट",
    "गैलन",     "एकड़",       "वर्ष",        "वर्ग",       "घंटे",          "ग्राम",
    "महीने",    "महीना",     "दर्जन",      "दशमलव",    "किग्रा",        "ऐंपीयर",
    "कैल्विन",   "मीट्रिक",    "किलोमीटर",  "मिलीमीटर", "हेक्टेयर",      "सेल्सियस",
    "माइक्रॉन",  "मिलिग्राम", "डेसिग्राम",  "वर्गसेंटीमीटर", "क्यूबिकमिलीमीटर"};

bool is_clock_word(std::string_view word) {
    return word == "बजे" || word == "बजकर" || word == "बजके";
}

// Fraction words do not count here, so an hour run in process cannot contain one.
bool is_unit_or_scale(std::string_view word) { return cardinal::is_hi_number_word(word); }

// Unit word with a value in [low, high].
std::optional<std::int64_t> unit_in(std::string_view word, std::int64_t low, std::int64_t high) {
    const auto value = cardinal::word_to_value(word);
    if (value && *value >= low && *value <= high) return value;
    return std::nullopt;
}

// A finished time such as ३:२० does not pass, because of its colon.
bool is_devanagari_digits(std::string_view piece) {
    if (piece.empty() || piece.size() % 3 != 0) return false;
    for (std::size_t k = 0; k < piece.size(); k += 3) {
        // U+0966..U+096F are E0 A5 A6..AF.
        if (static_cast<unsigned char>(piece[k]) != 0xE0 ||
            static_cast<unsigned char>(piece[k + 1]) != 0xA5 ||
            static_cast<unsigned char>(piece[k + 2]) < 0xA6 ||
            static_cast<unsigned char>(piece[k + 2]) > 0xAF) {
            return false;
        }
    }
    return true;
}

// Optional minute phrase then optional second phrase from k.
struct Tail {
    std::optional<std::int64_t> minutes;
    std::optional<std::int64_t> seconds;
    std::size_t end;
};

// Either phrase may be missing, but seconds are looked for only behind the minutes. With neither,
// end stays at k and the caller consumes nothing more.
Tail read_tail(cardinal::Words words, std::size_t k) {
    Tail tail{std::nullopt, std::nullopt, k};
    if (const auto m = parse_number_before(words, k, is_minute_word)) {
        tail.minutes = m->second;
        tail.end = m->first;
    }
    if (const auto s = parse_number_before(words, tail.end, is_second_word)) {
        tail.seconds = s->second;
        tail.end = s->first;
    }
    return tail;
}

}  // namespace

// Returns the position after the accepted word first and the value second: बीस मिनट from k = 0
// gives 2 and 20. A run of more than kMaxNumberWords number words is refused whole, and so is a
// run with no accepted word behind it.
std::optional<std::pair<std::size_t, std::int64_t>> parse_number_before(
    cardinal::Words words, std::size_t k, const std::function<bool(std::string_view)>& accept) {
    std::size_t end = k;
    while (end < words.size() && end - k <= cardinal::kMaxNumberWords &&
           detail::is_number_word(words[end])) {
        ++end;
    }
    if (end == k || end - k > cardinal::kMaxNumberWords) return std::nullopt;
    if (end >= words.size() || !accept(words[end])) return std::nullopt;
    const auto value = cardinal::words_to_number(words.subspan(k, end - k));
    if (!value) return std::nullopt;
    return std::pair{end + 1, *value};
}

bool is_minute_word(std::string_view word) { return word == "मिनट"; }

bool is_second_word(std::string_view word) { return word == "सेकंड" || word == "सेकण्ड"; }

bool is_measure_word(std::string_view word) {
    for (const auto measure : kMeasureWords) {
        if (measure == word) return true;
    }
    return false;
}

std::string two_digits(std::int64_t n) {
    std::string digits = std::to_string(n);
    // Only 0 to 9 get a leading zero: 5 gives ०५. Larger values keep all their digits, and a
    // negative one keeps its sign.
    if (n >= 0 && n < 10) digits.insert(digits.begin(), '0');
    return cardinal::to_devanagari_str(digits);
}

// The hour is not padded, but minutes and seconds are. Missing minutes are written as zero, so
// that seconds keep their place: hour 3 with 10 seconds gives ३:००:१०.
std::string format_clock(std::int64_t hours, std::optional<std::int64_t> minutes,
                         std::optional<std::int64_t> seconds) {
    std::string out = to_devanagari(hours) + ":" + two_digits(minutes.value_or(0));
    if (seconds) out += ":" + two_digits(*seconds);
    return out;
}

std::string process(std::string_view input) {
    const auto all = detail::split_words(input);
    if (all.empty()) return std::string(input);
    const cardinal::Words words(all);
    const std::size_t n = words.size();
    // Lets the rules look up to two words ahead without a bounds check of their own; past the end
    // they see an empty word.
    const auto word_at = [&](std::size_t k) -> std::string_view {
        return k < n ? words[k] : std::string_view{};
    };

    std::vector<std::string> pieces;
    std::size_t i = 0;
    while (i < n) {
        const std::string_view w = words[i];
        const std::string_view next = word_at(i + 1);
        const std::string_view after = word_at(i + 2);
        const bool has_after = i + 2 < n;
        const bool hour_word_next = is_clock_word(next) || next == "घंटा";

        // This word holds the hour and the half by itself, so no hour word is expected between it
        // and the clock word.
        if (w == "ढाई" && hour_word_next) {
            pieces.emplace_back("२:३०");
            i += 2;
            continue;
        }
        if (w == "डेढ़" && hour_word_next) {
            pieces.emplace_back("१:३०");
            i += 2;
            continue;
        }
        if (w == "सवा") {
            // A quarter past needs a clock word: सवा तीन बजे becomes ३:१५, while सवा तीन alone is
            // not a time.
            if (const auto h = unit_in(next, 1, 24); h && is_clock_word(after)) {
                pieces.push_back(to_devanagari(*h) + ":१५");
                i += 3;
                continue;
            }
        }
        if (w == "साढ़े") {
            if (const auto h = unit_in(next, 1, 24)) {
                // The half hour also counts without a clock word, unless a number or measure word
                // follows. So साढ़े तीन at the end gives ३:३०, but साढ़े तीन सौ and साढ़े तीन मीटर
                // are left alone. Only two words are consumed here, and the word behind them is
                // handled in the next round.
                if (!has_after || (!is_clock_word(after) && !detail::is_number_word(after) &&
                                   !is_measure_word(after))) {
                    pieces.push_back(to_devanagari(*h) + ":३०");
                    i += 2;
                    continue;
                }
                if (is_clock_word(after)) {
                    pieces.push_back(to_devanagari(*h) + ":३०");
                    i += 3;
                    continue;
                }
            }
        }
        if (w == "पौने" || w == "पौना" || w == "पौन") {
            // A quarter to the hour belongs to the hour before: पौने पाँच बजे becomes ४:४५. The
            // range starts at 2 so that the written hour is at least 1.
            if (const auto h = unit_in(next, 2, 24)) {
                const bool clock_after = is_clock_word(after) || after == "घंटा";
                if (!has_after || (!clock_after && !detail::is_number_word(after) &&
                                   !is_measure_word(after))) {
                    pieces.push_back(to_devanagari(*h - 1) + ":४५");
                    i += 2;
                    continue;
                }
                if (clock_after) {
                    pieces.push_back(to_devanagari(*h - 1) + ":४५");
                    i += 3;
                    continue;
                }
            }
        }
        if (detail::is_number_word(w)) {
            // Without an hour, both minutes and seconds are needed: पाँच मिनट दस सेकंड becomes
            // ००:०५:१०. Minutes alone fall through to the rules below.
            if (const auto m = parse_number_before(words, i, is_minute_word)) {
                if (const auto s = parse_number_before(words, m->first, is_second_word)) {
                    pieces.push_back("००:" + two_digits(m->second) + ":" + two_digits(s->second));
                    i = s->first;
                    continue;
                }
            }
        }
        if (is_unit_or_scale(w)) {
            // Collects the whole hour number up to the first other word. The hour is not limited
            // to 24 here, because the word behind it already marks a time.
            std::size_t r = i;
            while (r < n && r - i <= cardinal::kMaxNumberWords && is_unit_or_scale(words[r])) ++r;
            if (r < n && r - i <= cardinal::kMaxNumberWords &&
                (is_clock_word(words[r]) || words[r] == "घंटा")) {
                if (const auto h = cardinal::words_to_number(words.subspan(i, r - i))) {
                    // For तीन बजकर बीस मिनट the run ends at r = 1, the tail is read from 2, and
                    // the result is ३:२० with i moving to 4. With तीन बजे alone the tail is empty
                    // and the result is ३:००.
                    const Tail tail = read_tail(words, r + 1);
                    if (is_clock_word(words[r])) {
                        pieces.push_back(format_clock(*h, tail.minutes, tail.seconds));
                        i = tail.end;
                        continue;
                    }
                    // After घंटा a minute or second phrase is required: दो घंटा पाँच मिनट gives
                    // २:०५, but दो घंटा alone stays as spoken.
                    if (tail.minutes || tail.seconds) {
                        pieces.push_back(format_clock(*h, tail.minutes, tail.seconds));
                        i = tail.end;
                        continue;
                    }
                }
            }
        }
        if (const auto h = unit_in(w, 1, 24)) {
            // Two bare units form a time only if the second is at least 10: तीन बीस gives ३:२०,
            // तीन पाँच does not.
            const auto m = unit_in(next, 10, 59);
            const bool after_ok =
                !has_after || (!detail::is_number_word(after) && !is_measure_word(after));
            // Digits already written just before suggest a longer number, so the pair is left
            // alone.
            const bool last_ok = pieces.empty() || !is_devanagari_digits(pieces.back());
            // Looks at the input word, not at the output. In पाँच तीन बीस the pair तीन बीस follows
            // another number word and is not turned into a time.
            const bool before_ok = i == 0 || !is_unit_or_scale(words[i - 1]);
            if (m && after_ok && last_ok && before_ok) {
                pieces.push_back(to_devanagari(*h) + ":" + two_digits(*m));
                i += 2;
                continue;
            }
        }
        pieces.emplace_back(w);
        ++i;
    }
    return detail::join_pieces(pieces);
}

}  // namespace textnorm::itn::hi::time
