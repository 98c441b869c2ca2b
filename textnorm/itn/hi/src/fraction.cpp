/*
 * Writes spoken fractions as digits with a slash, such as "२ १/३". process tries its rules in a
 * fixed order at each position: the fixed words, a number before "चौथाई" or "तिहाई", a mixed
 * number with "सही", a plain "बटा" fraction, then a fraction prefix; otherwise it copies the word.
 * The mixed rule uses parse_bata_fraction for its second half, and prefix_at leaves phrases with a
 * scale or time word untouched.
 */
#include "textnorm/itn/hi/fraction.h"

#include "hi_text.h"

namespace textnorm::itn::hi::fraction {

namespace {

using cardinal::to_devanagari;
using Words = cardinal::Words;

constexpr std::string_view kOver = "बटा";
// The separator word must lie within this many words of the start, which limits how far each
// attempt scans.
constexpr std::size_t kBound = 12;

// End of the number words from `start`, or nothing past kMaxNumberWords.
std::optional<std::size_t> number_run_end(Words words, std::size_t start,
                                          bool (*is_member)(std::string_view)) {
    // An empty run gives back start itself, so callers must test for it. A run over the limit
    // gives nothing rather than a shortened number.
    std::size_t end = start;
    while (end < words.size() && is_member(words[end])) {
        if (end - start >= cardinal::kMaxNumberWords) return std::nullopt;
        ++end;
    }
    return end;
}

// A piece and the position after the words it used.
struct Piece {
    std::string text;
    std::size_t end;
};

std::optional<Piece> mixed_number_at(Words words, std::size_t i) {
    const std::size_t bound = std::min(i + kBound, words.size());
    std::size_t j = i;
    while (j < bound && detail::is_number_word(words[j])) ++j;
    if (j == i || j >= bound || words[j] != "सही") return std::nullopt;
    const auto whole = cardinal::words_to_number(words.subspan(i, j - i));
    if (!whole) return std::nullopt;
    const auto part = parse_bata_fraction(words, j + 1);
    if (!part) return std::nullopt;
    // part->second is a count of words, not a position, so it is added to j + 1. For 2, "सही", 1,
    // "बटा", 3 at i = 0, j is 1, the count is 3 and the end is 5, with the text "२ १/३".
    return Piece{to_devanagari(*whole) + " " + part->first, j + 1 + part->second};
}

// The fraction-prefix rule; nothing leaves the word to the copy rule.
std::optional<Piece> prefix_at(Words words, std::size_t i) {
    const std::string_view w = words[i];
    const bool has_next = i + 1 < words.size();
    const std::string_view next = has_next ? words[i + 1] : std::string_view{};

    if (w == "डेढ़" || w == "ढाई") {
        const std::string text = w == "डेढ़" ? "१ १/२" : "२ १/२";
        // Before a number or a time word these two words belong to a longer phrase, so they stay
        // as words.
        if (has_next && (detail::is_number_word(next) || is_time_word(next))) return std::nullopt;
        return Piece{text, i + 1};
    }

    std::string_view sign;
    std::int64_t offset = 0;
    if (w == "सवा") {
        sign = "१/४";
    } else if (w == "साढ़े") {
        sign = "१/२";
    } else if (w == "पौने" || w == "पौना" || w == "पौन") {
        sign = "३/४";
        // These words mean a quarter less than the number that follows, so the whole part drops by
        // one: with 3 the result is "२ ३/४", where "सवा" with 3 gives "३ १/४".
        offset = -1;
    } else {
        return std::nullopt;
    }
    if (!has_next) return Piece{std::string(sign), i + 1};
    // With a scale word ahead the fraction counts parts of that scale, not of one, so a sign after
    // the number would give the wrong value.
    if (has_scale_ahead(words, i + 1) || is_time_word(next)) return std::nullopt;
    const auto end = number_run_end(words, i + 1, cardinal::is_hi_number_word);
    if (end && *end > i + 1) {
        const auto r = cardinal::words_to_number(words.subspan(i + 1, *end - i - 1));
        std::int64_t whole = 0;
        // If taking one off would leave the int64 range, the number is not used and the sign is
        // written alone.
        if (r && !__builtin_add_overflow(*r, offset, &whole)) {
            return Piece{to_devanagari(whole) + " " + std::string(sign), *end};
        }
    }
    // Only the prefix is used up here; the words after it are handled by the next turns of
    // process.
    return Piece{std::string(sign), i + 1};
}

}  // namespace

std::optional<std::pair<std::string, std::size_t>> parse_bata_fraction(Words words,
                                                                       std::size_t start) {
    const std::size_t bound = std::min(start + kBound, words.size());
    std::size_t k = start;
    while (k < bound && words[k] != kOver && detail::is_number_word(words[k])) ++k;
    if (k >= bound || words[k] != kOver || k == start) return std::nullopt;
    const auto left = cardinal::words_to_number(words.subspan(start, k - start));
    if (!left) return std::nullopt;
    // The denominator takes the whole run of number words after "बटा"; if that run is empty, too
    // long or unreadable, the fraction is refused.
    const auto end = number_run_end(words, k + 1, detail::is_number_word);
    if (!end || *end == k + 1) return std::nullopt;
    const auto right = cardinal::words_to_number(words.subspan(k + 1, *end - k - 1));
    if (!right) return std::nullopt;
    return std::pair{to_devanagari(*left) + "/" + to_devanagari(*right), *end - start};
}

bool has_scale_ahead(Words words, std::size_t start) {
    const std::size_t bound = std::min(start + cardinal::kMaxNumberWords, words.size());
    for (std::size_t k = start; k < bound && detail::is_number_word(words[k]); ++k) {
        // The scan stops at the first word that is not a number word, so a scale word in a later
        // phrase has no effect.
        if (cardinal::scale_value(words[k])) return true;
    }
    return false;
}

bool is_time_word(std::string_view word) {
    return word == "बजकर" || word == "बजके" || word == "बजे" || word == "घंटा" || word == "घंटे";
}

std::string process(std::string_view input) {
    const auto all = detail::split_words(input);
    if (all.empty()) return std::string(input);
    const Words words(all);
    const std::size_t n = words.size();

    std::vector<std::string> pieces;
    std::size_t i = 0;
    while (i < n) {
        const std::string_view w = words[i];
        if (w == "आधा" || w == "पाव") {
            pieces.emplace_back(w == "आधा" ? "१/२" : "१/४");
            ++i;
            continue;
        }
        if (i + 1 < n) {
            if (const auto v = cardinal::word_to_value(w)) {
                // Only the single word before is the numerator: a word worth 3 before "चौथाई"
                // gives "३/४", and earlier number words have already been handled on their own.
                if (words[i + 1] == "चौथाई" || words[i + 1] == "तिहाई") {
                    pieces.push_back(to_devanagari(*v) + (words[i + 1] == "चौथाई" ? "/४" : "/३"));
                    i += 2;
                    continue;
                }
            }
        }
        if (auto mixed = mixed_number_at(words, i)) {
            pieces.push_back(std::move(mixed->text));
            i = mixed->end;
            continue;
        }
        if (auto bata = parse_bata_fraction(words, i)) {
            pieces.push_back(std::move(bata->first));
            i += bata->second;
            continue;
        }
        if (auto prefix = prefix_at(words, i)) {
            pieces.push_back(std::move(prefix->text));
            i = prefix->end;
            continue;
        }
        pieces.emplace_back(w);
        ++i;
    }
    return detail::join_pieces(pieces);
}

}  // namespace textnorm::itn::hi::fraction
